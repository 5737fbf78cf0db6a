#include "endless/checkpoint.hpp"

#include "core/tags.hpp"
#include "endless/endless_contact.hpp"
#include "endless/gameplay_controller.hpp"
#include "platform/physics/collider.hpp"

namespace tolva {

void Checkpoint::OnTriggerEnter(Collider& other) {
    if (!IsPlayerCar(other)) {
        return;
    }
    GameplayController* controller = GameplayController::Instance();
    // A car with several colliders enters once per collider: only the first entry counts.
    if (controller == nullptr || controller->currentGameState == GameState::END || m_passed) {
        return;
    }
    m_passed = true;
    controller->AddGameplayTime(timeToAddInSeconds);
    if (!OnCheckpointPicked.empty()) {
        OnCheckpointPicked.Invoke();
    }
    Destroy(gameObject(), destroyAfterSeconds);
    if (sfxPlayer) {
        sfxPlayer->Play();
    }
}

} // namespace tolva
