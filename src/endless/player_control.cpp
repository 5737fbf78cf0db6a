/*
 * Drives the player's car from three callbacks. Update sets the speed limit and turns input flags
 * into lane changes, FixedUpdate adjusts the drive value and pushes the body, and the collision
 * callbacks charge hits and pick the reaction. They meet in two shared values: currentSpeed, which
 * a crash cuts and the fixed step builds up again, and the lane index in LaneManager, which input
 * and crashes change and FollowLane reads. Once the run is over, input and new crashes are ignored
 * and the drive value runs down to 0.
 */
#include "endless/player_control.hpp"

#include "core/collision_direction.hpp"
#include "core/helper.hpp"
#include "core/tags.hpp"
#include "endless/endless_contact.hpp"
#include "endless/gameplay_controller.hpp"
#include "endless/input_manager.hpp"
#include "endless/lane_following.hpp"
#include "endless/lane_manager.hpp"
#include "endless/player_follow_camera.hpp"
#include "endless/player_fx.hpp"
#include "endless/road_dice.hpp"
#include "endless/traffic_car.hpp"
#include "platform/io/application.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"
#include "platform/io/random.hpp"

#include <cmath>

namespace tolva {

namespace {

// Text for the crash log only. With no default case, a compiler can warn when a new direction is
// left out; NONE and unlisted values reach the last return.
const char* DirectionName(CollisionDirection direction) {
    switch (direction) {
    case CollisionDirection::LEFT:
        return "LEFT";
    case CollisionDirection::RIGHT:
        return "RIGHT";
    case CollisionDirection::FRONT:
        return "FRONT";
    case CollisionDirection::BACK:
        return "BACK";
    case CollisionDirection::TOP:
        return "TOP";
    case CollisionDirection::BOTTOM:
        return "BOTTOM";
    case CollisionDirection::NONE:
        break;
    }
    return "NONE";
}

// Entries older than this are forgotten, so the record stays as small as the traffic near the car.
constexpr double kForgetTouchSeconds = 5.0;

} // namespace

void PlayerControl::Start() {
    engineSfx = GetComponent<AudioSource>();
    GameObject* sfxObject = GameObject::Create(gameObject()->name + "_SfxPlayer", transform());
    auto* source = sfxObject->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->volume = sfxVolume;
    sfxPlayer = source;
    this_rb = GetComponent<Rigidbody>();
    playerFx = GetComponent<PlayerFx>();
    playerCam = FindObjectOfType<PlayerFollowCamera>();
    // Update overwrites topSpeed every frame, so the normal limit is saved here first. To change
    // that limit during a run, change initialTopSpeed; a new topSpeed would last one frame.
    initialTopSpeed = topSpeed;
}

void PlayerControl::FixedUpdate() {
    GameplayController* controller = GameplayController::Instance();
    const float dt = Time::deltaTime();
    Wheels(dt);
    // Once the run has ended the drive value only falls, so the car comes to rest.
    const bool ended = controller == nullptr || controller->currentGameState == GameState::END;
    // At the defaults, 0 to 140 takes 3.5 s, and falling from the boosted 200 back to 140 takes 1
    // s. Steps are not clamped to the limit, so the value hovers around it: with 0.02 s steps,
    // 139.9 becomes 140.7 and then 139.5.
    if (currentSpeed < topSpeed && !ended) {
        currentSpeed += dt * acceleration;
    } else if (currentSpeed > topSpeed) {
        currentSpeed -= dt * deceleration;
    }
    FollowLane(dt);
}

void PlayerControl::Update() {
    GameplayController* controller = GameplayController::Instance();
    if (controller == nullptr) {
        return;
    }
    const float dt = Time::deltaTime();
    if (controller->currentGameState == GameState::END) {
        if (engineSfx && engineSfx->isPlaying()) {
            engineSfx->Stop();
        }
        if (currentSpeed > 0.0f) {
            // Never below 0: a negative drive value would push the stopped car backwards.
            currentSpeed = std::max(0.0f, currentSpeed - dt * deceleration);
        }
        // Leaving here also keeps lane requests from being handled after the end.
        return;
    }
    topSpeed = controller->IsBoosterActive() ? topSpeedDuringBoost : initialTopSpeed;
    LaneRequest();
    if (avoidFrequentCollisionTime > 0.0f) {
        avoidFrequentCollisionTime -= dt;
    }
}

void PlayerControl::OnCollisionEnter(const Collision& collision) {
    GameplayController* controller = GameplayController::Instance();
    if (controller == nullptr || controller->currentGameState == GameState::END || collision.collider == nullptr) {
        return;
    }
    GameObject* other = RootObject(*collision.collider);
    // IsNewCrash must stay last in this chain: it records the touch as well as testing it, so it
    // may run only for traffic.
    if (other == nullptr || !other->CompareTag(Tags::trafficTag) || !IsNewCrash(*other)) {
        return;
    }
    const bool booster = controller->IsBoosterActive();
    // The hit is charged before the avoidFrequentCollisionTime test below. Two different vehicles
    // struck 0.1 s apart therefore cost two hits, but only the first one makes the car react.
    if (!booster) {
        PlayOnce(boosterHitSfx);
        controller->ConsumeHit();
        if (playerCam) {
            playerCam->ShakeOneTime();
        }
        Handheld::Vibrate();
    } else if (!hitSfx.empty()) {
        PlayOnce(hitSfx[static_cast<std::size_t>(Random::Range(0, static_cast<int>(hitSfx.size())))]);
    }
    TrafficCar* traffic = collision.collider->gameObject()->GetComponentInParent<TrafficCar>();
    // A collision may come without contact points, so the car's own position and a zero normal
    // stand in rather than reading the first entry of an empty list.
    const Vector3 point = collision.contacts.empty() ? transform()->position() : collision.contacts[0].point;
    const Vector3 normal = collision.contacts.empty() ? Vector3::zero() : collision.contacts[0].normal;
    if (booster) {
        if (playerFx) {
            playerFx->SpawnExplosionEffect(point);
        }
        if (traffic != nullptr) {
            traffic->OnCollisionWithPlayer(collision, trafficHitForce, CollisionDirection::BACK,
                                           CollisionDirection::RIGHT);
        }
        // With the booster the car keeps its speed and its lane, and the reaction timer is not
        // started.
        return;
    }
    if (avoidFrequentCollisionTime > 0.0f) {
        return;
    }
    avoidFrequentCollisionTime = 0.2f;
    const CollisionDirection direction = Helper::FindCollisionDirection(normal);
    Debug::Log(std::string(DirectionName(direction)) + " === " + VectorText(normal));
    switch (direction) {
    case CollisionDirection::BACK: {
        // From 120 this leaves 40, which takes 2 s to regain at the default acceleration. Only the
        // drive value drops here, not the body's velocity.
        currentSpeed /= 3.0f;
        LaneManager* lanes = LaneManager::Instance();
        CollisionDirection pushTraffic = CollisionDirection::RIGHT;
        if (lanes != nullptr) {
            const int last = static_cast<int>(lanes->totalLanes.size()) - 1;
            // In an outermost lane the dodge has only one way to go; between them a draw of 0 to
            // 50 goes right and a higher one left. The switch changes the index in LaneManager,
            // and the next FollowLane starts the slide. Without a lane manager the car stays in
            // line but the traffic car is still told of the hit.
            if (lanes->currentLane == last) {
                laneToGoIn = lanes->SwitchToLeftLane();
                pushTraffic = CollisionDirection::LEFT;
            } else if (lanes->currentLane == 0) {
                laneToGoIn = lanes->SwitchToRightLane();
                pushTraffic = CollisionDirection::RIGHT;
            } else if (RoadDice::Range(RoadDice::Draw::Reactions, 0, 100) <= 50) {
                laneToGoIn = lanes->SwitchToRightLane();
                pushTraffic = CollisionDirection::LEFT;
            } else {
                laneToGoIn = lanes->SwitchToLeftLane();
                pushTraffic = CollisionDirection::RIGHT;
            }
        }
        if (traffic != nullptr) {
            traffic->OnCollisionWithPlayer(collision, trafficHitForce, CollisionDirection::BACK, pushTraffic);
        }
        break;
    }
    // A side hit leaves this car's speed and lane alone; only the traffic car is told. The
    // remaining directions have no reaction beyond the hit already charged.
    case CollisionDirection::LEFT:
    case CollisionDirection::RIGHT:
        if (traffic != nullptr) {
            traffic->OnCollisionWithPlayer(collision, trafficHitForce, direction, direction);
        }
        break;
    default:
        break;
    }
}

void PlayerControl::OnCollisionStay(const Collision& collision) {
    if (collision.collider == nullptr) {
        return;
    }
    GameObject* other = RootObject(*collision.collider);
    if (other != nullptr && other->CompareTag(Tags::trafficTag)) {
        // Renewing the time while contact lasts makes IsNewCrash measure from the last touch, not
        // the first. A scrape of 3 s that breaks off and resumes 0.1 s later is still the same
        // crash.
        m_lastTouch[other->GetInstanceID()] = Time::timeAsDouble();
    }
}

void PlayerControl::PlaySFX(const AudioClipPtr& clip) {
    PlayOnce(clip);
}

void PlayerControl::LaneRequest() {
    InputManager* input = InputManager::Instance();
    LaneManager* lanes = LaneManager::Instance();
    if (input == nullptr || lanes == nullptr) {
        return;
    }
    const int laneCount = static_cast<int>(lanes->totalLanes.size());
    // Left wins when both flags are set. The flags are read, not cleared; InputManager rewrites
    // them in its next Update.
    if (input->left) {
        Debug::Log("Left Input...");
        // Tested before the switch, because the switch moves currentLane. At the edge the request
        // changes no lane and stays silent.
        if (lanes->currentLane > 0) {
            PlayOnce(skidSound);
        }
        laneToGoIn = lanes->SwitchToLeftLane();
        laneSwitching = LaneSwitching::LEFT;
    } else if (input->right) {
        Debug::Log("Right Input...");
        if (lanes->currentLane < laneCount - 1) {
            PlayOnce(skidSound);
        }
        laneToGoIn = lanes->SwitchToRightLane();
        laneSwitching = LaneSwitching::RIGHT;
    }
}

void PlayerControl::Wheels(float dt) {
    // Wrapping at 360 keeps the angle small, so a long run does not cost it precision. At 140 and
    // a 0.02 s step the wheel turns 140 degrees.
    m_wheelSpin = Mathf::Repeat(m_wheelSpin + currentSpeed * dt * 50.0f, 360.0f);
    // Gives a signed angle: a yaw of 350 becomes -10, so doubling it steers 20 degrees left
    // instead of giving 700.
    const float carYaw = Mathf::DeltaAngle(0.0f, transform()->eulerAngles().y);
    // The front wheels point twice as far as the body turns, so they lead the slide.
    const float steer = Mathf::Lerp(0.0f, 2.0f * carYaw, dt * 50.0f);
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        if (!wheels[i]) {
            continue;
        }
        const Quaternion spin = Quaternion::Euler(m_wheelSpin, 0.0f, 0.0f);
        // The front wheels are set in world space, so the doubled yaw already includes the body's
        // own: at a body yaw of 10 they stand at 20, 10 beyond the body. The others spin in local
        // space and follow the body.
        if (i < 2) {
            wheels[i]->SetRotation(Quaternion::Euler(0.0f, steer, 0.0f) * spin);
        } else {
            wheels[i]->SetLocalRotation(spin);
        }
    }
}

