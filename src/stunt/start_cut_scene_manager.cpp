/*
 * Turns the main camera off, shows the figure and enables this object's animator, while a timed
 * wait later puts the figure into its idle state. StartCountDown is called from outside and starts
 * the fly-over without waiting for that.
 */
#include "stunt/start_cut_scene_manager.hpp"

#include "stunt/start_animation.hpp"

namespace tolva {

namespace {

constexpr double kIdleAfterSeconds = 5.0;

} // namespace

void StartCutSceneManager::Awake() {
    m_Animator = GetComponent<Animator>();
}

void StartCutSceneManager::Start() {
    if (_MainCam) {
        _MainCam->SetEnabled(false);
    }
    PlayAnimation();
}

void StartCutSceneManager::PlayAnimation() {
    if (stickMan) {
        stickMan->SetActive(true);
    }
    if (m_Animator) {
        m_Animator->SetEnabled(true);
    }
    StartCoroutine(IdleAfterIntro());
}

void StartCutSceneManager::StartCountDown() {
    if (startAnimation) {
        startAnimation->PlayAnimation();
    }
}

Sequence StartCutSceneManager::IdleAfterIntro() {
    co_await WaitForSeconds{kIdleAfterSeconds};
    // Tested after the wait, since the figure may have gone in the meantime.
    if (!stickMan) {
        co_return;
    }
    if (auto* animator = stickMan->GetComponentInChildren<Animator>()) {
        animator->Play("Idle");
    }
}

} // namespace tolva
