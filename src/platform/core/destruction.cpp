// Destruction: objects and components are marked at once and torn down at the end of the frame.

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <functional>
#include <iterator>

namespace tolva {

// With a delay the object is just noted and stays unmarked until DestroyMarked() finds the
// deadline reached. Without one, a game object is marked with its whole tree and a component by
// itself. Null or already marked objects are ignored, so repeated calls do no harm.
void Destroy(Object* object, float seconds) {
    if (object == nullptr || object->isDestroyed()) {
        return;
    }
    Engine& engine = Engine::Get();
    if (seconds > 0.0f) {
        // Held through a handle because the object may be gone before the deadline.
        engine.m_timedDestroys.push_back({RefBase(object), Time::timeAsDouble() + seconds});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        engine.MarkTreeDestroyed(*go);
        return;
    }
    auto* component = dynamic_cast<Component*>(object);
    if (component == nullptr) {
        return;
    }
    if (component->gameObject() != nullptr && component == component->gameObject()->transform()) {
        Debug::LogError("Destroying the transform of '" + component->gameObject()->name +
                        "' is not allowed; destroy the game object instead");
        return;
    }
    // From here isDestroyed() is true, but the component stays in memory and its OnDisable() and
    // OnDestroy() wait for TearDownComponent(). Its sequences and delayed calls end now, so none
    // of them runs in between.
    component->m_destroyed = true;
    detail::SceneChanged();
    engine.m_destroyedComponents.emplace_back(component);
    Scheduler& scheduler = engine.scheduler();
    scheduler.StopWhere([component](const SequenceOwner* owner) { return owner == component; });
    scheduler.CancelInvoke(component);
}

void Engine::MarkTreeDestroyed(GameObject& root) {
    std::vector<GameObject*> tree;
    std::function<void(GameObject&)> mark = [&](GameObject& go) {
        // A branch destroyed earlier is skipped: it has its own entry in m_destroyedObjects.
        if (go.m_destroyed) {
            return;
        }
        go.m_destroyed = true;
        for (auto& c : go.m_components) {
            c->m_destroyed = true;
        }
        tree.push_back(&go);
        for (Transform* child : go.m_transform->m_children) {
            mark(*child->gameObject());
        }
    };
    mark(root);
    if (tree.empty()) {
        return;
    }
    detail::SceneChanged();
    // Just the root is queued, since TearDown() collects its descendants again.
    m_destroyedObjects.emplace_back(&root);
    StopSequencesOf(tree);
    for (GameObject* go : tree) {
        for (auto& c : go->m_components) {
            m_scheduler.CancelInvoke(c.get());
        }
    }
}

void Engine::TearDown(GameObject& root) {
    std::vector<GameObject*> tree;
    std::function<void(GameObject&)> collect = [&](GameObject& go) {
        tree.push_back(&go);
        for (Transform* child : go.m_transform->m_children) {
            collect(*child->gameObject());
        }
    };
    collect(root);
    // Templates skip the hooks and are simply deleted.
    const bool live = root.m_state != GameObject::State::Template;
    if (live) {
        for (GameObject* go : tree) {
            // Indexed, with the size read again each round, because a hook may add components and
            // invalidate iterators.
            for (std::size_t i = 0; i < go->m_components.size(); ++i) {
                Component* c = go->m_components[i].get();
                if (c->m_enableDelivered) {
                    // Cleared before the call, so that OnDisable() cannot be delivered a second
                    // time.
                    c->m_enableDelivered = false;
                    c->OnDisable();
                }
                if (c->m_awoken && c != go->m_transform) {
                    c->OnDestroy();
                }
                m_scheduler.ForgetOwner(c);
            }
        }
        // The handlers ran user code: delete the tree as it stands now, not as it was collected.
        tree.clear();
        collect(root);
    }
    // The parent outlives this tree and holds plain pointers to its children, so the root is
    // unlinked before it is deleted.
    if (Transform* parent = root.m_transform->m_parent) {
        auto& siblings = parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), root.m_transform), siblings.end());
        root.m_transform->m_parent = nullptr;
        root.m_transform->ForgetWorldPose();
    }
    for (GameObject* go : tree) {
        go->m_transform->m_children.clear();
        // Deleting leaves an empty slot behind. The other objects' m_slot values stay right until
        // DestroyMarked() closes the gaps.
        OwnerOf(*go).reset();
    }
    detail::SceneChanged();
    detail::HookCandidatesChanged();
}

void Engine::TearDownComponent(Component& component) {
    GameObject* go = component.gameObject();
    if (component.m_enableDelivered) {
        component.m_enableDelivered = false;
        component.OnDisable();
    }
    if (component.m_awoken) {
        component.OnDestroy();
    }
    m_scheduler.ForgetOwner(&component);
    auto& list = go->m_components;
    // Searched after the hooks, which may have changed the list. Erasing the entry releases the
    // component, so the reference must not be used afterwards.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == &component) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            detail::SceneChanged();
            detail::HookCandidatesChanged();
            break;
        }
    }
}

void Engine::DestroyMarked() {
    if (!m_timedDestroys.empty()) {
        std::vector<TimedDestroy> due;
        // Despite its name, notDue points at the first entry that is due: those still waiting are
        // moved to the front, and both groups keep their order. A deadline of 2.0 is due at time
        // 2.0.
        auto notDue = std::stable_partition(m_timedDestroys.begin(), m_timedDestroys.end(), [](const TimedDestroy& t) {
            return t.deadline > Time::timeAsDouble() + kTimeTolerance;
        });
        due.assign(std::make_move_iterator(notDue), std::make_move_iterator(m_timedDestroys.end()));
        m_timedDestroys.erase(notDue, m_timedDestroys.end());
        for (TimedDestroy& t : due) {
            // Only marks the target, which the loop below then tears down in this same call. A
            // target already gone gives null and is ignored.
            Destroy(t.target.object());
        }
    }
    bool removedObjects = false;
    // OnDestroy may destroy more; keep going until nothing is left.
    while (!m_destroyedObjects.empty() || !m_destroyedComponents.empty()) {
        std::vector<Ref<Component>> components;
        // Swapped into a local list, so hooks can queue more destructions without disturbing the
        // iteration; the outer loop picks those up.
        components.swap(m_destroyedComponents);
        for (const Ref<Component>& handle : components) {
            Component* c = handle.get();
            // Components of a destroyed object are left to TearDown(), which runs their hooks
            // along with the rest of the tree.
            if (c != nullptr && c->gameObject() != nullptr && !c->gameObject()->isDestroyed()) {
                TearDownComponent(*c);
            }
        }
        std::vector<Ref<GameObject>> objects;
        // Taken after the components, so objects destroyed by their hooks go in this same round.
        objects.swap(m_destroyedObjects);
        for (const Ref<GameObject>& handle : objects) {
            if (GameObject* go = handle.get()) {
                TearDown(*go);
                removedObjects = true;
            }
        }
    }
    if (removedObjects) {
        detail::SceneChanged();
        detail::HookCandidatesChanged();
        for (auto* list : {&m_objects, &m_templates}) {
            // Closing the gaps waits until the loop is over, because it shifts the slots. In a
            // list of A, empty, C, the object C moves from slot 2 to 1 and its m_slot must follow.
            std::erase(*list, nullptr);
            for (std::size_t i = 0; i < list->size(); ++i) {
                (*list)[i]->m_slot = i;
            }
        }
    }
}

} // namespace tolva
