#pragma once

// The object model every part of the game is written against, in one include: Ref handles and Object
// (ref.hpp), components (component.hpp), transforms (transform.hpp) and game objects with the operations
// on them (game_object.hpp).

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/transform.hpp"
