#pragma once

// The car's power-up effects: particles for the magnet and the booster (with the booster's sound), the
// camera's continuous shake while the booster runs, and the explosion where the car rams traffic with
// the booster. It mirrors the controller's power-up timers every frame and keeps no state of its own.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/graphics/particle_system.hpp"

namespace tolva {

class PlayerFollowCamera;

class PlayerFx : public Component {
public:
    Ref<ParticleSystem> magnetActiveFx;
    // An audio source on the same object plays and stops with it.
    Ref<ParticleSystem> boostActiveFx;
    Ref<ParticleSystem> shieldActiveFx;
    Ref<GameObject> trafficHitExplosionEffect;
    Ref<PlayerFollowCamera> playerCam;

    void Start() override;
    void Update() override;
    void Refs(RefVisitor& v) override {
        v(magnetActiveFx, boostActiveFx, shieldActiveFx, trafficHitExplosionEffect, playerCam);
    }

    void SpawnExplosionEffect(const Vector3& spawnPosition);
    void PlayMagnetActiveEffect(bool active);
};

} // namespace tolva
