#include "content/view_sight.hpp"

#include "content/vehicles.hpp"
#include "core/game_manager.hpp"
#include "endless/gameplay_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/physics/physics.hpp"
#include "stunt/start_animation.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <algorithm>
#include <array>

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

// The player's car while it is being driven, else nothing.
const GameObject* DrivenCar() {
    if (Time::timeScale() == 0.0f || GameManager::Instance().isFinished) {
        return nullptr;
    }
    if (const Tolva_GameController* level = Tolva_GameController::instance.get()) {
        const GameObject* car = level->activeCar.get();
        if (car == nullptr || !car->activeInHierarchy() || FindObjectOfType<StartAnimation>() != nullptr) {
            return nullptr;
        }
        return car;
    }
    if (const GameplayController* run = GameplayController::Instance()) {
        const GameObject* car = run->player.get();
        return car != nullptr && car->activeInHierarchy() && !run->runEnded() ? car : nullptr;
    }
    return nullptr;
}

// What is drawn of the car: the box round its renderers, else a car-sized box at its origin.
Bounds DrawnBounds(const GameObject& car) {
    bool any = false;
    Bounds box{car.transform()->position(), Vector3::zero()};
    for (const Renderer* renderer : car.GetComponentsInChildren<Renderer>()) {
        const Bounds b = renderer->bounds();
        if (!any) {
            box = b;
            any = true;
        } else {
            box.Encapsulate(b.min());
            box.Encapsulate(b.max());
        }
    }
    if (!any) {
        box.extents = {1.0f, 0.7f, 2.0f};
        box.center = box.center + car.transform()->up() * 0.6f;
    }
    return box;
}

bool InPicture(const Camera& camera, const Vector3& point) {
    const Vector3 viewport = camera.WorldToViewportPoint(point);
    return viewport.z > camera.nearClipPlane && viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f &&
           viewport.y <= 1.0f;
}

bool CarInSight(const Camera& camera, const GameObject& car) {
    // The middle of the car and the middles of its faces: a car half behind a kerb or half off the edge
    // of the picture is still seen, one wholly behind the loop's deck is not.
    const Bounds box = DrawnBounds(car);
    const Vector3 c = box.center;
    const Vector3 e = box.extents * 0.8f;
    const std::array<Vector3, 7> points = {c,
                                           c + Vector3{0.0f, e.y, 0.0f},
                                           c - Vector3{0.0f, e.y, 0.0f},
                                           c + Vector3{e.x, 0.0f, 0.0f},
                                           c - Vector3{e.x, 0.0f, 0.0f},
                                           c + Vector3{0.0f, 0.0f, e.z},
                                           c - Vector3{0.0f, 0.0f, e.z}};
    const Vector3 eye = camera.transform()->position();
    for (const Vector3& point : points) {
        if (!InPicture(camera, point)) {
            continue;
        }
        const Vector3 line = point - eye;
        if (!Physics::Raycast(eye, line.normalized(), line.magnitude(), 1 << TrackLayer())) {
            return true;
        }
    }
    return false;
}

} // namespace

ViewSight CurrentSight() {
    ViewSight sight;
    const GameObject* car = DrivenCar();
    if (car == nullptr) {
        return sight;
    }
    sight.playing = true;
    const Camera* camera = ScreenCamera();
    sight.carSeen = camera != nullptr && CarInSight(*camera, *car);
    return sight;
}

std::string SightNote() {
    const ViewSight sight = CurrentSight();
    return Engine::Get().activeSceneName() + "\t" + (sight.playing ? "playing" : "idle") + "\t" +
           (sight.carSeen ? "car-seen" : "car-hidden");
}

} // namespace tolva
