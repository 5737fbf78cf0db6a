#pragma once

// Components: what a game object is made of. A component lives on one object, is enabled or not, gets
// the lifecycle calls in frame order and owns the timed sequences and delayed calls it starts.

#include "platform/core/ref.hpp"
#include "platform/core/sequence.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace tolva {

class GameObject;
class Transform;
class Collider;
struct Collision;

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
    // The empty per-frame hooks note that the class has none, and the frame loop calls them no more.
    virtual void FixedUpdate() { m_emptyHooks |= kFixedUpdateHook; }
    virtual void Update() { m_emptyHooks |= kUpdateHook; }
    virtual void LateUpdate() { m_emptyHooks |= kLateUpdateHook; }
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

    // The per-frame hooks, one bit each, for the frame loop's record of which ones are empty.
    static constexpr std::uint8_t kFixedUpdateHook = 1;
    static constexpr std::uint8_t kUpdateHook = 2;
    static constexpr std::uint8_t kLateUpdateHook = 4;

    GameObject* m_gameObject = nullptr;
    CloneFn m_clone = nullptr;
    // The hooks this component's class leaves empty, learnt from their first call. Only a class without
    // an override reaches the empty body (no override calls it), and a component never changes class.
    std::uint8_t m_emptyHooks = 0;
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

} // namespace tolva
