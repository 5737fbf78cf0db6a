#include "autoplay_view.hpp"

#include "content/vehicles.hpp"
#include "core/game_manager.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"
#include "platform/physics/physics.hpp"
#include "stunt/start_animation.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <algorithm>
#include <cstdio>

namespace tolva {

namespace {

// The camera whose picture is on the screen: the last one drawn that draws to the screen.
const Camera* ScreenCamera() {
    const Camera* shown = nullptr;
    for (const Camera* camera : Camera::allCameras()) {
        if (!camera->targetTexture) {
            shown = camera;
        }
    }
    return shown;
}

bool CarInSight(const Camera& camera, const GameObject& car) {
    const Vector3 centre = car.transform()->position() + car.transform()->up() * 0.6f;
    const Vector3 viewport = camera.WorldToViewportPoint(centre);
    if (viewport.z <= camera.nearClipPlane || viewport.x < 0.0f || viewport.x > 1.0f || viewport.y < 0.0f ||
        viewport.y > 1.0f) {
        return false;
    }
    const Vector3 eye = camera.transform()->position();
    const Vector3 line = centre - eye;
    return !Physics::Raycast(eye, line.normalized(), line.magnitude(), 1 << TrackLayer());
}

} // namespace

void ViewWatch::Frame() {
    const Tolva_GameController* level = Tolva_GameController::instance.get();
    const GameObject* car = level != nullptr ? level->activeCar.get() : nullptr;
    // Only while the player drives: not in the intro, paused, dying or past the finish.
    if (car == nullptr || !car->activeInHierarchy() || GameManager::Instance().isFinished ||
        Time::timeScale() == 0.0f || FindObjectOfType<StartAnimation>() != nullptr) {
        m_hiddenSince = -1.0;
        return;
    }
    const Camera* camera = ScreenCamera();
    ++m_watched;
    const double now = Time::realtimeAsDouble();
    if (camera != nullptr && CarInSight(*camera, *car)) {
        m_hiddenSince = -1.0;
        return;
    }
    ++m_hidden;
    if (m_hiddenSince < 0.0) {
        m_hiddenSince = now;
        Debug::Log("view: the car is out of sight at " + FormatFixed(Time::realtimeSinceStartup(), 1) + " s");
    }
    m_longest = std::max(m_longest, now - m_hiddenSince + Time::unscaledDeltaTime());
}

void ViewWatch::Print() const {
    std::printf("view: the car was out of sight in %d of %d frames played (longest %.2f s)\n", m_hidden, m_watched,
                m_longest);
}

} // namespace tolva
