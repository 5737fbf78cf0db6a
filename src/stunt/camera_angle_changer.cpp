/*
 * Runs a slow-motion camera shot when the player's vehicle enters the trigger. OnTriggerEnter
 * disarms the trigger through canDetect, slows time, moves the view and schedules ResetCamera,
 * which undoes all of that and arms the trigger again. While disarmed, LateUpdate keeps the side
 * camera aimed at the chase camera's target.
 */
#include "stunt/camera_angle_changer.hpp"

#include "core/game_manager.hpp"
#include "core/tags.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/random.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/physics/collider.hpp"
#include "stunt/tolva_game_controller.hpp"

namespace tolva {

namespace {

constexpr float kDisableWindow = 5.0f;

} // namespace

void CameraAngleChanger::Start() {
    playerCamera = FindObjectOfType<FollowCamera>();
    gameController = FindObjectOfType<Tolva_GameController>();
    audioSource = GetComponent<AudioSource>();
}

void CameraAngleChanger::LateUpdate() {
    if (!canDetect && playerCamera && sideCamera && playerCamera->target) {
        sideCamera->transform()->LookAt(playerCamera->target->transform()->position());
    }
    if (canDisable) {
        disableTime += Time::deltaTime();
        if (disableTime >= kDisableWindow) {
            canDisable = false;
        }
    }
}

void CameraAngleChanger::OnTriggerEnter(Collider& other) {
    // The tag is read from the root, so any collider of the vehicle can start the shot. canDetect
    // then turns away the vehicle's other colliders until the reset.
    if (!canDetect || !other.transform()->root()->gameObject()->CompareTag(Tags::playerTag)) {
        return;
    }
    GameManager::Instance().isStunt = true;
    canDetect = false;
    Time::SetTimeScale(slowDownTimeScale);

    Transform* angle = nullptr;
    // With no positions listed the pivot stays as it is, but the slow motion and the reset still
    // take place.
    if (!cameraPositionsToReach.empty()) {
        angle = cameraPositionsToReach[static_cast<std::size_t>(
                                           Random::Range(0, static_cast<int>(cameraPositionsToReach.size())))]
                    .get();
    }
    if (stopFollowing && playerCamera) {
        playerCamera->SetCameraEnabled(false);
        if (sideCamera) {
            sideCamera->SetActive(true);
        }
    }
    if (playerCamera && angle != nullptr) {
        playerCamera->SetPivot(*angle);
    }

    Invoke("ResetCamera", resetTime, [this] { ResetCamera(); });

    if (gameController && !voiceOvers.empty()) {
        // The same index picks the clip and goes to the controller with it, so both must come from
        // one draw. An empty slot in the list shows nothing.
        randomIndex = Random::Range(0, static_cast<int>(voiceOvers.size()));
        if (const AudioClipPtr& clip = voiceOvers[static_cast<std::size_t>(randomIndex)]) {
            gameController->ShowVoiceOverText(randomIndex, clip);
        }
    }
}

void CameraAngleChanger::ResetCamera() {
    // A level without a chase camera still gets its time scale and its armed volume back.
    if (playerCamera) {
        playerCamera->ResetPivot();
    }
    GameManager::Instance().isStunt = false;
    // Returns to normal speed outright and does not restore whatever scale was set before the
    // shot.
    Time::SetTimeScale(1.0f);
    canDetect = true;
    canDisable = true;
    if (stopFollowing && playerCamera) {
        if (sideCamera) {
            sideCamera->SetActive(false);
        }
        playerCamera->SetCameraEnabled(true);
    }
}

// Plays through this object's own audio source, apart from the trigger's path through the
// controller, and leaves randomIndex untouched.
void CameraAngleChanger::PlayRandomVoiceOver() {
    if (!audioSource || voiceOvers.empty()) {
        return;
    }
    const AudioClipPtr& clip =
        voiceOvers[static_cast<std::size_t>(Random::Range(0, static_cast<int>(voiceOvers.size())))];
    if (clip) {
        audioSource->PlayOneShot(clip);
    }
}

} // namespace tolva
