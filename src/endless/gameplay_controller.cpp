/*
 * Runs one endless drive around a shared game state. Awake sets time scale, sound and road dice;
 * Start loads the save if needed, creates the car and then the first gate. Update drains the
 * timers and refreshes the HUD until the state is END. Passing a gate adds time and, through the
 * static event, spawns the next one. Running out of time and running out of hits both lead to
 * FinishRun, whose EndGame coroutine banks the coins, saves and shows the end panel.
 */
#include "endless/gameplay_controller.hpp"

#include "core/daily_run.hpp"
#include "core/game_manager.hpp"
#include "core/log_events.hpp"
#include "core/placeholder_name.hpp"
#include "core/run_records.hpp"
#include "core/save_data.hpp"
#include "core/scenes.hpp"
#include "core/tags.hpp"
#include "core/tolva_ads_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "endless/checkpoint.hpp"
#include "endless/player_control.hpp"
#include "endless/player_follow_camera.hpp"
#include "endless/road_dice.hpp"
#include "platform/io/application.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolva {

namespace {

// One decimal, halves to even, without a trailing ".0": "14.5", "15".
std::string OneDecimal(float value) {
    std::string text = FormatFixed(value, 1);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
        text.resize(text.size() - 2);
    }
    return text;
}

// An unset reference is skipped here and in the two helpers below, so callers can pass HUD parts
// that a scene does not have.
void SetFill(const Ref<Image>& image, float amount) {
    if (image) {
        image->SetFillAmount(amount);
    }
}

void SetText(const Ref<Text>& label, std::string text) {
    if (label) {
        label->text = std::move(text);
    }
}

void ShowIf(const Ref<Text>& label, bool shown) {
    if (label) {
        label->gameObject()->SetActive(shown);
    }
}

// Rounds to whole metres: 1234.6 gives "1235 M".
std::string Metres(double metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f M", metres);
    return text;
}

} // namespace

void GameplayController::Awake() {
    // The first live controller keeps the slot; another takes it only once that one is destroyed.
    if (!s_instance || s_instance->isDestroyed()) {
        s_instance = this;
    }
    Time::SetTimeScale(1.0f);
    if (Environment) {
        Environment->SetActive(true);
    }
    SetFill(boosterLifeFillbar, 0.0f);
    SetFill(magnetLifeFillbar, 0.0f);
    AudioListener::SetPause(!SaveData::Instance().isSound);
    // Before anything on the road draws: a free run keeps the engine's dice, the daily run the day's.
    if (isDailyRun()) {
        RoadDice::UseDaySeed(DailyRun::Seed(GameManager::Instance().dailyRunDate));
    } else {
        RoadDice::UseEngineRandom();
    }
    ShowIf(dailyRunText, isDailyRun());
    ShowIf(dailyBestText, false);
}

void GameplayController::OnEnable() {
    // The event is static and outlives this component. The id is kept so that OnDisable can remove
    // the handler; otherwise enabling again would register a second one and each pass would spawn
    // two gates.
    m_checkpointHandler = Checkpoint::OnCheckpointPicked.Add(BoundAction(this, [this] { OnCheckpointPickedCallback(); }));
}

void GameplayController::Start() {
    followCam = FindObjectOfType<PlayerFollowCamera>();
    Application::SetTargetFrameRate(60);
    if (!GameManager::Instance().Initialized) {
        InitializeGame();
    }
    // Setting both to the same value starts the timer bar full: 15 / 15 = 1.
    gameplayTimeInSeconds = totalGameplayTime = startGameplayTime;
    SpawnPlayer();
    if (followCam) {
        // Comes after SpawnPlayer, so the new car already exists when the camera looks for its
        // target.
        followCam->FindTarget();
    }
    SpawnNextCheckpoint();
    UpdateCoins();
    CachePlayer();
    if (isDailyRun()) {
        const std::string& day = GameManager::Instance().dailyRunDate;
        const std::optional<double> best = RunRecords::DailyBest(day);
        SetText(dailyRunText, "DAILY RUN " + day + "   BEST " + (best ? Metres(*best) : std::string("-")));
    }
    Tolva_AdsManager::HideBanner();
    Tolva_AdsManager::ShowBanner();
    LogEvents::Instance().Event("endless_mode_started", "endless_mode_started", "started");
}

