#pragma once

#include "core/reward_receiver.hpp"
#include "core/scenes.hpp"
#include "frontend/scene_loading.hpp"
#include "platform/audio/audio.hpp"
#include "platform/ui/image.hpp"
#include "platform/graphics/material.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"

#include <string>
#include <vector>

namespace tolva {

// The settings panel's on/off indicators.
struct Settings_Props {
    Ref<GameObject> soundOn, soundOff, musicOn, musicOff, vibrationOn, vibrationOff;
    Ref<GameObject> leftControlOn, leftControlOff, rightControlOn, rightControlOff;
    // The ghost of a level's best run rides along.
    Ref<GameObject> ghostsOn, ghostsOff;

    void VisitRefs(RefVisitor& v) {
        v(soundOn, soundOff, musicOn, musicOff, vibrationOn, vibrationOff, leftControlOn, leftControlOff,
          rightControlOn, rightControlOff, ghostsOn, ghostsOff);
    }
};

struct MainMenu_UI {
    Ref<Image> profileImg;        // avatar in the menu
    Ref<Image> ReplaceableAvatar; // avatar in the profile panel
    Ref<Image> fillBar;           // loading progress
    Ref<Text> profileName;
    Ref<Text> inputName;          // the text of the name input field
    Ref<Text> totalCoins;
    Ref<Text> loadProgressText;
    Ref<GameObject> storeBtn;
    Ref<GameObject> HelpScreen, profilePanel, menuPanel, ExitDialogue, loadingPanel;

    void VisitRefs(RefVisitor& v) {
        v(profileImg, ReplaceableAvatar, fillBar, profileName, inputName, totalCoins, loadProgressText, storeBtn,
          HelpScreen, profilePanel, menuPanel, ExitDialogue, loadingPanel);
    }
};

// The main menu: coins, profile, settings, links, and Play.
class Tolva_StoreManager;

class Tolva_MainMenu : public Component, public RewardReceiver {
public:
    std::vector<TexturePtr> playerAvatars;
    Settings_Props settingsProps;
    MainMenu_UI menu_UI;
    Scenes NextScene = Scenes::MyPlayerSelection;
    int SequenceID = 0;
    Ref<AudioSource> bgMusic;
    Ref<AudioSource> defaultBtn_SFX;
    Ref<AudioSource> playBtn_SFX;
    Ref<GameObject> SuccessPanel;
    // Addresses the two link buttons open; settings of the build.
    std::string storePageLink;
    std::string developerPageLink;
    // Asks before a reset wipes the progress; its Yes calls ConfirmResetSaveData.
    Ref<GameObject> ResetConfirmPanel;
    // The menu's store panel, which shows the record's coins and counters too.
    Ref<Tolva_StoreManager> storeManager;

    void Start() override;
    void Refs(RefVisitor& v) override {
        v(settingsProps, menu_UI, bgMusic, defaultBtn_SFX, playBtn_SFX, SuccessPanel, ResetConfirmPanel, storeManager);
    }

    void PlayBtn();
    void RateUs();
    void ShowSettingsPanel();
    void AdjustSound();
    void AdjustMusic();
    void AdjustVibration();
    void AdjustGhosts();
    void RightControls();
    void LeftControls();
    void HideSettingsPopup();
    void ShowProfile();
    void SelectAvatar(int avatarIndex);
    void CreateProfile();
    void Exit();
    // Asks for confirmation; ConfirmResetSaveData does the reset.
    void ResetSaveData();
    void ConfirmResetSaveData();
    void MoreFunBtn();
    // A coin-bonus video has paid.
    void UpdateStatus();
    // The offer wall's coin bonus pays into this menu.
    BoundAction OfferWallReward(OfferWallRewardKind kind) override;

private:
    void InitializeUI();
    void SettingsAdjustment();
    void ShowProfileIn(const std::string& profile, int avatarIndex);
    void PlayClick();

    bool isSound = true;
    bool isMusic = true;
    bool isRightControls = true;
    bool ghostsShown = true;
    // The copies above were taken by opening the settings in this visit.
    bool m_settingsCopied = false;
    SceneLoadGuard m_load;
};

} // namespace tolva
