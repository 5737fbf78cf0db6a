#pragma once

// The endless run's car: a plain rigid body that speeds up by itself to its top speed (a higher one
// while the booster runs), slides to whichever lane the lane manager holds, turns its nose a little
// into the slide, spins and steers its wheel models, and reacts to traffic: a hit costs an allowed hit,
// shakes the camera and, by the side that was hit, pushes the traffic car away or makes this car brake
// and dodge into another lane. While the booster runs, traffic it touches is destroyed instead.

#include "platform/audio/audio.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/rigidbody.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace tolva {

class PlayerFx;
class PlayerFollowCamera;

enum class LaneSwitching { NONE = 0, LEFT = 1, RIGHT = 2 };

class PlayerControl : public Component {
public:
    Ref<Rigidbody> this_rb;
    // Wheel models; entries 0 and 1 are the steered front wheels.
    RefList<Transform> wheels;
    // km/h: the current speed limit, overwritten every frame.
    float topSpeed = 140.0f;
    float topSpeedDuringBoost = 200.0f;
    float initialTopSpeed = 0.0f;
    // The drive value: the forward push per second while slower than the limit, and the wheel spin rate.
    float currentSpeed = 0.0f;
    float acceleration = 40.0f;
    float deceleration = 60.0f;
    // The lane the last lane change request returned (recorded only).
    Ref<Transform> laneToGoIn;
    float trafficHitForce = 10.0f;
    LaneSwitching laneSwitching = LaneSwitching::NONE;
    Ref<PlayerFx> playerFx;
    Ref<PlayerFollowCamera> playerCam;
    // One is picked at random for a traffic contact while the booster runs.
    std::vector<AudioClipPtr> hitSfx;
    // Played for a traffic contact without the booster.
    AudioClipPtr boosterHitSfx;
    AudioClipPtr skidSound;
    float sfxVolume = 1.0f; // of the hits, skids and the run's end
    Ref<AudioSource> sfxPlayer;
    Ref<AudioSource> engineSfx;
    // Reactions to hits are skipped while this is above 0.
    float avoidFrequentCollisionTime = -1.0f;
    float laneDelta = 0.5f;
    float laneDelta2 = 0.1f;
    float sideAcc = 180.0f;
    float sideAcc2 = 40.0f;
    float grip = 16.0f;
    int forwardDirectionOnLane = 1;
    float rotCoeff = 0.01f;
    Vector3 prevVel;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;
    void Refs(RefVisitor& v) override { v(this_rb, wheels, laneToGoIn, playerFx, playerCam, sfxPlayer, engineSfx); }

    void PlaySFX(const AudioClipPtr& clip);

    // One crash is one hit however many collider pairs touch and however often a scraping contact
    // starts again: a vehicle that touched the car within this many seconds costs nothing more.
    static constexpr double kSameCrashSeconds = 0.2;

private:
    void LaneRequest();
    void Wheels(float dt);
    void FollowLane(float dt);
    // True when the contact with this traffic vehicle begins a new crash.
    bool IsNewCrash(const GameObject& traffic);
    void PlayOnce(const AudioClipPtr& clip);

    // When each traffic vehicle last touched the car, by instance id.
    std::map<std::uint64_t, double> m_lastTouch;
    float m_wheelSpin = 0.0f;
};

} // namespace tolva
