// Scenes: the registry of scene builders, loading and replacing the active scene, the persistent scene.

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

#include <functional>

namespace tolva {

namespace {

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

} // namespace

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

void Engine::ChangeScene(const std::string& name) {
    const SceneEntry* entry = FindScene(name);
    if (entry == nullptr) {
        return;
    }
    // The incoming scene's id is current before the old scene is torn down, so what the old scene's
    // OnDisable and OnDestroy create belongs to the incoming scene and goes with its next replacement.
    const int outgoing = m_activeSceneId;
    m_activeSceneId = m_nextSceneId++;
    for (GameObject* go : objects()) {
        if (go->m_sceneId == outgoing && go->parentObject() == nullptr) {
            MarkTreeDestroyed(*go);
        }
    }
    for (const auto& t : m_templates) {
        if (t->m_sceneId == outgoing && t->parentObject() == nullptr) {
            t->m_destroyed = true;
            m_destroyedObjects.emplace_back(t.get());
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

} // namespace tolva
