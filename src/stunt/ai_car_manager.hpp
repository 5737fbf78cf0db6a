#pragma once

#include "platform/core/object.hpp"

namespace tolva {

// Marks a rival car's root; the race reads nothing from it.
class AICarManager : public Component {};

} // namespace tolva
