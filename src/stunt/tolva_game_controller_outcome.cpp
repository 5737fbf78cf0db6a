// The level controller's outcome: the countdown, deaths and respawns, the win with its optional doubled
// reward, the loss with its revive offer, the final panels and what each outcome pays.

#include "core/ad_services.hpp"
#include "core/game_manager.hpp"
#include "core/log_events.hpp"
#include "core/save_data.hpp"
#include "core/tolva_ads_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/io/log.hpp"
#include "stunt/best_run_tracker.hpp"
#include "stunt/stunt_modes.hpp"
#include "stunt/tolva_game_controller.hpp"
#include "stunt/vehicle_manager.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tolva {

namespace {

// Stands in for the level when the level data does not reach it: no rewards, no chances, no clock.
const Gameplay_Level_Props kNoLevel{};

// Scene references may be left unassigned; skipping an empty one lets an outcome run to its end
// without that panel.
void SetShown(const Ref<GameObject>& object, bool shown) {
    if (object) {
        object->SetActive(shown);
    }
}

void Show(const Ref<Text>& label, const std::string& value) {
    if (label) {
        label->text = value;
    }
}

// Amounts are shown as floats print: whole numbers without decimals.
std::string FormatAmount(float value) {
    // The finite check comes first, and the 1e15 limit keeps the cast inside the range of long
    // long. 650.0 prints as "650"; 12.5 falls through to the stream.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f) {
        return std::to_string(static_cast<long long>(value));
    }
    // A default stream keeps six significant digits, so 1234567.5 would print as 1.23457e+06.
    std::ostringstream out;
    out << value;
    return out.str();
}

void PlayIfSet(const Ref<AudioSource>& source) {
    if (source) {
        source->Play();
    }
}

void StopIfSet(const Ref<AudioSource>& source) {
    if (source) {
        source->Stop();
    }
}