void GameplayController::Update() {
    // An ad closing over the pause panel must not set the paused road moving again.
    if (currentGameState == GameState::PAUSED && Time::timeScale() != 0.0f) {
        Time::SetTimeScale(0.0f);
    }
    if (currentGameState == GameState::END) {
        // The end panel is shown over a road whose car coasts to rest.
        if (Time::timeScale() != 1.0f) {
            Time::SetTimeScale(1.0f);
        }
        return;
    }
    const float dt = Time::deltaTime();
    // The test precedes the subtraction, so the run ends one frame after the time is used up. With
    // 0.01 s left and a frame of 0.016 s the value becomes -0.006, and the next Update finishes
    // the run unless a gate has added time in between.
    if (gameplayTimeInSeconds > 0.0f) {
        gameplayTimeInSeconds -= dt;
    } else {
        // Running out of time ends the run as the last hit does: end panel, coins banked, the ad.
        FinishRun(false);
    }
    if (magnetLifeTime > 0.0f) {
        magnetLifeTime -= dt;
    }
    if (boosterLifeTime > 0.0f) {
        boosterLifeTime -= dt;
    }
    RefreshDisplay();
}

void GameplayController::OnDisable() {
    Checkpoint::OnCheckpointPicked.Remove(m_checkpointHandler);
    // Ids start at 1, so 0 matches no handler and a repeated removal does nothing.
    m_checkpointHandler = 0;
}

void GameplayController::OnDestroy() {
    // A surplus controller being destroyed must not clear the slot of the live one.
    if (s_instance.get() == this) {
        s_instance = nullptr;
    }
}

void GameplayController::Refs(RefVisitor& v) {
    v(followCam, Environment, bg_sound, mainCam, players, spawnPoint, checkpointPrefab, gamePauseScreen, gameEndScreen,
      loadingScreen, collectedCoinsGP, collectedCoinsReward, totalCoinsText, gameplayTimerFillbar, gameplayTimerText,
      totalDistanceCoveredText, playerSpeedText, allowedHitsText, boltsCollectedIndicators, boosterLifeFillbar,
      magnetLifeFillbar, dailyRunText, dailyBestText, player, playerRb);
}

void GameplayController::AddBoosterLifeTime(float timeInSeconds) {
    // New time stacks on what is left, and the maximum becomes the sum, so the bar is full again.
    // With 2 s left, a pickup of 4 s gives 2 + 7 = 9 for both.
    boosterLifeTime = maxBoosterLifeTime = boosterLifeTime + 1.75f * timeInSeconds;
}

void GameplayController::AddMagnetLifeTime(float timeInSeconds) {
    magnetLifeTime = maxMagnetLifeTime = magnetLifeTime + timeInSeconds;
}

void GameplayController::AddGameplayTime(float timeInSeconds) {
    // The total follows the new time left, not the sum of all time granted: 3.5 s left plus 10 s
    // makes both 13.5.
    gameplayTimeInSeconds = totalGameplayTime = gameplayTimeInSeconds + timeInSeconds;
}

void GameplayController::UpdateCoins() {
    SetText(collectedCoinsGP, std::to_string(coinsCollected));
}

void GameplayController::ConsumeHit() {
    allowedHits -= 1;
    SetText(allowedHitsText, std::to_string(allowedHits));
    // Zero still drives on: starting from 3, three hits leave 0 and the fourth ends the run.
    if (allowedHits < 0) {
        FinishRun(true);
        if (followCam) {
            followCam->SetEnabled(false);
        }
    }
}

void GameplayController::PauseGame() {
    // After the end the pause panel would turn a finished run back into a running one.
    if (currentGameState == GameState::END) {
        return;
    }
    Time::SetTimeScale(0.0f);
    AudioListener::SetPause(true);
    currentGameState = GameState::PAUSED;
    if (gamePauseScreen) {
        gamePauseScreen->SetActive(true);
    }
    ShowAds(0);
}

