#pragma once

#include "platform/core/object.hpp"

namespace tolva {

// Marks the logo of a scene; it has no behaviour of its own.
class Tolva_Logo : public Component {};

} // namespace tolva
