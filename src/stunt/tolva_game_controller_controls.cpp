// The level controller's controls: pause, leaving the level behind the loading panel, the nitro button
// and its bar, the vehicle's sounds, the coin counter, the music switch and the voice-over captions.

#include "core/game_manager.hpp"
#include "core/log_events.hpp"
#include "core/save_data.hpp"
#include "core/tolva_ads_manager.hpp"
#include "platform/animation/animator.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <algorithm>
#include <memory>

namespace tolva {

namespace {

void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) {
        object->SetActive(shown);
    }
}

// The way out of a level is two banner waits and then the load: the bar moves through the waits in
// real time, so it never sits empty for two seconds and then jumps to full.
constexpr float kWaitsShareOfBar = 0.5f;

Sequence FillThroughTheWaits(Component& /*owner*/, Ref<Image> bar, double seconds) {
    const NextFrame nextFrame;
    const double start = Time::realtimeAsDouble();
    while (bar) {
        const double done = std::min(1.0, (Time::realtimeAsDouble() - start) / seconds);
        bar->SetFillAmount(kWaitsShareOfBar * static_cast<float>(done));
        co_await nextFrame;
    }
}

} // namespace

void Tolva_GameController::PauseGame() {
    timerPaused = !timerPaused;
    // Asked for before time stops, so the ad manager's scaled waits have their frame.
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnPause, "Gameplay");
    Time::SetTimeScale(0.0f);
    AudioListener::SetPause(true);
    SetShown(gameplay_UI.pausePanel, true);
    isPressed = false;
    NitroUp();
}

void Tolva_GameController::ResumeGame() {
    Time::SetTimeScale(1.0f);
    if (SaveData::Instance().isSound) {
        AudioListener::SetPause(false);
    }
    SetShown(gameplay_UI.pausePanel, false);
    timerPaused = !timerPaused;
}

void Tolva_GameController::RetryLevel() {
    LeaveLevel(SceneManager::GetActiveScene().name, "gameplay_to_replay_level");
}

void Tolva_GameController::NextLevel() {
    GameManager& session = GameManager::Instance();
    // On the last level of the mode the same level is played again.
    if (session.selectedLevel < LevelCount() - 1) {
        ++session.selectedLevel;
    }
    LeaveLevel(SceneManager::GetActiveScene().name, "gameplay_to_next_level");
}

void Tolva_GameController::MainMenu() {
    LeaveLevel(std::string(SceneName(PreviousScene)), "gameplay_to_main_menu");
}

void Tolva_GameController::LeaveLevel(const std::string& levelName, const char* eventName) {
    SetShown(gameplay_UI.pausePanel, false);
    SetShown(gameplay_UI.loadingPanel, true);
    StartCoroutine(LoadScene(levelName));
    LogEvents::Instance().Event(eventName, eventName, "completed");
}

