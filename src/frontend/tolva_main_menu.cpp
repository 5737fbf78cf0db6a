#include "frontend/tolva_main_menu.hpp"

#include "core/game_manager.hpp"
#include "core/log_events.hpp"
#include "core/save_data.hpp"
#include "core/tolva_ads_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"

#include <algorithm>
#include <cctype>

namespace tolva {

namespace {
void Show(const Ref<GameObject>& object, bool visible) {
    if (object) {
        object->SetActive(visible);
    }
}
} // namespace

void Tolva_MainMenu::Start() {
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
    InitializeUI();
    SettingsAdjustment();
    Tolva_AdsManager::HideBanner();
    Tolva_AdsManager::ShowBanner();
    LogEvents::Instance().Event("main_menu_started", "main_menu_started", "started");
}

void Tolva_MainMenu::InitializeUI() {
    Show(menu_UI.HelpScreen, false);
    Show(menu_UI.ExitDialogue, false);
    if (menu_UI.totalCoins) {
        menu_UI.totalCoins->text = std::to_string(SaveData::Instance().Coins);
    }
}

void Tolva_MainMenu::SettingsAdjustment() {
    const SaveData& save = SaveData::Instance();
    Show(settingsProps.vibrationOff, false);
    Show(settingsProps.vibrationOn, false);
    Show(settingsProps.rightControlOn, save.isRightControls);
    Show(settingsProps.leftControlOff, save.isRightControls);
    Show(settingsProps.rightControlOff, !save.isRightControls);
    Show(settingsProps.leftControlOn, !save.isRightControls);
    Show(settingsProps.soundOn, save.isSound);
    Show(settingsProps.soundOff, !save.isSound);
    // All game audio is silenced through the listener's pause.
    AudioListener::SetPause(!save.isSound);
    Tolva_SaveLoad::SaveProgress();
}

void Tolva_MainMenu::PlayBtn() {
    if (menu_UI.fillBar) {
        menu_UI.fillBar->SetFillAmount(0.0f);
    }
    Show(menu_UI.loadingPanel, true);
    if (menu_UI.loadingPanel) {
        Tolva_AdsManager::HideBanner();
    }
    StartCoroutine(LoadScene());
    LogEvents::Instance().Event("main_menu_completed", "main_menu_completed", "completed");
}

Sequence Tolva_MainMenu::LoadScene() {
    auto operation = SceneManager::LoadSceneAsync(SceneName(NextScene));
    while (!operation->isDone) {
        if (menu_UI.fillBar) {
            menu_UI.fillBar->SetFillAmount(operation->progress >= 0.9f ? 1.0f : operation->progress);
        }
        co_await NextFrame{};
    }
}

void Tolva_MainMenu::RateUs() {
    Application::OpenURL(storePageLink);
}

void Tolva_MainMenu::MoreFunBtn() {
    Application::OpenURL(developerPageLink);
}

void Tolva_MainMenu::ShowSettingsPanel() {
    const SaveData& save = SaveData::Instance();
    isSound = save.isSound;
    isMusic = save.isMusic;
    isRightControls = save.isRightControls;
}

void Tolva_MainMenu::AdjustSound() {
    SaveData::Instance().isSound = !SaveData::Instance().isSound;
    SettingsAdjustment();
}

void Tolva_MainMenu::AdjustMusic() {
    SaveData::Instance().isMusic = !SaveData::Instance().isMusic;
    SettingsAdjustment();
}

void Tolva_MainMenu::AdjustVibration() {
    SaveData::Instance().isVibration = !SaveData::Instance().isVibration;
    SettingsAdjustment();
}

void Tolva_MainMenu::RightControls() {
    SaveData::Instance().isRightControls = true;
    VehicleKitSettings::SetMobileControlStyle(VehicleKitSettings::MobileControlStyle::TouchButtons);
    SettingsAdjustment();
}

void Tolva_MainMenu::LeftControls() {
    SaveData::Instance().isRightControls = false;
    VehicleKitSettings::SetMobileControlStyle(VehicleKitSettings::MobileControlStyle::SteeringWheel);
    SettingsAdjustment();
}

void Tolva_MainMenu::HideSettingsPopup() {
    SaveData& save = SaveData::Instance();
    save.isMusic = isMusic;
    save.isSound = isSound;
    save.isRightControls = isRightControls;
    Tolva_SaveLoad::SaveProgress();
    SettingsAdjustment();
}

void Tolva_MainMenu::PlayClick() {
    if (defaultBtn_SFX) {
        defaultBtn_SFX->Play();
    }
}

void Tolva_MainMenu::ShowProfile() {
    PlayClick();
    Show(menu_UI.menuPanel, false);
    Show(menu_UI.profilePanel, true);
}

void Tolva_MainMenu::SelectAvatar(int avatarIndex) {
    PlayClick();
    if (avatarIndex < 0 || avatarIndex >= static_cast<int>(playerAvatars.size())) {
        return;
    }
    SaveData::Instance().SelectedAvatar = avatarIndex;
    const TexturePtr& avatar = playerAvatars[static_cast<std::size_t>(avatarIndex)];
    if (menu_UI.profileImg) {
        menu_UI.profileImg->sprite = avatar;
    }
    if (menu_UI.ReplaceableAvatar) {
        menu_UI.ReplaceableAvatar->sprite = avatar;
    }
}

void Tolva_MainMenu::CreateProfile() {
    PlayClick();
    std::string typed = menu_UI.inputName ? menu_UI.inputName->text : std::string{};
    if (typed.empty()) {
        typed = "Player Name";
    } else {
        // ASCII upper-casing: other UTF-8 bytes pass through unchanged.
        std::transform(typed.begin(), typed.end(), typed.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    SaveData& save = SaveData::Instance();
    save.ProfileName = typed;
    save.ProfileCreated = true;
    if (menu_UI.profileName) {
        menu_UI.profileName->text = typed;
    }
    Show(menu_UI.menuPanel, true);
    Show(menu_UI.profilePanel, false);
    Tolva_SaveLoad::SaveProgress();
}

void Tolva_MainMenu::Exit() {
    Application::Quit();
}

void Tolva_MainMenu::ResetSaveData() {
    Tolva_SaveLoad::DeleteProgress();
    Tolva_SaveLoad::LoadProgress();
}

void Tolva_MainMenu::UpdateStatus() {
    SaveData& save = SaveData::Instance();
    save.Coins += 1000;
    Show(SuccessPanel, true);
    if (menu_UI.totalCoins) {
        menu_UI.totalCoins->text = std::to_string(save.Coins);
    }
    Tolva_SaveLoad::SaveProgress();
}

} // namespace tolva
