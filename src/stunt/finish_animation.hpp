#pragma once

#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

class Animator;
class AudioSource;
class Camera;
class Tolva_GameController;

// The celebration at the finish line: the player's vehicle is parked on a prepared spot, the driver
// steps out into a victory or defeat animation, and the sequence's clip cuts between cameras by calling
// SwitchCamera.
class FinishAnimation : public Component {
public:
    Ref<Camera> _MainCam;      // the chase camera's camera; found at start, switched off at the first cut
    Ref<Transform> carPoint;   // its parent's pose is the parking spot
    Ref<GameObject> carDriver; // the driver figure, hidden until the first cut; optional
    std::vector<Ref<AudioSource>> _Sounds;
    std::vector<Ref<GameObject>> victoryCams;
    std::vector<Ref<GameObject>> defeatCams;
    bool isRaceStart = false;
    float soundDelay = 0.5f;
    int soundCount = 0;
    int camCount = -1; // index of the camera shown
    bool isFound = false;
    Ref<Tolva_GameController> _GameController;
    Ref<GameObject> playerCar;    // found at start
    Ref<Animator> m_Animator;     // the sequence's own animator; found at start
    Ref<Animator> driverAnimator; // found at start

    void Start() override;
    void Refs(RefVisitor& visitor) override {
        visitor(_MainCam, carPoint, carDriver, _Sounds, victoryCams, defeatCams, _GameController, playerCar, m_Animator,
                driverAnimator);
    }

    // Called by the sequence's clip at each cut.
    void SwitchCamera();
    // Called by the clip; nothing to do.
    void StartAnim();
};

} // namespace tolva
