/*
 * Runs the garage screen around playerCounter, the index of the vehicle on show. On start the
 * saved vehicle list and the configured one are merged, and from then on GetPlayerInfo redraws the
 * screen after each change of vehicle, lock or video count. Buying passes through a prompt whose
 * buttons are rewired at each step, while videos and the offer wall reach the same Unlock by
 * another way. An open prompt blocks browsing, and a scene load that has begun blocks browsing,
 * buying and starting a video.
 */
#include "frontend/tolva_player_selection.hpp"

#include "core/game_manager.hpp"
#include "core/helper.hpp"
#include "core/log_events.hpp"
#include "core/tolva_ads_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/animation/animator.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"
#include "platform/core/math.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

// Turns 180.0 into "180" and 12.5 into "12.5". The speed text passes an integer plus 100, which
// takes the whole-number branch.
std::string WholeNumber(float value) {
    // Whole values without a fraction, others with as few digits as they need.
    if (std::floor(value) == value) {
        return std::to_string(static_cast<long long>(value));
    }
    // std::to_string writes six decimals, so 12.5 arrives as "12.500000" and the zeros after the
    // last other digit are cut off.
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

} // namespace

void Tolva_PlayerSelection::Start() {
    BeginFrontEndScreen();
    ShowIfSet(vehicleGarage, true);
    // Must come before GetPlayerInfo, which reads the lock flags from playerProps; until this has
    // run they hold the scene's configuration, not what the player has unlocked.
    SetInitialValues();
    PlayerSelectionSettings();
    playerCounter = 0;
    GetPlayerInfo();

    const SaveData& save = SaveData::Instance();
    if (uIElements.profileName) {
        uIElements.profileName->text = save.ProfileName;
    }
    if (uIElements.profileImg && !playerAvatars.empty()) {
        // A value from an older or edited file shows the first avatar rather than reading past the list.
        const bool known = save.SelectedAvatar >= 0 && save.SelectedAvatar < static_cast<int>(playerAvatars.size());
        uIElements.profileImg->sprite = playerAvatars[known ? static_cast<std::size_t>(save.SelectedAvatar) : 0];
    }
    Invoke("ShowAds", 0.5f, [this] { ShowAds(); });
    LogEvents::Instance().Event("player_selection_started", "player_selection_started", "started");
}

void Tolva_PlayerSelection::LateUpdate() {
    LerpStats();
}

// Merges in two passes. First the record receives what the configuration adds or overrides, then
// the record is copied back over the configuration. After this both lists agree for each
// configured vehicle, and the saved lock state wins for vehicles the player already had.
void Tolva_PlayerSelection::SetInitialValues() {
    SaveData& save = SaveData::Instance();
    tempProps = save.Players;
    const std::size_t configured = playerProps.size();
    std::vector<int>& watched = save.rewardedInfo.vehicleVideoCount;
    // The counters only grow here. A list longer than the garage keeps its extra entries.
    if (watched.size() < configured) {
        // One counter per vehicle index; the new vehicles have watched nothing yet.
        watched.resize(configured, 0);
    }
    const std::size_t saved = save.Players.size();
    for (std::size_t i = 0; i < configured; ++i) {
        if (i < saved) {
            if (playerProps[i].updateNow) {
                UpdateData(static_cast<int>(i));
            }
        } else {
            // Indexes rise one by one, so each push_back lands at its own index. With three saved
            // and five configured vehicles, entries 3 and 4 are appended in that order.
            AddNewData(static_cast<int>(i));
        }
    }
    for (std::size_t i = 0; i < configured; ++i) {
        // The first pass has filled the record up to the configured count, so this index exists
        // even for a new save.
        const PlayerProps& entry = save.Players[i];
        PlayerProperties& vehicle = playerProps[i];
        vehicle.playerName = entry.playerName;
        vehicle.playerRange = entry.playerRange;
        vehicle.playerHealth = entry.playerHealth;
        vehicle.playerDamage = entry.playerDamage;
        vehicle.isLocked = entry.isLocked;
    }
    Tolva_SaveLoad::SaveProgress();
}

