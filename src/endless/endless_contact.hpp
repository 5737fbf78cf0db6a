#pragma once

// What the endless run's triggers and contacts ask of the other side.

#include "core/tags.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"

#include <string>

namespace tolva {

// The root object of a collider's object tree.
inline GameObject* RootObject(const Collider& collider) {
    Transform* t = collider.transform();
    return t != nullptr ? t->root()->gameObject() : nullptr;
}

// The collider belongs to the player's car: its root is tagged "Player".
inline bool IsPlayerCar(const Collider& collider) {
    GameObject* root = RootObject(collider);
    return root != nullptr && root->CompareTag(Tags::playerTag);
}

// The vector as the log prints it: "(0.00, 0.00, -1.00)".
std::string VectorText(const Vector3& v);

} // namespace tolva
