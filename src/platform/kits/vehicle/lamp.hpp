#pragma once

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

namespace tolva {

// One lamp of a vehicle. The car writes `lit` from its state (headlights on, braking, reversing,
// indicating); the lamp eases its brightness towards that. The renderer reads intensity() and color,
// and a Light on the same object is kept at the same values.
class VehicleLamp : public Component {
public:
    enum class LampType { HeadLight, BrakeLight, ReverseLight, FrontIndicator, RearIndicator };

    LampType lampType = LampType::HeadLight;
    float frontLampIntensity = 1.0f; // brightness when lit, for the lamps at the front
    float rearLampIntensity = 1.0f;  // brightness when lit, for the lamps at the rear
    Color color = Color::white();
    float fadeSpeed = 10.0f;    // how quickly the brightness follows `lit`, per second; 0 switches at once
    float blinkInterval = 0.4f; // indicators: seconds on, then as long off
    bool lit = false;           // written by the car

    void Update() override;

    bool isFrontLamp() const { return lampType == LampType::HeadLight || lampType == LampType::FrontIndicator; }
    bool isIndicator() const { return lampType == LampType::FrontIndicator || lampType == LampType::RearIndicator; }
    // The brightness the lamp has when fully on: its front or rear intensity.
    float litIntensity() const { return isFrontLamp() ? frontLampIntensity : rearLampIntensity; }
    // The brightness now, 0 when dark.
    float intensity() const { return m_intensity; }

private:
    float m_intensity = 0.0f;
    float m_blinkClock = 0.0f;
};

} // namespace tolva