// Copies the name and the stats but not the lock, so a vehicle the player has unlocked stays
// unlocked when its figures change.
void Tolva_PlayerSelection::UpdateData(int arrayIndex) {
    PlayerProps& entry = SaveData::Instance().Players[static_cast<std::size_t>(arrayIndex)];
    const PlayerProperties& vehicle = playerProps[static_cast<std::size_t>(arrayIndex)];
    entry.playerName = vehicle.playerName;
    entry.playerRange = vehicle.playerRange;
    entry.playerHealth = vehicle.playerHealth;
    entry.playerDamage = vehicle.playerDamage;
}

void Tolva_PlayerSelection::AddNewData(int arrayIndex) {
    const PlayerProperties& vehicle = playerProps[static_cast<std::size_t>(arrayIndex)];
    PlayerProps entry;
    entry.playerName = vehicle.playerName;
    entry.playerRange = vehicle.playerRange;
    entry.playerHealth = vehicle.playerHealth;
    entry.playerDamage = vehicle.playerDamage;
    entry.isLocked = vehicle.isLocked;
    SaveData::Instance().Players.push_back(std::move(entry));
}

void Tolva_PlayerSelection::PlayerSelectionSettings() {
    AudioListener::SetPause(!SaveData::Instance().isSound);
}

// Redraws the whole screen for playerCounter and changes nothing in the record. Call it after the
// counter, a lock flag or a video count has changed.
void Tolva_PlayerSelection::GetPlayerInfo() {
    const SaveData& save = SaveData::Instance();
    if (uIElements.totalCoins) {
        uIElements.totalCoins->text = save.Coins <= 0 ? "000" : std::to_string(save.Coins);
    }
    // Hides the other models before the index is tested, so just one model is active once the
    // shown one is switched on below.
    for (std::size_t i = 0; i < playerProps.size(); ++i) {
        if (static_cast<int>(i) != playerCounter) {
            ShowIfSet(playerProps[i].playerObject, false);
        }
    }
    if (!Indexes(playerCounter)) {
        return;
    }
    const PlayerProperties& vehicle = playerProps[static_cast<std::size_t>(playerCounter)];
    // Both buttons go off first, and the lock state then brings back one: buy for a locked
    // vehicle, next for an unlocked one.
    if (uIElements.buyBtn) {
        uIElements.buyBtn->gameObject()->SetActive(false);
    }
    if (uIElements.nextBtn) {
        uIElements.nextBtn->gameObject()->SetActive(false);
    }
    if (playerStats.playerName) {
        playerStats.playerName->text = vehicle.playerName;
    }
    if (playerStats.speedText) {
        // A stat of 80 reads "180km/h" here, while the bar in LerpStats shows the bare 80 as 0.8
        // of its length.
        playerStats.speedText->text = WholeNumber(static_cast<float>(vehicle.playerHealth) + 100.0f) + "km/h";
    }
    if (playerStats.accelText) {
        playerStats.accelText->text = std::to_string(vehicle.playerDamage) + "m/s";
    }
    if (playerStats.brakeText) {
        playerStats.brakeText->text = std::to_string(vehicle.playerRange) + "watt";
    }
    if (vehicle.playerObject) {
        vehicle.playerObject->SetActive(true);
        if (!playerTextures.empty()) {
            // The vehicle's own paint; a list shorter than the garage falls back to the first paint.
            const bool known = static_cast<std::size_t>(playerCounter) < playerTextures.size();
            Helper::SetTextures(vehicle.playerObject.get(),
                                playerTextures[known ? static_cast<std::size_t>(playerCounter) : 0]);
        }
    }
    if (vehicle.isLocked) {
        const std::vector<int>& watched = save.rewardedInfo.vehicleVideoCount;
        // A counter list too short for this vehicle counts as no videos watched.
        const int seen = static_cast<std::size_t>(playerCounter) < watched.size()
                             ? watched[static_cast<std::size_t>(playerCounter)]
                             : 0;
        if (vehicleWatchVideoBtn && vehicle.videoCount == 0) {
            vehicleWatchVideoBtn->SetActive(false);
        }
        // With three videos needed and one watched, the button shows and the text ends in "1/3".
        if (vehicle.videoCount > 0 && seen < vehicle.videoCount) {
            ShowIfSet(vehicleWatchVideoBtn, true);
            if (videoCount) {
                videoCount->text =
                    "WATCH VIDEO TO UNLOCK " + std::to_string(seen) + "/" + std::to_string(vehicle.videoCount);
            }
        }
        if (uIElements.buyingCoinSlot) {
            if (vehicle.unlockType == UnlockType::withCoins) {
                uIElements.buyingCoinSlot->gameObject()->SetActive(true);
            }
            Transform* slot = uIElements.buyingCoinSlot->transform();
            if (slot->childCount() > 0) {
                if (auto* price = slot->GetChild(0)->gameObject()->GetComponent<Text>()) {
                    price->text = std::to_string(vehicle.unlockCoins);
                }
            }
        }
        if (uIElements.buyBtn) {
            uIElements.buyBtn->gameObject()->SetActive(true);
        }
    } else {
        ShowIfSet(vehicleWatchVideoBtn, false);
        if (uIElements.buyingCoinSlot) {
            uIElements.buyingCoinSlot->gameObject()->SetActive(false);
        }
        if (uIElements.nextBtn) {
            uIElements.nextBtn->gameObject()->SetActive(true);
        }
    }
}

