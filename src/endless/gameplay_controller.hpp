#pragma once

// The endless run's controller: places the player's car, keeps the run's state, counts down the play
// time, spawns the next time checkpoint whenever one is passed, runs the booster and magnet timers,
// counts coins, bolts and allowed hits, drives the HUD, and handles pause, restart, exit and the end of
// the run, where the run's coins go into the saved wallet.

#include "platform/audio/audio.hpp"
#include "platform/ui/image.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"

#include <cstdint>
#include <string>

namespace tolva {

class PlayerFollowCamera;

enum class GameState { PAUSED = 0, PLAYING = 1, END = 2 };

class GameplayController : public Component {
public:
    // The live controller, or null.
    static GameplayController* Instance() { return s_instance.get(); }

    GameState currentGameState = GameState::PLAYING;
    Ref<PlayerFollowCamera> followCam;
    // Optional: the scenery root, switched on at creation.
    Ref<GameObject> Environment;
    // Optional: carries the background music, switched off at the end.
    Ref<GameObject> bg_sound;
    // Optional: its camera is disabled at the end.
    Ref<GameObject> mainCam;
    // One car template per garage vehicle, in the garage's order.
    RefList<GameObject> players;
    // Where the car is created; also the origin of the distance shown.
    Ref<Transform> spawnPoint;
    float maxBoosterLifeTime = 0.01f;
    float boosterLifeTime = 0.01f;
    float maxMagnetLifeTime = 0.01f;
    float magnetLifeTime = 0.01f;
    // Bolts held toward the next booster: 0, 1 or 2 between pickups.
    int boltsCollected = 0;
    float gameplayTimeInSeconds = 0.0f;
    // Time left at the last refill: the timer bar's denominator.
    float totalGameplayTime = 0.0f;
    float totalDistanceCovered = 0.0f;
    float startGameplayTime = 15.0f;
    float nextCheckpointDistance = 1000.0f;
    Vector3 checkpointSpawnOffset;
    float lastCheckpontPositionZ = 0.0f;
    // Hits the car may still take; the run ends when this drops below 0.
    int allowedHits = 3;
    int coinsCollected = 0;
    Ref<GameObject> checkpointPrefab;
    Ref<GameObject> gamePauseScreen;
    Ref<GameObject> gameEndScreen;
    Ref<GameObject> loadingScreen;
    Ref<Text> collectedCoinsGP;
    Ref<Text> collectedCoinsReward;
    Ref<Text> totalCoinsText;
    Ref<Image> gameplayTimerFillbar;
    Ref<Text> gameplayTimerText;
    Ref<Text> totalDistanceCoveredText;
    Ref<Text> playerSpeedText;
    Ref<Text> allowedHitsText;
    RefList<Image> boltsCollectedIndicators;
    Ref<Image> boosterLifeFillbar;
    Ref<Image> magnetLifeFillbar;
    AudioClipPtr levelFailedSfx;
    // The daily run's day and its best distance, on the HUD and on the end panel; hidden on a free run.
    Ref<Text> dailyRunText;
    Ref<Text> dailyBestText;
    // The maker's developer page, opened by the end panel's "more fun" button.
    std::string developerPageUrl;
    Ref<GameObject> player;
    Ref<Rigidbody> playerRb;

    bool IsBoosterActive() const { return boosterLifeTime > 0.0f; }
    bool IsMagnetActive() const { return magnetLifeTime > 0.0f; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Refs(RefVisitor& v) override;

    void AddBoosterLifeTime(float timeInSeconds);
    void AddMagnetLifeTime(float timeInSeconds);
    void AddGameplayTime(float timeInSeconds);
    void UpdateCoins();
    void ConsumeHit();

    // Panel buttons.
    void PauseGame();
    void ResumeGame();
    void RestartGame();
    void ExitGame();
    void MoreFunBtn();

    void ShowAds(int id);
    // This run is the daily run of GameManager::dailyRunDate.
    bool isDailyRun() const;
    // The run's end sequence has started: the coins are banked once per run.
    bool runEnded() const { return m_endGameStarted; }

private:
    void InitializeGame();
    void SpawnPlayer();
    void CachePlayer();
    void SpawnNextCheckpoint();
    void OnCheckpointPickedCallback();
    void RefreshDisplay();
    void LeaveScene(const std::string& scene);
    // Starts the end of the run once; `lastHit` plays the failure clip of the hit that ended it.
    void FinishRun(bool lastHit);
    Sequence EndGame();
    void KeepDailyBest();

    static inline Ref<GameplayController> s_instance;
    std::uint64_t m_checkpointHandler = 0;
    bool m_endGameStarted = false;
};

} // namespace tolva
