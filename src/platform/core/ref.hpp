#pragma once

// Handles to engine objects. A Ref tests false once its object has been deleted, so "the reference
// is set" and "a live instance is there" are one test, and nothing in the game holds a dangling pointer.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tolva {

class Object;

namespace detail {

// Shared between an object and the Refs to it; outlives the object while Refs remain.
// Main thread only, so the count is a plain integer.
struct Life {
    std::uint32_t refs = 1;
    bool alive = true;
};

} // namespace detail

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* object);
    RefBase(const RefBase& other);
    RefBase(RefBase&& other) noexcept;
    RefBase& operator=(const RefBase& other);
    RefBase& operator=(RefBase&& other) noexcept;
    ~RefBase();

    // The object, or nullptr once it has been deleted.
    Object* object() const { return m_life != nullptr && m_life->alive ? m_object : nullptr; }
    // What the handle was pointed at, alive or not; cloning uses it to remap references.
    Object* target() const { return m_object; }
    void Reset(Object* object = nullptr);

protected:
    Object* m_object = nullptr;
    detail::Life* m_life = nullptr;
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

} // namespace tolva
