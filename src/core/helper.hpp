#pragma once

#include "core/collision_direction.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/graphics/material.hpp"

namespace tolva {

class Helper {
public:
    // The side a contact normal points to, from its x and z only: FRONT, BACK, RIGHT, LEFT or NONE.
    static CollisionDirection FindCollisionDirection(const Vector3& hitNormal);
    // Sets the main texture of every material whose name contains "_Body", on the renderers of the
    // object and its active descendants.
    static void SetTextures(GameObject* refObject, const TexturePtr& refTextures);
    // The same walk, setting the main colour.
    static void SetColors(GameObject* refObject, const Color& refColor);
};

} // namespace tolva
