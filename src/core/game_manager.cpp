/*
 * Holds the one session object; a reset assigns a default-constructed one over it.
 */
#include "core/game_manager.hpp"

namespace tolva {

GameManager& GameManager::Instance() {
    static GameManager instance;
    return instance;
}

void GameManager::ResetForTests() {
    Instance() = GameManager();
}

} // namespace tolva