// Moves the bars towards the shown vehicle's stats every frame, so after a change of vehicle they
// slide from the old values instead of jumping. A stat of 100 fills a bar.
void Tolva_PlayerSelection::LerpStats() {
    if (!Indexes(playerCounter)) {
        return;
    }
    const PlayerProperties& vehicle = playerProps[static_cast<std::size_t>(playerCounter)];
    // At 60 frames a second the factor is 0.05, so a bar at 0 heading for 0.8 moves to 0.04 in the
    // first frame and slows as it gets near. A frame of half a second would give 1.5; the cap
    // makes it land on the target instead of passing it.
    const float factor = std::min(Time::deltaTime() * 3.0f, 1.0f);
    const auto approach = [factor](const Ref<Image>& bar, int stat) {
        if (bar) {
            bar->SetFillAmount(Mathf::Lerp(bar->fillAmount(), static_cast<float>(stat) / 100.0f, factor));
        }
    };
    approach(playerStats.healthFill, vehicle.playerHealth);
    approach(playerStats.damageFill, vehicle.playerDamage);
    approach(playerStats.rangeFill, vehicle.playerRange);
}

// ---------------------------------------------------------------------------------------------------------------
// Browsing

bool Tolva_PlayerSelection::promptOpen() const {
    return promptPanel && promptPanel->activeSelf();
}

bool Tolva_PlayerSelection::CanBrowse() const {
    // The prompt speaks about the vehicle on screen; it must stay the one it speaks about.
    return !promptOpen() && !m_load.started() && !playerProps.empty();
}

// The sign is tested before the cast, because a negative int turns into a huge unsigned value.
// Functions that read playerProps at playerCounter rely on this check, which also covers an empty
// garage.
bool Tolva_PlayerSelection::Indexes(int vehicleIndex) const {
    return vehicleIndex >= 0 && static_cast<std::size_t>(vehicleIndex) < playerProps.size();
}

// Jumps straight to a vehicle. The click sounds even when the jump is refused, and a refused jump
// leaves both the counter and the session's choice alone.
void Tolva_PlayerSelection::ScrollSelect(int selectIndex) {
    Play(soundProps.selectionBtnSFX);
    if (!CanBrowse() || !Indexes(selectIndex)) {
        return;
    }
    GameManager::Instance().selectedPlayer = selectIndex;
    playerCounter = selectIndex;
    GetPlayerInfo();
}

