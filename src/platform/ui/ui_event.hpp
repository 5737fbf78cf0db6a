#pragma once

// The event behind a button press or a text edit. Two kinds of listeners:
// - bound listeners, set up by the scene builder on a target object: part of the configuration, they
//   stay through RemoveAllListeners, come along when the owner is copied (Instantiate points them at
//   the copy's objects), and do nothing once their target is destroyed;
// - listeners added by code at run time: RemoveAllListeners clears them, and a copy does not get them.

#include "platform/core/object.hpp"
#include "platform/core/ref.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolva {

class UIEvent {
public:
    using ListenerId = std::uint64_t;

    UIEvent() = default;
    UIEvent(const UIEvent& other);
    UIEvent& operator=(const UIEvent& other);
    UIEvent(UIEvent&& other) noexcept = default;
    UIEvent& operator=(UIEvent&& other) noexcept = default;

    // Bound listeners.
    void AddPersistentListener(Ref<Component> target, std::function<void(Component&)> call);
    void AddPersistentListener(Ref<GameObject> target, std::function<void(GameObject&)> call);
    // Binds a component's operation: `onClick.AddPersistentListener(menu, &Tolva_MainMenu::PlayBtn)`.
    template <class T, class M>
        requires std::derived_from<T, M> && std::derived_from<T, Component>
    void AddPersistentListener(T* target, void (M::*method)()) {
        AddPersistentListener(Ref<Component>(target), [method](Component& c) { (static_cast<T&>(c).*method)(); });
    }
    // Binds an operation with a fixed argument: `AddPersistentListener(menu, &Tolva_MainMenu::SelectAvatar, 2)`.
    template <class T, class M, class Arg, class Value>
        requires std::derived_from<T, M> && std::derived_from<T, Component> &&
                 std::constructible_from<std::decay_t<Arg>, Value>
    void AddPersistentListener(T* target, void (M::*method)(Arg), Value&& value) {
        AddPersistentListener(Ref<Component>(target), [method, stored = std::decay_t<Arg>(std::forward<Value>(value))](
                                                          Component& c) { (static_cast<T&>(c).*method)(stored); });
    }
    // Binds showing or hiding an object, as panels are opened and closed by their buttons.
    void AddPersistentSetActive(GameObject* target, bool active);
    int GetPersistentEventCount() const { return static_cast<int>(m_persistent.size()); }

    // Listeners added by code.
    ListenerId AddListener(std::function<void()> call);
    // False when no such listener is (still) there.
    bool RemoveListener(ListenerId id);
    void RemoveAllListeners();
    int GetRuntimeListenerCount() const { return static_cast<int>(m_runtime.size()); }

    // Calls the bound listeners, then the ones added by code, each in the order it was added. The list
    // is taken when the call begins: a listener may add or remove listeners, or destroy the owner.
    void Invoke() const;

    // For Instantiate: the targets of the bound listeners.
    void VisitRefs(RefVisitor& visitor);

private:
    struct Persistent {
        Ref<Object> target;
        std::function<void(Object&)> call;
    };
    struct Runtime {
        ListenerId id;
        std::function<void()> call;
    };

    std::vector<Persistent> m_persistent;
    std::vector<Runtime> m_runtime;
    ListenerId m_nextId = 1;
};

} // namespace tolva
