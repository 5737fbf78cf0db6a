/*
 * Sorts a vehicle's contacts by tag into private handlers, which store respawn poses, rank
 * finishers and report losses to the game controller. The physics step applies boost, blur and
 * drag, while the frame update switches the camera and the nitro sound. Two flags share a name:
 * the session's isFinished suspends play, whereas this component's own isFinished records that
 * this vehicle has been ranked. A player lost to a hurdle or dead zone stays out of play until
 * ResetValues clears the session flag.
 */
#include "stunt/vehicle_manager.hpp"

#include "core/game_manager.hpp"
#include "core/tags.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/wheel_collider.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/angle_adjuster.hpp"
#include "stunt/best_run_tracker.hpp"
#include "stunt/tolva_game_controller.hpp"

namespace tolva {

namespace {

// Where a vehicle that hit a hurdle is parked, far above every level.
constexpr Vector3 kOutOfPlayPosition{0.0f, 1000.0f, 0.0f};
// Drag a vehicle out of play slows down towards.
constexpr float kOutOfPlayDrag = 3.0f;
constexpr float kNitroFieldOfView = 90.0f;
constexpr float kNitroBlur = 0.5f;
// A car needs all four wheels for the boost; bikes and broken cars get none.
constexpr std::size_t kWheelsForBoost = 4;

// Driving aids inside a spiral: almost none, so the car holds the banked line.
constexpr float kSpiralSteeringHelper = 0.01f;
constexpr float kSpiralABSThreshold = 0.1f;
// Written on leaving a spiral in place of whatever the car had on entry, so a car tuned
// differently comes out with these values.
constexpr float kTrackSteeringHelper = 0.8f;
constexpr float kTrackABSThreshold = 0.5f;

void Play(const Ref<AudioSource>& source) {
    if (source) {
        source->Play();
    }
}

} // namespace

void VehicleManager::Start() {
    _GameController = FindObjectOfType<Tolva_GameController>();
    cC_Camera = FindObjectOfType<FollowCamera>();
    _Rigid = GetComponent<Rigidbody>();
    if (_Rigid) {
        // Taken before any easing can run, since FixedUpdate later writes this value back as the
        // normal drag.
        m_playDrag = _Rigid->drag;
    }
    _VehicleController = GetComponent<CarController>();
    angleAdjuster = GetComponent<AngleAdjuster>();
    _AICarController = GetComponent<AIDriver>();
    // Emptied first so that a second run cannot double the count, which ApplyBoost compares with
    // the four wheels it requires.
    _Colliders.clear();
    for (WheelCollider* wheel : gameObject()->GetComponentsInChildren<WheelCollider>()) {
        _Colliders.emplace_back(wheel);
    }
    if (nitroEffect) {
        nitroEffect->SetActive(false);
    }
}

void VehicleManager::FixedUpdate() {
    const float step = Time::fixedDeltaTime();
    // This is the session flag, so rivals slow down along with the player once play stops. A
    // missing controller is treated the same way.
    if (GameManager::Instance().isFinished || !_GameController) {
        SetBlur(0.0f);
        EaseDrag(step);
        return;
    }
    // Back in play (revived, or a rival after the player's revive): a drag left near 3 would pin the car.
    if (m_dragEased) {
        // Cleared so that the drag is restored once per return to play; afterwards other code may
        // change the drag without being overwritten on the next step.
        m_dragEased = false;
        if (_Rigid) {
            _Rigid->drag = m_playDrag;
        }
    }
    if (vehicleType != VehicleType::Player) {
        return;
    }
    bool flameShown = false;
    if (_GameController->isNitro) {
        // The flag limits the material write to the step on which nitro starts, while the boost
        // below runs on each step.
        if (!setBlur) {
            setBlur = true;
            SetBlur(kNitroBlur);
        }
        ApplyBoost(step);
        // Set even when ApplyBoost declines to push, so the flame stays lit in a spiral or at full
        // speed for as long as nitro is on.
        flameShown = true;
    } else if (setBlur) {
        setBlur = false;
        SetBlur(0.0f);
    }
    if (nitroEffect && nitroEffect->activeSelf() != flameShown) {
        nitroEffect->SetActive(flameShown);
    }
}

void VehicleManager::Update() {
    if (GameManager::Instance().isFinished || !_GameController || vehicleType != VehicleType::Player || !cC_Camera) {
        return;
    }
    // Round loops and spirals the chase view rides with the car, so the track never comes between them.
    cC_Camera->followTargetFrame = inSpiral;
    const Ref<AudioSource>& nitroSFX = _GameController->soundProps.nitroSFX;
    // The camera's own flag is compared with isNitro, so each branch acts only where the two
    // disagree and nothing is repeated while nitro simply stays on or off.
    if (cC_Camera->useFixedFieldOfView && !_GameController->isNitro) {
        if (nitroEffectShown()) {
            SetNitroEffect(false);
            if (nitroSFX) {
                nitroSFX->Stop();
            }
        }
        cC_Camera->ReleaseFixedFieldOfView();
    } else if (!cC_Camera->useFixedFieldOfView && _GameController->isNitro) {
        if (nitroEffect && !nitroEffectShown()) {
            SetNitroEffect(true);
            Play(nitroSFX);
        }
        cC_Camera->SetFixedFieldOfView(kNitroFieldOfView);
    }
}

void VehicleManager::OnTriggerEnter(Collider& other) {
    GameObject* touched = other.gameObject();
    if (touched == nullptr) {
        return;
    }
    if (touched->CompareTag(Tags::checkPointTag)) {
        PassCheckPoint(*touched->transform());
    } else if (touched->CompareTag(Tags::nitroTag)) {
        // Rivals drive through without using up the pickup. For the player, this only hides it and
        // plays the sound; isNitro is read in this class but never set here.
        if (vehicleType == VehicleType::Player) {
            touched->SetActive(false);
            if (_GameController) {
                Play(_GameController->soundProps.nitroPickSFX);
            }
        }
    } else if (touched->CompareTag(Tags::spiralEnterTag)) {
        // Besides the steering changes below, this flag stops the boost and makes the camera
        // follow the car's frame until the exit trigger or a revive clears it.
        inSpiral = true;
        if (angleAdjuster) {
            angleAdjuster->SetEnabled(false);
        }
        if (_VehicleController) {
            _VehicleController->steeringHelperLinearVelStrength = kSpiralSteeringHelper;
            _VehicleController->steeringHelperAngularVelStrength = kSpiralSteeringHelper;
            _VehicleController->ABSThreshold = kSpiralABSThreshold;
        }
    } else if (touched->CompareTag(Tags::spiralExitTag)) {
        if (angleAdjuster) {
            angleAdjuster->SetEnabled(true);
        }
        inSpiral = false;
        if (_VehicleController) {
            _VehicleController->steeringHelperLinearVelStrength = kTrackSteeringHelper;
            _VehicleController->steeringHelperAngularVelStrength = kTrackSteeringHelper;
            _VehicleController->ABSThreshold = kTrackABSThreshold;
        }
    } else if (touched->CompareTag(Tags::finishTag)) {
        CrossFinish(other);
    } else if (touched->CompareTag(Tags::deadZoneTag)) {
        EnterDeadZone();
    }
}

void VehicleManager::OnCollisionEnter(const Collision& collision) {
    if (collision.gameObject != nullptr && collision.gameObject->CompareTag(Tags::hurdleTag)) {
        DestroyVehicle();
        SetNitroEffect(false);
    }
}

// Does not move the vehicle or touch its drag: clearing the session flag lets the next FixedUpdate
// put the drag back. The vehicle's own isFinished also stays, so a ranked vehicle is not ranked
// again.
void VehicleManager::ResetValues() {
    GameManager::Instance().isFinished = false;
    SetBlur(0.0f);
    isDead = false;
    inSpiral = false;
    if (_Rigid) {
        _Rigid->SetVelocity(Vector3::zero());
        _Rigid->SetAngularVelocity(Vector3::zero());
        _Rigid->useGravity = true;
    }
    if (angleAdjuster) {
        angleAdjuster->SetEnabled(true);
    }
}

void VehicleManager::DestroyVehicle() {
    // Only the player's vehicle takes the player out of play; a rival that hits a hurdle is simply
    // parked out of the race, so it costs the player neither control nor a chance.
    const bool players = vehicleType == VehicleType::Player;
    if (players) {
        GameManager::Instance().isFinished = true;
    }
    if (_Rigid) {
        // Without this the parked vehicle would fall back towards the level from its height of
        // 1000; ResetValues turns gravity on again.
        _Rigid->useGravity = false;
    }
    transform()->SetPosition(kOutOfPlayPosition);
    if (players && _GameController) {
        _GameController->CheckLevelStatus();
    }
}

// Builds the respawn pose from the checkpoint's x and z but the vehicle's own height and rotation.
// A car at height 4 passing a checkpoint at (10, 0, 50) stores (10, 5, 50). The player's pose goes
// to the game controller, a rival's to its driver.
void VehicleManager::PassCheckPoint(const Transform& checkPoint) {
    const Vector3 point = checkPoint.position();
    // One unit above the vehicle's own height as it passes, so the respawn never starts inside the road.
    const Vector3 _TempPosition{point.x, transform()->position().y + 1.0f, point.z};
    const Vector3 _TempRotation = transform()->eulerAngles();
    if (vehicleType == VehicleType::Player) {
        if (_GameController) {
            _GameController->StorePosition(_TempPosition, _TempRotation);
            Play(_GameController->soundProps.checkPointSFX);
        }
        if (BestRunTracker::instance) {
            BestRunTracker::instance->CheckpointPassed(checkPoint);
        }
    } else if (vehicleType == VehicleType::AI) {
        if (_AICarController) {
            _AICarController->respawnPosition = _TempPosition;
            _AICarController->respawnRotation = _TempRotation;
        }
    }
}

void VehicleManager::CrossFinish(Collider& finish) {
    if (isFinished) {
        return;
    }
    // A player whose level is already lost (time, chances) only rolls over the line: no rank, no
    // celebration, no second outcome.
    if (vehicleType == VehicleType::Player && _GameController && _GameController->IsLevelOver()) {
        return;
    }
    isFinished = true;
    GameManager& session = GameManager::Instance();
    // The counter is shared by all finishers, so the value after the increment is this vehicle's
    // place. Counting from 0, a player who follows two rivals gets 3 and fails the level below.
    session.playerRank += 1;
    if (vehicleType == VehicleType::AI) {
        if (_VehicleController) {
            _VehicleController->canControl = false;
        }
        // Returns before the finish collider is disabled, so the line still registers vehicles
        // that arrive after a rival.
        return;
    }
    if (vehicleType != VehicleType::Player) {
        return;
    }
    finish.SetEnabled(false);
    Transform* line = finish.transform();
    for (int i = 0; i < line->childCount(); ++i) {
        line->GetChild(i)->gameObject()->SetActive(true);
    }
    session.isFinished = true;
    // With the session finished, FixedUpdate and Update return before their flame and sound code,
    // so both have to be switched off here.
    SetNitroEffect(false);
    if (!_GameController) {
        return;
    }
    if (_GameController->soundProps.nitroSFX) {
        _GameController->soundProps.nitroSFX->SetEnabled(false);
    }
    // Only first place wins; any other rank is reported as a failed level.
    if (session.playerRank != 1) {
        _GameController->LevelFailed();
        return;
    }
    Play(_GameController->soundProps.cheerUpSFX);
    StartCoroutine(_GameController->LevelComplete());
}

void VehicleManager::EnterDeadZone() {
    // Touching more dead zones during the same fall is ignored, so one fall triggers one status
    // check. A rival's flag is cleared at once by Respawn, the player's by ResetValues.
    if (isDead) {
        return;
    }
    isDead = true;
    if (vehicleType == VehicleType::AI) {
        Respawn();
    } else if (vehicleType == VehicleType::Player) {
        GameManager::Instance().isFinished = true;
        SetNitroEffect(false);
        if (_GameController) {
            _GameController->CheckLevelStatus();
        }
    }
}

void VehicleManager::Rescue() {
    // The session check keeps a rescue from costing a second chance while an earlier loss is still
    // being settled.
    if (vehicleType != VehicleType::Player || GameManager::Instance().isFinished) {
        return;
    }
    EnterDeadZone();
}

void VehicleManager::Respawn() {
    // The driver puts the car at its respawn pose at rest, so it does not carry on with its fall.
    if (_AICarController) {
        _AICarController->Respawn();
    }
    // Cleared even when there is no driver to move the car, so the next dead zone is handled
    // again.
    isDead = false;
}

// The material belongs to the game controller, not to this vehicle, so a write from any vehicle
// changes the same blur.
void VehicleManager::SetBlur(float size) {
    if (_GameController && _GameController->blurMat) {
        _GameController->blurMat->SetFloat("_Size", size);
    }
}

void VehicleManager::ApplyBoost(float step) {
    if (!_Rigid || inSpiral || _Colliders.size() < kWheelsForBoost) {
        return;
    }
    const Vector3 velocity = _Rigid->velocity();
    // Compares total speed, whatever its direction, so a car already falling or sliding at 50 gets
    // no push.
    if (velocity.magnitude() >= _BoostValue) {
        return;
    }
    const Vector3 wanted = transform()->forward() * _BoostValue;
    // Closes a fraction of the gap to full forward speed on each step. With a step of 0.02 the
    // fraction is 0.04, so a car going forward at 30 gains 0.04 * 20 and reaches 30.8. Sideways
    // and vertical speed shrink by the same 4%, because the target has only a forward part. The
    // clamp prevents overshoot on long steps.
    _Rigid->SetVelocity(velocity + (wanted - velocity) * Mathf::Clamp01(2.0f * step));
}

void VehicleManager::EaseDrag(float step) {
    if (!_Rigid) {
        return;
    }
    // The blend grows with speed: at 10 m/s and a step of 0.02 it is 0.2, which takes a drag of 0
    // to 0.6 in one step. A body at rest keeps its drag unchanged.
    _Rigid->drag = Mathf::Lerp(_Rigid->drag, kOutOfPlayDrag, _Rigid->velocity().magnitude() * step);
    m_dragEased = true;
}

void VehicleManager::SetNitroEffect(bool shown) {
    if (nitroEffect) {
        nitroEffect->SetActive(shown);
    }
}

bool VehicleManager::nitroEffectShown() const {
    return nitroEffect && nitroEffect->activeSelf();
}

} // namespace tolva
