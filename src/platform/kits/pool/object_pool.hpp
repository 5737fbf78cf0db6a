#pragma once

// Pools of reusable copies of object templates (effects, mostly), looked up by name: a despawned copy
// is switched off and handed out again by the next spawn of the same template.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tolva {

class ObjectPoolComponent;

// The pools of the loaded scenes, by name.
class ObjectPool {
public:
    // The live pool registered under this name (the first one, if several are), or nullptr.
    static ObjectPoolComponent* Get(std::string_view name);

private:
    friend class ObjectPoolComponent;
    static void Register(ObjectPoolComponent* pool);
    static void Unregister(ObjectPoolComponent* pool);
};

class ObjectPoolComponent : public Component {
public:
    struct PoolEntry {
        std::string key;        // the name Spawn(key, ...) asks for
        Ref<GameObject> prefab; // the object template copied
        int prewarmCount = 0;   // copies made (switched off) when the pool wakes
        float lifetime = 0.0f;  // seconds of scaled time before a spawned copy despawns itself; 0 never

        void VisitRefs(RefVisitor& visitor) { visitor(prefab); }
    };

    ObjectPoolComponent() = default;
    // A copy has the same entries but none of the original's copies.
    ObjectPoolComponent(const ObjectPoolComponent& other);

    std::string poolName = "Effects";
    std::vector<PoolEntry> entries;
    // Lifetime of copies of templates spawned without an entry of their own, so one-off effects do
    // not pile up; 0 keeps them until they are despawned or switch themselves off.
    float defaultLifetime = 5.0f;
    Ref<Transform> container; // parent of the copies; none keeps them at the top of the scene

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Refs(RefVisitor& visitor) override;

    // A copy of the entry's template at this pose: a switched-off copy when there is one, else a new
    // one. Nullptr (and a warning) for an unknown key.
    GameObject* Spawn(std::string_view key, const Vector3& position, const Quaternion& rotation);
    // The same for a template given directly; an entry is made for it on first use.
    GameObject* Spawn(GameObject* prefab, const Vector3& position, const Quaternion& rotation);
    // Switches a copy off for reuse. An object this pool did not make is left alone.
    void Despawn(GameObject* copy);
    void Despawn(GameObject* copy, float seconds);

    // Copies of the entry's template that are out in the scene, and those waiting to be reused.
    int activeCount(std::string_view key) const;
    int inactiveCount(std::string_view key) const;

private:
    struct Copy {
        Ref<GameObject> object;
        double despawnAt = -1.0; // scaled time, or -1
    };
    struct Slot {
        std::size_t entry;
        std::vector<Copy> copies;
    };

    Slot* SlotOf(std::size_t entry);
    const Slot* SlotOf(std::string_view key) const;
    Copy* Find(const GameObject* object);
    GameObject* SpawnEntry(std::size_t index, const Vector3& position, const Quaternion& rotation);
    GameObject* MakeCopy(const PoolEntry& entry) const;

    std::vector<Slot> m_slots;
};

} // namespace tolva
