#pragma once

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <string>

namespace tolva {

// The on-screen steering wheel: the pointer turns it about its centre, and its angle becomes an axis
// in -1..1 (positive steers right). Let go, it turns back to the centre at a set speed.
class SteeringWheelControl : public Component {
public:
    SteeringWheelControl() = default;
    // A copy starts centred and released.
    SteeringWheelControl(const SteeringWheelControl& other);

    std::string axisName = "SteeringWheel";
    float maximumSteeringAngle = 180.0f; // wheel turn in degrees that gives full lock
    float releasedReturnSpeed = 360.0f;  // degrees per second back to the centre once let go
    Vector2 centre;                      // the wheel's centre in reference-canvas pixels
    bool centreFromRect = true;          // on a UI object, use the centre of its rectangle instead
    Ref<Transform> wheelGraphic;         // turned about its z axis to show the wheel; optional

    void Update() override;
    void OnDisable() override;
    void Refs(RefVisitor& visitor) override { visitor(wheelGraphic); }

    // The UI's pointer handling, in reference-canvas pixels.
    void PointerDown(Vector2 position);
    void PointerMove(Vector2 position);
    void PointerUp();
    // Turns the wheel by this many degrees (positive to the right), as a drag would.
    void TurnBy(float degrees);

    bool isHeld() const { return m_held; }
    float wheelAngle() const { return m_angle; }
    float axisValue() const;

private:
    void Publish() const;

    bool m_held = false;
    float m_angle = 0.0f;
    float m_lastPointerAngle = 0.0f;
    bool m_hasPointerAngle = false;
};

} // namespace tolva
