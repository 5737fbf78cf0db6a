#pragma once

#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

class FollowCamera;
class Tolva_GameController;

// A trigger volume at a big jump: the player's car entering it drops the game into slow motion, swings
// the chase camera to a prepared angle (or hands over to a side camera) and shows a voice-over caption.
// After resetTime of game time everything returns to normal and the volume is armed again.
class CameraAngleChanger : public Component {
public:
    Ref<FollowCamera> playerCamera; // found at start
    Ref<GameObject> sideCamera;     // shown while the chase camera is off; optional
    // Prepared angles: each point's local position and rotation is one pivot pose of the chase camera.
    std::vector<Ref<Transform>> cameraPositionsToReach;
    float resetTime = 2.0f; // game seconds; 10 s of real time at the default slow-down
    float slowDownTimeScale = 0.2f;
    bool stopFollowing = false;               // switch the chase camera off and show sideCamera instead
    bool canDetect = true;                    // armed
    Ref<Tolva_GameController> gameController; // found at start
    std::vector<AudioClipPtr> voiceOvers;     // matched by index to the controller's captions
    Ref<AudioSource> audioSource;             // found at start, on this object
    int randomIndex = 0;

    // Kept for the after-reset window; nothing reads them.
    float disableTime = 0.0f;
    bool canDisable = false;

    void Start() override;
    void LateUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void Refs(RefVisitor& visitor) override {
        visitor(playerCamera, sideCamera, cameraPositionsToReach, gameController, audioSource);
    }

    void ResetCamera();

private:
    void PlayRandomVoiceOver();
};

} // namespace tolva
