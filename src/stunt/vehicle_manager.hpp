#pragma once

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

class AIDriver;
class AngleAdjuster;
class CarController;
class FollowCamera;
class Rigidbody;
class Tolva_GameController;
class WheelCollider;

// Sits on every vehicle of a stunt level, the player's and the rivals'. It turns what the vehicle
// touches into level events (checkpoints, nitro pickups, spirals, the finish, dead zones, hurdles) and,
// on the player's vehicle, drives the nitro effects: camera field of view, flame, screen blur, boost.
class VehicleManager : public Component {
public:
    enum class VehicleType : int { None = 0, Player = 1, AI = 2 };

    VehicleType vehicleType = VehicleType::None;
    Ref<GameObject> nitroEffect; // the nitro flame; hidden at start

    // Found at start.
    Ref<Tolva_GameController> _GameController;
    Ref<Rigidbody> _Rigid;
    float _BoostValue = 50.0f; // m/s the nitro boost pulls towards
    Ref<FollowCamera> cC_Camera;
    bool isDead = false; // entered a dead zone, not yet respawned or revived
    std::vector<Ref<WheelCollider>> _Colliders;
    Ref<CarController> _VehicleController;
    Ref<AIDriver> _AICarController;
    bool setBlur = false;
    bool inSpiral = false;
    Ref<AngleAdjuster> angleAdjuster;
    bool isFinished = false; // this vehicle crossed the finish; never cleared, so it is ranked once

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;
    void Refs(RefVisitor& visitor) override {
        visitor(nitroEffect, _GameController, _Rigid, cC_Camera, _Colliders, _VehicleController, _AICarController,
                angleAdjuster);
    }

    // The player's revive: back in play, effects off, the body at rest with gravity.
    void ResetValues();
    // Takes the vehicle out of play after a hurdle hit.
    void DestroyVehicle();
    // The player's way back from a place the car cannot drive out of: back to the last checkpoint the
    // way a dead zone sends it, at the same cost of a chance. Nothing while the car is out of play.
    void Rescue();

private:
    void PassCheckPoint(const Transform& checkPoint);
    void CrossFinish(Collider& finish);
    void EnterDeadZone();
    void Respawn();
    void SetBlur(float size);
    void ApplyBoost(float step);
    void EaseDrag(float step);
    void SetNitroEffect(bool shown);
    bool nitroEffectShown() const;

    // The body's drag in play, put back once the vehicle is in play again after the out-of-play easing.
    float m_playDrag = 0.0f;
    bool m_dragEased = false;
};

} // namespace tolva