// Takes a step, not an index, and wraps round. With five vehicles, +1 from index 4 gives 5 and
// becomes 0, while -1 from index 0 becomes 4. A step past the end lands on the first vehicle
// however far it went, and a backward step must not exceed the count.
void Tolva_PlayerSelection::SelectVehicle(int vehicleIndex) {
    Play(soundProps.selectionBtnSFX);
    if (!CanBrowse()) {
        return;
    }
    const int count = static_cast<int>(playerProps.size());
    playerCounter += vehicleIndex;
    if (playerCounter >= count) {
        playerCounter = 0;
    } else if (playerCounter < 0) {
        playerCounter += count;
    }
    GameManager::Instance().selectedPlayer = playerCounter;
    if (uIElements.notEnoughCoins) {
        uIElements.notEnoughCoins->SetEnabled(false);
    }
    GetPlayerInfo();
}

// Stops at the last vehicle instead of wrapping. With five vehicles, a press at index 3 moves to 4
// and hides the right arrow; moving away from the end brings the opposite arrow back.
void Tolva_PlayerSelection::RightSeletionBtn() {
    Play(soundProps.selectionBtnSFX);
    if (!CanBrowse()) {
        return;
    }
    const int last = static_cast<int>(playerProps.size()) - 1;
    if (playerCounter < last) {
        ShowIfSet(uIElements.leftBtn, true);
        ++playerCounter;
        GetPlayerInfo();
    }
    if (playerCounter == last) {
        ShowIfSet(uIElements.rightBtn, false);
    }
    GameManager::Instance().selectedPlayer = playerCounter;
}

void Tolva_PlayerSelection::LeftSelectionBtn() {
    Play(soundProps.selectionBtnSFX);
    if (!CanBrowse()) {
        return;
    }
    if (playerCounter > 0) {
        ShowIfSet(uIElements.rightBtn, true);
        --playerCounter;
        GetPlayerInfo();
    }
    if (playerCounter == 0) {
        ShowIfSet(uIElements.leftBtn, false);
    }
    GameManager::Instance().selectedPlayer = playerCounter;
}

// ---------------------------------------------------------------------------------------------------------------
// Buying with coins

void Tolva_PlayerSelection::Rewire(const Ref<Button>& button, bool shown, std::function<void()> call) {
    if (!button) {
        return;
    }
    button->gameObject()->SetActive(shown);
    if (call) {
        // The same button serves several steps: accept closes the prompt in one case and buys in
        // another. Without the removal, one press would run the earlier actions as well.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(std::move(call));
    }
}

// Opens the first step of a purchase, offering only the coin button and the close button. No coins
// move until AcceptPrompt.
void Tolva_PlayerSelection::BuyBtn() {
    Play(soundProps.defaultBtnSFX);
    if (!Indexes(playerCounter) || m_load.started()) {
        return;
    }
    if (uIElements.requiredCoins) {
        uIElements.requiredCoins->text = std::to_string(playerProps[static_cast<std::size_t>(playerCounter)].unlockCoins);
    }
    // The listener stays on the button after this call returns, so it holds a Ref to the screen
    // and tests it when pressed.
    const Ref<Tolva_PlayerSelection> self(this);
    Rewire(withCoins, true, [self] {
        if (self) {
            self->BuyWithCoins();
        }
    });
    Rewire(accept, false, nullptr);
    Rewire(cancel, false, nullptr);
    Rewire(closeBtn, true, nullptr);
    CreatePromptPanel("CONFIRM ACTION", "HOW DO YOU WISH TO PURCHASE THIS VEHICLE?");
}

