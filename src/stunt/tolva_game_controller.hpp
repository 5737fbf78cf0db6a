#pragma once

// The level controller of the four stunt modes: builds the chosen level and vehicle, runs the outcome
// (countdown, deaths and respawns, win and loss with their rewards and ads) and the player's controls
// (pause, leaving the level, nitro, music, voice-over captions).
//
// Its operations live in three files by concern: set-up, outcome and controls.

#include "core/placeholder_name.hpp"
#include "core/scenes.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/sequence.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/material.hpp"
#include "platform/graphics/particle_system.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "stunt/gameplay_records.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tolva {

class Tolva_GameController : public Component {
public:
    // The blur material lives inside its UI image; this handle reaches it there and tests false once the
    // image is gone, so nobody keeps a pointer into a destroyed image.
    class BlurMaterial {
    public:
        BlurMaterial() = default;
        explicit BlurMaterial(Image* image) : m_image(image) {}
        Material* get() const { return m_image ? &m_image->material : nullptr; }
        Material* operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }
        void VisitRefs(RefVisitor& v) { v(m_image); }

    private:
        Ref<Image> m_image;
    };

    // The controller of the running level.
    static inline Ref<Tolva_GameController> instance;

    // --- configured ---
    // Offer to double the reward after a win.
    Ref<GameObject> rewardedPanel;
    // Shown once the doubled reward has been paid.
    Ref<GameObject> rewardedInterSuccessPopUp;
    // Countdown text of the double-reward offer.
    Ref<Text> RewardedText;
    GamePlay_Sounds soundProps;
    Gameplay_UI gameplay_UI;
    // Indexed by GameManager::selectedPlayer.
    std::vector<Gameplay_PlayerProps> playerProps;
    // Level data; entry 0 holds the scene's mode.
    std::vector<ModeProps> modeProps;
    // Indexed by GameManager::selectedSky; an empty entry keeps the scene's sky.
    std::vector<std::optional<Material>> selectedSkies;
    // Full-screen image whose material has a float "_Size" (blur strength).
    Ref<Image> blurImage;
    // Coins picked up in this level.
    Ref<Text> coinsText;
    // Nitro flame.
    Ref<ParticleSystem> boostEffect;
    // The sun; dimmed under sky 2.
    Ref<Light> directionalLight;
    // Debug mode: the five values below, counted from 1, replace the front end's choices.
    bool isDebug = false;
    // Debug mode to force; at creation it becomes 0 and then indexes modeProps.
    int currentMode = 1;
    int playLevel = 1;
    // Debug vehicle to force; at creation it becomes the vehicle index in use.
    int currentPlayer = 1;
    int currentTexture = 1;
    // Debug sky to force; at creation it becomes the sky index in use.
    int currentSky = 1;
    // Where the main-menu button leads.
    Scenes PreviousScene = Scenes::MyLevelSelection;
    // Scaled seconds between the finish and the reward step.
    float GameWinDelay = 2.0f;
    // Scaled seconds between the loss and the final panels.
    float GameLooseDelay = 2.0f;
    // Seconds for a full nitro bar to burn down.
    float totalTime = 5.0f;
    // Nitro button; its first child carries the bar image.
    Ref<GameObject> NOSBtn;
    // The maker's developer page on the store, opened by the more-games button.
    std::string developerPageUrl;

    // --- runtime ---
    // The double reward was paid through a rewarded interstitial.
    bool rewardedInterShown = false;
    // One tick of the double-reward countdown.
    WaitForSecondsRealtime countDownTimerDelay{1.0};
    BlurMaterial blurMat;
    bool isNitro = false;
    // The nitro button is held.
    bool isPressed = false;
    Ref<Image> nosFillBar;
    int totalMinutes = 0;
    int totalSeconds = 0;
    std::string levelTime;
    std::string _Minutes;
    std::string _Seconds;
    std::string _Zero = "0";
    std::string _Colon = " : ";
    // Countdown ticks are skipped while set.
    bool timerPaused = false;
    // The last level of the mode was won.
    bool isGameComplete = false;
    // A level other than the last was won.
    bool isLevelComplete = false;
    // A rewarded video could be offered after the loss.
    bool isVideoAvailable = false;
    int currentLevel = 0;
    // Coins earned in this level that a reward doubling repeats.
    int totalReward = 0;
    // Respawns used.
    int deadCount = 0;
    Ref<Rigidbody> activeCarRB;
    Ref<GameObject> activeCar;
    Vector3 resetPosition;
    // Euler angles of the respawn pose.
    Vector3 resetRotation;
    std::vector<std::string> voiceOverTexts{"AMAZING!", "IMPRESSIVE!", "ROCK ON!"};
    int bgmIndex = 0;

    // --- lifecycle ---
    void Awake() override;
    void Start() override;
    void Update() override;
    void Refs(RefVisitor& v) override;

    // --- set-up ---
    void RightControls();
    void LeftControls();
    void SaveControls();
    // Ends the instruction pause; a time-based level starts its countdown.
    void StartPlaying();
    // Types the level's instruction into its panel with time stopped, until StartPlaying.
    Sequence ShowStartInstruction();
    // The intro is over: show the instruction if the level has one, else start playing.
    void OnIntroFinished();
    void DisableSounds(GameObject* _ref);
    // Puts the chosen body texture on the chosen vehicle's template, so the copy made at start wears it;
    // the scene calls it before the controller's first frame.
    void SetMaterials();

    // --- outcome ---
    Sequence TimeManager();
    void SetTime();
    // The player's vehicle died: respawn while chances remain, else the level is lost.
    void CheckLevelStatus();
    // The win; started by the vehicle manager as its own sequence.
    Sequence LevelComplete();
    void LevelFailed();
    void ShowFinalPanels();
    void CalculateRewardAmount();
    void CalculateDoubleRewardAmount();
    // Pays the level's reward once more (the reward-doubling video).
    void DoubleYourReward();
    // Puts the player's vehicle back upright at the respawn point.
    void RevivePlayer();
    void StorePosition(Vector3 _TempPosition, Vector3 _TempRotation);
    void StartCountdownPanel();
    void SkipDoubleReward();
    void ContinueRegular();
    void GiveDoubleRewardForCurrentLevel();
    void CloseSuccessPanel();
    void ShowAds(PlaceholderName placement);
    // The level has been won or lost (and not revived since): the car is out of play and no further
    // outcome is paid, logged or shown.
    bool IsLevelOver() const { return m_outcome != LevelOutcome::Playing; }
    bool IsLevelWon() const { return m_outcome == LevelOutcome::Won; }
    // The level being played, or an empty one (no rewards, no chances, no clock) when the data does not
    // reach it.
    const Gameplay_Level_Props& CurrentLevelOrNone() const;

    // --- controls ---
    void PauseGame();
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();
    void NitroDown();
    void NitroUp();
    void PressDownState();
    void PressUpState();
    // Shows the coins picked up so far.
    void UpdateCoins();
    void SwitchMusic();
    // Caption 0..2 with its voice clip; any other index shows nothing.
    void ShowVoiceOverText(int _Index, AudioClipPtr _audioClip = nullptr);
    void VehicleSounds(bool _IsTrue);
    void MoreFunBtn();

