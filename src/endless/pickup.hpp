#pragma once

// A coin, bolt or magnet on the endless road. Driving through it collects it once per pass: a coin adds
// to the run's coins, every third bolt turns into booster time, a magnet adds magnet time. While the
// magnet runs, pickups that allow it fly to the car. A collected pickup may hide and come back later.

#include "platform/audio/audio.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

namespace tolva {

class PlayerControl;

enum class PickupType { COIN = 0, BOLT = 1, MAGNET = 2 };

class Pickup : public Component {
public:
    PickupType pickupType = PickupType::COIN;
    // Coins (the fraction is dropped), booster seconds for the third bolt, or magnet seconds.
    float pickupValue = 1.0f;
    bool destroyUponUse = true;
    bool respawn = false;
    float respawnAfter = 5.0f;
    bool attractableWithMagnet = false;
    float attractableRadius = 5.0f;
    // Optional effect spawned from the "Effects" pool on collection.
    Ref<GameObject> pickupEffect;
    Vector3 effectSpawnOffset;
    AudioClipPtr clip;
    Ref<AudioSource> audioPlayer;
    float pitch = 1.0f;
    float volume = 1.0f; // of the pickup's sound
    Vector3 initialLocalPos;
    Ref<PlayerControl> player;
    Ref<Transform> thisParent;
    bool consumed = false;
    bool isMoving = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Refs(RefVisitor& v) override { v(pickupEffect, audioPlayer, player, thisParent); }

    void Respawn();

private:
    Sequence MagnetPull();

    // Colliders of the player's car inside the trigger: one pass, however many the car has.
    int m_playerCollidersInside = 0;
};

} // namespace tolva
