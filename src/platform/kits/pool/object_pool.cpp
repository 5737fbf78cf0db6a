/*
 * Hands out copies of object templates and takes them back by switching them off instead of
 * destroying them. A spawn resolves to an index in entries; SpawnEntry then reuses a switched-off
 * copy from that entry's slot or instantiates a new one. A copy's own active flag is the only mark
 * of being free, so a copy that switches itself off returns to the pool without a call. Slots
 * point at entries by index, so entries must not be removed or reordered once copies exist. Update
 * ends timed copies, and Awake and OnDestroy keep the shared list behind ObjectPool::Get.
 */
#include "platform/kits/pool/object_pool.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

#include <algorithm>

namespace tolva {
namespace {

// A function-local static is built on first use, so the list does not depend on the initialisation
// order of other globals.
std::vector<Ref<ObjectPoolComponent>>& Pools() {
    static std::vector<Ref<ObjectPoolComponent>> pools;
    return pools;
}

// A handle can still lead to an object that is already marked destroyed, so a null check alone is
// not enough.
bool Usable(const GameObject* object) {
    return object != nullptr && !object->isDestroyed();
}

} // namespace

ObjectPoolComponent* ObjectPool::Get(std::string_view name) {
    for (const Ref<ObjectPoolComponent>& handle : Pools()) {
        ObjectPoolComponent* pool = handle.get();
        if (pool != nullptr && !pool->isDestroyed() && pool->poolName == name) {
            return pool;
        }
    }
    return nullptr;
}

void ObjectPool::Register(ObjectPoolComponent* pool) {
    auto& pools = Pools();
    // Handles of pools from earlier scenes are dead by now; drop them while we are here.
    std::erase_if(pools, [](const Ref<ObjectPoolComponent>& handle) { return !handle; });
    pools.emplace_back(pool);
}

// Sweeps out dead handles on the same pass, as Register does.
void ObjectPool::Unregister(ObjectPoolComponent* pool) {
    std::erase_if(Pools(), [pool](const Ref<ObjectPoolComponent>& handle) { return !handle || handle.get() == pool; });
}

// Leaves out m_slots, so two pools never hand out the same object. A new field has to be added to
// this list by hand, or copies lose its value.
ObjectPoolComponent::ObjectPoolComponent(const ObjectPoolComponent& other)
    : Component(other), poolName(other.poolName), entries(other.entries), defaultLifetime(other.defaultLifetime),
      container(other.container) {}

void ObjectPoolComponent::Refs(RefVisitor& visitor) {
    visitor(entries, container);
}

// Registers before prewarming, so the pool can be found by name while its copies are being made.
void ObjectPoolComponent::Awake() {
    ObjectPool::Register(this);
    Engine& engine = Engine::Get();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].prewarmCount <= 0) {
            continue;
        }
        if (!entries[i].prefab) {
            Debug::LogWarning("Object pool '" + poolName + "': entry '" + entries[i].key + "' has no template");
            continue;
        }
        // Switched off before they wake, so prewarmed effects do not play once at load.
        engine.BeginBatch();
        for (int n = 0; n < entries[i].prewarmCount; ++n) {
            if (GameObject* copy = MakeCopy(entries[i])) {
                copy->SetActive(false);
                // Minus one means no despawn time; the copy gets one when it is spawned. The slot
                // is looked up for each copy because m_slots may move its elements when it grows.
                SlotOf(i)->copies.push_back({copy, -1.0});
            }
        }
        engine.EndBatch();
    }
}

void ObjectPoolComponent::Update() {
    const double now = Time::timeAsDouble();
    for (Slot& slot : m_slots) {
        // Destroyed copies go first, since the loop below uses each object without checking it.
        std::erase_if(slot.copies, [](const Copy& copy) { return !Usable(copy.object.get()); });
        for (Copy& copy : slot.copies) {
            // The small margin absorbs rounding in the summed times: a copy due at 5.0 still goes
            // when the clock reads 4.9999999999.
            if (copy.despawnAt >= 0.0 && now + 1e-9 >= copy.despawnAt) {
                copy.despawnAt = -1.0;
                copy.object->SetActive(false);
            }
        }
    }
}

void ObjectPoolComponent::OnDestroy() {
    ObjectPool::Unregister(this);
}

GameObject* ObjectPoolComponent::Spawn(std::string_view key, const Vector3& position, const Quaternion& rotation) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].key == key) {
            return SpawnEntry(i, position, rotation);
        }
    }
    Debug::LogWarning("Object pool '" + poolName + "' has no entry '" + std::string(key) + "'");
    return nullptr;
}

// Matches by the template object itself, not by its name, so two templates with equal names get
// separate entries.
GameObject* ObjectPoolComponent::Spawn(GameObject* prefab, const Vector3& position, const Quaternion& rotation) {
    if (prefab == nullptr) {
        Debug::LogWarning("Object pool '" + poolName + "': asked to spawn no template");
        return nullptr;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].prefab.get() == prefab) {
            return SpawnEntry(i, position, rotation);
        }
    }
    // The current defaultLifetime is copied into the entry, so changing the default later does not
    // affect this template.
    entries.push_back({prefab->name, prefab, 0, defaultLifetime});
    return SpawnEntry(entries.size() - 1, position, rotation);
}