// An empty event name means there is nothing to log for this mode or level, so callers need not
// check the name themselves.
void LogOutcome(const std::string& eventName, std::string_view value) {
    if (!eventName.empty()) {
        LogEvents::Instance().Event(eventName, eventName, value);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Countdown

Sequence Tolva_GameController::TimeManager() {
    GameManager& session = GameManager::Instance();
    // The tick waits in real time, so the time scale does not stretch it; holding the clock is the
    // job of timerPaused and the outcome check below.
    const WaitForSecondsRealtime tick{1.0};
    // The loop keeps ticking after a loss without counting, which is how a revived car can pick up
    // the remaining time. It ends at 0:00 or when showStats is raised.
    while (totalMinutes > 0 || totalSeconds > 0) {
        if (session.showStats) {
            co_return;
        }
        co_await tick;
        // A decided level holds its clock: the time bonus is what was left when it ended, and a revived
        // car gets the rest.
        if (!timerPaused && !IsLevelOver()) {
            PlayIfSet(soundProps.countDownSFX);
            --totalSeconds;
            SetTime();
        }
    }
    const Gameplay_Level_Props* level = CurrentLevelProps();
    // Running out of time goes straight to LevelFailed and ignores any survival chances left. A
    // level without failOnTimeUp just stops counting and plays on.
    if (totalSeconds <= 0 && level != nullptr && level->failOnTimeUp && !IsLevelOver()) {
        session.showStats = true;
        LevelFailed();
    }
}

// Normalises the clock and then prints it. It has to follow each change of totalSeconds: a tick
// from 1:01 leaves 1:00, which is borrowed here into 0:60, so the seconds stay in 1..60 until the
// last minute is used up.
void Tolva_GameController::SetTime() {
    if (totalSeconds == 0 && totalMinutes >= 1) {
        --totalMinutes;
        totalSeconds = 60;
    }
    // Sixty seconds left of a minute read as the full minute: 1:60 shows "02 : 00", not "01 : 00".
    int shownMinutes = totalMinutes;
    // Only these local copies are rounded up to the full minute; the counters keep their 0:60
    // form, which the countdown and TimeBonus work with.
    int shownSeconds = totalSeconds;
    if (shownSeconds == 60) {
        ++shownMinutes;
        shownSeconds = 0;
    }
    _Minutes = (shownMinutes <= 9 ? _Zero : std::string()) + std::to_string(shownMinutes);
    _Seconds = (shownSeconds <= 9 ? _Zero : std::string()) + std::to_string(shownSeconds);
    levelTime = _Minutes + _Colon + _Seconds;
    Show(gameplay_UI.levelTime, levelTime);
}

// ---------------------------------------------------------------------------------------------------------------
// Deaths and respawns

void Tolva_GameController::CheckLevelStatus() {
    // A car that falls off after the level ended neither respawns into play nor loses it again.
    if (IsLevelOver()) {
        return;
    }
    NitroUp();
    // The controls stay hidden while the respawn waits; RevivePlayer brings them back.
    SetPlayerControlsActive(false);

    const Gameplay_Level_Props* level = CurrentLevelProps();
    const int chances = level != nullptr ? level->survivalChances : 0;
    // deadCount holds the respawns already granted. With 2 chances, the first two deaths see 0 and
    // 1 and respawn, and the third sees 2 and loses. Without level data the limit is 0, so the
    // first death loses.
    if (deadCount >= chances) {
        LevelFailed();
        return;
    }
    // Started under a name because LevelComplete and LevelFailed stop a pending respawn by that
    // name.
    StartCoroutine("Respawn", Respawn(3.0f));
    ++deadCount;
}

// Waits one real second, shows the chance panel for _restDelay seconds and then revives: about
// four seconds in all with the 3.0 that CheckLevelStatus passes.
Sequence Tolva_GameController::Respawn(float _restDelay) {
    const WaitForSecondsRealtime beforePanel{1.0};
    co_await beforePanel;
    SetShown(gameplay_UI.chancePanel, true);
    const WaitForSecondsRealtime rest{_restDelay};
    co_await rest;
    SetShown(gameplay_UI.chancePanel, false);
    RevivePlayer();
}

// Shared by the timed respawn and the offer wall's revive reward, so it must work both from a
// level still in play and from a lost one.
void Tolva_GameController::RevivePlayer() {
    // A won level is over for good; a lost one comes back into play only through the revive offer.
    if (m_outcome == LevelOutcome::Won) {
        return;
    }
    // Reopens the level: with the outcome decided, the clock would stay held and further deaths or
    // a win would be ignored.
    m_outcome = LevelOutcome::Playing;
    GameManager::Instance().isFinished = false;
    isNitro = false;
    SetPlayerControlsActive(true);

    if (!activeCar) {
        return;
    }
    // Back upright, facing the heading stored with the respawn point.
    activeCar->transform()->SetPositionAndRotation(resetPosition, Quaternion::Euler(0.0f, resetRotation.y, 0.0f));
    if (auto* manager = activeCar->GetComponent<VehicleManager>()) {
        manager->ResetValues();
    }
    // LevelFailed called VehicleSounds(false); this undoes it, but only for a player who has
    // isMusic on.
    if (SaveData::Instance().isMusic) {
        VehicleSounds(true);
    }
    // Activation comes last, so a car that was switched off reappears already placed and reset.
    activeCar->SetActive(true);
}

// Replaces the single respawn point. The rotation is in Euler angles, and RevivePlayer uses only
// its y part, so a point stored on a slope still gives a level car.
void Tolva_GameController::StorePosition(Vector3 _TempPosition, Vector3 _TempRotation) {
    resetPosition = _TempPosition;
    resetRotation = _TempRotation;
}

// ---------------------------------------------------------------------------------------------------------------
// Win

Sequence Tolva_GameController::LevelComplete() {
    if (IsLevelOver()) {
        co_return;
    }
    // Set before the first wait, so that a fall, a timeout or a second finish during the win delay
    // finds the level already decided.
    m_outcome = LevelOutcome::Won;
    GameManager::Instance().isFinished = true;
    if (BestRunTracker::instance) {
        BestRunTracker::instance->RunFinished();
    }
    // A car can die and still finish. RevivePlayer would refuse to act on a won level, but the
    // respawn's chance panel would still appear.
    StopCoroutine("Respawn");
    SetPlayerControlsActive(false);
    PlayIfSet(soundProps.cheerUpSFX);
    VehicleSounds(false);
    if (boostEffect) {
        boostEffect->gameObject()->SetActive(false);
    }

    const WaitForSeconds winDelay{GameWinDelay};
    co_await winDelay;

    AdManagerApi* ads = AdManagerApi::Instance();
    // With a rewarded interstitial ready, the payout waits for the player's answer to the double
    // offer; otherwise the plain win is paid at once.
    if (ads != nullptr && ads->isRewardedInterstitialAdReady()) {
        StartCountdownPanel();
    } else {
        StartCoroutine("CompleteMethod", CompleteMethod());
    }
}

void Tolva_GameController::StartCountdownPanel() {
    SetShown(rewardedPanel, true);
    AdManagerApi* ads = AdManagerApi::Instance();
    // Readiness is asked again here; with no ad left, the panel just shown is hidden by
    // SkipDoubleReward, which pays the plain win.
    if (ads != nullptr && ads->isRewardedInterstitialAdReady()) {
        StartCoroutine("countdownStart", countdownStart());
    } else {
        SkipDoubleReward();
    }
}

// Runs under a name so that SkipDoubleReward can stop it; if it runs through, the ad opens after
// three countDownTimerDelay waits.
Sequence Tolva_GameController::countdownStart() {
    Show(RewardedText, "GET 2X REWARD IN 3");
    co_await countDownTimerDelay;
    Show(RewardedText, "GET 2X REWARD IN 2");
    co_await countDownTimerDelay;
    Show(RewardedText, "GET 2X REWARD IN 1");
    co_await countDownTimerDelay;
    Show(RewardedText, "GET 2X REWARD IN 0");
    rewardedInterShown = false;
    // The first callback pays the doubled win and the second the plain one. Both test
    // m_doubleOfferAnswered, so only the first answer pays.
    Tolva_AdsManager::ShowRewardedInterstitial(BoundAction(this, [this] { RewardOnRewardedInterAd(); }),
                                               BoundAction(this, [this] { SkipDoubleReward(); }));
}

void Tolva_GameController::SkipDoubleReward() {
    // The countdown panel's No Thanks is still on screen behind the doubled reward's pop-up: pressing it
    // then must not pay and log the win a second time.
    if (m_doubleOfferAnswered) {
        return;
    }
    m_doubleOfferAnswered = true;
    rewardedInterShown = false;
    SetShown(rewardedPanel, false);
    // Without this stop the countdown would run on and open the ad after the player declined.
    StopCoroutine("countdownStart");
    StartCoroutine("CompleteMethod", CompleteMethod());
}

void Tolva_GameController::RewardOnRewardedInterAd() {
    if (m_doubleOfferAnswered) {
        return;
    }
    m_doubleOfferAnswered = true;
    SetShown(rewardedPanel, false);
    // Tells ShowFinalPanels to leave out its interstitial, as the player has just watched an ad.
    rewardedInterShown = true;
    if (AdManagerApi* ads = AdManagerApi::Instance()) {
        ads->isShowBannerAfterInterCallBack = true;
    }
    SetShown(rewardedInterSuccessPopUp, true);
    GiveDoubleRewardForCurrentLevel();
    Tolva_AdsManager::ShowAdaptiveBanner();
}

// Goes to LevelCompleteAction directly and not through CompleteMethod, which would add the win
// reward once more on top of the doubled one.
void Tolva_GameController::GiveDoubleRewardForCurrentLevel() {
    CalculateDoubleRewardAmount();
    StartCoroutine(LevelCompleteAction());
}

void Tolva_GameController::ContinueRegular() {
    Invoke("ContinueRegular", 0.5f, [this] { StartCoroutine("CompleteMethod", CompleteMethod()); });
}

void Tolva_GameController::CloseSuccessPanel() {
    Debug::Log("call adap");
}

Sequence Tolva_GameController::CompleteMethod() {
    const WaitForSecondsRealtime settle{0.1};
    co_await settle;
    const Gameplay_Level_Props* level = CurrentLevelProps();
    const int winReward = level != nullptr ? level->winReward : 0;
    // CalculateRewardAmount pays only the bonuses and collected coins, so the win reward is added
    // here, before that call shows and saves the balance. With a reward of 500, bonuses of 120 and
    // 30 collected coins, Coins grows by 650 and totalReward by 620.
    SaveData::Instance().Coins += winReward;
    totalReward += winReward;
    CalculateRewardAmount();
    StartCoroutine(LevelCompleteAction());
}

// Both payouts, plain and doubled, end here. The coins are already added; what remains is the
// unlock, the log event and the panel.
Sequence Tolva_GameController::LevelCompleteAction() {
    StopIfSet(soundProps.bgMusic);
    PlayIfSet(soundProps.winSFX);
    const WaitForSeconds fanfare{0.5};
    co_await fanfare;

    GameManager& session = GameManager::Instance();
    SaveData& save = SaveData::Instance();
    const int mode = session.currentMode;
    // currentLevel counts from zero: in a mode of 10 levels, index 9 is the last one and there is
    // no next level to open.
    if (currentLevel + 1 == LevelCount()) {
        const std::string completed(ModeCompletedEvent(mode));
        LogOutcome(completed, "completed");
        isGameComplete = true;
    } else {
        // A mode without an unlock counter gives null here, and then neither an unlock nor the
        // completed event follows.
        if (int* unlocked = UnlockCounter(save, mode)) {
            // Only winning the highest unlocked level opens the next one; replays unlock nothing.
            if (session.selectedLevel + 1 == *unlocked) {
                // The counter holds the number of open levels: winning index 3 with 4 open makes
                // it 5, while replaying index 1 leaves it at 4.
                ++*unlocked;
            }
            LogOutcome(LevelEventName(mode, currentLevel, "_completed"), "completed");
        }
        isLevelComplete = true;
    }

    // Needs one of the two flags set above, since with neither set the fail panel is shown.
    ShowFinalPanels();
    // The payout saved before the unlock counter moved; this second save is what stores the newly
    // opened level.
    Tolva_SaveLoad::SaveProgress();
    StopIfSet(soundProps.cheerUpSFX);
}

// ---------------------------------------------------------------------------------------------------------------
// Loss

void Tolva_GameController::LevelFailed() {
    if (IsLevelOver()) {
        return;
    }
    m_outcome = LevelOutcome::Lost;
    // Out of play: hiding the on-screen controls leaves the keyboard and the gamepad driving.
    GameManager::Instance().isFinished = true;
    // Time can run out while a fallen car waits to respawn. RevivePlayer refuses only a won level,
    // so a respawn left running would put this lost one back into play for free.
    StopCoroutine("Respawn");
    isVideoAvailable = false;
    VehicleSounds(false);
    if (boostEffect) {
        boostEffect->gameObject()->SetActive(false);
    }

    const Gameplay_Level_Props* level = CurrentLevelProps();
    // The loss reward is added here because CalculateRewardAmount pays only the bonuses and
    // collected coins. Both are saved before any revive offer appears.
    SaveData::Instance().Coins += level != nullptr ? level->loseReward : 0;
    CalculateRewardAmount();

    SetPlayerControlsActive(false);
    StartCoroutine(LevelFailedAction());
}

Sequence Tolva_GameController::LevelFailedAction() {
    StopIfSet(soundProps.bgMusic);
    PlayIfSet(soundProps.loseSFX);
    const WaitForSeconds loseDelay{GameLooseDelay};
    co_await loseDelay;

    // An available video holds back the final panels in favour of the revive offer. If the scene
    // has no revive panel, they are shown at once, and isVideoAvailable keeps the check below from
    // showing them twice.
    if (Tolva_AdsManager::IsVideoAvailable()) {
        isVideoAvailable = true;
        if (gameplay_UI.revivePanel) {
            gameplay_UI.revivePanel->SetActive(true);
        } else {
            ShowFinalPanels();
        }
    }
    if (!isVideoAvailable) {
        ShowFinalPanels();
    }

    LogOutcome(LevelEventName(GameManager::Instance().currentMode, currentLevel, "_failed"), "completed");
}

// ---------------------------------------------------------------------------------------------------------------
// Panels and rewards

void Tolva_GameController::ShowFinalPanels() {
    // The flags set by LevelCompleteAction choose the panel; a loss sets neither and so reaches
    // the last branch.
    if (isLevelComplete) {
        SetShown(gameplay_UI.levelCompletePanel, true);
        if (!rewardedInterShown) {
            ShowAds(PlaceholderName::OnComplete);
        }
    } else if (isGameComplete) {
        SetShown(gameplay_UI.gameCompletePanel, true);
        if (!rewardedInterShown) {
            ShowAds(PlaceholderName::OnComplete);
        }
    } else {
        SetShown(gameplay_UI.levelFailPanel, true);
        ShowAds(PlaceholderName::OnFailed);
    }
    SetPlayerControlsActive(false);
}

void Tolva_GameController::ShowAds(PlaceholderName placement) {
    Tolva_AdsManager::ShowInterstitial(placement, "Gameplay");
}

// Pays timeReward in proportion to the time left. The clock is held once the level is decided, so
// the delays before the payout do not lower the bonus.
float Tolva_GameController::TimeBonus() const {
    const Gameplay_Level_Props& level = CurrentLevelOrNone();
    // The lower limit on timeInSeconds also keeps the division below from dividing by zero.
    if (!level.isTimeBased || level.timeInSeconds < 1) {
        return 0.0f;
    }
    const float left = static_cast<float>(totalMinutes * 60 + totalSeconds - 1);
    // With 120 seconds allowed, a timeReward of 200 and the clock at 0:60, left is 59 and 59 / 120
    // * 200 = 98.33, which is floored to 98.
    const float bonus =
        std::floor(left / static_cast<float>(level.timeInSeconds) * 100.0f * static_cast<float>(level.timeReward) /
                   100.0f);
    // At 0:00 the formula's "- 1" would take coins away from the win or the loss reward.
    return std::max(bonus, 0.0f);
}

float Tolva_GameController::KillBonus() const {
    const Gameplay_Level_Props& level = CurrentLevelOrNone();
    if (!level.isKillingIncluded) {
        return 0.0f;
    }
    return static_cast<float>(GameManager::Instance().totalKills) * static_cast<float>(level.perKillReward);
}

float Tolva_GameController::ObjectiveBonus() const {
    const Gameplay_Level_Props& level = CurrentLevelOrNone();
    if (!level.isObjecttiveIncluded) {
        return 0.0f;
    }
    return static_cast<float>(GameManager::Instance().objectivesAchieved) *
           static_cast<float>(level.perObjectiveReward);
}

// Reads the saved balance, so it must run after the coins have been added.
void Tolva_GameController::ShowCoinTotals() {
    const std::string coins = std::to_string(SaveData::Instance().Coins);
    Show(gameplay_UI.levelCompleteTotal, coins);
    Show(gameplay_UI.levelFailTotal, coins);
    Show(gameplay_UI.gameCompleteTotal, coins);
    // The HUD's balance shows behind the result panel: it must not tell an older story.
    Show(gameplay_UI.totalCoins, coins);
}

// Used for wins and losses alike. The base reward is the caller's to add; here it enters only the
// sums shown on the panels.
void Tolva_GameController::CalculateRewardAmount() {
    const Gameplay_Level_Props& level = CurrentLevelOrNone();
    const float T = TimeBonus();
    const float O = ObjectiveBonus();
    const float K = KillBonus();
    const float C = static_cast<float>(GameManager::Instance().collectedCoins);

    SaveData::Instance().Coins += static_cast<int>(((T + O) + K) + C);
    // Collected coins are paid but left out of totalReward, so DoubleYourReward does not pay them
    // again.
    totalReward += static_cast<int>((T + O) + K);

    const std::string won = FormatAmount(((((static_cast<float>(level.winReward) + T) + O) + K) + C));
    Show(gameplay_UI.levelCompleteCoins, won);
    Show(gameplay_UI.gameCompleteCoins, won);
    Show(gameplay_UI.levelFailedCoins, FormatAmount(((((static_cast<float>(level.loseReward) + T) + O) + K) + C)));

    ShowCoinTotals();
    Tolva_SaveLoad::SaveProgress();
}

// Pays the whole win itself, base reward included, unlike CalculateRewardAmount. A reward of 500,
// bonuses of 120 and 30 collected coins add 1000 + 120 + 30 = 1150.
void Tolva_GameController::CalculateDoubleRewardAmount() {
    const Gameplay_Level_Props& level = CurrentLevelOrNone();
    const float T = TimeBonus();
    const float O = ObjectiveBonus();
    const float K = KillBonus();
    const float C = static_cast<float>(GameManager::Instance().collectedCoins);
    const float doubled = 2.0f * static_cast<float>(level.winReward);

    // The win reward is left out because it is already doubled; a later DoubleYourReward repeats
    // only the bonuses.
    totalReward += static_cast<int>((T + O) + K);

    const std::string won = FormatAmount(((((doubled + T) + O) + K) + C));
    Show(gameplay_UI.levelCompleteCoins, won);
    Show(gameplay_UI.gameCompleteCoins, won);
    Show(gameplay_UI.levelFailedCoins, FormatAmount(((((static_cast<float>(level.loseReward) + T) + O) + K) + C)));

    SaveData::Instance().Coins += static_cast<int>((((doubled + T) + O) + K) + C);

    ShowCoinTotals();
    Debug::Log("double");
    Tolva_SaveLoad::SaveProgress();
}

// Called by the offer wall after a coin boost video. It adds totalReward a second time, so the
// normal payout must have run first: a totalReward of 620 adds 620 more and the label reads 1240.
void Tolva_GameController::DoubleYourReward() {
    SaveData& save = SaveData::Instance();
    save.Coins += totalReward;
    Tolva_SaveLoad::SaveProgress();
    Show(gameplay_UI.totalCoins, std::to_string(save.Coins));
    Show(gameplay_UI.levelCompleteCoins, std::to_string(2 * totalReward));
}

// Lets the bonus formulas run without null checks. The result refers either to the constant empty
// level or into modeProps, so it must not be kept across a change of those lists.
const Gameplay_Level_Props& Tolva_GameController::CurrentLevelOrNone() const {
    if (currentMode < 0 || static_cast<std::size_t>(currentMode) >= modeProps.size()) {
        return kNoLevel;
    }
    const std::vector<Gameplay_Level_Props>& levels = modeProps[currentMode].gameplay_Level_Props;
    if (currentLevel < 0 || static_cast<std::size_t>(currentLevel) >= levels.size()) {
        return kNoLevel;
    }
    return levels[currentLevel];
}

} // namespace tolva