void GameplayController::ResumeGame() {
    if (currentGameState == GameState::END) {
        return;
    }
    Time::SetTimeScale(1.0f);
    // A player who turned sound off stays muted after the pause.
    if (SaveData::Instance().isSound) {
        AudioListener::SetPause(false);
    }
    // The state has to leave PAUSED together with the time scale change, or the next Update would
    // set the scale back to 0.
    currentGameState = GameState::PLAYING;
    if (gamePauseScreen) {
        gamePauseScreen->SetActive(false);
    }
}

void GameplayController::RestartGame() {
    LeaveScene(Engine::Get().activeSceneName());
}

void GameplayController::ExitGame() {
    LeaveScene(std::string(SceneName(Scenes::MyMainMenu)));
}

void GameplayController::MoreFunBtn() {
    if (!developerPageUrl.empty()) {
        Application::OpenURL(developerPageUrl);
    }
}

bool GameplayController::isDailyRun() const {
    // An empty date marks a free run.
    return !GameManager::Instance().dailyRunDate.empty();
}

void GameplayController::KeepDailyBest() {
    if (!isDailyRun()) {
        return;
    }
    const std::string& day = GameManager::Instance().dailyRunDate;
    // The distance is the one from the latest RefreshDisplay. It is offered before the best is
    // read back, so the panel can show a record this run has just set.
    const bool beaten = RunRecords::OfferDailyDistance(day, totalDistanceCovered);
    const std::optional<double> best = RunRecords::DailyBest(day);
    SetText(dailyBestText, (beaten ? "NEW DAILY BEST " : "DAILY BEST ") + Metres(best.value_or(0.0)));
    ShowIf(dailyBestText, true);
}

void GameplayController::ShowAds(int /*id*/) {
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::Gameplay, "Endless");
}

void GameplayController::InitializeGame() {
    Tolva_SaveLoad::LoadProgress();
    GameManager::Instance().Initialized = true;
}

void GameplayController::SpawnPlayer() {
    // A reference, so the fallback to 0 below also replaces the choice held by GameManager.
    int& selected = GameManager::Instance().selectedPlayer;
    if (players.empty()) {
        Debug::LogError("Endless: no car templates configured");
        return;
    }
    // A choice from an older save or the command line may name a car this garage does not have.
    if (selected < 0 || selected >= static_cast<int>(players.size()) || !players[static_cast<std::size_t>(selected)]) {
        Debug::LogWarning("Endless: vehicle " + std::to_string(selected) + " does not exist; the first car drives");
        selected = 0;
    }
    const Vector3 position = spawnPoint ? spawnPoint->position() : Vector3::zero();
    const Quaternion rotation = spawnPoint ? spawnPoint->rotation() : Quaternion::identity();
    player = Instantiate(players[static_cast<std::size_t>(selected)].get(), position, rotation);
    playerRb = player ? player->GetComponent<Rigidbody>() : nullptr;
}

void GameplayController::CachePlayer() {
    // Falls back to a tagged car in the scene when SpawnPlayer created none. playerRb is not set
    // here, so the speed text may stay unchanged while the distance is shown.
    if (!player) {
        player = GameObject::FindWithTag(Tags::playerTag);
    }
}

void GameplayController::SpawnNextCheckpoint() {
    if (!checkpointPrefab) {
        return;
    }
    // The last z is read back from the created gate and already includes the offset, so the
    // offset's z counts again for each gate: with 50 and a distance of 1000, gates stand at 1050
    // and 2100. Its x and y do not add up.
    const Vector3 position =
        checkpointSpawnOffset + Vector3::forward() * (nextCheckpointDistance + lastCheckpontPositionZ);
    GameObject* checkpoint = Instantiate(checkpointPrefab.get(), position, Quaternion::identity());
    if (checkpoint != nullptr) {
        lastCheckpontPositionZ = checkpoint->transform()->position().z;
    }
}

void GameplayController::OnCheckpointPickedCallback() {
    SpawnNextCheckpoint();
}