// Second step: closes the first prompt and opens either a refusal, where accept merely closes it,
// or a yes-or-no question. The close button is hidden for both.
void Tolva_PlayerSelection::BuyWithCoins() {
    Play(soundProps.defaultBtnSFX);
    ClosePromptPanel();
    Rewire(closeBtn, false, nullptr);
    if (!Indexes(playerCounter)) {
        return;
    }
    const Ref<Tolva_PlayerSelection> self(this);
    const auto close = [self] {
        if (self) {
            self->ClosePromptPanel();
        }
    };
    // Holding exactly the price is enough: with a price of 5000, 5000 coins reach the question and
    // 4999 get the refusal.
    if (SaveData::Instance().Coins < playerProps[static_cast<std::size_t>(playerCounter)].unlockCoins) {
        Rewire(accept, true, close);
        Rewire(cancel, false, nullptr);
        Rewire(withCoins, false, nullptr);
        CreatePromptPanel("NOT ENOUGH CURRENCY", "YOU DO NOT HAVE ENOUGH CURRENCY TO MAKE THIS PURCHASE");
        return;
    }
    Rewire(accept, true, [self] {
        if (self) {
            self->AcceptPrompt();
        }
    });
    Rewire(cancel, true, close);
    Rewire(withCoins, false, nullptr);
    CreatePromptPanel("CONFIRM ACTION", "DO YOU REALLY WANT TO PURCHASE THIS VEHICLE?");
}

void Tolva_PlayerSelection::AcceptPrompt() {
    if (!Indexes(playerCounter)) {
        ClosePromptPanel();
        return;
    }
    SaveData& save = SaveData::Instance();
    const PlayerProperties& vehicle = playerProps[static_cast<std::size_t>(playerCounter)];
    // Checked again: the prompt may have been answered long after it was set up.
    if (!vehicle.isLocked || save.Coins < vehicle.unlockCoins) {
        Debug::LogWarning("Garage: " + vehicle.playerName + " is no longer for sale at " +
                          std::to_string(vehicle.unlockCoins) + " coins with " + std::to_string(save.Coins));
        ClosePromptPanel();
        GetPlayerInfo();
        return;
    }
    Play(soundProps.purchasingSFX);
    // Taken before Unlock, because Unlock saves: the lower balance and the opened vehicle go into
    // the same save.
    save.Coins -= vehicle.unlockCoins;
    Unlock(playerCounter);
    if (uIElements.totalCoins) {
        uIElements.totalCoins->text = std::to_string(save.Coins);
    }
    ClosePromptPanel();
}

void Tolva_PlayerSelection::CreatePromptPanel(const std::string& title, const std::string& prompt) {
    if (promptTitle) {
        promptTitle->text = title;
    }
    if (promptText) {
        promptText->text = prompt;
    }
    ShowIfSet(promptPanel, true);
}

void Tolva_PlayerSelection::ClosePromptPanel() {
    Play(soundProps.backBtnSFX);
    ShowIfSet(promptPanel, false);
}

// Shared last step of buying, videos and the offer wall. The caller must have checked the index,
// since playerProps is read without a test.
void Tolva_PlayerSelection::Unlock(int vehicleIndex) {
    SaveData& save = SaveData::Instance();
    if (static_cast<std::size_t>(vehicleIndex) < save.Players.size()) {
        save.Players[static_cast<std::size_t>(vehicleIndex)].isLocked = false;
    }
    // Both copies must change: this screen and PlayLevel read playerProps, while the next visit to
    // the garage starts from the record.
    playerProps[static_cast<std::size_t>(vehicleIndex)].isLocked = false;
    Tolva_SaveLoad::SaveProgress();
    GetPlayerInfo();
}

// ---------------------------------------------------------------------------------------------------------------
// Unlocking by rewarded videos

void Tolva_PlayerSelection::CheckVideoStatus() {
    if (!Indexes(playerCounter) || m_load.started()) {
        return;
    }
    if (Tolva_AdsManager::IsVideoAvailable()) {
        // The index is taken by value now, so the reward goes to this vehicle even if another is
        // on show when the video ends.
        const int vehicle = playerCounter;
        Tolva_AdsManager::ShowRewardedVideo(BoundAction(this, [this, vehicle] { RewardedVideoComplete(vehicle); }));
        return;
    }
    if (vehicleWatchVideoBtn) {
        if (auto* animator = vehicleWatchVideoBtn->GetComponentInChildren<Animator>()) {
            animator->Play("NoVideoAnim");
        }
    }
}