void ObjectPoolComponent::Despawn(GameObject* copy) {
    Copy* found = Find(copy);
    if (found == nullptr) {
        if (copy != nullptr) {
            Debug::LogWarning("Object pool '" + poolName + "': '" + copy->name + "' is not one of its copies");
        }
        return;
    }
    // A destroyed copy stays in its slot until the next Update, so Find can still return one.
    if (copy->isDestroyed()) {
        return;
    }
    found->despawnAt = -1.0;
    copy->SetActive(false);
}

// Replaces whatever time the copy had. Spawned at 10 s with a lifetime of 5 it is due at 15; a
// call at 11 s with 2 seconds makes that 13. Zero or less despawns at once.
void ObjectPoolComponent::Despawn(GameObject* copy, float seconds) {
    if (seconds <= 0.0f) {
        Despawn(copy);
        return;
    }
    Copy* found = Find(copy);
    if (found == nullptr) {
        if (copy != nullptr) {
            Debug::LogWarning("Object pool '" + poolName + "': '" + copy->name + "' is not one of its copies");
        }
        return;
    }
    found->despawnAt = Time::timeAsDouble() + seconds;
}

int ObjectPoolComponent::activeCount(std::string_view key) const {
    const Slot* slot = SlotOf(key);
    if (slot == nullptr) {
        return 0;
    }
    return static_cast<int>(std::count_if(slot->copies.begin(), slot->copies.end(), [](const Copy& copy) {
        return Usable(copy.object.get()) && copy.object->activeSelf();
    }));
}

int ObjectPoolComponent::inactiveCount(std::string_view key) const {
    const Slot* slot = SlotOf(key);
    if (slot == nullptr) {
        return 0;
    }
    return static_cast<int>(std::count_if(slot->copies.begin(), slot->copies.end(), [](const Copy& copy) {
        return Usable(copy.object.get()) && !copy.object->activeSelf();
    }));
}

// Makes the slot when there is none. The pointer holds only until another slot is added.
ObjectPoolComponent::Slot* ObjectPoolComponent::SlotOf(std::size_t entry) {
    for (Slot& slot : m_slots) {
        if (slot.entry == entry) {
            return &slot;
        }
    }
    m_slots.push_back({entry, {}});
    return &m_slots.back();
}

const ObjectPoolComponent::Slot* ObjectPoolComponent::SlotOf(std::string_view key) const {
    for (const Slot& slot : m_slots) {
        // entries is public and may have shrunk, so the index is checked before use.
        if (slot.entry < entries.size() && entries[slot.entry].key == key) {
            return &slot;
        }
    }
    return nullptr;
}

ObjectPoolComponent::Copy* ObjectPoolComponent::Find(const GameObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    for (Slot& slot : m_slots) {
        for (Copy& copy : slot.copies) {
            if (copy.object.get() == object) {
                return &copy;
            }
        }
    }
    return nullptr;
}

GameObject* ObjectPoolComponent::SpawnEntry(std::size_t index, const Vector3& position, const Quaternion& rotation) {
    const PoolEntry& entry = entries[index];
    if (!entry.prefab) {
        Debug::LogWarning("Object pool '" + poolName + "': entry '" + entry.key + "' has no template");
        return nullptr;
    }
    Slot* slot = SlotOf(index);
    // At 12 s a lifetime of 5 gives 17; a lifetime of 0 gives -1, which Update passes over.
    const double despawnAt = entry.lifetime > 0.0f ? Time::timeAsDouble() + entry.lifetime : -1.0;
    for (Copy& copy : slot->copies) {
        GameObject* object = copy.object.get();
        if (Usable(object) && !object->activeSelf()) {
            // Placed before it wakes, so its OnEnable and the physics world see it where it belongs.
            object->transform()->SetPositionAndRotation(position, rotation);
            // Overwrites any time left from the copy's last use. It is set before waking, so a
            // delayed Despawn from the copy's own OnEnable still has the last word.
            copy.despawnAt = despawnAt;
            // Waking runs the copy's code, which may spawn here and grow the vector, so the entry
            // is not touched after this.
            object->SetActive(true);
            return object;
        }
    }
    GameObject* object = Instantiate(entry.prefab.get(), position, rotation, container.get());
    if (object == nullptr) {
        return nullptr;
    }
    // The copy's Awake may have spawned from this pool too, so look the slot up again.
    SlotOf(index)->copies.push_back({object, despawnAt});
    return object;
}

// Takes no pose: prewarmed copies are placed when SpawnEntry reuses them.
GameObject* ObjectPoolComponent::MakeCopy(const PoolEntry& entry) const {
    return container ? Instantiate(entry.prefab.get(), container.get()) : Instantiate(entry.prefab.get());
}

} // namespace tolva
