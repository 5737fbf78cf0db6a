/*
 * Measure runs as one endless coroutine that rewrites label, while Update copies label into the
 * text on every frame, so the number changes far less often than the text is set.
 */
#include "frontend/fps_display.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"

#include <cmath>

namespace tolva {

void FPSDisplay::Awake() {
    DontDestroyOnLoad(gameObject());
    Application::SetTargetFrameRate(60);
}

void FPSDisplay::Start() {
    StartCoroutine(Measure());
}

void FPSDisplay::Update() {
    if (_text) {
        _text->text = label;
    }
}

Sequence FPSDisplay::Measure() {
    const WaitForSeconds settle{0.1};
    const WaitForSeconds shown{0.5};
    while (true) {
        if (Time::timeScale() != 1.0f) {
            label = "Pause";
            co_await shown;
            continue;
        }
        co_await settle;
        const float frame = Time::deltaTime();
        // A frame of 0.02 s gives 50; a zero frame time gives 0 instead of a division by zero.
        count = frame > 0.0f ? 1.0f / frame : 0.0f;
        // Halves go to the even neighbour.
        label = "FPS :" + std::to_string(static_cast<long long>(std::nearbyint(count)));
        co_await shown;
    }
}

} // namespace tolva
