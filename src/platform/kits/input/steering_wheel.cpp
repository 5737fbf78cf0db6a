#include "platform/kits/input/steering_wheel.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/ui/rect_transform.hpp"

#include <cmath>

namespace tolva {
namespace {

// Closer to the centre than this the pointer's angle jumps about, so it does not turn the wheel.
constexpr float kMinimumRadius = 4.0f;

} // namespace

SteeringWheelControl::SteeringWheelControl(const SteeringWheelControl& other)
    : Component(other), axisName(other.axisName), maximumSteeringAngle(other.maximumSteeringAngle),
      releasedReturnSpeed(other.releasedReturnSpeed), centre(other.centre), centreFromRect(other.centreFromRect),
      wheelGraphic(other.wheelGraphic) {}

void SteeringWheelControl::Update() {
    if (!m_held && m_angle != 0.0f) {
        // UI time, so the wheel settles while the game is paused too.
        m_angle = Mathf::MoveTowards(m_angle, 0.0f, releasedReturnSpeed * Time::unscaledDeltaTime());
    }
    Publish();
}

void SteeringWheelControl::OnDisable() {
    m_held = false;
    m_hasPointerAngle = false;
    m_angle = 0.0f;
    Publish();
}

void SteeringWheelControl::PointerDown(Vector2 position) {
    // Taken at each press, so a wheel whose layout changed with the screen turns about its real centre.
    if (const auto* rect = dynamic_cast<const RectTransform*>(transform()); rect != nullptr && centreFromRect) {
        centre = rect->GetWorldRect().center();
    }
    m_held = true;
    m_hasPointerAngle = false;
    PointerMove(position);
}

void SteeringWheelControl::PointerMove(Vector2 position) {
    if (!m_held) {
        return;
    }
    const Vector2 offset = position - centre;
    if (offset.magnitude() < kMinimumRadius) {
        m_hasPointerAngle = false;
        return;
    }
    const float pointerAngle = std::atan2(offset.y, offset.x) * Mathf::Rad2Deg;
    if (m_hasPointerAngle) {
        // Screen angles grow anticlockwise; turning the wheel clockwise steers right.
        TurnBy(-Mathf::DeltaAngle(m_lastPointerAngle, pointerAngle));
    }
    m_lastPointerAngle = pointerAngle;
    m_hasPointerAngle = true;
}

void SteeringWheelControl::PointerUp() {
    m_held = false;
    m_hasPointerAngle = false;
}

void SteeringWheelControl::TurnBy(float degrees) {
    const float limit = std::fabs(maximumSteeringAngle);
    m_angle = Mathf::Clamp(m_angle + degrees, -limit, limit);
    Publish();
}

float SteeringWheelControl::axisValue() const {
    const float limit = std::fabs(maximumSteeringAngle);
    return limit > 0.0f ? Mathf::Clamp(m_angle / limit, -1.0f, 1.0f) : 0.0f;
}

void SteeringWheelControl::Publish() const {
    VirtualButtons::SetAxis(axisName, axisValue());
    if (wheelGraphic) {
        // Keys and a gamepad steer the car too: the picture turns with them while no finger holds it,
        // though only a finger's turn goes out on the axis.
        float shown = m_angle;
        if (!m_held) {
            const float limit = std::fabs(maximumSteeringAngle);
            shown = Mathf::Clamp(m_angle + Input::GetAxis("Horizontal") * limit, -limit, limit);
        }
        wheelGraphic->SetLocalEulerAngles({0.0f, 0.0f, -shown});
    }
}

} // namespace tolva
