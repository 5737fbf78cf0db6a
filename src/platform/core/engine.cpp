#include "platform/core/engine.hpp"

#include "platform/core/input.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace tolva {

namespace {

Engine* g_engine = nullptr;

struct SceneEntry {
    std::string name;
    SceneManager::Builder builder;
};

std::vector<SceneEntry>& SceneRegistry() {
    static std::vector<SceneEntry> registry;
    return registry;
}

const SceneEntry* FindScene(std::string_view name) {
    for (const SceneEntry& entry : SceneRegistry()) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// Waits compare against clocks that are sums of 1/60 s steps.
constexpr double kTimeTolerance = 1e-9;

const Component* AsComponent(const SequenceOwner* owner) {
    return dynamic_cast<const Component*>(owner);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Component

Component::Component(const Component& other) : Object(other), SequenceOwner(other), m_enabled(other.m_enabled) {}

Component::~Component() = default;

Transform* Component::transform() const {
    return m_gameObject != nullptr ? m_gameObject->transform() : nullptr;
}

const std::string& Component::tag() const {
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
    m_enabled = enabled;
    if (m_gameObject == nullptr || m_gameObject->m_state != GameObject::State::Live || isDestroyed() ||
        !m_gameObject->activeInHierarchy() || !m_awoken) {
        return;
    }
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

// ---------------------------------------------------------------------------------------------------------------
// GameObject

GameObject::~GameObject() = default;

GameObject* GameObject::CreateWith(std::string name, Transform* parent, std::unique_ptr<Transform> transform,
                                   Component::CloneFn clone) {
    Engine& engine = Engine::Get();
    auto* go = new GameObject();
    go->name = std::move(name);
    transform->m_gameObject = go;
    transform->m_clone = clone;
    transform->m_awoken = true;
    go->m_transform = transform.get();
    go->m_components.push_back(std::move(transform));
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
        parent->m_children.push_back(go->m_transform);
        go->m_activeInHierarchy = parent->gameObject()->m_activeInHierarchy;
    }
    engine.AdoptObject(go);
    if (refused) {
        engine.MarkTreeDestroyed(*go);
    }
    return go;
}

GameObject* GameObject::CreateTemplateWith(std::string name, std::unique_ptr<Transform> transform,
                                           Component::CloneFn clone) {
    Engine& engine = Engine::Get();
    auto* go = new GameObject();
    go->name = std::move(name);
    transform->m_gameObject = go;
    transform->m_clone = clone;
    transform->m_awoken = true;
    go->m_transform = transform.get();
    go->m_components.push_back(std::move(transform));
    go->m_state = State::Template;
    go->m_sceneId = engine.m_activeSceneId;
    engine.AdoptObject(go);
    return go;
}

void GameObject::Attach(std::unique_ptr<Component> component, Component::CloneFn clone) {
    Component* raw = component.get();
    raw->m_gameObject = this;
    raw->m_clone = clone;
    raw->m_destroyed = isDestroyed();
    m_components.push_back(std::move(component));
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

bool GameObject::Walk(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const {
    if (!includeInactive && !m_activeInHierarchy) {
        return true;
    }
    if (!visit(*this)) {
        return false;
    }
    for (const Transform* child : m_transform->m_children) {
        if (!child->gameObject()->Walk(includeInactive, visit)) {
            return false;
        }
    }
    return true;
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
        go.m_activeInHierarchy = now;
        flipped.push_back(&go);
        for (std::size_t i = 0; i < go.m_transform->m_children.size(); ++i) {
            refresh(*go.m_transform->m_children[i]->gameObject());
        }
    };
    refresh(*this);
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
    for (GameObject* go : Engine::Get().m_objects) {
        if (go != nullptr && !go->isDestroyed() && go->m_activeInHierarchy && go->name == name) {
            return go;
        }
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* go : Engine::Get().m_objects) {
        if (go != nullptr && !go->isDestroyed() && go->m_activeInHierarchy && go->tag == tag) {
            return go;
        }
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* go : Engine::Get().m_objects) {
        if (go != nullptr && !go->isDestroyed() && go->m_activeInHierarchy && go->tag == tag) {
            out.push_back(go);
        }
    }
    return out;
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent == m_parent) {
        return;
    }
    if (parent != nullptr && parent->IsChildOf(*this)) {
        Debug::LogError("SetParent: '" + gameObject()->name + "' cannot become a child of its own descendant");
        return;
    }
    GameObject* go = gameObject();
    if (parent != nullptr && parent->gameObject()->isTemplate() != go->isTemplate()) {
        Debug::LogError("SetParent: '" + go->name + "' cannot move between a template and a scene");
        return;
    }
    // A destroyed object stays in the tree that is deleted with it, and that tree takes no new members,
    // so no live parent ever holds a child that is about to be freed.
    if (go->isDestroyed() || (parent != nullptr && parent->gameObject()->isDestroyed())) {
        Debug::LogError("SetParent: '" + go->name + "' was not moved because " +
                        (go->isDestroyed() ? "it is" : "'" + parent->gameObject()->name + "' is") +
                        " already destroyed");
        return;
    }
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    if (m_parent != nullptr) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = parent;
    if (parent != nullptr) {
        parent->m_children.push_back(this);
        // Objects take the scene of their new parent.
        const int sceneId = parent->gameObject()->m_sceneId;
        std::function<void(Transform&)> setScene = [&](Transform& t) {
            t.gameObject()->m_sceneId = sceneId;
            for (Transform* child : t.m_children) {
                setScene(*child);
            }
        };
        setScene(*this);
    }
    if (keepWorldPose) {
        SetWorldPoseSilently(worldPosition, worldRotation);
    }
    go->RefreshActive();
    NotifyChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// Destruction and persistence

void Destroy(Object* object, float seconds) {
    if (object == nullptr || object->isDestroyed()) {
        return;
    }
    Engine& engine = Engine::Get();
    if (seconds > 0.0f) {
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
    component->m_destroyed = true;
    engine.m_destroyedComponents.emplace_back(component);
    Scheduler& scheduler = engine.scheduler();
    scheduler.StopWhere([component](const SequenceOwner* owner) { return owner == component; });
    scheduler.CancelInvoke(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (object == nullptr) {
        return;
    }
    GameObject* root = object->transform()->root()->gameObject();
    if (root->isTemplate()) {
        root->m_sceneId = kPersistentSceneId;
        return;
    }
    std::function<void(GameObject&)> mark = [&](GameObject& go) {
        go.m_sceneId = kPersistentSceneId;
        for (Transform* child : go.transform()->m_children) {
            mark(*child->gameObject());
        }
    };
    mark(*root);
}

// ---------------------------------------------------------------------------------------------------------------
// Instantiate

struct CloneContext {
    std::unordered_map<const Object*, Object*> remap;
    std::vector<Component*> copies;

    GameObject* Copy(const GameObject& source, Transform* parent) {
        const Transform& sourceTransform = *source.m_transform;
        std::unique_ptr<Component> transformCopy = sourceTransform.m_clone(sourceTransform);
        auto* transform = static_cast<Transform*>(transformCopy.release());
        GameObject* go = GameObject::CreateWith(source.name, parent, std::unique_ptr<Transform>(transform),
                                                sourceTransform.m_clone);
        go->tag = source.tag;
        go->layer = source.layer;
        go->m_activeSelf = source.m_activeSelf;
        const GameObject* goParent = go->parentObject();
        go->m_activeInHierarchy = go->m_activeSelf && (goParent == nullptr || goParent->m_activeInHierarchy);
        remap[&source] = go;
        remap[&sourceTransform] = transform;
        copies.push_back(transform);
        for (std::size_t i = 1; i < source.m_components.size(); ++i) {
            const Component& original = *source.m_components[i];
            if (original.isDestroyed()) {
                continue;
            }
            std::unique_ptr<Component> copy = original.m_clone(original);
            Component* raw = copy.get();
            go->Attach(std::move(copy), original.m_clone);
            remap[&original] = raw;
            copies.push_back(raw);
        }
        for (const Transform* child : sourceTransform.m_children) {
            if (!child->gameObject()->isDestroyed()) {
                Copy(*child->gameObject(), go->m_transform);
            }
        }
        return go;
    }

    void RemapReferences() {
        struct Remapper final : RefVisitor {
            const std::unordered_map<const Object*, Object*>* map = nullptr;
            void Visit(RefBase& ref) override {
                if (auto it = map->find(ref.target()); it != map->end()) {
                    ref.Reset(it->second);
                }
            }
        } remapper;
        remapper.map = &remap;
        for (Component* copy : copies) {
            copy->Refs(remapper);
        }
    }

    // After remapping, a reference that still leads into the template the copy came from names a part
    // the copy did not take (an ancestor of the copied object, a component destroyed this frame): the
    // copy would be driven by an object that never runs.
    void ReportReferencesInto(const GameObject& templateRoot, const GameObject& copyRoot) const {
        struct Checker final : RefVisitor {
            const GameObject* root = nullptr;
            const Component* owner = nullptr;
            std::vector<std::string> found;
            void Visit(RefBase& ref) override {
                const Object* target = ref.object();
                const GameObject* go = dynamic_cast<const GameObject*>(target);
                if (const auto* component = dynamic_cast<const Component*>(target)) {
                    go = component->gameObject();
                }
                if (go != nullptr && go->transform()->root()->gameObject() == root) {
                    found.push_back(go->name);
                }
            }
        } checker;
        checker.root = &templateRoot;
        for (Component* copy : copies) {
            checker.found.clear();
            copy->Refs(checker);
            for (const std::string& name : checker.found) {
                Debug::LogError("Instantiate: a component of '" + copy->gameObject()->name + "' in '" + copyRoot.name +
                                "' points into its template at '" + name + "'");
            }
        }
    }
};

namespace {

struct CloneResult {
    GameObject* root = nullptr;
    Component* wanted = nullptr;
};

CloneResult CloneInBatch(const GameObject* original, Transform* parent, const Component* wanted,
                         const std::function<void(GameObject&)>& place) {
    if (original == nullptr || original->isDestroyed()) {
        return {};
    }
    Engine& engine = Engine::Get();
    engine.BeginBatch();
    CloneContext context;
    CloneResult result;
    result.root = context.Copy(*original, parent);
    result.root->name += "(Clone)";
    context.RemapReferences();
    if (engine.debugChecks()) {
        const GameObject* templateRoot = original->transform()->root()->gameObject();
        if (templateRoot->isTemplate() && !result.root->isTemplate()) {
            context.ReportReferencesInto(*templateRoot, *result.root);
        }
    }
    if (wanted != nullptr) {
        if (auto it = context.remap.find(wanted); it != context.remap.end()) {
            result.wanted = static_cast<Component*>(it->second);
        }
    }
    place(*result.root);
    engine.EndBatch();
    return result;
}

} // namespace

GameObject* Instantiate(const GameObject* original) {
    return CloneInBatch(original, nullptr, nullptr, [](GameObject&) {}).root;
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    return CloneInBatch(original, parent, nullptr, [&](GameObject& copy) {
               if (worldPositionStays) {
                   copy.transform()->SetWorldPoseSilently(original->transform()->position(),
                                                          original->transform()->rotation());
               }
           }).root;
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return CloneInBatch(original, parent, nullptr, [&](GameObject& copy) {
               copy.transform()->SetWorldPoseSilently(position, rotation);
           }).root;
}

namespace detail {

Component* InstantiateComponent(const Component& original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    if (original.isDestroyed()) {
        return nullptr;
    }
    return CloneInBatch(original.gameObject(), parent, &original, [&](GameObject& copy) {
               copy.transform()->SetWorldPoseSilently(position, rotation);
           }).wanted;
}

const std::vector<GameObject*>& LoadedObjects() {
    return Engine::Get().m_objects;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------------------------
// Scenes

void SceneManager::Register(std::string name, Builder builder) {
    for (SceneEntry& entry : SceneRegistry()) {
        if (entry.name == name) {
            entry.builder = std::move(builder);
            return;
        }
    }
    SceneRegistry().push_back({std::move(name), std::move(builder)});
}

bool SceneManager::IsRegistered(std::string_view name) {
    return FindScene(name) != nullptr;
}

std::vector<std::string> SceneManager::RegisteredNames() {
    std::vector<std::string> names;
    for (const SceneEntry& entry : SceneRegistry()) {
        names.push_back(entry.name);
    }
    return names;
}

void SceneManager::LoadScene(std::string_view name) {
    if (FindScene(name) == nullptr) {
        Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build");
        return;
    }
    Engine::Get().QueueScene(std::string(name), nullptr, 0);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto operation = std::make_shared<AsyncOperation>();
    if (FindScene(name) == nullptr) {
        Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build");
        operation->isDone = true;
        return operation;
    }
    Engine::Get().QueueScene(std::string(name), operation, 2);
    return operation;
}

Scene SceneManager::GetActiveScene() {
    Scene scene;
    scene.name = Engine::Get().activeSceneName();
    const auto& registry = SceneRegistry();
    for (std::size_t i = 0; i < registry.size(); ++i) {
        if (registry[i].name == scene.name) {
            scene.buildIndex = static_cast<int>(i);
        }
    }
    scene.isLoaded = !scene.name.empty();
    return scene;
}

// ---------------------------------------------------------------------------------------------------------------
// Engine

Engine::Engine() {
    assert(g_engine == nullptr && "one engine at a time");
    g_engine = this;
    Time::s_deltaTime = 0.0f;
    Time::s_unscaledDeltaTime = 0.0f;
    Time::s_fixedDeltaTime = kDefaultFixedDeltaTime;
    Time::s_time = 0.0;
    Time::s_realtime = 0.0;
    Time::s_frameCount = 0;
    Time::s_timeScale = 1.0f;
    Input::Reset();
    m_scheduler.SetClock({0.0, 0.0, 0});
}

Engine::~Engine() {
    m_tearingDown = true;
    m_pendingScene.reset();
    // Everything goes, the persistent scene too, so components can unhook their static handlers.
    for (GameObject* go : m_objects) {
        if (go != nullptr && go->parentObject() == nullptr) {
            MarkTreeDestroyed(*go);
        }
    }
    DestroyMarked();
    m_scheduler.Clear();
    for (GameObject* go : m_templates) {
        delete go;
    }
    m_templates.clear();
    m_systems.clear();
    while (!m_ownedSystems.empty()) {
        m_ownedSystems.pop_back();
    }
    g_engine = nullptr;
}

Engine& Engine::Get() {
    assert(g_engine != nullptr && "no engine is running");
    return *g_engine;
}

bool Engine::Exists() {
    return g_engine != nullptr;
}

void Engine::AddSystem(EngineSystem* system) {
    if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end()) {
        m_systems.push_back(system);
    }
}

void Engine::RemoveSystem(EngineSystem* system) {
    m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), system), m_systems.end());
}

void Engine::AdoptObject(GameObject* object) {
    if (object->m_state == GameObject::State::Template) {
        m_templates.push_back(object);
        return;
    }
    object->m_slot = m_objects.size();
    m_objects.push_back(object);
    if (object->m_state == GameObject::State::Pending) {
        m_pendingAwake.push_back(object);
    }
}

void Engine::EndBatch() {
    assert(m_batchDepth > 0);
    if (--m_batchDepth == 0) {
        AwakenPending();
    }
}

void Engine::AwakenPending() {
    std::vector<GameObject*> batch;
    batch.swap(m_pendingAwake);
    for (GameObject* go : batch) {
        go->m_state = GameObject::State::Live;
    }
    // Objects torn down by an earlier Awake are gone; test liveness through their handles.
    std::vector<Ref<GameObject>> handles(batch.begin(), batch.end());
    for (const Ref<GameObject>& handle : handles) {
        GameObject* go = handle.get();
        if (go != nullptr && !go->isDestroyed() && go->m_activeInHierarchy) {
            Awaken(*go);
        }
    }
}

void Engine::Awaken(GameObject& go) {
    for (std::size_t i = 0; i < go.m_components.size(); ++i) {
        Component* c = go.m_components[i].get();
        if (go.isDestroyed() || !go.m_activeInHierarchy) {
            return;
        }
        if (c->isDestroyed()) {
            continue;
        }
        if (!c->m_awoken) {
            c->m_awoken = true;
            c->Awake();
        }
        if (go.isDestroyed() || !go.m_activeInHierarchy) {
            return;
        }
        if (c->m_enabled && !c->m_enableDelivered && !c->isDestroyed()) {
            c->m_enableDelivered = true;
            c->OnEnable();
            QueueStart(*c);
        }
    }
}

void Engine::Deliver(GameObject& go, bool nowActive) {
    if (nowActive) {
        Awaken(go);
        return;
    }
    for (std::size_t i = 0; i < go.m_components.size(); ++i) {
        if (go.m_activeInHierarchy) {
            return; // switched back on by an earlier handler
        }
        Component* c = go.m_components[i].get();
        if (c->m_enableDelivered) {
            c->m_enableDelivered = false;
            c->OnDisable();
        }
    }
}

void Engine::QueueStart(Component& component) {
    if (!component.m_started && !component.m_startQueued) {
        component.m_startQueued = true;
        m_startQueue.emplace_back(&component);
    }
}

void Engine::StopSequencesOf(const std::vector<GameObject*>& objects) {
    if (m_scheduler.TaskCount() == 0 || objects.empty()) {
        return;
    }
    std::unordered_set<const GameObject*> set(objects.begin(), objects.end());
    m_scheduler.StopWhere([&set](const SequenceOwner* owner) {
        const Component* c = AsComponent(owner);
        return c != nullptr && set.count(c->gameObject()) != 0;
    });
}

void Engine::MarkTreeDestroyed(GameObject& root) {
    std::vector<GameObject*> tree;
    std::function<void(GameObject&)> mark = [&](GameObject& go) {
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
    const bool live = root.m_state != GameObject::State::Template;
    if (live) {
        for (GameObject* go : tree) {
            for (std::size_t i = 0; i < go->m_components.size(); ++i) {
                Component* c = go->m_components[i].get();
                if (c->m_enableDelivered) {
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
    if (Transform* parent = root.m_transform->m_parent) {
        auto& siblings = parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), root.m_transform), siblings.end());
        root.m_transform->m_parent = nullptr;
    }
    for (GameObject* go : tree) {
        if (go->m_state == GameObject::State::Template) {
            m_templates.erase(std::remove(m_templates.begin(), m_templates.end(), go), m_templates.end());
        } else {
            m_objects[go->m_slot] = nullptr;
        }
        go->m_transform->m_children.clear();
        delete go;
    }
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
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == &component) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

void Engine::DestroyMarked() {
    if (!m_timedDestroys.empty()) {
        std::vector<TimedDestroy> due;
        auto notDue = std::stable_partition(m_timedDestroys.begin(), m_timedDestroys.end(), [](const TimedDestroy& t) {
            return t.deadline > Time::timeAsDouble() + kTimeTolerance;
        });
        due.assign(std::make_move_iterator(notDue), std::make_move_iterator(m_timedDestroys.end()));
        m_timedDestroys.erase(notDue, m_timedDestroys.end());
        for (TimedDestroy& t : due) {
            Destroy(t.target.object());
        }
    }
    bool removedObjects = false;
    // OnDestroy may destroy more; keep going until nothing is left.
    while (!m_destroyedObjects.empty() || !m_destroyedComponents.empty()) {
        std::vector<Ref<Component>> components;
        components.swap(m_destroyedComponents);
        for (const Ref<Component>& handle : components) {
            Component* c = handle.get();
            if (c != nullptr && c->gameObject() != nullptr && !c->gameObject()->isDestroyed()) {
                TearDownComponent(*c);
            }
        }
        std::vector<Ref<GameObject>> objects;
        objects.swap(m_destroyedObjects);
        for (const Ref<GameObject>& handle : objects) {
            if (GameObject* go = handle.get()) {
                TearDown(*go);
                removedObjects = true;
            }
        }
    }
    if (removedObjects) {
        std::size_t out = 0;
        for (GameObject* go : m_objects) {
            if (go != nullptr) {
                go->m_slot = out;
                m_objects[out++] = go;
            }
        }
        m_objects.resize(out);
    }
}

void Engine::ChangeScene(const std::string& name) {
    const SceneEntry* entry = FindScene(name);
    if (entry == nullptr) {
        return;
    }
    // The incoming scene's id is current before the old scene is torn down, so what the old scene's
    // OnDisable and OnDestroy create belongs to the incoming scene and goes with its next replacement.
    const int outgoing = m_activeSceneId;
    m_activeSceneId = m_nextSceneId++;
    for (GameObject* go : m_objects) {
        if (go != nullptr && go->m_sceneId == outgoing && go->parentObject() == nullptr) {
            MarkTreeDestroyed(*go);
        }
    }
    for (GameObject* t : std::vector<GameObject*>(m_templates)) {
        if (t->m_sceneId == outgoing && t->parentObject() == nullptr) {
            t->m_destroyed = true;
            m_destroyedObjects.emplace_back(t);
        }
    }
    DestroyMarked();
    m_activeSceneName = name;
    // Copy the builder: a builder may register scenes and so move the registry.
    SceneManager::Builder builder = entry->builder;
    BeginBatch();
    builder();
    EndBatch();
}

bool Engine::StartScene(std::string_view name) {
    if (FindScene(name) == nullptr) {
        return false;
    }
    ChangeScene(std::string(name));
    return true;
}

void Engine::QueueScene(std::string name, std::shared_ptr<AsyncOperation> operation, int frames) {
    // A load that replaces a pending one takes over its operations: they finish when this load does, so
    // a loading bar watching the first request closes instead of hanging; progress shows the new load's.
    std::vector<std::shared_ptr<AsyncOperation>> replaced;
    if (m_pendingScene) {
        replaced = std::move(m_pendingScene->replaced);
        if (m_pendingScene->operation) {
            replaced.push_back(std::move(m_pendingScene->operation));
        }
    }
    m_pendingScene = PendingScene{std::move(name), std::move(operation), frames, std::move(replaced)};
}

void Engine::RunStarts() {
    std::vector<Ref<Component>> queue;
    queue.swap(m_startQueue);
    for (const Ref<Component>& handle : queue) {
        Component* c = handle.get();
        if (c == nullptr) {
            continue;
        }
        c->m_startQueued = false;
        if (c->m_started || c->isDestroyed() || !c->m_enabled || !c->gameObject()->m_activeInHierarchy) {
            continue;
        }
        c->m_started = true;
        c->Start();
    }
}

template <class Hook>
void Engine::ForEachRunning(Hook hook) {
    const std::size_t count = m_objects.size();
    for (std::size_t i = 0; i < count; ++i) {
        GameObject* go = m_objects[i];
        if (go == nullptr || go->m_destroyed) {
            continue;
        }
        for (std::size_t j = 0; j < go->m_components.size(); ++j) {
            Component* c = go->m_components[j].get();
            if (c->m_started && c->m_enabled && !c->m_destroyed && go->m_activeInHierarchy) {
                hook(*c);
            }
        }
    }
}

void Engine::FixedStep() {
    const float fixed = Time::s_fixedDeltaTime;
    const float frameDelta = Time::s_deltaTime;
    Time::s_deltaTime = fixed;
    ForEachRunning([](Component& c) { c.FixedUpdate(); });
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->PhysicsStep(fixed);
    }
    Time::s_deltaTime = frameDelta;
}

void Engine::Frame(double realDeltaSeconds) {
    realDeltaSeconds = std::max(0.0, realDeltaSeconds);
    const double scaled = std::min(realDeltaSeconds, static_cast<double>(Time::maximumDeltaTime)) * Time::s_timeScale;
    Time::s_unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
    Time::s_deltaTime = static_cast<float>(scaled);
    Time::s_realtime += realDeltaSeconds;
    Time::s_time += scaled;
    ++Time::s_frameCount;
    m_scheduler.SetClock({Time::s_time, Time::s_realtime, Time::s_frameCount});

    // 1. input
    Input::BeginFrame();
    // 2. Start
    RunStarts();
    // 3. physics
    m_fixedAccumulator += scaled;
    const double fixed = Time::s_fixedDeltaTime;
    int steps = 0;
    while (m_fixedAccumulator + kTimeTolerance >= fixed && steps < Time::maximumFixedStepsPerFrame) {
        FixedStep();
        m_fixedAccumulator -= fixed;
        ++steps;
    }
    if (m_fixedAccumulator + kTimeTolerance >= fixed) {
        m_fixedAccumulator = std::fmod(m_fixedAccumulator, fixed);
    }
    // 4. Update
    ForEachRunning([](Component& c) { c.Update(); });
    // 5. sequences, delayed calls, animators
    m_scheduler.Tick();
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->AfterSequences(Time::s_deltaTime, Time::s_unscaledDeltaTime);
    }
    // 6. LateUpdate
    ForEachRunning([](Component& c) { c.LateUpdate(); });
    // 7. render
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->Render();
    }
    // 8. destruction, scene change, end of frame
    DestroyMarked();
    if (m_pendingScene) {
        if (m_pendingScene->framesLeft > 0) {
            --m_pendingScene->framesLeft;
            if (m_pendingScene->operation) {
                m_pendingScene->operation->progress = m_pendingScene->framesLeft == 1 ? 0.45f : 0.9f;
            }
        } else {
            PendingScene pending = std::move(*m_pendingScene);
            m_pendingScene.reset();
            ChangeScene(pending.name);
            if (pending.operation) {
                pending.replaced.push_back(std::move(pending.operation));
            }
            for (const auto& operation : pending.replaced) {
                operation->progress = 1.0f;
                operation->isDone = true;
            }
        }
    }
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->EndOfFrame();
    }
}

} // namespace tolva
