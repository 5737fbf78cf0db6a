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
    detail::Life* life() const { return m_life; }

private:
    friend class Engine;
    friend class GameObject;
    friend void Destroy(Object*, float);
    detail::Life* m_life;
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

} // namespace tolva