Sequence Tolva_GameController::LoadScene(std::string levelName) {
    // A level left from the pause panel must not start the next one paused.
    Time::SetTimeScale(1.0f);
    if (gameplay_UI.loadingBarFill) {
        gameplay_UI.loadingBarFill->SetFillAmount(0.0f);
    }
    SetShown(gameplay_UI.pausePanel, false);
    SetShown(gameplay_UI.levelCompletePanel, false);
    SetShown(gameplay_UI.gameCompletePanel, false);
    SetShown(gameplay_UI.levelFailPanel, false);

    const WaitForSecondsRealtime bannerDelay{1.0};
    StartCoroutine("LoadingBarWaits", FillThroughTheWaits(*this, gameplay_UI.loadingBarFill, 2.0));
    Tolva_AdsManager::HideAdaptiveBanner();
    Tolva_AdsManager::HideBanner();
    co_await bannerDelay;
    // Once more: a banner that was still loading may have shown up in the meantime.
    Tolva_AdsManager::HideAdaptiveBanner();
    Tolva_AdsManager::HideBanner();
    co_await bannerDelay;
    StopCoroutine("LoadingBarWaits");

    // The load fills the rest; its last tenth is only the switch-over, so from 0.9 the bar is full.
    const std::shared_ptr<AsyncOperation> loading = SceneManager::LoadSceneAsync(levelName);
    const NextFrame nextFrame;
    while (loading && !loading->isDone) {
        if (gameplay_UI.loadingBarFill) {
            const float load = loading->progress >= 0.9f ? 1.0f : loading->progress;
            gameplay_UI.loadingBarFill->SetFillAmount(kWaitsShareOfBar + (1.0f - kWaitsShareOfBar) * load);
        }
        co_await nextFrame;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Nitro

void Tolva_GameController::NitroDown() {
    isNitro = true;
    if (boostEffect) {
        boostEffect->Play();
    }
    if (soundProps.nitroStartSFX) {
        soundProps.nitroStartSFX->Play();
    }
    if (soundProps.nitroSFX) {
        soundProps.nitroSFX->Play();
    }
}

void Tolva_GameController::NitroUp() {
    isNitro = false;
    if (boostEffect) {
        boostEffect->Stop();
    }
    if (soundProps.nitroSFX) {
        soundProps.nitroSFX->Stop();
    }
}

void Tolva_GameController::PressDownState() {
    isPressed = true;
    if (nosFillBar && nosFillBar->fillAmount() > 0.0f) {
        NitroDown();
    } else {
        NitroUp();
    }
}

void Tolva_GameController::PressUpState() {
    isPressed = false;
    NitroUp();
}

void Tolva_GameController::Update() {
    if (!nosFillBar) {
        return;
    }
    // Scaled time, so the bar stands still while the game is paused.
    const float step = Time::deltaTime() / totalTime;
    const float fill = nosFillBar->fillAmount();
    if (isPressed) {
        if (fill <= 0.0f) {
            // Burnt out: nitro stays off until the button is pressed again.
            nosFillBar->SetFillAmount(0.0f);
            NitroUp();
        } else {
            nosFillBar->SetFillAmount(fill - step);
        }
    } else if (fill < 1.0f) {
        nosFillBar->SetFillAmount(fill + step * 1.25f);
    } else {
        nosFillBar->SetFillAmount(1.0f);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Sounds, coins, captions

void Tolva_GameController::VehicleSounds(bool _IsTrue) {
    if (!activeCar) {
        return;
    }
    for (AudioSource* source : activeCar->GetComponentsInChildren<AudioSource>()) {
        source->SetEnabled(_IsTrue);
    }
}

void Tolva_GameController::UpdateCoins() {
    if (coinsText) {
        coinsText->text = std::to_string(GameManager::Instance().collectedCoins);
    }
}

void Tolva_GameController::SwitchMusic() {
    const int clips = static_cast<int>(soundProps.bgmArr.size());
    if (clips == 0) {
        return;
    }
    ++bgmIndex;
    if (bgmIndex >= clips) {
        bgmIndex = 0;
    }
    if (soundProps.bgMusic) {
        soundProps.bgMusic->clip = soundProps.bgmArr[bgmIndex];
        soundProps.bgMusic->Play();
    }
}

void Tolva_GameController::ShowVoiceOverText(int _Index, AudioClipPtr _audioClip) {
    Text* caption = gameplay_UI.voiceOverText.get();
    if (caption == nullptr || _Index < 0 || _Index >= static_cast<int>(voiceOverTexts.size())) {
        return;
    }
    caption->text = voiceOverTexts[_Index];
    if (auto* animator = caption->GetComponentInParent<Animator>()) {
        animator->Play("ShowVoiceOverText");
    }
    if (auto* voice = caption->GetComponentInParent<AudioSource>(); voice != nullptr && _audioClip) {
        voice->PlayOneShot(_audioClip);
    }
}

void Tolva_GameController::MoreFunBtn() {
    Application::OpenURL(developerPageUrl);
}

} // namespace tolva
