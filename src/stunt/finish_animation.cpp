/*
 * Runs the end-of-race sequence in a victory or defeat variant, chosen by whether the player's
 * rank is 1. Start looks up the chase camera, the active vehicle and the animators, then fires the
 * sequence's own trigger. Each SwitchCamera call parks and freezes the car, reveals the driver and
 * moves camCount on to the next camera of the matching list. Start has to come first, because
 * SwitchCamera works on what it found.
 */
#include "stunt/finish_animation.hpp"

#include "core/game_manager.hpp"
#include "platform/animation/animator.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/physics/rigidbody.hpp"

namespace tolva {

namespace {

bool WonRace() {
    return GameManager::Instance().playerRank == 1;
}

// Hides the previous camera of the cut list and shows camera `cut`; past the end the last one stays.
void StepThrough(const std::vector<Ref<GameObject>>& cams, int cut) {
    // With three cameras, cut 3 fails both range tests below, so camera 2 is neither hidden nor
    // replaced.
    const int count = static_cast<int>(cams.size());
    if (cut >= 1 && cut < count && cams[static_cast<std::size_t>(cut - 1)]) {
        cams[static_cast<std::size_t>(cut - 1)]->SetActive(false);
    }
    if (cut >= 0 && cut < count && cams[static_cast<std::size_t>(cut)]) {
        cams[static_cast<std::size_t>(cut)]->SetActive(true);
    }
}

} // namespace

void FinishAnimation::Start() {
    if (FollowCamera* follow = FindObjectOfType<FollowCamera>()) {
        _MainCam = follow->GetComponentInChildren<Camera>();
    }
    if (GameObject* vehicle = VehicleRegistry::activePlayerVehicle()) {
        playerCar = vehicle;
    }
    // The driver is still hidden here, so the search has to look into inactive objects.
    if (carDriver) {
        driverAnimator = carDriver->GetComponentInChildren<Animator>(true);
    }
    m_Animator = GetComponentInChildren<Animator>();
    if (m_Animator) {
        m_Animator->SetTrigger(WonRace() ? "IsWin" : "IsDefeat");
    }
}

void FinishAnimation::SwitchCamera() {
    if (_MainCam) {
        _MainCam->SetEnabled(false);
    }
    if (playerCar) {
        if (carPoint && carPoint->parent() != nullptr) {
            const Transform* spot = carPoint->parent();
            playerCar->transform()->SetPositionAndRotation(spot->position(), spot->rotation());
        }
        // Freezing every axis keeps the physics from moving the car off its spot between cuts.
        if (auto* body = playerCar->GetComponent<Rigidbody>()) {
            body->constraints = RigidbodyConstraints::FreezeAll;
        }
    }
    if (carDriver) {
        carDriver->SetActive(true);
    }
    // Starting from -1, the first cut shows camera 0 with none to hide; the second hides 0 and
    // shows 1.
    camCount += 1;
    if (!driverAnimator) {
        return;
    }
    if (WonRace()) {
        driverAnimator->SetTrigger("IsWin");
        StepThrough(victoryCams, camCount);
    } else {
        driverAnimator->SetTrigger("IsDefeat");
        StepThrough(defeatCams, camCount);
    }
}

void FinishAnimation::StartAnim() {}

} // namespace tolva
