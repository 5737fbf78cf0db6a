// Components: their place on an object, enabling, and the sequences and delayed calls they own.

#include "platform/core/component.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

namespace tolva {

// Fields not named here take their in-class defaults, so the lifecycle flags, m_gameObject and
// m_clone start afresh. A new configuration field has to be added to this list to reach copies.
Component::Component(const Component& other) : Object(other), SequenceOwner(other), m_enabled(other.m_enabled) {}

Component::~Component() = default;

Transform* Component::transform() const {
    return m_gameObject != nullptr ? m_gameObject->transform() : nullptr;
}

const std::string& Component::tag() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string untagged = "Untagged";
    return m_gameObject != nullptr ? m_gameObject->tag : untagged;
}

bool Component::CompareTag(std::string_view t) const {
    return tag() == t;
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && !isDestroyed() && m_gameObject != nullptr && m_gameObject->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    // The wish is recorded even when no hook can run now, and isActiveAndEnabled() reads it from
    // here.
    m_enabled = enabled;
    if (m_gameObject == nullptr || m_gameObject->m_state != GameObject::State::Live || isDestroyed() ||
        !m_gameObject->activeInHierarchy() || !m_awoken) {
        return;
    }
    // m_enableDelivered keeps OnEnable() and OnDisable() strictly alternating. It changes before
    // the hook runs, so a SetEnabled() call from inside the hook already sees the new state.
    if (enabled && !m_enableDelivered) {
        m_enableDelivered = true;
        OnEnable();
        Engine::Get().QueueStart(*this);
    } else if (!enabled && m_enableDelivered) {
        m_enableDelivered = false;
        OnDisable();
    }
}

Scheduler::TaskId Component::StartCoroutine(Sequence sequence) {
    return StartCoroutine(std::string{}, std::move(sequence));
}

Scheduler::TaskId Component::StartCoroutine(std::string key, Sequence sequence) {
    // The component's own enabled flag is not tested: a disabled component on an active object can
    // still start a sequence. A refused start returns 0.
    if (isDestroyed() || m_gameObject == nullptr || m_gameObject->isDestroyed() ||
        !m_gameObject->activeInHierarchy()) {
        Debug::LogWarning("Coroutine '" + key + "' couldn't be started because the game object '" +
                          (m_gameObject != nullptr ? m_gameObject->name : std::string{}) +
                          "' is inactive or destroyed");
        return 0;
    }
    return Engine::Get().scheduler().Start(this, std::move(key), std::move(sequence));
}

void Component::StopCoroutine(std::string_view key) {
    Engine::Get().scheduler().Stop(this, key);
}

void Component::StopCoroutine(Scheduler::TaskId id) {
    Engine::Get().scheduler().Stop(id);
}

void Component::StopAllCoroutines() {
    Engine::Get().scheduler().StopAll(this);
}

void Component::Invoke(std::string key, float seconds, std::function<void()> call) {
    // Destroy() cancels a component's delayed calls when it marks it; this check keeps new ones
    // from being queued after that. Unlike StartCoroutine(), an inactive object is no obstacle.
    if (isDestroyed()) {
        return;
    }
    Engine::Get().scheduler().Invoke(this, std::move(key), seconds, std::move(call));
}

void Component::InvokeRepeating(std::string key, float first, float every, std::function<void()> call) {
    if (isDestroyed()) {
        return;
    }
    Engine::Get().scheduler().InvokeRepeating(this, std::move(key), first, every, std::move(call));
}

bool Component::IsInvoking(std::string_view key) const {
    return Engine::Get().scheduler().IsInvoking(this, key);
}

void Component::CancelInvoke(std::string_view key) {
    Engine::Get().scheduler().CancelInvoke(this, key);
}

} // namespace tolva
