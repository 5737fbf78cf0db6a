#pragma once

// The game's view of the physics world: rays, gravity, layers and the collision matrix, and the records
// that rays and contact notices hand to game code. The world itself is PhysicsWorld (physics_world.hpp).

#include "platform/core/math.hpp"

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// A set of layers as a bit mask (bit i is layer i). Converts to and from int, so masks combine with | and &.
struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int mask) : value(mask) {}
    constexpr operator int() const { return value; }

    static constexpr int kLayerCount = 32;

    // The layer with this name, or -1. Built-in names: "Default" 0, "TransparentFX" 1, "Ignore Raycast" 2,
    // "Water" 4, "UI" 5, and the game's "TrafficCarVolume" 8.
    static int NameToLayer(std::string_view name);
    // The name of a layer, or "" for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    // The mask of the named layers; unknown names are skipped.
    static int GetMask(std::initializer_list<std::string_view> names);
    // Names a layer (content defines its own layers at start-up). Layers 0..31; an empty name clears it.
    static void SetLayerName(int layer, std::string name);
    // Back to the built-in names.
    static void ResetNamesForTests();
};

// What a ray hit. `transform` and `rigidbody` are those of the body the collider belongs to, if any.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;
    // For mesh colliders, the hit triangle (index into the mesh's triangle list / 3); -1 otherwise.
    int triangleIndex = -1;
};

struct ContactPoint {
    Vector3 point;
    // Points from the other collider towards this one.
    Vector3 normal;
    // Distance between the surfaces; negative while they overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A contact as seen by one side. The pointers are valid for the duration of the notice only.
struct Collision {
    // The other side: its collider, its body (if any), and the object and transform of its body, or of
    // the collider when it has no body.
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    // The other side's velocity relative to this side, taken before the step that found the contact.
    Vector3 relativeVelocity;
    // Empty in exit notices.
    std::vector<ContactPoint> contacts;

    const ContactPoint& GetContact(int index) const { return contacts[static_cast<std::size_t>(index)]; }
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

class Physics {
public:
    static constexpr int AllLayers = ~0;
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    // What rays hit when no mask is given: everything but "Ignore Raycast".
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;

    // The nearest hit along the ray within maxDistance on the layers of layerMask. Rays ignore triggers,
    // disabled colliders and inactive objects, and report nothing for shapes they start inside.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                        RaycastHit& hit);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = INFINITY, int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = INFINITY,
                        int layerMask = DefaultRaycastLayers);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = INFINITY, int layerMask = DefaultRaycastLayers);

    // World gravity, (0, -9.81, 0) by default. Changing it wakes every sleeping body.
    static Vector3 gravity();
    static void SetGravity(const Vector3& gravity);

    // The collision matrix: pairs of layers that neither touch nor sense each other.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
};

} // namespace tolva