// Counts one watched video and unlocks when the target is reached. With three needed, the second
// call stores 2 and redraws the progress; the third stores 3 and unlocks. A vehicle that is
// already open, or that videos cannot unlock, is refused before the counter moves.
void Tolva_PlayerSelection::RewardedVideoComplete(int vehicleIndex) {
    if (!Indexes(vehicleIndex)) {
        return;
    }
    const PlayerProperties& vehicle = playerProps[static_cast<std::size_t>(vehicleIndex)];
    if (vehicle.videoCount <= 0 || !vehicle.isLocked) {
        Debug::LogWarning("Garage: a video cannot unlock " + vehicle.playerName);
        return;
    }
    SaveData& save = SaveData::Instance();
    std::vector<int>& watched = save.rewardedInfo.vehicleVideoCount;
    if (watched.size() <= static_cast<std::size_t>(vehicleIndex)) {
        watched.resize(static_cast<std::size_t>(vehicleIndex) + 1, 0);
    }
    int& seen = watched[static_cast<std::size_t>(vehicleIndex)];
    ++seen;
    if (seen >= vehicle.videoCount) {
        // Unlock saves and redraws, so the raised counter is stored along with the lock and
        // nothing more is needed on this path.
        Unlock(vehicleIndex);
        return;
    }
    Tolva_SaveLoad::SaveProgress();
    GetPlayerInfo();
}

// Unlocks at once, whatever the vehicle's price or video count.
void Tolva_PlayerSelection::RewardItem(int vehicleIndex) {
    if (!Indexes(vehicleIndex)) {
        return;
    }
    Play(soundProps.purchasingSFX);
    Unlock(vehicleIndex);
}

// Gives an empty action for other reward kinds or when no vehicle is on show. Otherwise the
// vehicle is fixed when the action is made, not when the reward arrives.
BoundAction Tolva_PlayerSelection::OfferWallReward(OfferWallRewardKind kind) {
    if (kind != OfferWallRewardKind::rewardItem || !Indexes(playerCounter)) {
        return {};
    }
    const int vehicle = playerCounter;
    return BoundAction(this, [this, vehicle] { RewardItem(vehicle); });
}

// ---------------------------------------------------------------------------------------------------------------
// Leaving

void Tolva_PlayerSelection::PlayLevel() {
    // Tested before TryStart, so a press on a locked vehicle does not mark the load as started and
    // block browsing and buying.
    if (!Indexes(playerCounter) || playerProps[static_cast<std::size_t>(playerCounter)].isLocked) {
        return;
    }
    if (!m_load.TryStart()) {
        return;
    }
    GameManager& session = GameManager::Instance();
    session.SessionStatus = 1;
    // Set again here because Start puts the counter at 0 without telling the session; a player who
    // never browses would otherwise leave with an old choice. The paint takes the same number, as
    // paints are indexed by vehicle.
    session.selectedPlayer = playerCounter;
    session.selectedTexture = playerCounter;
    if (uIElements.loadingFillBar) {
        uIElements.loadingFillBar->SetFillAmount(0.0f);
    }
    ShowIfSet(uIElements.loadingPanel, true);
    if (uIElements.loadingPanel) {
        Tolva_AdsManager::HideBanner();
    }
    Play(soundProps.nextBtnSFX);
    StartCoroutine(LoadSceneWithBar(*this, std::string(SceneName(NextScene)), uIElements.loadingFillBar));
    LogEvents::Instance().Event("player_selection_completed", "player_selection_completed", "completed");
}

void Tolva_PlayerSelection::BackBtn() {
    // Shares its guard with PlayLevel, so whichever of the two is pressed first wins and the other
    // does nothing.
    if (!m_load.TryStart()) {
        return;
    }
    Play(soundProps.backBtnSFX);
    SceneManager::LoadScene(SceneName(PreviousScene));
    LogEvents::Instance().Event("player_selection_to_main_menu", "player_selection_to_main_menu", "completed");
}

void Tolva_PlayerSelection::ShowAds() {
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::PlayerSelection, "PlayerSelection");
}

// Sounds are optional: a source not set in the scene is skipped, so callers need no test of their
// own.
void Tolva_PlayerSelection::Play(const Ref<AudioSource>& source) {
    if (source) {
        source->Play();
    }
}

} // namespace tolva
