#pragma once

// A trigger volume that starts a zone of the endless road: it fades the global fog colour and the
// camera's background colour to the zone's colour.

#include "platform/graphics/camera.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

#include <vector>

namespace tolva {

enum class EnvPatchType { City = 0, Autumn = 1, Desert = 2, Snow = 3, Bridge = 4 };

struct GameplayLight {
    Color fogColor;
};

class FogChanger : public Component {
public:
    // One fog colour per zone, indexed by EnvPatchType.
    std::vector<GameplayLight> Citylights;
    EnvPatchType NextPatch = EnvPatchType::City;
    // The main camera when not configured.
    Ref<Camera> _camera;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void Refs(RefVisitor& v) override { v(_camera); }

private:
    void SwitchLight(int index);
    // Each fade keeps its own colour; a new fade does not stop one that still runs.
    Sequence Fade(Color target);
};

} // namespace tolva
