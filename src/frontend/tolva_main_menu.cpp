/*
 * Drives the main menu from the shared SaveData record: coins, profile and settings are read from
 * it, changed in it and written back through Tolva_SaveLoad. Each settings button flips its value
 * and then runs SettingsAdjustment, which redraws the indicators, applies sound and steering, and
 * saves. Opening the settings copies the current values so that HideSettingsPopup can put them
 * back. Play starts the next scene behind a one-time guard, and a confirmed reset replaces the
 * whole record and redraws the menu from it.
 */
#include "frontend/tolva_main_menu.hpp"

#include "core/game_manager.hpp"
#include "frontend/profile_name.hpp"
#include "frontend/tolva_store_manager.hpp"
#include "core/log_events.hpp"
#include "core/run_records.hpp"
#include "core/save_data.hpp"
#include "core/tolva_ads_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/io/application.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/io/log.hpp"

namespace tolva {

namespace {
void Show(const Ref<GameObject>& object, bool visible) {
    ShowIfSet(object, visible);
}
} // namespace

void Tolva_MainMenu::Start() {
    BeginFrontEndScreen();
    InitializeUI();
    SettingsAdjustment();
    Tolva_AdsManager::HideBanner();
    Tolva_AdsManager::ShowBanner();
    LogEvents::Instance().Event("main_menu_started", "main_menu_started", "started");
}

void Tolva_MainMenu::InitializeUI() {
    Show(menu_UI.HelpScreen, false);
    Show(menu_UI.ExitDialogue, false);
    const SaveData& save = SaveData::Instance();
    if (menu_UI.totalCoins) {
        menu_UI.totalCoins->text = std::to_string(save.Coins);
    }
    // The stored profile, so the menu shows the player's own name and picture after a relaunch.
    if (save.ProfileCreated) {
        ShowProfileIn(save.ProfileName, save.SelectedAvatar);
    }
}

// Puts a name and a picture on the menu without touching the record, so the reset can use it to
// show the defaults. The name is set before the avatar list is tested, so it appears even when no
// avatars are configured.
void Tolva_MainMenu::ShowProfileIn(const std::string& profile, int avatarIndex) {
    if (menu_UI.profileName) {
        menu_UI.profileName->text = profile;
    }
    if (playerAvatars.empty()) {
        return;
    }
    // An index from an older or edited file shows the first avatar.
    const bool known = avatarIndex >= 0 && avatarIndex < static_cast<int>(playerAvatars.size());
    // With four avatars, a stored index of 7 or -1 gives picture 0, and 3 gives the last one. The
    // list is known to hold at least one entry here.
    const TexturePtr& avatar = playerAvatars[known ? static_cast<std::size_t>(avatarIndex) : 0];
    if (menu_UI.profileImg) {
        menu_UI.profileImg->sprite = avatar;
    }
    if (menu_UI.ReplaceableAvatar) {
        menu_UI.ReplaceableAvatar->sprite = avatar;
    }
}

// Makes the screen, the audio and the kit match the record, then saves. Callers change the record
// first and call this last, which is why the toggles need no save of their own.
void Tolva_MainMenu::SettingsAdjustment() {
    const SaveData& save = SaveData::Instance();
    // Both vibration indicators stay hidden whatever the record holds; AdjustVibration still flips
    // and saves the value.
    Show(settingsProps.vibrationOff, false);
    Show(settingsProps.vibrationOn, false);
    // The four control indicators work in pairs: right on goes with left off, and left on with
    // right off, so one flag decides them all.
    Show(settingsProps.rightControlOn, save.isRightControls);
    Show(settingsProps.leftControlOff, save.isRightControls);
    Show(settingsProps.rightControlOff, !save.isRightControls);
    Show(settingsProps.leftControlOn, !save.isRightControls);
    Show(settingsProps.soundOn, save.isSound);
    Show(settingsProps.soundOff, !save.isSound);
    Show(settingsProps.musicOn, save.isMusic);
    Show(settingsProps.musicOff, !save.isMusic);
    Show(settingsProps.ghostsOn, RunRecords::GhostsEnabled());
    Show(settingsProps.ghostsOff, !RunRecords::GhostsEnabled());
    // All game audio is silenced through the listener's pause.
    AudioListener::SetPause(!save.isSound);
    // The kit steers with the layout the record names, so what is shown and what is used agree.
    VehicleKitSettings::SetMobileControlStyle(save.isRightControls
                                                  ? VehicleKitSettings::MobileControlStyle::TouchButtons
                                                  : VehicleKitSettings::MobileControlStyle::SteeringWheel);
    Tolva_SaveLoad::SaveProgress();
}

void Tolva_MainMenu::PlayBtn() {
    // A second press while the scene is loading stops here, so only one load and one completion
    // event come from this button.
    if (!m_load.TryStart()) {
        return;
    }
    if (menu_UI.fillBar) {
        menu_UI.fillBar->SetFillAmount(0.0f);
    }
    Show(menu_UI.loadingPanel, true);
    // The banner is taken down only when a loading panel covers the menu.
    if (menu_UI.loadingPanel) {
        Tolva_AdsManager::HideBanner();
    }
    StartCoroutine(LoadSceneWithBar(*this, std::string(SceneName(NextScene)), menu_UI.fillBar));
    LogEvents::Instance().Event("main_menu_completed", "main_menu_completed", "completed");
}

void Tolva_MainMenu::RateUs() {
    Application::OpenURL(storePageLink);
}

void Tolva_MainMenu::MoreFunBtn() {
    Application::OpenURL(developerPageLink);
}

// Remembers the settings as they are on opening. The toggles write straight to the record, so
// these copies are the only way back to the earlier values.
void Tolva_MainMenu::ShowSettingsPanel() {
    const SaveData& save = SaveData::Instance();
    isSound = save.isSound;
    isMusic = save.isMusic;
    isRightControls = save.isRightControls;
    ghostsShown = RunRecords::GhostsEnabled();
    m_settingsCopied = true;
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

void Tolva_MainMenu::AdjustGhosts() {
    RunRecords::SetGhostsEnabled(!RunRecords::GhostsEnabled());
    SettingsAdjustment();
}

void Tolva_MainMenu::RightControls() {
    SaveData::Instance().isRightControls = true;
    SettingsAdjustment();
}

void Tolva_MainMenu::LeftControls() {
    SaveData::Instance().isRightControls = false;
    SettingsAdjustment();
}

// Undoes the toggles made since ShowSettingsPanel. If sound was on at opening and AdjustSound
// turned it off, the saved false becomes true again here. Vibration is not among the copies and
// keeps its new value.
void Tolva_MainMenu::HideSettingsPopup() {
    SaveData& save = SaveData::Instance();
    // Only copies taken in this visit are restored: without them the fields would take stale defaults.
    if (m_settingsCopied) {
        save.isMusic = isMusic;
        save.isSound = isSound;
        save.isRightControls = isRightControls;
        RunRecords::SetGhostsEnabled(ghostsShown);
        // The copies serve once; a second call without reopening the panel leaves the record as it
        // is.
        m_settingsCopied = false;
    }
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
    // An index outside the list is ignored here, so the record keeps its earlier choice, unlike
    // ShowProfileIn, which falls back to the first picture.
    if (avatarIndex < 0 || avatarIndex >= static_cast<int>(playerAvatars.size())) {
        return;
    }
    // Changes the record in memory only; the next SaveProgress, such as the one in CreateProfile,
    // writes it to storage.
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
    // A missing input field counts as empty text, and ProfileNameFrom decides the name in either
    // case.
    const std::string typed = ProfileNameFrom(menu_UI.inputName ? menu_UI.inputName->text : std::string{});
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
    PlayClick();
    // Without a panel there is nothing to confirm with, so the reset is refused rather than done
    // unasked.
    if (!ResetConfirmPanel) {
        Debug::LogWarning("Main menu: no confirmation panel, so the progress is not reset");
        return;
    }
    ResetConfirmPanel->SetActive(true);
}

void Tolva_MainMenu::ConfirmResetSaveData() {
    Show(ResetConfirmPanel, false);
    // A new record's values, saved at once: deleting the file and loading it would only write the
    // record still in memory back.
    SaveData::Instance() = SaveData();
    Tolva_SaveLoad::SaveProgress();
    const SaveData& save = SaveData::Instance();
    isSound = save.isSound;
    isMusic = save.isMusic;
    isRightControls = save.isRightControls;
    // Copies taken before the reset must not return through HideSettingsPopup, which would write
    // the old settings into the new record.
    m_settingsCopied = false;
    SettingsAdjustment();
    InitializeUI();
    // InitializeUI leaves name and picture alone when no profile has been created, so the old
    // player's would stay on screen without this call.
    ShowProfileIn(std::string(kDefaultProfileName), 0);
    if (storeManager) {
        storeManager->RefreshFromRecord();
    }
    Debug::Log("Main menu: the progress was reset");
}

// Answers only for the coin bonus; other kinds get an empty action. The payment happens when the
// returned action runs, not when it is asked for.
BoundAction Tolva_MainMenu::OfferWallReward(OfferWallRewardKind kind) {
    if (kind != OfferWallRewardKind::coinsBoost) {
        return {};
    }
    return BoundAction(this, [this] { UpdateStatus(); });
}

// Pays 1000 coins per call, so 250 become 1250, then shows the new total and saves it. Nothing
// here stops a repeated call from paying again.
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
