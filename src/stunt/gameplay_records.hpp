#pragma once

// The configuration records of a stunt level scene: level data per mode, the garage's vehicles, the
// level's sounds and its user interface. Scenes fill them in; the code never creates them.

#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"
#include "platform/core/ref.hpp"
#include "platform/graphics/material.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

#include <string>
#include <vector>

namespace tolva {

// One level of a mode.
struct Gameplay_Level_Props {
    // The level's track and props, copied at the template's own pose when the level starts.
    Ref<GameObject> gameLevel;
    // Where the player's vehicle is placed; also its first respawn point.
    Ref<Transform> spawnPoint;
    int winReward = 0;
    int loseReward = 0;
    // Respawns allowed after a crash before the level is lost.
    int survivalChances = 0;
    bool isKillingIncluded = false;
    int perKillReward = 0;
    bool isObjecttiveIncluded = false;
    int perObjectiveReward = 0;
    bool isTimeBased = false;
    // The time budget: the countdown starts from it and the time bonus is measured against it.
    int timeInSeconds = 0;
    // Scale of the time bonus.
    int timeReward = 0;
    bool failOnTimeUp = false;
    // Carried with the level; the scene decides from the text whether to show it.
    bool showInstruction = false;
    std::string levelInstruction;

    void VisitRefs(RefVisitor& v) { v(gameLevel, spawnPoint); }
};

// The levels of one mode, in play order.
struct ModeProps {
    std::vector<Gameplay_Level_Props> gameplay_Level_Props;

    void VisitRefs(RefVisitor& v) { v(gameplay_Level_Props); }
};

// One vehicle of the garage, in the garage's order.
struct Gameplay_PlayerProps {
    // The vehicle template: car controller, rigid body and vehicle manager.
    Ref<GameObject> player;
    // On-screen driving controls, hidden whenever the player loses control.
    Ref<GameObject> playerControls;
    std::vector<TexturePtr> playerTextures;

    void VisitRefs(RefVisitor& v) { v(player, playerControls); }
};

// The audio sources of a level scene.
struct GamePlay_Sounds {
    Ref<AudioSource> bgMusic;
    Ref<AudioSource> winSFX;
    Ref<AudioSource> loseSFX;
    Ref<AudioSource> countDownSFX;
    Ref<AudioSource> nitroSFX;
    Ref<AudioSource> nitroStartSFX;
    Ref<AudioSource> nitroPickSFX;
    Ref<AudioSource> checkPointSFX;
    Ref<AudioSource> cheerUpSFX;
    Ref<AudioSource> coinSound;
    // Music clips cycled by the music button.
    std::vector<AudioClipPtr> bgmArr;

    void VisitRefs(RefVisitor& v) {
        v(bgMusic, winSFX, loseSFX, countDownSFX, nitroSFX, nitroStartSFX, nitroPickSFX, checkPointSFX, cheerUpSFX,
          coinSound);
    }
};

// The HUD and panels of play.
struct Gameplay_UI {
    Ref<GameObject> pausePanel;
    Ref<GameObject> levelCompletePanel;
    // Shown after the last level of the mode is won.
    Ref<GameObject> gameCompletePanel;
    Ref<GameObject> levelFailPanel;
    Ref<GameObject> loadingPanel;
    Ref<GameObject> instructionPanel;
    // Offers a rewarded video to continue after a loss.
    Ref<GameObject> revivePanel;
    // Up while the vehicle waits to respawn.
    Ref<GameObject> chancePanel;

    Ref<GameObject> pauseBtn;
    // Shown while the touch-button layout is active; switches to the steering wheel.
    Ref<GameObject> steeringBtn;
    // Shown while the steering-wheel layout is active; switches to the touch buttons.
    Ref<GameObject> touchBtn;

    // Level number.
    Ref<Text> gameLevel;
    // Countdown, "MM : SS".
    Ref<Text> levelTime;
    // The player's coin balance.
    Ref<Text> totalCoins;
    // The typed instruction.
    Ref<Text> startInstruction;
    Ref<Text> voiceOverText;
    // Coins earned, per panel.
    Ref<Text> levelCompleteCoins;
    Ref<Text> levelFailedCoins;
    Ref<Text> gameCompleteCoins;
    // Coin balance, per panel.
    Ref<Text> levelCompleteTotal;
    Ref<Text> levelFailTotal;
    Ref<Text> gameCompleteTotal;

    // Scene-loading progress.
    Ref<Image> loadingBarFill;

    void VisitRefs(RefVisitor& v) {
        v(pausePanel, levelCompletePanel, gameCompletePanel, levelFailPanel, loadingPanel, instructionPanel,
          revivePanel, chancePanel, pauseBtn, steeringBtn, touchBtn, gameLevel, levelTime, totalCoins, startInstruction,
          voiceOverText, levelCompleteCoins, levelFailedCoins, gameCompleteCoins, levelCompleteTotal, levelFailTotal,
          gameCompleteTotal, loadingBarFill);
    }
};

} // namespace tolva
