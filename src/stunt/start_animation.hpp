#pragma once

#include "platform/animation/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"

#include <vector>

namespace tolva {

// One point of the racing line handed to the rivals.
struct RivalWaypoint {
    Waypoint waypoint;
    // Loops, spirals, kickers and flights only work at their own speed, so the pace leaves it alone.
    bool fixedSpeed = false;
};

// The intro fly-over of a stunt level. It holds the driving controls back, lines up the rival cars of a
// race on their grid with their driving held, steps through the fly-over cameras as its animation
// calls it, and at the end gives the level back its main camera, shows the controls, releases the
// rivals and tells the level controller that play can begin.
class StartAnimation : public Component {
public:
    Ref<Camera> _MainCam;
    Ref<GameObject> VehicleControls;           // hidden during the intro; optional
    Ref<Transform> camsHolder;                 // parent of the fly-over cameras
    Ref<Animator> startAnimator;               // plays the fly-over; starts disabled
    Ref<GameObject> controlsSelectionPanel;    // offered on a mode's first level; optional
    std::vector<Ref<AudioSource>> _Sounds;     // one per step, in order
    std::vector<Ref<GameObject>> _AnimCams;    // shown one at a time
    std::vector<Ref<GameObject>> aiPrefabs;    // rival templates, paired with the grid by index
    std::vector<Ref<Transform>> aiSpawnPoints; // grid positions and rotations
    // The line every rival's driver follows; left empty, each template keeps its own.
    std::vector<RivalWaypoint> aiRacingLine;
    // Per rival, by index: scales the line's speeds (and the driver's cruise speed) away from the
    // fixed-speed stunts. A missing entry drives at 1.
    std::vector<float> aiPaces;
    bool isRaceStart = false;
    float soundDelay = 0.5f; // game seconds between a camera switch and its sound
    int soundCount = 0;
    int camCount = -1;
    std::vector<Ref<GameObject>> aiCars;

    void Awake() override;
    void Start() override;
    void Refs(RefVisitor& visitor) override {
        visitor(_MainCam, VehicleControls, camsHolder, startAnimator, controlsSelectionPanel, _Sounds, _AnimCams,
                aiPrefabs, aiSpawnPoints, aiCars);
    }

    // Steps of the intro, called by its animation events and buttons.
    void SetInitialValues();
    void PlayAnimation();
    void StartAnim();
    void PlaySound();
    void SwitchCamera();
    void EnableCameras();

private:
    void SpawnRivals();
    void HandOverRacingLine(AIDriver& driver, std::size_t rival) const;
    void ReleaseRivals();
    Sequence DelayedSound();
};

} // namespace tolva
