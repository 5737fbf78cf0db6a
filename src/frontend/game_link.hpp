#pragma once

// A button that opens a configured link with the desktop's opener.

#include "platform/core/object.hpp"

#include <string>

namespace tolva {

class GameLink : public Component {
public:
    std::string gameLink;

    void OpenLink();
};

} // namespace tolva
