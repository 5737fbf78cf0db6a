#include "frontend/game_link.hpp"

#include "platform/io/application.hpp"

namespace tolva {

void GameLink::OpenLink() {
    // Only web and store links are opened, never through a shell.
    Application::OpenURL(gameLink);
}

} // namespace tolva
