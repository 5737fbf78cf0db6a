#pragma once

// Lights: state only. The windowed renderer reads them; headless they light nothing.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

namespace tolva {

enum class LightType { Directional, Point, Spot };

// Pixel lights are lit per fragment; vertex lights are cheaper and lit per vertex, for the many small
// lamps. Auto leaves it to the renderer.
enum class LightRenderMode { Auto, ForcePixel, ForceVertex };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;
    // Reach of point and spot lights, in metres.
    float range = 10.0f;
    // Full cone angle of a spot light, in degrees.
    float spotAngle = 30.0f;
    LightRenderMode renderMode = LightRenderMode::Auto;
    // Bit i set: objects on layer i are lit. 0 lights nothing.
    int cullingMask = ~0;
    bool shadows = false;

    ~Light() override;

    // Whether objects on `layer` (0..31) receive this light.
    bool Affects(int layer) const;
};

} // namespace tolva
