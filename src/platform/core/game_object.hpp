#pragma once

// Game objects: a name, a tag, a layer, activity, a transform and components, in a scene or a template;
// and the operations on them: lookups, destruction, persistence across loads, Instantiate.
//
// Ownership: the engine owns game objects, a game object owns its components. Everything else holds
// Ref<T> handles. Lifecycle per component: Awake, OnEnable, Start (once, before the first FixedUpdate
// or Update), FixedUpdate per physics step, Update per frame, LateUpdate, OnDisable, OnDestroy.

#include "platform/core/component.hpp"
#include "platform/core/detail/object_range.hpp"
#include "platform/core/math.hpp"
#include "platform/core/transform.hpp"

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

class GameObject : public Object {
public:
    // Creates an object in the active scene, or under `parent` (in the parent's scene, or in the
    // parent's template). TransformType is Transform, or RectTransform for user-interface objects.
    template <CopyableComponent TransformType = Transform>
        requires std::is_base_of_v<Transform, TransformType>
    static GameObject* Create(std::string name, Transform* parent = nullptr) {
        return CreateWith(std::move(name), parent, std::make_unique<TransformType>(),
                          &CloneComponent<TransformType>);
    }
    // Creates the root of an object template: kept outside every scene, copied by Instantiate.
    template <CopyableComponent TransformType = Transform>
        requires std::is_base_of_v<Transform, TransformType>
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
    static void AppendComponents(Self& self, std::vector<Found<T, Self>*>& out) {
        for (const auto& c : self.m_components) {
            if (auto* t = CastComponent<T>(c.get()); t != nullptr && !c->isDestroyed()) {
                out.push_back(t);
            }
        }
    }
    template <class T, class Self>
    static std::vector<Found<T, Self>*> AllComponents(Self& self) {
        std::vector<Found<T, Self>*> out;
        AppendComponents<T>(self, out);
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
        // Straight into one list: a list per object visited was most of the cost on a deep car.
        auto visit = [&out](Self& go) {
            AppendComponents<T>(go, out);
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
    // Every write of activeInHierarchy goes through here, so the frame loop's table of it stays true.
    void SetActiveInHierarchy(bool active) {
        m_activeInHierarchy = active;
        detail::NoteActive(Object::m_slot, active);
    }

    std::vector<std::unique_ptr<Component>> m_components;
    // The per-frame hooks that every one of its components leaves empty: the frame loop passes the
    // object by without looking at them (most objects are scenery that only draws or collides).
    std::uint8_t m_emptyHooks = 0;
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
    struct Answer {
        std::uint64_t version = 0;
        T* found = nullptr;
    };
    static Answer last;
    if (last.version != detail::g_sceneVersion) {
        last = {detail::g_sceneVersion, nullptr};
        for (GameObject* go : detail::LoadedObjects()) {
            if (go->activeInHierarchy() && !go->isDestroyed()) {
                if (T* t = go->GetComponent<T>()) {
                    last.found = t;
                    break;
                }
            }
        }
    }
    return last.found;
}
template <class T>
std::vector<T*> FindObjectsOfType() {
    struct Answer {
        std::uint64_t version = 0;
        std::vector<T*> found;
    };
    static Answer last;
    if (last.version != detail::g_sceneVersion) {
        last.version = detail::g_sceneVersion;
        last.found.clear();
        for (GameObject* go : detail::LoadedObjects()) {
            if (go->activeInHierarchy() && !go->isDestroyed()) {
                for (T* t : go->GetComponents<T>()) {
                    last.found.push_back(t);
                }
            }
        }
    }
    return last.found;
}

} // namespace tolva
