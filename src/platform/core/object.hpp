#pragma once

// Scene objects and their components: the object model every part of the game is written against.
//
// Ownership: the engine owns game objects, a game object owns its components. Everything else holds
// Ref<T> handles. Lifecycle per component: Awake, OnEnable, Start (once, before the first FixedUpdate
// or Update), FixedUpdate per physics step, Update per frame, LateUpdate, OnDisable, OnDestroy.

#include "platform/core/math.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/sequence.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tolva {

class GameObject;
class Component;
class Transform;
class Collider;
struct Collision;
class Engine;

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

class Component : public Object, public SequenceOwner {
public:
    Component() = default;
    // Copies configuration; the copy belongs to no object yet and has run no lifecycle step.
    Component(const Component& other);
    ~Component() override;

    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // The lookups of the component's object; through a const component they hand out const components.
    template <class T>
    T* GetComponent();
    template <class T>
    const T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false);
    template <class T>
    const T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent();
    template <class T>
    const T* GetComponentInParent() const;

    // Lifecycle hooks, in frame order.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // The component's reference fields (see RefVisitor).
    virtual void Refs(RefVisitor& /*visitor*/) {}

    // Timed sequences: run at once to their first wait; they end with the component's object
    // (destroyed or deactivated).
    Scheduler::TaskId StartCoroutine(Sequence sequence);
    Scheduler::TaskId StartCoroutine(std::string key, Sequence sequence);
    void StopCoroutine(std::string_view key);
    void StopCoroutine(Scheduler::TaskId id);
    void StopAllCoroutines();

    // Delayed calls in scaled time; they survive disabling and deactivation.
    void Invoke(std::string key, float seconds, std::function<void()> call);
    void InvokeRepeating(std::string key, float first, float every, std::function<void()> call);
    bool IsInvoking(std::string_view key = {}) const;
    void CancelInvoke(std::string_view key = {});

private:
    friend class GameObject;
    friend class Engine;
    friend struct CloneContext;
    using CloneFn = std::unique_ptr<Component> (*)(const Component&);

    GameObject* m_gameObject = nullptr;
    CloneFn m_clone = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_enableDelivered = false; // OnEnable ran and OnDisable has not yet
    bool m_started = false;
    bool m_startQueued = false;
};

// Every component can be copied, because any object may become a template's part and Instantiate copies
// each component it holds. Runtime state a copy must not share goes in a detail::RuntimeSlot or
// detail::FreshOnCopy field, which copy as empty.
template <class T>
concept CopyableComponent = std::is_base_of_v<Component, T> && std::is_copy_constructible_v<T>;

class Transform;

// Lets the physics world follow transforms that are written by game code.
class TransformObserver {
public:
    virtual ~TransformObserver() = default;
    virtual void OnTransformChanged(Transform& transform) = 0;
};

class Transform : public Component {
public:
    friend struct CloneContext;
    friend void DontDestroyOnLoad(GameObject*);
    Transform() = default;
    Transform(const Transform& other);

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    void SetPositionAndRotation(const Vector3& world, const Quaternion& rotation);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }

    const Vector3& localPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& local);
    const Quaternion& localRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& local);
    Vector3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    const Vector3& localScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& scale);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& direction) { SetRotation(Quaternion::LookRotation(direction, Vector3::up())); }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const {
        return Quaternion::Inverse(rotation()) * world;
    }
    Matrix4x4 localToWorldMatrix() const;

    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) {
        LookAt(target.position(), worldUp);
    }

    Transform* parent() const { return m_parent; }
    void SetParent(Transform* parent, bool keepWorldPose = true);
    Transform* root() { return RootOf(*this); }
    const Transform* root() const { return RootOf(*this); }
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) { return ChildOf(*this, index); }
    const Transform* GetChild(int index) const { return ChildOf(*this, index); }
    int GetSiblingIndex() const;
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) { return FindIn(*this, path); }
    const Transform* Find(std::string_view path) const { return FindIn(*this, path); }
    bool IsChildOf(const Transform& ancestor) const;

    // For the physics world: told when this transform's world pose changes through game code.
    void SetObserver(TransformObserver* observer) { m_observer = observer; }
    TransformObserver* observer() const { return m_observer; }
    // Writes the world pose without telling the observer (the physics world writing back its bodies).
    void SetWorldPoseSilently(const Vector3& position, const Quaternion& rotation);

