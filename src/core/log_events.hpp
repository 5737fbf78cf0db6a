#pragma once

#include <string_view>

namespace tolva {

// The analytics entry point every screen calls: forwards each event to the analytics relay.
class LogEvents {
public:
    static LogEvents& Instance();

    // An event `SceneName` with one parameter `Identifier` holding `value`.
    void Event(std::string_view SceneName, std::string_view Identifier, std::string_view value);
};

} // namespace tolva
