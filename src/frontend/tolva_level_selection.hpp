#pragma once

// The level selection: a mode, then for the stunt modes a level card and a sky, then that mode's scene
// behind a loading panel; Endless loads the endless run. Cards show from the saved unlock counters
// whether a level is locked, cleared or the next to play. Special event levels are bought with coins,
// in order, and once bought are played like any other level.

#include "core/scenes.hpp"
#include "frontend/scene_loading.hpp"
#include "frontend/tolva_player_selection.hpp"
#include "platform/audio/audio.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/graphics/material.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tolva {

class LevelCard : public Component {
public:
    Ref<Button> levelBtn;
    Ref<Image> backgroundImage; // its sprite shows the state
    Ref<Image> rendererImage;
    Ref<Image> lockImage;
    Ref<Text> levelNo; // coloured by state
    Ref<Text> levelStatus;
    Ref<GameObject> emptyStars;
    Ref<GameObject> filledStars; // shown on cleared cards
    Ref<Text> bestTime;          // the level's best finishing time, empty until it has one

    void Refs(RefVisitor& v) override {
        v(levelBtn, backgroundImage, rendererImage, lockImage, levelNo, levelStatus, emptyStars, filledStars, bestTime);
    }
};

class SkyInfo : public Component {
public:
    Ref<Button> skyBtn;
    Ref<Text> unlockInfo; // shown while the sky is locked
    int levelToUnlock = 0; // open once the mode's unlock counter reaches this

    void Refs(RefVisitor& v) override { v(skyBtn, unlockInfo); }
};

struct NormalLevelProperties {
    Ref<Button> gamelLevel;

    void VisitRefs(RefVisitor& v) { v(gamelLevel); }
};

struct SpecialLevelProperties {
    Ref<Button> gamelLevel;
    bool isLocked = true;
    UnlockType unlockType = UnlockType::withCoins;
    int unlockCoins = 0;
    bool isCoinBased = true;
    // The stunt mode whose scene plays it.
    int playMode = 0;
    // What the card says; its state line is written by code.
    Ref<Text> stateText;

    void VisitRefs(RefVisitor& v) { v(gamelLevel, stateText); }
};

struct LevelSelectionUI {
    Ref<GameObject> loadingPanel, normalLevelPanel, specialLevelPanel, unlockPanel, modePanel, skyPanel, eventsBtn,
        levelsBtn, skiesContent;
    TexturePtr defaultImage, lockedImage;
    Ref<Text> loadProgressText;
    Ref<Text> totalCoins, totalCoins2, totalCoins3;
    Ref<Text> notEnoughCoins;
    Ref<Image> barFill;

    void VisitRefs(RefVisitor& v) {
        v(loadingPanel, normalLevelPanel, specialLevelPanel, unlockPanel, modePanel, skyPanel, eventsBtn, levelsBtn,
          skiesContent, loadProgressText, totalCoins, totalCoins2, totalCoins3, notEnoughCoins, barFill);
    }
};

struct LevelSelection_Sounds {
    Ref<AudioSource> bgMusic, defaultBtnSFX, nextBtnSFX, backBtnSFX, selectionBtnSFX, buyingBtnSFX;
    bool sameBGMInNextScene = false;

    void VisitRefs(RefVisitor& v) { v(bgMusic, defaultBtnSFX, nextBtnSFX, backBtnSFX, selectionBtnSFX, buyingBtnSFX); }
};

class Tolva_LevelSelection : public Component {
public:
    LevelSelection_Sounds soundProps;
    LevelSelectionUI levelSelectionUI;
    std::vector<NormalLevelProperties> normalLevelProps;
    std::vector<SpecialLevelProperties> specialLevelProps;
    int gtPlayableLevels = 0, megaPlayableLevels = 0, imposiblePlayableLevels = 0, multiPlayableLevels = 0;
    TexturePtr lockedSprite, clearedSprite, availableSprite;
    Ref<GameObject> levelsContent; // parent of the level cards, in level order
    Color lockedColor = Color::FromBytes(150, 150, 150);
    Color clearedColor = Color::FromBytes(92, 214, 60);
    Color availableColor = Color::FromBytes(255, 204, 0);
    Scenes PreviousScene = Scenes::MyPlayerSelection;
    Scenes NextScene = Scenes::MyGamePlayGT;
    int SequenceID = 2;
    bool LoadingSequence = false;
    int LoadingSequenceID = 4;
    // Names the chosen mode above the cards, from modeNames (by mode number).
    Ref<Text> modeTitle;
    std::vector<std::string> modeNames;
    // The day's best distance of the daily endless run, under its button.
    Ref<Text> dailyBestText;

    void Start() override;
    void Update() override;
    void Refs(RefVisitor& v) override {
        v(soundProps, levelSelectionUI, normalLevelProps, specialLevelProps, levelsContent, modeTitle, dailyBestText);
    }

    void SelectMode(int indexValue);
    void PlayEndless();
    // The endless run of the day (UTC): its road comes from the day's seed.
    void PlayDailyRun();
    void SelectSky(int skyIndex);
    void PlayLevel();
    void SpecialEvents();
    void NormalLevels();
    void UnlockBtn(int levelIndex);
    void PurchaseWithCoins();
    void CancleBtn();
    void BackBtn();
    // A special level's card: plays it once bought, offers it for sale when it is the next in line.
    void SpecialLevelBtn(int levelIndex);

    int unlockedLevelCount() const { return unlockedLevels; }
    int playableLevelCount() const { return playableLevels; }

private:
    void SetupSkies();
    void SetupLevels();
    void LevelSelectionSettings();
    void CheckLevelStatus();
    void CheckSkyStatus();
    void CheckSpecialLevelStatus();
    void ShowAds();
    void LevelCardClicked(int cardIndex);
    void ShowCoins();
    void ShowDailyBest();
    void StartLoading(std::string scene);
    static void Play(const Ref<AudioSource>& source);

    std::shared_ptr<AsyncOperation> asyncOperation;
    int lockedLevelIndex = 0;
    int selectedLevel = 0;
    std::vector<Ref<SkyInfo>> skyInfo;
    int spriteIndex = 0;
    int unlockedLevels = 1;
    std::vector<Ref<LevelCard>> levelCards;
    int playableLevels = 0;
    // The special level whose card opened the sky panel; -1 for a normal level.
    int m_specialLevel = -1;
    SceneLoadGuard m_load;
};

} // namespace tolva
