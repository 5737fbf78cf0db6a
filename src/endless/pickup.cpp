#include "endless/pickup.hpp"

#include "core/tags.hpp"
#include "endless/endless_contact.hpp"
#include "endless/gameplay_controller.hpp"
#include "endless/player_control.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/pool/object_pool.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

// The pull factor grows tenfold a frame once the car has passed; past this it cannot matter (the step
// is clamped to the whole way) and only risks overflowing into a NaN position.
constexpr float kMaxPullFactor = 1.0e6f;

} // namespace

void Pickup::Awake() {
    GameObject* sound = GameObject::Create(gameObject()->name + "_audioSource");
    sound->transform()->SetPosition(transform()->position());
    auto* source = sound->AddComponent<AudioSource>();
    source->clip = clip;
    source->pitch = pitch;
    source->volume = volume;
    source->playOnAwake = false;
    audioPlayer = source;
    thisParent = transform()->parent();
    initialLocalPos = transform()->localPosition();
}

void Pickup::Start() {
    if (attractableWithMagnet) {
        GameObject* car = GameObject::FindWithTag(Tags::playerTag);
        player = car != nullptr ? car->GetComponent<PlayerControl>() : nullptr;
    }
}

void Pickup::Update() {
    if (consumed || !attractableWithMagnet || isMoving || !player) {
        return;
    }
    const GameplayController* controller = GameplayController::Instance();
    if (controller == nullptr || !controller->IsMagnetActive()) {
        return;
    }
    if (Vector3::Distance(transform()->position(), player->transform()->position()) <= attractableRadius) {
        StartCoroutine(MagnetPull());
    }
}

void Pickup::OnTriggerEnter(Collider& other) {
    if (!IsPlayerCar(other)) {
        return;
    }
    GameplayController* controller = GameplayController::Instance();
    ++m_playerCollidersInside;
    // Only the first collider of the car in the trigger counts, and nothing counts once the run is over.
    if (m_playerCollidersInside > 1 || controller == nullptr || controller->currentGameState == GameState::END) {
        return;
    }
    consumed = true;
    if (attractableWithMagnet) {
        isMoving = false;
        StopAllCoroutines();
    }
    switch (pickupType) {
    case PickupType::COIN:
        controller->coinsCollected += static_cast<int>(std::trunc(pickupValue));
        controller->UpdateCoins();
        break;
    case PickupType::BOLT:
        controller->boltsCollected += 1;
        if (controller->boltsCollected == 3) {
            controller->AddBoosterLifeTime(pickupValue);
            controller->boltsCollected = 0;
        }
        break;
    case PickupType::MAGNET:
        controller->AddMagnetLifeTime(pickupValue);
        break;
    }
    if (pickupEffect) {
        if (ObjectPoolComponent* pool = ObjectPool::Get("Effects")) {
            pool->Spawn(pickupEffect.get(), transform()->position() + effectSpawnOffset, Quaternion::identity());
        }
    }
    if (destroyUponUse) {
        gameObject()->SetActive(false);
        if (respawn) {
            Invoke("Respawn", respawnAfter, [this] { Respawn(); });
        }
    }
    if (audioPlayer) {
        audioPlayer->transform()->SetPosition(transform()->position());
        audioPlayer->Play();
    }
}

void Pickup::OnTriggerExit(Collider& other) {
    if (IsPlayerCar(other) && m_playerCollidersInside > 0) {
        --m_playerCollidersInside;
    }
}

void Pickup::Respawn() {
    consumed = false;
    isMoving = false;
    // Hidden, it heard no exit: the next pass starts from an empty trigger.
    m_playerCollidersInside = 0;
    gameObject()->SetActive(true);
    transform()->SetParent(thisParent.get(), false);
    transform()->SetLocalPosition(initialLocalPos);
    StopAllCoroutines();
}

Sequence Pickup::MagnetPull() {
    isMoving = true;
    transform()->SetParent(nullptr, true);
    float pull = 0.01f;
    while (isMoving && player &&
           Vector3::Distance(transform()->position(), player->transform()->position()) > 0.1f) {
        const float dt = Time::deltaTime();
        // Paused frames have no time step: the pickup waits instead of growing its pull factor.
        if (dt > 0.0f) {
            Vector3 position = transform()->position();
            const Vector3 car = player->transform()->position();
            if (position.z < car.z) {
                pull = std::min(pull * 10.0f, kMaxPullFactor);
            }
            position.y += 0.1f;
            const float t = Mathf::Clamp01(dt * player->currentSpeed * 3.6f * pull);
            transform()->SetPosition(position + (car - position) * t);
        }
        co_await NextFrame{};
    }
    co_await NextFrame{};
}

} // namespace tolva
