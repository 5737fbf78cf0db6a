// Game objects: creation in a scene or a template, components, activity, and lookups.

#include "platform/core/game_object.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

#include <functional>

namespace tolva {

GameObject::~GameObject() = default;

std::unique_ptr<GameObject> GameObject::Make(std::string name, std::unique_ptr<Transform> transform,
                                             Component::CloneFn clone) {
    std::unique_ptr<GameObject> go(new GameObject());
    go->name = std::move(name);
    transform->m_gameObject = go.get();
    transform->m_clone = clone;
    transform->m_awoken = true;
    go->m_transform = transform.get();
    go->m_components.push_back(std::move(transform));
    go->SetActiveInHierarchy(true);
    return go;
}

GameObject* GameObject::CreateWith(std::string name, Transform* parent, std::unique_ptr<Transform> transform,
                                   Component::CloneFn clone) {
    Engine& engine = Engine::Get();
    std::unique_ptr<GameObject> owned = Make(std::move(name), std::move(transform), clone);
    GameObject* go = owned.get();
    if (parent != nullptr && parent->gameObject()->isTemplate()) {
        go->m_state = State::Template;
        go->m_sceneId = parent->gameObject()->m_sceneId;
    } else {
        go->m_state = engine.m_batchDepth > 0 ? State::Pending : State::Live;
        go->m_sceneId = parent != nullptr ? parent->gameObject()->m_sceneId : engine.m_activeSceneId;
    }
    // A tree that is being deleted takes no new members: hung under it, the object would outlive its
    // parent with a dangling link. The caller still gets an object to configure; it never joins the frame
    // and goes with the rest of this frame's destruction. The same holds while the engine shuts down.
    const bool refused = engine.m_tearingDown || (parent != nullptr && parent->gameObject()->isDestroyed());
    if (refused && parent != nullptr) {
        Debug::LogError("GameObject '" + go->name + "' was not created under '" + parent->gameObject()->name +
                        "' because that object is already destroyed");
    }
    if (parent != nullptr && !refused) {
        go->m_transform->m_parent = parent;
        go->m_transform->ForgetWorldPose();
        parent->m_children.push_back(go->m_transform);
        go->SetActiveInHierarchy(parent->gameObject()->m_activeInHierarchy);
    }
    engine.AdoptObject(std::move(owned));
    if (refused) {
        engine.MarkTreeDestroyed(*go);
    }
    return go;
}

GameObject* GameObject::CreateTemplateWith(std::string name, std::unique_ptr<Transform> transform,
                                           Component::CloneFn clone) {
    Engine& engine = Engine::Get();
    std::unique_ptr<GameObject> owned = Make(std::move(name), std::move(transform), clone);
    owned->m_state = State::Template;
    owned->m_sceneId = engine.m_activeSceneId;
    return &engine.AdoptObject(std::move(owned));
}

void GameObject::Attach(std::unique_ptr<Component> component, Component::CloneFn clone) {
    Component* raw = component.get();
    raw->m_gameObject = this;
    raw->m_clone = clone;
    raw->m_destroyed = isDestroyed();
    m_components.push_back(std::move(component));
    detail::SceneChanged();
    m_emptyHooks = 0; // until the newcomer's hooks are known
    detail::HookCandidatesChanged();
    // A component added to a live, active object starts its life at once, so code can add a
    // component and then configure it as if it had been there all along.
    if (m_state == State::Live && m_activeInHierarchy && !isDestroyed()) {
        Engine& engine = Engine::Get();
        raw->m_awoken = true;
        raw->Awake();
        if (raw->m_enabled && !raw->m_enableDelivered && m_activeInHierarchy && !raw->isDestroyed()) {
            raw->m_enableDelivered = true;
            raw->OnEnable();
            engine.QueueStart(*raw);
        }
    }
}

GameObject* GameObject::parentObject() const {
    Transform* parent = m_transform->parent();
    return parent != nullptr ? parent->gameObject() : nullptr;
}

const std::string& GameObject::sceneName() const {
    static const std::string persistent{Engine::kPersistentSceneName};
    static const std::string none;
    if (m_state == State::Template) {
        return none;
    }
    return m_sceneId == kPersistentSceneId ? persistent : Engine::Get().activeSceneName();
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) {
        return;
    }
    m_activeSelf = active;
    RefreshActive();
}

void GameObject::RefreshActive() {
    // Collect the objects whose state flips, end the sequences of everything that went inactive in one
    // pass over the scheduler, then deliver OnEnable/OnDisable in tree order.
    std::vector<GameObject*> flipped;
    std::function<void(GameObject&)> refresh = [&](GameObject& go) {
        const GameObject* parent = go.parentObject();
        const bool now = go.m_activeSelf && (parent == nullptr || parent->m_activeInHierarchy);
        if (now == go.m_activeInHierarchy) {
            return;
        }
        go.SetActiveInHierarchy(now);
        flipped.push_back(&go);
        for (std::size_t i = 0; i < go.m_transform->m_children.size(); ++i) {
            refresh(*go.m_transform->m_children[i]->gameObject());
        }
    };
    refresh(*this);
    if (!flipped.empty()) {
        detail::SceneChanged();
    }
    if (m_state != State::Live || flipped.empty()) {
        return;
    }
    Engine& engine = Engine::Get();
    if (!m_activeInHierarchy) {
        engine.StopSequencesOf(flipped);
    }
    // A handler may switch the tree back (SetActive(true) from OnDisable): each object is brought to the
    // state it is in when its turn comes, not the one this call started with.
    for (GameObject* go : flipped) {
        if (!go->isDestroyed()) {
            engine.Deliver(*go, go->m_activeInHierarchy);
        }
    }
}

GameObject* GameObject::Find(std::string_view name) {
    for (GameObject* go : Engine::Get().objects()) {
        if (!go->isDestroyed() && go->m_activeInHierarchy && go->name == name) {
            return go;
        }
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* go : Engine::Get().objects()) {
        if (!go->isDestroyed() && go->m_activeInHierarchy && go->tag == tag) {
            return go;
        }
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* go : Engine::Get().objects()) {
        if (!go->isDestroyed() && go->m_activeInHierarchy && go->tag == tag) {
            out.push_back(go);
        }
    }
    return out;
}

} // namespace tolva
