#pragma once

// Handles to engine objects. A Ref tests false once its object has been deleted, so "the reference
// is set" and "a live instance is there" are one test, and nothing in the game holds a dangling pointer.
// Also here: Object, what a Ref points at, and RefVisitor, the walk over a component's Ref fields.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace tolva {

class Object;
class Engine;
class GameObject;

namespace detail {

// One slot per live object: which object it holds now, and how many objects it has held before. A Ref
// keeps a slot and the generation it saw, so it stops matching the moment its object is deleted, even
// when a new object takes the slot, and no object needs a shared block of its own for its handles.
// Main thread only.
struct HandleSlot {
    Object* object = nullptr;
    std::uint32_t generation = 0;
    std::uint32_t nextFree = 0;
};
// Slot 0 is never handed out: it is the empty handle. The table grows by doubling and is never freed, so
// a Ref read or an object deleted during static destruction still finds it.
inline HandleSlot* g_handleSlots = nullptr;

} // namespace detail

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* object) { Reset(object); }

    // The object, or nullptr once it has been deleted.
    Object* object() const {
        if (m_slot == 0) {
            return nullptr;
        }
        const detail::HandleSlot& slot = detail::g_handleSlots[m_slot];
        return slot.generation == m_generation ? slot.object : nullptr;
    }
    // The handle was pointed at an object, alive or not: "unset" and "set to something now gone" differ.
    bool isSet() const { return m_slot != 0; }
    inline void Reset(Object* object = nullptr);

protected:
    std::uint32_t m_slot = 0;
    std::uint32_t m_generation = 0;
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : RefBase(object) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : RefBase(static_cast<T*>(other.get())) {}

    Ref& operator=(T* object) {
        Reset(object);
        return *this;
    }

    T* get() const { return static_cast<T*>(object()); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
};

// Lists of references, as components keep them.
template <class T>
using RefList = std::vector<Ref<T>>;

// The base of everything a Ref can point at.
class Object {
public:
    Object();
    // A copy is a new object: same name, its own identity.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    std::string name;

    std::uint64_t GetInstanceID() const { return m_id; }
    // Destroy() was called: the object is out of play now and is deleted at the end of the frame.
    bool isDestroyed() const { return m_destroyed; }

private:
    friend class Engine;
    friend class GameObject;
    friend class RefBase;
    friend void Destroy(Object*, float);
    std::uint32_t m_slot;
    std::uint32_t m_generation;
    std::uint64_t m_id;
    bool m_destroyed = false;
};

// Walks the reference fields of a component, for cloning and for the check that a fresh copy points
// nowhere into its template. Components list their fields once: `void Refs(RefVisitor& v) override { v(a, b, list); }`.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual void Visit(RefBase& ref) = 0;

    template <class... Fields>
    void operator()(Fields&... fields) {
        (VisitField(fields), ...);
    }

private:
    void VisitField(RefBase& ref) { Visit(ref); }
    template <class T>
    void VisitField(std::vector<T>& list) {
        for (auto& item : list) {
            VisitField(item);
        }
    }
    template <class T, std::size_t N>
    void VisitField(T (&array)[N]) {
        for (auto& item : array) {
            VisitField(item);
        }
    }
    // Records with references of their own (events, configuration groups) expose VisitRefs.
    template <class T>
        requires requires(T& t, RefVisitor& v) { t.VisitRefs(v); }
    void VisitField(T& record) {
        record.VisitRefs(*this);
    }
};

inline void RefBase::Reset(Object* object) {
    m_slot = object != nullptr ? object->m_slot : 0;
    m_generation = object != nullptr ? object->m_generation : 0;
}

} // namespace tolva
