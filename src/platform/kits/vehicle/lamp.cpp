#include "platform/kits/vehicle/lamp.hpp"

#include "platform/core/engine.hpp"
#include "platform/graphics/light.hpp"

#include <cmath>

namespace tolva {

void VehicleLamp::Update() {
    const float dt = Time::deltaTime();
    bool glowing = lit;
    if (isIndicator()) {
        // Blinking restarts with each switch-on, so the first flash is never cut short.
        m_blinkClock = lit ? m_blinkClock + dt : 0.0f;
        if (lit && blinkInterval > 0.0f) {
            glowing = std::fmod(m_blinkClock, 2.0f * blinkInterval) < blinkInterval;
        }
    }
    const float target = glowing ? litIntensity() : 0.0f;
    if (fadeSpeed <= 0.0f) {
        m_intensity = target;
    } else {
        m_intensity = Mathf::LerpUnclamped(m_intensity, target, 1.0f - std::exp(-fadeSpeed * dt));
    }
    // A lamp that also lights its surroundings carries a light of its own.
    if (Light* light = GetComponent<Light>()) {
        light->intensity = m_intensity;
        light->color = color;
    }
}

} // namespace tolva
