#include "stunt/coins_pickup.hpp"

#include "core/game_manager.hpp"
#include "core/tags.hpp"
#include "platform/audio/audio.hpp"
#include "platform/physics/collider.hpp"
#include "stunt/tolva_game_controller.hpp"

namespace tolva {

void CoinsPickup::OnTriggerEnter(Collider& other) {
    // The collider's own object, not its root: wheels and other parts of the car do not collect.
    if (other.gameObject() == nullptr || !other.gameObject()->CompareTag(Tags::playerTag)) {
        return;
    }
    Tolva_GameController* controller = Tolva_GameController::instance;
    if (controller != nullptr && controller->soundProps.coinSound) {
        controller->soundProps.coinSound->Play();
    }
    // Every collider of the coin goes, whatever its shape: a live one would count the coin again when a
    // respawned car passes it.
    for (Collider* collider : gameObject()->GetComponents<Collider>()) {
        collider->SetEnabled(false);
    }
    if (transform()->childCount() > 0) {
        transform()->GetChild(0)->gameObject()->SetActive(false);
    }
    GameManager::Instance().collectedCoins += 1;
    if (controller != nullptr) {
        controller->UpdateCoins();
    }
}

} // namespace tolva