private:
    // --- set-up ---
    void SetInitialProps();
    void GamePlaySettings();
    // The level being played, or nullptr when the level data does not reach it.
    Gameplay_Level_Props* CurrentLevelProps();
    int LevelCount() const;
    // The chosen vehicle's on-screen controls, if any.
    GameObject* CurrentPlayerControls() const;
    void SetPlayerControlsActive(bool active);

    // --- outcome ---
    Sequence Respawn(float _restDelay);
    Sequence countdownStart();
    void RewardOnRewardedInterAd();
    Sequence CompleteMethod();
    Sequence LevelCompleteAction();
    Sequence LevelFailedAction();
    // The bonus terms of the rewards.
    float TimeBonus() const;
    float KillBonus() const;
    float ObjectiveBonus() const;
    void ShowCoinTotals();

    // --- controls ---
    Sequence LoadScene(std::string levelName);
    void LeaveLevel(const std::string& levelName, const char* eventName);

    // Creation has run: the debug choices are in the session and currentPlayer holds the vehicle index.
    bool m_created = false;
    enum class LevelOutcome { Playing, Won, Lost };
    // Set by the first outcome; every later win, loss, death or time-out is ignored until a revive.
    LevelOutcome m_outcome = LevelOutcome::Playing;
    // The doubling offer of a win is answered once: by the doubled reward or by the regular one.
    bool m_doubleOfferAnswered = false;
};

} // namespace tolva
