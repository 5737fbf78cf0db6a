/*
 * Sides of a contact; Helper::FindCollisionDirection returns neither TOP nor BOTTOM.
 */
#pragma once

namespace tolva {

enum class CollisionDirection { NONE = 0, LEFT = 1, RIGHT = 2, FRONT = 3, BACK = 4, TOP = 5, BOTTOM = 6 };

} // namespace tolva