private:
    friend class GameObject;
    friend class Engine;
    void NotifyChanged();
    // Written once for const and non-const transforms: `Self` is Transform or const Transform.
    template <class Self>
    static Self* RootOf(Self& self) {
        Self* t = &self;
        while (t->m_parent != nullptr) {
            t = t->m_parent;
        }
        return t;
    }
    template <class Self>
    static Self* ChildOf(Self& self, int index) {
        if (index < 0 || index >= self.childCount()) {
            return nullptr;
        }
        return self.m_children[static_cast<std::size_t>(index)];
    }
    template <class Self>
    static Self* FindIn(Self& self, std::string_view path);

    Vector3 m_localPosition;
    Quaternion m_localRotation;
    Vector3 m_localScale = Vector3::one();
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    TransformObserver* m_observer = nullptr;
};

class GameObject : public Object {
public:
    // Creates an object in the active scene, or under `parent` (in the parent's scene, or in the
    // parent's template). TransformType is Transform, or RectTransform for user-interface objects.
    template <class TransformType = Transform>
    static GameObject* Create(std::string name, Transform* parent = nullptr) {
        return CreateWith(std::move(name), parent, std::make_unique<TransformType>(),
                          &CloneComponent<TransformType>);
    }
    // Creates the root of an object template: kept outside every scene, copied by Instantiate.
    template <class TransformType = Transform>
    static GameObject* CreateTemplate(std::string name) {
        return CreateTemplateWith(std::move(name), std::make_unique<TransformType>(),
                                  &CloneComponent<TransformType>);
    }

