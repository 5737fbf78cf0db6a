/*
 * Matches the car's effects to the controller's state by polling it every frame, so nobody has to
 * report when a magnet or booster starts or ends. Update compares what should play with what is
 * playing and acts on a difference. Explosions are the exception: PlayerControl requests them at
 * the contact point.
 */
#include "endless/player_fx.hpp"

#include "endless/gameplay_controller.hpp"
#include "endless/player_follow_camera.hpp"
#include "platform/audio/audio.hpp"
#include "platform/kits/pool/object_pool.hpp"

namespace tolva {

namespace {

// Null when the effect is unset or carries no sound, so callers test the result.
AudioSource* SoundOf(const Ref<ParticleSystem>& effect) {
    return effect ? effect->GetComponent<AudioSource>() : nullptr;
}

} // namespace

void PlayerFx::Start() {
    playerCam = FindObjectOfType<PlayerFollowCamera>();
}

void PlayerFx::Update() {
    const GameplayController* controller = GameplayController::Instance();
    if (controller == nullptr) {
        return;
    }
    // Comes before the booster branch, which returns early and would otherwise freeze the magnet
    // effect while the booster runs.
    PlayMagnetActiveEffect(controller->IsMagnetActive());
    if (controller->IsBoosterActive()) {
        if (boostActiveFx && !boostActiveFx->isPlaying()) {
            boostActiveFx->Play();
            if (AudioSource* sound = SoundOf(boostActiveFx)) {
                sound->Play();
            }
        }
        // Outside the effect test, so the camera shakes even when no booster effect is set.
        if (playerCam) {
            playerCam->StartCameraShakeSustained();
        }
        return;
    }
    if (boostActiveFx && boostActiveFx->isPlaying()) {
        boostActiveFx->Stop();
        if (AudioSource* sound = SoundOf(boostActiveFx)) {
            sound->Stop();
        }
    }
    if (playerCam && playerCam->_shakerInstance) {
        playerCam->StopCameraShake();
    }
}

void PlayerFx::SpawnExplosionEffect(const Vector3& spawnPosition) {
    ObjectPoolComponent* pool = ObjectPool::Get("Effects");
    if (pool != nullptr && trafficHitExplosionEffect) {
        pool->Spawn(trafficHitExplosionEffect.get(), spawnPosition, Quaternion::identity());
    }
}

void PlayerFx::PlayMagnetActiveEffect(bool active) {
    if (!magnetActiveFx) {
        return;
    }
    // Acting only on a change keeps a running effect from being restarted each frame.
    if (active && !magnetActiveFx->isPlaying()) {
        magnetActiveFx->Play();
    } else if (!active && magnetActiveFx->isPlaying()) {
        magnetActiveFx->Stop();
    }
}

} // namespace tolva