void PlayerControl::FollowLane(float dt) {
    LaneManager* lanes = LaneManager::Instance();
    if (!this_rb || lanes == nullptr || !lanes->CurrentLane()) {
        return;
    }
    const Vector3 v = this_rb->velocity();
    const float dx = lanes->CurrentLane()->position().x - this_rb->position().x;
    const float a = LanePull{laneDelta, laneDelta2, sideAcc, sideAcc2}.Push(dx, dt);
    const float b = v.z < topSpeed / 3.6f ? dt * currentSpeed * static_cast<float>(forwardDirectionOnLane) : 0.0f;
    // The grip term takes off a share of the sideways speed, 32% per 0.02 s step at the defaults,
    // which limits the slide: the strong pull settles at 180 / 16 = 11.25 m/s and the fine pull at
    // 2.5 m/s. The forward push stops at the limit, 140 / 3.6 = 38.9 m/s.
    this_rb->AddForce({a - dt * v.x * grip, 0.0f, b}, ForceMode::VelocityChange);
    // The nose follows the sideways speed: 11.25 m/s times 0.01 against a forward 1 turns it about
    // 6.4 degrees.
    this_rb->MoveRotation(
        Quaternion::LookRotation({v.x * rotCoeff, 0.0f, static_cast<float>(forwardDirectionOnLane)}));
    prevVel = this_rb->velocity();
}

bool PlayerControl::IsNewCrash(const GameObject& traffic) {
    const double now = Time::timeAsDouble();
    // The forget time must stay longer than kSameCrashSeconds, or a recent touch would be dropped
    // and counted as a new crash.
    std::erase_if(m_lastTouch, [now](const auto& entry) { return now - entry.second > kForgetTouchSeconds; });
    const auto [it, inserted] = m_lastTouch.try_emplace(traffic.GetInstanceID(), now);
    const bool fresh = inserted || now - it->second > kSameCrashSeconds;
    // Renewed even when the crash is not new, so each touch is compared with the one before it.
    // Touches at 10.00, 10.15 and 10.30 s make one crash, though the last is 0.3 s after the
    // first.
    it->second = now;
    return fresh;
}

void PlayerControl::PlayOnce(const AudioClipPtr& clip) {
    if (sfxPlayer && clip) {
        sfxPlayer->PlayOneShot(clip);
    }
}

} // namespace tolva
