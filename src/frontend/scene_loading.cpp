/*
 * Holds the steps that front-end screens share on the way in and out. BeginFrontEndScreen belongs
 * at the top of a screen's start, before saved values are read, and LoadSceneWithBar runs as a
 * coroutine on the way out.
 */
#include "frontend/scene_loading.hpp"

#include "core/game_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"

#include <memory>

namespace tolva {

float LoadingBarFill(float progress) {
    return progress >= 0.9f ? 1.0f : progress;
}

// The scene name and bar are taken by value, so the coroutine keeps its own copies across
// suspensions. A null operation ends it at once.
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

void BeginFrontEndScreen() {
    Time::SetTimeScale(1.0f);
    AudioListener::SetPause(false);
    GameManager& session = GameManager::Instance();
    session.stopPlaying = false;
    session.showStats = false;
    session.isFinished = false;
    if (!session.Initialized) {
        session.Initialized = true;
        Tolva_SaveLoad::LoadProgress();
    }
}

void ShowIfSet(const Ref<GameObject>& object, bool visible) {
    if (object) {
        object->SetActive(visible);
    }
}

} // namespace tolva
