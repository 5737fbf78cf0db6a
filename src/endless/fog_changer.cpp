/*
 * Blends fog and camera background towards a zone's colour. Start begins with the City colour, and
 * the player's entry switches to NextPatch; both go through SwitchLight, which starts a Fade
 * coroutine.
 */
#include "endless/fog_changer.hpp"

#include "core/tags.hpp"
#include "platform/physics/collider.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/render_settings.hpp"

namespace tolva {

void FogChanger::Start() {
    if (!_camera) {
        _camera = Camera::main();
    }
    SwitchLight(static_cast<int>(EnvPatchType::City));
}

void FogChanger::OnTriggerEnter(Collider& other) {
    if (other.gameObject() != nullptr && other.gameObject()->CompareTag(Tags::playerTag)) {
        SwitchLight(static_cast<int>(NextPatch));
    }
}

void FogChanger::SwitchLight(int index) {
    // The index must fit the configured list too: with three colours, Snow (3) changes nothing.
    if (index < 0 || index > static_cast<int>(EnvPatchType::Bridge) || index >= static_cast<int>(Citylights.size())) {
        return;
    }
    StartCoroutine(Fade(Citylights[static_cast<std::size_t>(index)].fogColor));
}

Sequence FogChanger::Fade(Color target) {
    Color current = RenderSettings::fogColor;
    while (!(current == target)) {
        // Covers a share of the remaining gap per frame: at 0.02 s, a tenth.
        current = Color::Lerp(current, target, Time::deltaTime() * 5.0f);
        RenderSettings::fogColor = current;
        if (_camera) {
            _camera->backgroundColor = current;
        }
        co_await NextFrame{};
    }
}

} // namespace tolva
