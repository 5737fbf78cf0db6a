#pragma once

// The garage: one vehicle at a time with its stats, bought with coins or unlocked by rewarded videos,
// and chosen for play. It also keeps the saved vehicle list in step with the vehicles configured here,
// so that vehicles added in a later version appear in old saves.

#include "core/reward_receiver.hpp"
#include "core/save_data.hpp"
#include "core/scenes.hpp"
#include "frontend/scene_loading.hpp"
#include "platform/audio/audio.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/graphics/material.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tolva {

enum class UnlockType : int { none = 0, withCoins = 2 };

// One vehicle of the garage, as configured in the scene.
struct PlayerProperties {
    std::string playerName;
    int playerHealth = 0; // top speed: shown as this + 100 km/h; first stat bar
    int playerDamage = 0; // acceleration, m/s; second stat bar
    int playerRange = 0;  // power, watt; third stat bar
    Ref<GameObject> playerObject; // the model; only the shown vehicle's is active
    bool isLocked = true;
    UnlockType unlockType = UnlockType::none;
    int unlockCoins = 0;
    int videoCount = 0; // videos that unlock it; 0: videos cannot
    bool isCoinBased = false;
    bool updateNow = false; // at start, overwrite the saved entry's name and stats with these

    void VisitRefs(RefVisitor& v) { v(playerObject); }
};

struct PlayerStats {
    Ref<Text> playerName;
    Ref<Image> healthFill, damageFill, rangeFill;
    Ref<Text> speedText, accelText, brakeText;

    void VisitRefs(RefVisitor& v) { v(playerName, healthFill, damageFill, rangeFill, speedText, accelText, brakeText); }
};

struct PlayerSelectionUI {
    Ref<Button> buyBtn, nextBtn;
    Ref<Image> profileImg;
    Ref<Image> buyingCoinSlot; // its first child carries the price text
    Ref<Image> loadingFillBar;
    Ref<Text> profileName, requiredCoins, loadProgressText, totalCoins, notEnoughCoins;
    Ref<GameObject> rightBtn, leftBtn, loadingPanel;

    void VisitRefs(RefVisitor& v) {
        v(buyBtn, nextBtn, profileImg, buyingCoinSlot, loadingFillBar, profileName, requiredCoins, loadProgressText,
          totalCoins, notEnoughCoins, rightBtn, leftBtn, loadingPanel);
    }
};

struct PlayerSelection_Sounds {
    Ref<AudioSource> bgMusic, defaultBtnSFX, nextBtnSFX, backBtnSFX, selectionBtnSFX, purchasingSFX;
    bool sameBGMInNextScene = false;

    void VisitRefs(RefVisitor& v) { v(bgMusic, defaultBtnSFX, nextBtnSFX, backBtnSFX, selectionBtnSFX, purchasingSFX); }
};

class Tolva_PlayerSelection : public Component, public RewardReceiver {
public:
    PlayerSelection_Sounds soundProps;
    PlayerSelectionUI uIElements;
    PlayerStats playerStats;
    std::vector<TexturePtr> playerAvatars; // indexed by SaveData::SelectedAvatar
    std::vector<PlayerProperties> playerProps;
    // Body paints, indexed by the vehicle; the shown model wears its own.
    std::vector<TexturePtr> playerTextures;
    Ref<GameObject> vehicleGarage;
    Ref<Text> videoCount; // progress of the video unlock
    // May hold an animator with a "NoVideoAnim" state.
    Ref<GameObject> vehicleWatchVideoBtn;
    Ref<GameObject> promptPanel;
    Ref<Text> promptTitle, promptText;
    Ref<Button> accept, cancel, withCoins;
    Ref<Button> closeBtn;
    Scenes PreviousScene = Scenes::MyMainMenu;
    Scenes NextScene = Scenes::MyLevelSelection;
    int SequenceID = 1;

    void Start() override;
    void LateUpdate() override;
    void Refs(RefVisitor& v) override {
        v(soundProps, uIElements, playerStats, playerProps, vehicleGarage, videoCount, vehicleWatchVideoBtn,
          promptPanel, promptTitle, promptText, accept, cancel, withCoins, closeBtn);
    }

    void ScrollSelect(int selectIndex);
    void SelectVehicle(int vehicleIndex);
    void RightSeletionBtn();
    void LeftSelectionBtn();
    void BuyBtn();
    void BuyWithCoins();
    void ClosePromptPanel();
    void AcceptPrompt();
    void PlayLevel();
    void BackBtn();
    void CheckVideoStatus();
    // Reward actions: each pays the vehicle that was shown when its video was asked for.
    void RewardedVideoComplete(int vehicleIndex);
    void RewardItem(int vehicleIndex);
    // The offer wall's reward-item video unlocks the vehicle shown now.
    BoundAction OfferWallReward(OfferWallRewardKind kind) override;

    int shownVehicle() const { return playerCounter; }
    bool promptOpen() const;

private:
    void SetInitialValues();
    void UpdateData(int arrayIndex);
    void AddNewData(int arrayIndex);
    void PlayerSelectionSettings();
    void GetPlayerInfo();
    void CreatePromptPanel(const std::string& title, const std::string& prompt);
    void ShowAds();
    void LerpStats();
    void Unlock(int vehicleIndex);
    bool CanBrowse() const;
    bool Indexes(int vehicleIndex) const;
    static void Play(const Ref<AudioSource>& source);
    static void Rewire(const Ref<Button>& button, bool shown, std::function<void()> call);

    int playerCounter = 0;
    // The saved entries as they were when the screen opened.
    std::vector<PlayerProps> tempProps;
    SceneLoadGuard m_load;
};

} // namespace tolva
