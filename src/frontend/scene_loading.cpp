#include "frontend/scene_loading.hpp"

#include "platform/core/engine.hpp"

#include <memory>

namespace tolva {

float LoadingBarFill(float progress) {
    return progress >= 0.9f ? 1.0f : progress;
}

Sequence LoadSceneWithBar(Component& /*owner*/, std::string scene, Ref<Image> bar) {
    const std::shared_ptr<AsyncOperation> operation = SceneManager::LoadSceneAsync(scene);
    const NextFrame nextFrame;
    while (operation && !operation->isDone) {
        if (bar) {
            bar->SetFillAmount(LoadingBarFill(operation->progress));
        }
        co_await nextFrame;
    }
}

void ShowIfSet(const Ref<GameObject>& object, bool visible) {
    if (object) {
        object->SetActive(visible);
    }
}

} // namespace tolva
