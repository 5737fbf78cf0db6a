/*
 * Runs the intro as a chain of steps called from outside. Start hides the controls and, in mode 3,
 * places rivals that cannot drive yet; SetInitialValues then opens the selection panel or enables
 * the animator. Each SwitchCamera advances the camera at once and the sound after a delay, and
 * EnableCameras lifts the holds and deactivates this object. camCount and soundCount are never
 * reset here, so the steps rely on being called in order, for a single intro.
 */
#include "stunt/start_animation.hpp"

#include "core/game_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <algorithm>

namespace tolva {

namespace {

constexpr int kMultiplayerMode = 3;

bool IsRace() {
    return GameManager::Instance().currentMode == kMultiplayerMode;
}

} // namespace

void StartAnimation::Awake() {
    if (_MainCam) {
        _MainCam->SetEnabled(false);
    }
}

void StartAnimation::Start() {
    GameManager& session = GameManager::Instance();
    if (!session.Initialized) {
        // The level scene was opened directly, without the front end.
        Tolva_SaveLoad::LoadProgress();
        // The flag lives in the session, so a later intro finds it set and does not load again.
        session.Initialized = true;
    }
    if (VehicleControls) {
        VehicleControls->SetActive(false);
    }
    if (IsRace()) {
        SpawnRivals();
    }
}

void StartAnimation::SetInitialValues() {
    // Only level index 0 with a panel present stops here, leaving the animator off until
    // PlayAnimation is called; without a panel the first level goes straight on.
    if (GameManager::Instance().selectedLevel == 0 && controlsSelectionPanel) {
        // The player picks a steering layout first; the panel's button carries on with the intro.
        controlsSelectionPanel->SetActive(true);
        return;
    }
    if (controlsSelectionPanel) {
        controlsSelectionPanel->SetActive(false);
    }
    PlayAnimation();
}

void StartAnimation::PlayAnimation() {
    if (startAnimator) {
        startAnimator->SetEnabled(true);
    }
}

void StartAnimation::StartAnim() {
    if (_MainCam) {
        _MainCam->SetEnabled(false);
    }
    PlaySound();
}

void StartAnimation::PlaySound() {
    if (soundCount >= 0 && static_cast<std::size_t>(soundCount) < _Sounds.size()) {
        if (AudioSource* sound = _Sounds[static_cast<std::size_t>(soundCount)].get()) {
            sound->Play();
        }
    }
    // Counts even when the entry is empty or out of range, so a missing clip leaves its step
    // silent instead of shifting the later sounds forward.
    soundCount += 1;
}

void StartAnimation::SwitchCamera() {
    if (_MainCam) {
        _MainCam->SetEnabled(false);
    }
    // Starts at -1, so the first call shows camera 0 and hides nothing. With three cameras the
    // fourth call makes it 3: camera 2 goes off and no other comes on, which is why the two range
    // checks differ.
    camCount += 1;
    const int count = static_cast<int>(_AnimCams.size());
    if (camCount >= 1 && camCount <= count) {
        if (GameObject* previous = _AnimCams[static_cast<std::size_t>(camCount - 1)].get()) {
            previous->SetActive(false);
        }
    }
    if (camCount >= 0 && camCount < count) {
        if (GameObject* next = _AnimCams[static_cast<std::size_t>(camCount)].get()) {
            next->SetActive(true);
        }
    }
    StartCoroutine(DelayedSound());
}

void StartAnimation::EnableCameras() {
    for (const Ref<GameObject>& cam : _AnimCams) {
        if (cam) {
            cam->SetActive(false);
        }
    }
    if (_MainCam) {
        _MainCam->SetEnabled(true);
    }
    if (VehicleControls) {
        VehicleControls->SetActive(true);
        isRaceStart = true;
    }
    if (IsRace()) {
        ReleaseRivals();
    }
    if (Tolva_GameController::instance) {
        Tolva_GameController::instance->OnIntroFinished();
    }
    gameObject()->SetActive(false);
}

void StartAnimation::SpawnRivals() {
    // The shorter list decides: four templates with three grid spots give three rivals.
    const std::size_t count = std::min(aiPrefabs.size(), aiSpawnPoints.size());
    for (std::size_t i = 0; i < count; ++i) {
        GameObject* prefab = aiPrefabs[i].get();
        Transform* spot = aiSpawnPoints[i].get();
        if (prefab == nullptr || spot == nullptr) {
            continue;
        }
        GameObject* rival = Instantiate(prefab, spot->position(), spot->rotation());
        if (rival == nullptr) {
            continue;
        }
        // Held on the grid until the fly-over is over.
        if (auto* car = rival->GetComponent<CarController>()) {
            car->canControl = false;
        }
        if (auto* driver = rival->GetComponent<AIDriver>()) {
            // Passes the grid index, not the position in aiCars, so a skipped slot does not shift
            // the paces of the rivals after it.
            HandOverRacingLine(*driver, i);
        }
        aiCars.emplace_back(rival);
    }
}

void StartAnimation::HandOverRacingLine(AIDriver& driver, std::size_t rival) const {
    if (aiRacingLine.empty()) {
        return;
    }
    // At pace 0.9 a point's target speed of 20 becomes 18, while a fixed-speed point keeps its 20.
    // An empty line returns before this, so the driver's cruise speed then stays unscaled too.
    const float pace = rival < aiPaces.size() ? aiPaces[rival] : 1.0f;
    driver.cruiseSpeed *= pace;
    driver.waypoints.clear();
    driver.waypoints.reserve(aiRacingLine.size());
    for (const RivalWaypoint& point : aiRacingLine) {
        Waypoint waypoint = point.waypoint;
        if (!point.fixedSpeed) {
            // Zero or less stands for the cruise speed, which is already paced.
            waypoint.targetSpeed = waypoint.targetSpeed > 0.0f ? waypoint.targetSpeed * pace : waypoint.targetSpeed;
        }
        driver.waypoints.push_back(waypoint);
    }
}

void StartAnimation::ReleaseRivals() {
    for (const Ref<GameObject>& rival : aiCars) {
        if (!rival) {
            continue;
        }
        if (auto* car = rival->GetComponent<CarController>()) {
            car->canControl = true;
        }
    }
}

Sequence StartAnimation::DelayedSound() {
    co_await WaitForSeconds{soundDelay};
    // The sound is chosen when the wait ends, from soundCount as it stands then.
    PlaySound();
}

} // namespace tolva