    ~GameObject() override;

    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return m_transform; }
    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool isTemplate() const { return m_state == State::Template; }
    // The scene the object lives in: the active scene's name, or "DontDestroyOnLoad".
    const std::string& sceneName() const;

    template <CopyableComponent T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component), &CloneComponent<T>);
        return raw;
    }

    // Lookups skip destroyed components; through a const object they hand out const components.
    template <class T>
    T* GetComponent() {
        return FirstComponent<T>(*this);
    }
    template <class T>
    const T* GetComponent() const {
        return FirstComponent<T>(*this);
    }
    template <class T>
    std::vector<T*> GetComponents() {
        return AllComponents<T>(*this);
    }
    template <class T>
    std::vector<const T*> GetComponents() const {
        return AllComponents<T>(*this);
    }
    // Self first, then depth first through the children.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        return FirstInChildren<T>(*this, includeInactive);
    }
    template <class T>
    const T* GetComponentInChildren(bool includeInactive = false) const {
        return FirstInChildren<T>(*this, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        return AllInChildren<T>(*this, includeInactive);
    }
    template <class T>
    std::vector<const T*> GetComponentsInChildren(bool includeInactive = false) const {
        return AllInChildren<T>(*this, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() {
        return FirstInParents<T>(*this);
    }
    template <class T>
    const T* GetComponentInParent() const {
        return FirstInParents<T>(*this);
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    // Active objects of the loaded scenes (the active one and the persistent one), in creation order.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Engine;
    friend class Component;
    friend class Transform;
    friend struct CloneContext;
    friend void DontDestroyOnLoad(GameObject*);
    enum class State { Template, Pending, Live };

    GameObject() = default;
    template <CopyableComponent T>
    static std::unique_ptr<Component> CloneComponent(const Component& original) {
        return std::make_unique<T>(static_cast<const T&>(original));
    }
    // A bare object holding `transform`, owned by nobody yet.
    static std::unique_ptr<GameObject> Make(std::string name, std::unique_ptr<Transform> transform,
                                            Component::CloneFn clone);
    static GameObject* CreateWith(std::string name, Transform* parent, std::unique_ptr<Transform> transform,
                                  Component::CloneFn clone);
    static GameObject* CreateTemplateWith(std::string name, std::unique_ptr<Transform> transform,
                                          Component::CloneFn clone);
    void Attach(std::unique_ptr<Component> component, Component::CloneFn clone);
    GameObject* parentObject() const;

    // The lookups, written once for const and non-const objects: `Self` is GameObject or const GameObject.
    template <class T, class Self>
    using Found = std::conditional_t<std::is_const_v<Self>, const T, T>;
    // dynamic_cast, with its answer for each concrete component type remembered. Across the game's
    // shared libraries a failed dynamic_cast compares type names string by string up the hierarchy,
    // and the scene-wide searches (FindObjectOfType) ask it of every component of every object; the
    // cast itself runs only for a component that is a T.
    template <class T>
    static T* CastComponent(Component* component) {
        if constexpr (std::is_same_v<std::remove_const_t<T>, Component>) {
            return component;
        } else {
            // Open addressing on the type's address: a game has a few hundred component types at most,
            // and a full table only means casting as before.
            struct Known {
                const std::type_info* type = nullptr;
                bool isT = false;
            };
            static constexpr std::size_t kSlots = 512;
            static thread_local std::array<Known, kSlots> table{};
            const std::type_info* type = &typeid(*component);
            std::size_t slot = (reinterpret_cast<std::uintptr_t>(type) >> 4) & (kSlots - 1);
            for (std::size_t probe = 0; probe < 8; ++probe, slot = (slot + 1) & (kSlots - 1)) {
                Known& known = table[slot];
                if (known.type == type) {
                    return known.isT ? dynamic_cast<T*>(component) : nullptr;
                }
                if (known.type == nullptr) {
                    T* cast = dynamic_cast<T*>(component);
                    known = {type, cast != nullptr};
                    return cast;
                }
            }
            return dynamic_cast<T*>(component);
        }
    }
    template <class T, class Self>
    static Found<T, Self>* FirstComponent(Self& self) {
        for (const auto& c : self.m_components) {
            if (auto* t = CastComponent<T>(c.get()); t != nullptr && !c->isDestroyed()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T, class Self>
    static std::vector<Found<T, Self>*> AllComponents(Self& self) {
        std::vector<Found<T, Self>*> out;
        for (const auto& c : self.m_components) {
            if (auto* t = CastComponent<T>(c.get()); t != nullptr && !c->isDestroyed()) {
                out.push_back(t);
            }
        }
        return out;
    }
    // Visits `self` and its descendants depth first while `visit` returns true.
    template <class Self, class Visit>
    static bool WalkTree(Self& self, bool includeInactive, Visit& visit) {
        if (!includeInactive && !self.m_activeInHierarchy) {
            return true;
        }
        if (!visit(self)) {
            return false;
        }
        for (std::size_t i = 0; i < self.m_transform->m_children.size(); ++i) {
            Self& child = *self.m_transform->m_children[i]->gameObject();
            if (!WalkTree(child, includeInactive, visit)) {
                return false;
            }
        }
        return true;
    }
    template <class T, class Self>
    static Found<T, Self>* FirstInChildren(Self& self, bool includeInactive) {
        Found<T, Self>* found = nullptr;
        auto visit = [&found](Self& go) {
            found = FirstComponent<T>(go);
            return found == nullptr;
        };
        WalkTree(self, includeInactive, visit);
        return found;
    }
    template <class T, class Self>
    static std::vector<Found<T, Self>*> AllInChildren(Self& self, bool includeInactive) {
        std::vector<Found<T, Self>*> out;
        auto visit = [&out](Self& go) {
            for (Found<T, Self>* t : AllComponents<T>(go)) {
                out.push_back(t);
            }
            return true;
        };
        WalkTree(self, includeInactive, visit);
        return out;
    }
    template <class T, class Self>
    static Found<T, Self>* FirstInParents(Self& self) {
        for (Self* go = &self; go != nullptr; go = go->parentObject()) {
            if (Found<T, Self>* t = FirstComponent<T>(*go)) {
                return t;
            }
        }
        return nullptr;
    }
    // Recomputes activeInHierarchy for this subtree and delivers the lifecycle changes it causes.
    void RefreshActive();

    std::vector<std::unique_ptr<Component>> m_components;
    Transform* m_transform = nullptr;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    State m_state = State::Live;
    int m_sceneId = 0;
    std::size_t m_slot = 0; // index in the engine's object list
};

template <class T>
T* Component::GetComponent() {
    return m_gameObject != nullptr ? m_gameObject->GetComponent<T>() : nullptr;
}
template <class T>
const T* Component::GetComponent() const {
    return m_gameObject != nullptr ? std::as_const(*m_gameObject).GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) {
    return m_gameObject != nullptr ? m_gameObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
const T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_gameObject != nullptr ? std::as_const(*m_gameObject).GetComponentInChildren<T>(includeInactive)
                                   : nullptr;
}
template <class T>
T* Component::GetComponentInParent() {
    return m_gameObject != nullptr ? m_gameObject->GetComponentInParent<T>() : nullptr;
}
template <class T>
const T* Component::GetComponentInParent() const {
    return m_gameObject != nullptr ? std::as_const(*m_gameObject).GetComponentInParent<T>() : nullptr;
}

// Marks an object (a game object with its descendants, or one component) for destruction at the end
// of this frame, or after `seconds` of scaled time. It counts as destroyed at once.
void Destroy(Object* object, float seconds = 0.0f);
void DontDestroyOnLoad(GameObject* object);

// Deep copies of objects and templates. References into the copied tree are remapped to the copy;
// references to outside objects are kept.
GameObject* Instantiate(const GameObject* original);
GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr);

namespace detail {
// The engine's scene objects in creation order, as plain pointers over the list that owns them; includes
// objects marked destroyed (empty slots between a teardown and the compaction after it are skipped).
// A walk goes by index up to the size the list had when it began, so objects created meanwhile (the list
// grows) are not visited and nothing is invalidated.
class ObjectRange {
public:
    using Owned = std::vector<std::unique_ptr<GameObject>>;
    class Iterator {
    public:
        Iterator(const Owned* list, std::size_t index, std::size_t limit) : m_list(list), m_index(index), m_limit(limit) {
            Skip();
        }
        GameObject* operator*() const { return (*m_list)[m_index].get(); }
        Iterator& operator++() {
            ++m_index;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& other) const {
            return Done() == other.Done() && (Done() || m_index == other.m_index);
        }

    private:
        // Also ends early should the list have been compacted meanwhile.
        bool Done() const { return m_index >= m_limit || m_index >= m_list->size(); }
        void Skip() {
            while (!Done() && (*m_list)[m_index] == nullptr) {
                ++m_index;
            }
        }
        const Owned* m_list;
        std::size_t m_index;
        std::size_t m_limit;
    };

    explicit ObjectRange(const Owned& list) : m_list(&list), m_size(list.size()) {}
    Iterator begin() const { return Iterator(m_list, 0, m_size); }
    Iterator end() const { return Iterator(m_list, m_size, m_size); }

private:
    const Owned* m_list;
    std::size_t m_size;
};

// Copies the object of `original` and returns the copy of `original` itself, found through the copy's own
// map (the copy skips destroyed components, so positions in the list do not match); nullptr if it was
// not copied.
Component* InstantiateComponent(const Component& original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent);
// The engine's scene objects (see ObjectRange).
ObjectRange LoadedObjects();
} // namespace detail

template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    if (original == nullptr) {
        return nullptr;
    }
    return static_cast<T*>(detail::InstantiateComponent(*original, position, rotation, parent));
}

// Components of active objects of the loaded scenes, in creation order.
template <class T>
T* FindObjectOfType() {
    for (GameObject* go : detail::LoadedObjects()) {
        if (go->activeInHierarchy() && !go->isDestroyed()) {
            if (T* t = go->GetComponent<T>()) {
                return t;
            }
        }
    }
    return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    for (GameObject* go : detail::LoadedObjects()) {
        if (go->activeInHierarchy() && !go->isDestroyed()) {
            for (T* t : go->GetComponents<T>()) {
                out.push_back(t);
            }
        }
    }
    return out;
}

} // namespace tolva
