#pragma once

// A pooled traffic vehicle of the endless road. It drives itself: holds its lane's x with the same
// two-stage pull as the player's car, pushes forward up to a speed limit drawn at each placement (less
// hard, and not at all within 10 m, when something is close ahead in its sensing volume), changes lanes
// now and then when the target lane is free, blinks its hazard lights after a contact, and reacts to
// hits: pushed a lane aside, knocked forward and sideways, or flung away and out of play for 3 s.

#include "core/collision_direction.hpp"
#include "platform/physics/collider.hpp"
#include "platform/graphics/light.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"

namespace tolva {

class TrafficPooling;

enum class ChangingLines { Straight = 0, Right = 1, Left = 2 };
enum class SignalsOn { Off = 0, Right = 1, Left = 2, All = 3 };

class TrafficCar : public Component {
public:
    Ref<TrafficPooling> TrafficPoolingInstance;
    Ref<Rigidbody> rigid;
    // The single layer of traffic bodies, as a mask.
    LayerMask layer;
    // The solid body; the first box collider of the vehicle when not configured.
    Ref<BoxCollider> bodyCollider;
    // The sensing volume ahead of the body, made at creation.
    Ref<BoxCollider> triggerCollider;
    bool canChangeLanes = true;
    ChangingLines changingLines = ChangingLines::Straight;
    int currentLine = 0;
    // km/h; redrawn at each placement between the configured value and 1.5 times it.
    float maximumSpeed = 10.0f;
    float _maximumSpeed = 10.0f;
    // Forward push per second.
    float desiredSpeed = 0.0f;
    // Distance to the last thing sensed ahead; 50 means clear.
    float distance = 50.0f;
    RefList<Transform> wheelModels;
    float wheelRotation = 0.0f;
    RefList<Light> headLights;
    RefList<Light> brakeLights;
    RefList<Light> signalLights;
    bool brakingOn = false;
    SignalsOn signalsOn = SignalsOn::Off;
    float signalTimer = 0.0f;
    // Seconds since the last placement; contacts are ignored during the first 0.5 s.
    float spawnProtection = 0.0f;
    float defaultPositionY = 0.0f;
    // Flung away and out of play.
    bool destroyed = false;
    float laneDelta = 0.5f;
    float laneDelta2 = 0.1f;
    float sideAcc = 180.0f;
    float sideAcc2 = 40.0f;
    float backupSideAcc = 180.0f;
    float grip = 16.0f;
    int forwardDirectionOnLane = 1;
    float backCollisionTime = -1.0f;
    float rotCoeff = 0.01f;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnTriggerStay(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;
    void Refs(RefVisitor& v) override {
        v(TrafficPoolingInstance, rigid, bodyCollider, triggerCollider, wheelModels, headLights, brakeLights,
          signalLights);
    }

    void OnCollisionWithPlayer(const Collision& collisionInfo, float hitForce, CollisionDirection colDir,
                               CollisionDirection backForceDir);
    void OnCollisionWithTraffic(CollisionDirection colDir);
    void OnReAligned();
    bool IsSafeToChangeLanes(int laneIndex);
    void OnChangeLane(bool isLeft);
    void SpeedUp();
    void ChangeLines();
    void ResetHit();
    void ResetDestroyed();
    void DestroyThisVehicle();

    // The pooling component, cached on first use.
    TrafficPooling* Pooling();
    int layerIndex() const;

private:
    static constexpr RigidbodyConstraints kDrivingConstraints = RigidbodyConstraints::FreezePositionY |
                                                                 RigidbodyConstraints::FreezeRotationX |
                                                                 RigidbodyConstraints::FreezeRotationZ;
    void BuildSensingVolume();
    void UpdateLamps(float dt);
    // Moves one lane aside, or flings the vehicle off the road when it is already at that edge.
    void SideHit(CollisionDirection colDir);
    // Knocked from behind: pushed aside and forward, with a weak lane pull for 1.5 s.
    void BackHit(float sideImpulse, float forwardImpulse);
};

} // namespace tolva
