/*
 * Keeps the listeners of an event in two lists and calls them in order. Bound listeners are stored
 * with an untyped target and a wrapper that casts it back, so components and game objects share
 * one list. Invoke runs on copies of both lists, while copying an event carries over the bound
 * list alone.
 */
#include "platform/ui/ui_event.hpp"

#include <algorithm>

namespace tolva {

UIEvent::UIEvent(const UIEvent& other) : m_persistent(other.m_persistent) {}

UIEvent& UIEvent::operator=(const UIEvent& other) {
    // Without this test, assigning an event to itself would drop its run-time listeners.
    if (this != &other) {
        m_persistent = other.m_persistent;
        m_runtime.clear();
    }
    return *this;
}

void UIEvent::AddPersistentListener(Ref<Component> target, std::function<void(Component&)> call) {
    if (!call) {
        return;
    }
    m_persistent.push_back(
        {Ref<Object>(target.get()), [call = std::move(call)](Object& o) { call(static_cast<Component&>(o)); }});
}

void UIEvent::AddPersistentListener(Ref<GameObject> target, std::function<void(GameObject&)> call) {
    if (!call) {
        return;
    }
    m_persistent.push_back(
        {Ref<Object>(target.get()), [call = std::move(call)](Object& o) { call(static_cast<GameObject&>(o)); }});
}

void UIEvent::AddPersistentSetActive(GameObject* target, bool active) {
    AddPersistentListener(Ref<GameObject>(target), [active](GameObject& go) { go.SetActive(active); });
}

UIEvent::ListenerId UIEvent::AddListener(std::function<void()> call) {
    if (!call) {
        // Ids start at 1, so 0 matches no listener and RemoveListener(0) returns false.
        return 0;
    }
    const ListenerId id = m_nextId++;
    m_runtime.push_back({id, std::move(call)});
    return id;
}

bool UIEvent::RemoveListener(ListenerId id) {
    const auto it = std::find_if(m_runtime.begin(), m_runtime.end(), [id](const Runtime& r) { return r.id == id; });
    if (it == m_runtime.end()) {
        return false;
    }
    m_runtime.erase(it);
    return true;
}

void UIEvent::RemoveAllListeners() {
    m_runtime.clear();
}

void UIEvent::Invoke() const {
    // Copies, because a listener may change this event or delete the object that holds it.
    const std::vector<Persistent> persistent = m_persistent;
    const std::vector<Runtime> runtime = m_runtime;
    for (const Persistent& listener : persistent) {
        Object* target = listener.target.object();
        // Checked right before each call, so a target destroyed by an earlier listener of the same
        // Invoke is skipped.
        if (target != nullptr && !target->isDestroyed()) {
            listener.call(*target);
        }
    }
    for (const Runtime& listener : runtime) {
        // A listener removed by an earlier one still runs this time, because the loop reads the
        // copy.
        listener.call();
    }
}

void UIEvent::VisitRefs(RefVisitor& visitor) {
    for (Persistent& listener : m_persistent) {
        visitor.Visit(listener.target);
    }
}

} // namespace tolva
