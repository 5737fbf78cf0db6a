// The level controller's set-up: creation, start, the level and vehicle it builds, the steering layout
// and the instruction pause.

#include "core/game_manager.hpp"
#include "core/helper.hpp"
#include "core/log_events.hpp"
#include "core/save_data.hpp"
#include "core/tolva_ads_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/io/log.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "stunt/best_run_tracker.hpp"
#include "stunt/stunt_modes.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <cstddef>

namespace tolva {

namespace {

// Sits in an unnamed namespace, so it does not clash with the helper of the same name in the
// outcome source.
void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) {
        object->SetActive(shown);
    }
}

template <class T>
bool Indexes(const std::vector<T>& list, int index) {
    // The sign is tested before the cast. Negative indexes do occur: a debug choice of 0 becomes
    // -1 in Awake.
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// Bytes of the UTF-8 sequence that starts with `lead`, so the typewriter never shows half a character.
std::size_t Utf8Length(unsigned char lead) {
    // Tested from the highest lead byte down: 0xF0 gives 4, 0xE2 gives 3, 0xC3 gives 2. ASCII and
    // stray continuation bytes give 1, so the typewriter loop moves forward on any input.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

} // namespace

void Tolva_GameController::Refs(RefVisitor& v) {
    v(rewardedPanel, rewardedInterSuccessPopUp, RewardedText, soundProps, gameplay_UI, playerProps, modeProps,
      blurImage, coinsText, boostEffect, directionalLight, NOSBtn, blurMat, nosFillBar, activeCarRB, activeCar);
}

void Tolva_GameController::Awake() {
    if (!instance) {
        instance = this;
    }

    // The time scale is global and ShowStartInstruction sets it to zero, so each new controller
    // puts it back first.
    Time::SetTimeScale(1.0f);
    SaveData& save = SaveData::Instance();
    if (save.isSound) {
        AudioListener::SetPause(false);
    }

    GameManager& session = GameManager::Instance();
    // The session object is shared between levels, and kills, objectives and collected coins feed
    // the payout; left over from the last run, they would be paid again.
    session.totalKills = 0;
    session.objectivesAchieved = 0;
    session.playerRank = 0;
    session.collectedCoins = 0;
    session.stopPlaying = false;
    // A showStats still set from an earlier timeout would end the countdown on its first pass.
    session.showStats = false;
    session.isFinished = false;

    SetShown(gameplay_UI.pauseBtn, false);

    // Progress is loaded once per session; later controllers go on with the values in memory.
    if (!session.Initialized) {
        session.Initialized = true;
        Tolva_SaveLoad::LoadProgress();
    }

    // Debug choices count from one and the session from zero, so playLevel 3 selects level 2. This
    // has to come before the copies below, which overwrite currentPlayer, currentSky and
    // currentMode.
    if (isDebug) {
        session.selectedLevel = playLevel - 1;
        session.selectedPlayer = currentPlayer - 1;
        session.selectedTexture = currentTexture - 1;
        session.currentMode = currentMode - 1;
        session.selectedSky = currentSky - 1;
    }

    currentLevel = session.selectedLevel;
    currentPlayer = session.selectedPlayer;
    currentSky = session.selectedSky;
    // The controller reads its levels from the first entry of modeProps, while the session's own
    // mode still chooses the unlock counter and the event names.
    currentMode = 0;
    // Tells SetMaterials that currentPlayer now counts from zero and that the session holds the
    // final choices.
    m_created = true;

    // A choice beyond the mode's levels plays its last one.
    const int levels = LevelCount();
    if (currentLevel >= levels) {
        // With 10 levels, a selection of 12 becomes 9. With no levels at all it becomes -1, for
        // which CurrentLevelProps returns null.
        currentLevel = levels - 1;
    }

    if (gameplay_UI.gameLevel) {
        gameplay_UI.gameLevel->text = std::to_string(currentLevel + 1);
    }
    if (gameplay_UI.totalCoins) {
        gameplay_UI.totalCoins->text = std::to_string(SaveData::Instance().Coins);
    }
}

void Tolva_GameController::Start() {
    SetInitialProps();
    GamePlaySettings();

    if (blurImage) {
        blurMat = BlurMaterial(blurImage.get());
        blurMat->SetFloat("_Size", 0.0f);
    }

    const std::string started = LevelEventName(GameManager::Instance().currentMode, currentLevel, "_started");
    if (!started.empty()) {
        LogEvents::Instance().Event(started, started, "started");
    }

    Tolva_AdsManager::HideBanner();
    Tolva_AdsManager::ShowBanner();
}

void Tolva_GameController::SetInitialProps() {
    SetShown(gameplay_UI.pauseBtn, true);

    Gameplay_Level_Props* level = CurrentLevelProps();
    if (level != nullptr && level->gameLevel) {
        const Transform* pose = level->gameLevel->transform();
        // The configured level object serves as a template, and the copy takes over the template's
        // own position and rotation.
        Instantiate(level->gameLevel.get(), pose->position(), pose->rotation());
    }

    if (Indexes(playerProps, currentPlayer) && playerProps[currentPlayer].player) {
        const GameObject* vehicle = playerProps[currentPlayer].player.get();
        if (level != nullptr && level->spawnPoint) {
            const Transform* spawn = level->spawnPoint.get();
            activeCar = Instantiate(vehicle, spawn->position(), spawn->rotation());
            // The spawn pose doubles as the first respawn point, so a death before any
            // StorePosition call brings the car back to the start.
            resetPosition = spawn->position();
            resetRotation = spawn->eulerAngles();
        } else {
            activeCar = Instantiate(vehicle);
        }
        if (activeCar) {
            activeCarRB = activeCar->GetComponent<Rigidbody>();
            const SaveData& save = SaveData::Instance();
            // The vehicle is heard only when both sound switches are on.
            if (!save.isMusic || !save.isSound) {
                DisableSounds(activeCar.get());
            }
        }
    }

    if (Indexes(selectedSkies, currentSky)) {
        // An entry may be empty, in which case the scene keeps the skybox it has.
        if (selectedSkies[currentSky].has_value()) {
            RenderSettings::skybox = selectedSkies[currentSky];
        }
        // Sky 2 is the night sky: the sun goes down with it, whatever the entry holds.
        if (currentSky == 2 && directionalLight) {
            directionalLight->intensity = 0.3f;
        }
    }
}

void Tolva_GameController::GamePlaySettings() {
    const SaveData& save = SaveData::Instance();
    if (save.isRightControls) {
        SetShown(gameplay_UI.touchBtn, false);
        SetShown(gameplay_UI.steeringBtn, true);
    } else {
        SetShown(gameplay_UI.touchBtn, true);
        SetShown(gameplay_UI.steeringBtn, false);
    }

    // Sets the pause both ways, where Awake could only lift it, and follows the sound switch as it
    // stands after progress was loaded.
    AudioListener::SetPause(!save.isSound);

    if (NOSBtn && NOSBtn->transform()->childCount() > 0) {
        // The fill bar is found by position: it must stay the first child of the nitro button.
        nosFillBar = NOSBtn->transform()->GetChild(0)->gameObject()->GetComponent<Image>();
    }
}

// Takes effect at once but changes the setting only in memory; SaveControls writes it out.
void Tolva_GameController::RightControls() {
    SaveData::Instance().isRightControls = true;
    VehicleKitSettings::SetMobileControlStyle(VehicleKitSettings::MobileControlStyle::TouchButtons);
    SetShown(gameplay_UI.touchBtn, false);
    SetShown(gameplay_UI.steeringBtn, true);
}

void Tolva_GameController::LeftControls() {
    SaveData::Instance().isRightControls = false;
    VehicleKitSettings::SetMobileControlStyle(VehicleKitSettings::MobileControlStyle::SteeringWheel);
    SetShown(gameplay_UI.touchBtn, true);
    SetShown(gameplay_UI.steeringBtn, false);
}

void Tolva_GameController::SaveControls() {
    Tolva_SaveLoad::SaveProgress();
}

// Ends the instruction pause, if there was one, and starts both the best-run clock and the level's
// countdown.
void Tolva_GameController::StartPlaying() {
    Time::SetTimeScale(1.0f);
    SetShown(gameplay_UI.instructionPanel, false);
    if (BestRunTracker::instance) {
        BestRunTracker::instance->StartClock();
    }

    const Gameplay_Level_Props* level = CurrentLevelProps();
    if (level != nullptr && level->isTimeBased) {
        // Seconds in 1..60, as the countdown and the time bonus count them: 120 s is 1 minute and 60 seconds.
        const int budget = level->timeInSeconds;
        // Taking one off before dividing keeps a full minute as 60 seconds: 60 gives 0 and 60, 61
        // gives 1 and 1, 90 gives 1 and 30. A budget of 0 gives 0 and 0, so the countdown ends
        // without a tick.
        totalMinutes = (budget - 1) / 60;
        totalSeconds = budget - 60 * totalMinutes;
        // Shows the full time right away; the countdown itself first updates the label after a
        // second.
        SetTime();
        StartCoroutine("TimeManager", TimeManager());
    }
}

Sequence Tolva_GameController::ShowStartInstruction() {
    // Freezes the game while the text is typed. The panel and the pause both last until
    // StartPlaying is called.
    Time::SetTimeScale(0.0f);
    SetShown(gameplay_UI.instructionPanel, true);
    if (gameplay_UI.startInstruction) {
        gameplay_UI.startInstruction->text.clear();
    }

    const Gameplay_Level_Props* level = CurrentLevelProps();
    const std::string instruction = level != nullptr ? level->levelInstruction : std::string();
    // The wait has to be in real time: with the time scale at zero, a scaled one would not finish.
    const WaitForSecondsRealtime perCharacter{0.01};
    for (std::size_t i = 0; i < instruction.size();) {
        const std::size_t length = Utf8Length(static_cast<unsigned char>(instruction[i]));
        if (gameplay_UI.startInstruction) {
            // If the text ends in the middle of a character, substr stops at the end of the string
            // and the loop ends after it.
            gameplay_UI.startInstruction->text += instruction.substr(i, length);
        }
        i += length;
        co_await perCharacter;
    }
}

void Tolva_GameController::OnIntroFinished() {
    const Gameplay_Level_Props* level = CurrentLevelProps();
    // A level without an instruction text starts at once, with no pause and no panel.
    if (level != nullptr && !level->levelInstruction.empty()) {
        StartCoroutine(ShowStartInstruction());
    } else {
        StartPlaying();
    }
}

void Tolva_GameController::DisableSounds(GameObject* _ref) {
    if (_ref == nullptr) {
        return;
    }
    // Covers the audio sources on the children too, not just those on the vehicle's root object.
    for (AudioSource* source : _ref->GetComponentsInChildren<AudioSource>()) {
        source->SetEnabled(false);
    }
}

void Tolva_GameController::SetMaterials() {
    const GameManager& session = GameManager::Instance();
    // Before creation the debug choices have not been written into the session yet; resolve them the
    // same way creation will, so the scene may call this at any point before the vehicle is made.
    const int vehicle = m_created ? currentPlayer : (isDebug ? currentPlayer - 1 : session.selectedPlayer);
    // Awake leaves currentTexture counting from one, so after creation the index is read from the
    // session.
    const int texture = (!m_created && isDebug) ? currentTexture - 1 : session.selectedTexture;
    if (!Indexes(playerProps, vehicle) || !playerProps[vehicle].player) {
        return;
    }
    const Gameplay_PlayerProps& props = playerProps[vehicle];
    if (!Indexes(props.playerTextures, texture)) {
        Debug::LogWarning("SetMaterials: no texture " + std::to_string(texture) + " for vehicle " +
                          std::to_string(vehicle));
        return;
    }
    // The textures go onto the configured vehicle, not onto activeCar, so this has to happen
    // before SetInitialProps makes its copy.
    Helper::SetTextures(props.player.get(), props.playerTextures[texture]);
}

// Returns null for a mode or level outside the lists, and callers must test for it. The pointer
// leads into modeProps and holds only while those lists are not resized.
Gameplay_Level_Props* Tolva_GameController::CurrentLevelProps() {
    if (!Indexes(modeProps, currentMode)) {
        return nullptr;
    }
    std::vector<Gameplay_Level_Props>& levels = modeProps[currentMode].gameplay_Level_Props;
    return Indexes(levels, currentLevel) ? &levels[currentLevel] : nullptr;
}

// A missing mode counts as zero levels, which Awake then turns into level -1.
int Tolva_GameController::LevelCount() const {
    return Indexes(modeProps, currentMode) ? static_cast<int>(modeProps[currentMode].gameplay_Level_Props.size()) : 0;
}

// Gives null both for an unknown vehicle and for one without controls, so SetPlayerControlsActive
// does nothing in either case.
GameObject* Tolva_GameController::CurrentPlayerControls() const {
    return Indexes(playerProps, currentPlayer) ? playerProps[currentPlayer].playerControls.get() : nullptr;
}

void Tolva_GameController::SetPlayerControlsActive(bool active) {
    if (GameObject* controls = CurrentPlayerControls()) {
        controls->SetActive(active);
    }
}

} // namespace tolva