void GameplayController::RefreshDisplay() {
    // The total can be 0 when no start time is configured, hence the check. The two maxima below
    // default to 0.01, which keeps their first divisions away from zero.
    SetFill(gameplayTimerFillbar, totalGameplayTime != 0.0f ? gameplayTimeInSeconds / totalGameplayTime : 0.0f);
    SetText(gameplayTimerText, OneDecimal(gameplayTimeInSeconds));
    SetFill(magnetLifeFillbar, magnetLifeTime / maxMagnetLifeTime);
    SetFill(boosterLifeFillbar, boosterLifeTime / maxBoosterLifeTime);
    // Every icon hidden, then the first boltsCollected shown: each is set once to where that leaves it, so
    // the icon of a bolt held is not switched off and on again every frame.
    const std::size_t icons = boltsCollectedIndicators.size();
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number and show every icon.
    const std::size_t shownIcons = std::min(icons, static_cast<std::size_t>(std::max(boltsCollected, 0)));
    for (std::size_t i = 0; i < icons; ++i) {
        const Ref<Image>& icon = boltsCollectedIndicators[i];
        if (!icon) {
            continue;
        }
        bool shown = false;
        for (std::size_t j = 0; j < shownIcons && !shown; ++j) {
            // Compares objects, not list positions: if entries 0 and 2 share one object and one
            // bolt is held, entry 2 must not hide what entry 0 shows.
            shown = boltsCollectedIndicators[j] && boltsCollectedIndicators[j]->gameObject() == icon->gameObject();
        }
        icon->gameObject()->SetActive(shown);
    }
    if (player) {
        const Vector3 origin = spawnPoint ? spawnPoint->position() : Vector3::zero();
        // Straight-line distance from the spawn point, not the path driven, so it shrinks when the
        // car comes back.
        totalDistanceCovered = Vector3::Distance(player->transform()->position(), origin);
        SetText(totalDistanceCoveredText, OneDecimal(totalDistanceCovered));
    }
    if (playerRb) {
        SetText(playerSpeedText, OneDecimal(playerRb->velocity().z));
    }
}

void GameplayController::LeaveScene(const std::string& scene) {
    Time::SetTimeScale(1.0f);
    // Replaces PAUSED, under which Update would freeze time again. FinishRun is not called, so
    // leaving does not itself bank the run's coins.
    currentGameState = GameState::END;
    if (loadingScreen) {
        loadingScreen->SetActive(true);
        Tolva_AdsManager::HideBanner();
    }
    SceneManager::LoadSceneAsync(scene);
}

void GameplayController::FinishRun(bool lastHit) {
    currentGameState = GameState::END;
    // Hits can still arrive while the car coasts after time has run out. The flag stops a second
    // EndGame from adding the coins again, and such a late hit plays no failure clip.
    if (m_endGameStarted) {
        return;
    }
    m_endGameStarted = true;
    StartCoroutine(EndGame());
    if (lastHit && player) {
        if (auto* control = player->GetComponent<PlayerControl>()) {
            control->PlaySFX(levelFailedSfx);
        }
    }
}

Sequence GameplayController::EndGame() {
    if (bg_sound) {
        bg_sound->SetActive(false);
    }
    if (mainCam) {
        if (auto* camera = mainCam->GetComponent<Camera>()) {
            camera->SetEnabled(false);
        }
    }
    currentGameState = GameState::END;
    if (gameEndScreen) {
        gameEndScreen->SetActive(true);
    }
    SetText(collectedCoinsReward, std::to_string(coinsCollected));
    SaveData& save = SaveData::Instance();
    // Must precede SaveProgress, which serialises the record at the moment of the call. A wallet
    // of 100 and 25 collected coins are saved as 125.
    save.Coins += coinsCollected;
    Tolva_SaveLoad::SaveProgress();
    SetText(totalCoinsText, std::to_string(save.Coins));
    KeepDailyBest();
    LogEvents::Instance().Event("endless_mode_completed", "endless_mode_completed", "completed");
    ShowAds(0);
    // Pausing audio at once would cut off the failure clip started by FinishRun. The pause lasts
    // until the next run's Awake sets it from the sound setting.
    co_await WaitForSeconds{2.25};
    AudioListener::SetPause(true);
}

} // namespace tolva
