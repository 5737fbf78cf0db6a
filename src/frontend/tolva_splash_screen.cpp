/*
 * Runs a splash screen on three separate timers: Update fills the bar over waitTime, BlinkManager
 * starts the BlinkEffect fades, and LoadNextScene changes scene after waitTime whether or not a
 * fade is still running. Start works out the fade delays and loads the progress before it starts
 * the sequences. The fades share maxAlpha and alphaDifference, whose sign gives the direction, so
 * two fades must not overlap.
 */
#include "frontend/tolva_splash_screen.hpp"

#include "core/game_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "frontend/bg_sound_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "platform/io/log.hpp"

namespace tolva {

void Tolva_SplashScreen::Start() {
    Time::SetTimeScale(1.0f);
    AudioListener::SetPause(false);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    if (splashProps.playBgMusic && splashProps.bgMusic) {
        splashProps.bgMusic->Play();
        if (splashProps.sameBGMInNextScene) {
            GameObject* musicObject = splashProps.bgMusic->gameObject();
            auto* keeper = musicObject->GetComponent<BgSoundController>();
            if (keeper == nullptr) {
                keeper = musicObject->AddComponent<BgSoundController>();
            }
            keeper->SetEnabled(true);
        }
    }
    // With the default fields and blinkSpeed 0, a step lasts 0.015 * 3 = 0.045 s and
    // coroutineDelay is 0.045 * 76 = 3.42 s, the length of one fade. A higher blinkSpeed shortens
    // the step and must leave it above zero.
    splashDelay = alphaDifference * 3.0f - splashProps.blinkSpeed / 223.0f;
    coroutineDelay = splashDelay * (maxValue + (splashProps.blinkSpeed / 223.0f) * 1000.0f);
    if (!GameManager::Instance().Initialized) {
        InitializeGame();
    }
    if (splashProps.canBlink) {
        if (splashProps.splashImage) {
            StartCoroutine(BlinkManager());
        } else {
            Debug::Log("No splash image reference is assigned to blink");
        }
    }
    StartCoroutine(LoadNextScene());
    if (splashProps.fillBar) {
        splashProps.fillBar->SetFillAmount(0.0f);
    }
    fillNow = true;
}

void Tolva_SplashScreen::Update() {
    if (!fillNow || !splashProps.fillBar) {
        return;
    }
    Image& bar = *splashProps.fillBar;
    bar.SetFillAmount(bar.fillAmount() + Time::deltaTime() / splashProps.waitTime);
    if (bar.fillAmount() >= 1.0f) {
        fillNow = false;
    }
}

void Tolva_SplashScreen::InitializeGame() {
    Tolva_SaveLoad::LoadProgress();
    GameManager::Instance().Initialized = true;
}

Sequence Tolva_SplashScreen::BlinkEffect() {
    const WaitForSeconds step{splashDelay};
    for (int i = 0; static_cast<float>(i) < maxValue; ++i) {
        // A fade of 76 steps moves alpha by 1.14, so one that starts at 1 ends at -0.14.
        maxAlpha -= alphaDifference;
        if (splashProps.splashImage) {
            splashProps.splashImage->color = Color(1.0f, 1.0f, 1.0f, maxAlpha);
        }
        co_await step;
    }
}

Sequence Tolva_SplashScreen::BlinkManager() {
    const WaitForSeconds betweenFades{coroutineDelay};
    switch (splashProps.blinkType) {
    case BlinkType::onlyOnce:
        StartCoroutine(BlinkEffect());
        co_await betweenFades;
        // BlinkEffect is not awaited and reads the sign at each step, so the flip has to come
        // after the wait.
        alphaDifference = -alphaDifference;
        StartCoroutine(BlinkEffect());
        break;
    case BlinkType::inLoop: {
        int pairs = 0;
        StartCoroutine(BlinkEffect());
        co_await betweenFades;
        for (;;) {
            // Drops the overshoot of the last fade; otherwise the loop would not start each fade
            // from an exact limit.
            maxAlpha = 0.0f;
            alphaDifference = -alphaDifference;
            StartCoroutine(BlinkEffect());
            co_await betweenFades;
            maxAlpha = 1.0f;
            alphaDifference = -alphaDifference;
            // Checked after a fade-in, so the loop ends with the image visible, after 100 fades
            // each way.
            if (++pairs >= 100) {
                break;
            }
            StartCoroutine(BlinkEffect());
            co_await betweenFades;
        }
        break;
    }
    }
}

Sequence Tolva_SplashScreen::LoadNextScene() {
    co_await WaitForSeconds{splashProps.waitTime};
    SceneManager::LoadScene(SceneName(splashProps.nextScene));
}

} // namespace tolva
