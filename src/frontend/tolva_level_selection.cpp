/*
 * Collects the player's choices, writes them into GameManager and loads the matching scene. A
 * level card or a bought event level opens the sky panel, SelectSky stores the sky, and PlayLevel
 * works out mode and level; the endless buttons bypass those steps. m_specialLevel tells PlayLevel
 * which kind of level was picked. unlockedLevels decides both card and sky locks, so the Check
 * methods have to run again before the display follows a change. Every way out goes through
 * m_load, which lets a single load start.
 */
#include "frontend/tolva_level_selection.hpp"

#include "core/daily_run.hpp"
#include "core/game_manager.hpp"
#include "core/log_events.hpp"
#include "core/run_records.hpp"
#include "core/save_data.hpp"
#include "core/tolva_ads_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/io/log.hpp"

namespace tolva {

namespace {

// Lies just past the stunt modes 0 to 3, so PlayLevel's range check turns it away and opens the
// mode panel.
constexpr int kEndlessMode = 4;

// Pads 1 to 9 only: 7 becomes "07", while 12 and 0 stay as they are.
std::string TwoDigits(int n) {
    return n >= 1 && n <= 9 ? "0" + std::to_string(n) : std::to_string(n);
}

} // namespace

// The order matters. BeginFrontEndScreen may load the save that the following calls read, and it
// unpauses the sound before LevelSelectionSettings applies the player's setting. SetupLevels fills
// levelCards before CheckLevelStatus walks them. No mode has been picked yet, so playableLevels is
// still 0 and every card starts out locked.
void Tolva_LevelSelection::Start() {
    BeginFrontEndScreen();
    ShowCoins();
    ShowDailyBest();
    SetupSkies();
    LevelSelectionSettings();
    SetupLevels();
    CheckLevelStatus();
    CheckSpecialLevelStatus();
    Invoke("ShowAds", 0.1f, [this] { ShowAds(); });
    LogEvents::Instance().Event("level_selection_started", "level_selection_started", "started");
}

// The key is tested first because TryStart takes the guard as it answers. The other way round, the
// first frame would use it up and no button could load a scene any more.
void Tolva_LevelSelection::Update() {
    // The device's back key leaves at once, without the loading panel; once a load runs it is ignored.
    if (Input::GetKey(KeyCode::Escape) && m_load.TryStart()) {
        SceneManager::LoadScene(SceneName(PreviousScene));
    }
}

void Tolva_LevelSelection::ShowCoins() {
    const std::string coins = std::to_string(SaveData::Instance().Coins);
    for (const Ref<Text>& text : {levelSelectionUI.totalCoins, levelSelectionUI.totalCoins2, levelSelectionUI.totalCoins3}) {
        if (text) {
            text->text = coins;
        }
    }
}

void Tolva_LevelSelection::ShowDailyBest() {
    if (!dailyBestText) {
        return;
    }
    // The cast cuts the fraction off instead of rounding, so a best of 1234.9 reads 1234.
    const std::optional<double> best = RunRecords::DailyBest(DailyRun::Today());
    dailyBestText->text = best ? "TODAY'S BEST " + std::to_string(static_cast<long long>(*best)) + " M"
                               : std::string("NEW ROAD EVERY DAY");
}

void Tolva_LevelSelection::SetupSkies() {
    // Emptied first, so a repeated call does not list a sky twice.
    skyInfo.clear();
    if (!levelSelectionUI.skiesContent) {
        return;
    }
    Transform* content = levelSelectionUI.skiesContent->transform();
    for (int i = 0; i < content->childCount(); ++i) {
        if (auto* sky = content->GetChild(i)->gameObject()->GetComponent<SkyInfo>()) {
            skyInfo.emplace_back(sky);
        }
    }
}

void Tolva_LevelSelection::LevelSelectionSettings() {
    // Pause is the inverse of the saved setting: sound on means not paused.
    AudioListener::SetPause(!SaveData::Instance().isSound);
}

void Tolva_LevelSelection::SetupLevels() {
    levelCards.clear();
    if (!levelsContent) {
        return;
    }
    Transform* content = levelsContent->transform();
    // k is the child's position and becomes the level index on a click, while CheckLevelStatus
    // counts positions in levelCards. The two agree only as long as every child has a LevelCard,
    // so keep other objects out of this parent.
    for (int k = 0; k < content->childCount(); ++k) {
        GameObject* card = content->GetChild(k)->gameObject();
        if (auto* levelCard = card->GetComponent<LevelCard>()) {
            levelCards.emplace_back(levelCard);
        }
        if (auto* button = card->GetComponent<Button>()) {
            // The listener holds a Ref and tests it at click time instead of capturing a bare this
            // pointer.
            button->onClick.AddListener([self = Ref<Tolva_LevelSelection>(this), k] {
                if (self) {
                    self->LevelCardClicked(k);
                }
            });
        }
    }
}

// Switches the counts to the chosen mode, then redraws cards and skies from them; the counts must
// be set before the two Check calls.
void Tolva_LevelSelection::SelectMode(int indexValue) {
    SaveData& save = SaveData::Instance();
    GameManager::Instance().currentMode = indexValue;
    const int playable[] = {gtPlayableLevels, megaPlayableLevels, imposiblePlayableLevels, multiPlayableLevels};
    // A mode without an unlock counter keeps the counts of the mode before it.
    if (const int* counter = UnlockCounter(save, indexValue)) {
        playableLevels = playable[indexValue];
        unlockedLevels = *counter;
    }
    if (modeTitle && indexValue >= 0 && static_cast<std::size_t>(indexValue) < modeNames.size()) {
        modeTitle->text = modeNames[static_cast<std::size_t>(indexValue)];
    }
    CheckLevelStatus();
    CheckSkyStatus();
    ShowIfSet(levelSelectionUI.modePanel, false);
    Play(soundProps.defaultBtnSFX);
}

// Redraws every card from unlockedLevels and playableLevels. The same cards serve all modes, so
// stars and lock are first reset, or they would linger from the mode shown before.
void Tolva_LevelSelection::CheckLevelStatus() {
    for (std::size_t i = 0; i < levelCards.size(); ++i) {
        LevelCard* card = levelCards[i].get();
        if (card == nullptr) {
            continue;
        }
        const int n = static_cast<int>(i) + 1;
        if (card->levelNo) {
            card->levelNo->text = TwoDigits(n);
        }
        ShowIfSet(card->filledStars, false);
        if (card->lockImage) {
            card->lockImage->gameObject()->SetActive(false);
        }
        // A level needs both limits. With 3 unlocked and 10 playable, cards 0 and 1 are cleared,
        // card 2 is available and the rest are locked; with only 2 playable, card 2 is locked as
        // well.
        const bool open = static_cast<int>(i) < unlockedLevels && static_cast<int>(i) < playableLevels;
        if (card->bestTime) {
            // The record is looked up under the current mode, so SelectMode sets that before it
            // calls this. Locked cards get an empty text.
            const std::optional<double> best =
                open ? RunRecords::StoredBestTime(RunRecords::LevelKey(GameManager::Instance().currentMode,
                                                                       static_cast<int>(i), -1))
                     : std::nullopt;
            card->bestTime->text = best ? "BEST " + RunRecords::FormatRunTime(*best) : std::string();
        }
        if (open) {
            if (card->levelBtn) {
                card->levelBtn->interactable = true;
            }
            // A card without a status text is left here, before its stars, colour and sprite are
            // set.
            if (!card->levelStatus) {
                continue;
            }
            // n counts from 1, so the card whose number equals the counter is the newest one open,
            // and lower numbers have been passed.
            const bool next = n == unlockedLevels;
            if (!next) {
                ShowIfSet(card->filledStars, true);
            }
            card->levelStatus->text = next ? "AVAILABLE" : "CLEARED";
            if (card->levelNo) {
                card->levelNo->color = next ? availableColor : clearedColor;
            }
            if (card->backgroundImage) {
                card->backgroundImage->sprite = next ? availableSprite : clearedSprite;
            }
        } else {
            if (card->lockImage) {
                card->lockImage->gameObject()->SetActive(true);
            }
            if (card->levelBtn) {
                card->levelBtn->interactable = false;
            }
            if (!card->levelStatus) {
                continue;
            }
            card->levelStatus->text = "LOCKED";
            if (card->levelNo) {
                card->levelNo->color = lockedColor;
            }
            if (card->backgroundImage) {
                card->backgroundImage->sprite = lockedSprite;
            }
        }
    }
}

void Tolva_LevelSelection::CheckSkyStatus() {
    for (const Ref<SkyInfo>& sky : skyInfo) {
        if (!sky) {
            continue;
        }
        // The threshold itself opens the sky: with levelToUnlock 5, a counter of 4 keeps it locked
        // and 5 frees it.
        const bool locked = unlockedLevels < sky->levelToUnlock;
        if (sky->unlockInfo) {
            sky->unlockInfo->SetEnabled(locked);
            if (locked) {
                sky->unlockInfo->text = "Unlocks After Level " + std::to_string(sky->levelToUnlock);
            }
        }
        if (sky->skyBtn) {
            sky->skyBtn->interactable = !locked;
        }
    }
}

// Only remembers the choice; loading waits for SelectSky. Resetting m_specialLevel matters, since
// a leftover value would make PlayLevel start the event level instead of this card.
void Tolva_LevelSelection::LevelCardClicked(int cardIndex) {
    selectedLevel = cardIndex;
    m_specialLevel = -1;
    CheckLevelStatus();
    Play(soundProps.selectionBtnSFX);
    ShowIfSet(levelSelectionUI.skyPanel, true);
}

// The sky is the last choice, so this goes straight on to PlayLevel, which reads the level
// remembered earlier.
void Tolva_LevelSelection::SelectSky(int skyIndex) {
    GameManager::Instance().selectedSky = skyIndex;
    ShowIfSet(levelSelectionUI.skyPanel, false);
    PlayLevel();
}

void Tolva_LevelSelection::PlayLevel() {
    GameManager& session = GameManager::Instance();
    // An event level brings its own mode from its properties; a normal one uses the mode set by
    // SelectMode.
    const bool special = m_specialLevel >= 0;
    const int mode = special ? specialLevelProps[static_cast<std::size_t>(m_specialLevel)].playMode : session.currentMode;
    if (mode < 0 || mode > 3) {
        // No stunt mode chosen (say, back from the endless run): ask for one instead of loading nothing
        // behind a loading panel that would never go.
        ShowIfSet(levelSelectionUI.modePanel, true);
        return;
    }
    // Tested before the session is written, so a late tap cannot change the mode or level under a
    // load that is already running.
    if (m_load.started()) {
        return;
    }
    Play(soundProps.nextBtnSFX);
    session.currentMode = mode;
    // An event level is identified by selectedSpecialLevel alone and leaves the level index at 0;
    // for a normal level selectedSpecialLevel is -1.
    session.selectedLevel = special ? 0 : selectedLevel;
    session.selectedSpecialLevel = m_specialLevel;
    StartLoading(std::string(SceneName(SceneForMode(mode))));
    LogEvents::Instance().Event("level_selection_completed", "level_selection_completed", "completed");
}

// Needs neither card nor sky. It clears what an event level or an earlier daily run left in the
// session, so the run counts as a plain endless one.
void Tolva_LevelSelection::PlayEndless() {
    if (m_load.started()) {
        return;
    }
    GameManager& session = GameManager::Instance();
    session.currentMode = kEndlessMode;
    session.selectedSpecialLevel = -1;
    session.dailyRunDate.clear();
    ShowIfSet(levelSelectionUI.modePanel, false);
    Play(soundProps.nextBtnSFX);
    StartLoading(std::string(kEndlessSceneName));
    LogEvents::Instance().Event("level_selection_completed", "level_selection_completed", "completed");
}

void Tolva_LevelSelection::PlayDailyRun() {
    if (m_load.started()) {
        return;
    }
    PlayEndless();
    // Set after PlayEndless because that call clears the date; in the reverse order the daily run
    // would start with an empty one.
    GameManager::Instance().dailyRunDate = DailyRun::Today();
}

// The common way out for the buttons. It takes the guard itself, so callers only look at started()
// beforehand to avoid side effects such as sounds and events.
void Tolva_LevelSelection::StartLoading(std::string scene) {
    if (!m_load.TryStart()) {
        return;
    }
    // Emptied before the panel appears, so the bar does not flash an old fill.
    if (levelSelectionUI.barFill) {
        levelSelectionUI.barFill->SetFillAmount(0.0f);
    }
    ShowIfSet(levelSelectionUI.loadingPanel, true);
    if (levelSelectionUI.loadingPanel) {
        Tolva_AdsManager::HideBanner();
    }
    StartCoroutine(LoadSceneWithBar(*this, std::move(scene), levelSelectionUI.barFill));
}

// The early return keeps the sound and the log event from repeating while a load runs.
void Tolva_LevelSelection::BackBtn() {
    if (m_load.started()) {
        return;
    }
    Play(soundProps.backBtnSFX);
    StartLoading(std::string(SceneName(PreviousScene)));
    LogEvents::Instance().Event("level_selection_to_player_selection", "level_selection_to_player_selection",
                                "completed");
}

// ---------------------------------------------------------------------------------------------------------------
// Special event levels

void Tolva_LevelSelection::SpecialEvents() {
    Play(soundProps.defaultBtnSFX);
    if (levelSelectionUI.totalCoins) {
        // The coin text sits inside a parent object that may be hidden, so the parent is switched
        // on as well.
        if (Transform* parent = levelSelectionUI.totalCoins->transform()->parent()) {
            parent->gameObject()->SetActive(true);
        }
        levelSelectionUI.totalCoins->text = std::to_string(SaveData::Instance().Coins);
    }
    ShowIfSet(levelSelectionUI.normalLevelPanel, false);
    ShowIfSet(levelSelectionUI.specialLevelPanel, true);
    ShowIfSet(levelSelectionUI.eventsBtn, false);
    ShowIfSet(levelSelectionUI.levelsBtn, true);
    CheckSpecialLevelStatus();
}

void Tolva_LevelSelection::NormalLevels() {
    Play(soundProps.defaultBtnSFX);
    ShowIfSet(levelSelectionUI.normalLevelPanel, true);
    ShowIfSet(levelSelectionUI.specialLevelPanel, false);
    ShowIfSet(levelSelectionUI.eventsBtn, true);
    ShowIfSet(levelSelectionUI.levelsBtn, false);
}

// Uses the count of bought levels as the border. With 2 bought, levels 0 and 1 say PLAY, level 2
// shows its price and later ones say LOCKED. Level 2 counts as locked yet stays clickable, because
// the click is what opens the offer.
void Tolva_LevelSelection::CheckSpecialLevelStatus() {
    // Bought levels are the first EventsUnlocked ones; only the next in line is for sale.
    const int bought = SaveData::Instance().EventsUnlocked;
    for (std::size_t k = 0; k < specialLevelProps.size(); ++k) {
        SpecialLevelProperties& level = specialLevelProps[k];
        const int index = static_cast<int>(k);
        level.isLocked = index >= bought;
        if (level.gamelLevel) {
            level.gamelLevel->interactable = index <= bought;
        }
        if (level.stateText) {
            level.stateText->text = !level.isLocked   ? "PLAY"
                                    : index == bought ? std::to_string(level.unlockCoins) + " COINS"
                                                      : "LOCKED";
        }
    }
}

// Three cases by position: below the bought count the sky panel opens, at the count the purchase
// panel opens, and beyond it nothing happens.
void Tolva_LevelSelection::SpecialLevelBtn(int levelIndex) {
    if (levelIndex < 0 || static_cast<std::size_t>(levelIndex) >= specialLevelProps.size()) {
        return;
    }
    const int bought = SaveData::Instance().EventsUnlocked;
    if (levelIndex < bought) {
        // Remembered for PlayLevel, which runs only after a sky is picked. The index was checked
        // above, and PlayLevel uses it without checking again.
        m_specialLevel = levelIndex;
        Play(soundProps.selectionBtnSFX);
        // Sky locks follow the mode that plays the level.
        if (const int* counter = UnlockCounter(SaveData::Instance(), specialLevelProps[static_cast<std::size_t>(levelIndex)].playMode)) {
            unlockedLevels = *counter;
        }
        CheckSkyStatus();
        ShowIfSet(levelSelectionUI.skyPanel, true);
    } else if (levelIndex == bought) {
        UnlockBtn(levelIndex);
    }
}

// Prepares the offer but sells nothing; PurchaseWithCoins does that on confirmation.
void Tolva_LevelSelection::UnlockBtn(int levelIndex) {
    Play(soundProps.defaultBtnSFX);
    if (levelIndex < 0 || static_cast<std::size_t>(levelIndex) >= specialLevelProps.size()) {
        return;
    }
    if (levelSelectionUI.notEnoughCoins) {
        levelSelectionUI.notEnoughCoins->SetEnabled(false);
    }
    // This is how PurchaseWithCoins learns which level is on offer, so it is stored before the
    // returns that depend on the panel's layout.
    lockedLevelIndex = levelIndex;
    ShowIfSet(levelSelectionUI.unlockPanel, true);
    if (!levelSelectionUI.unlockPanel) {
        return;
    }
    // The panel's first child holds the coin offer as its second child, whose first child is the price.
    Transform* panel = levelSelectionUI.unlockPanel->transform();
    // GetChild(1) below needs two children, so a panel built differently is shown without a price
    // being filled in.
    if (panel->childCount() < 1 || panel->GetChild(0)->childCount() < 2) {
        return;
    }
    Transform* offer = panel->GetChild(0)->GetChild(1);
    offer->gameObject()->SetActive(true);
    if (offer->childCount() > 0) {
        if (auto* price = offer->GetChild(0)->gameObject()->GetComponent<Text>()) {
            price->text = std::to_string(specialLevelProps[static_cast<std::size_t>(levelIndex)].unlockCoins);
        }
    }
}

// Checks index, order and price before anything changes, so a refused purchase leaves the save
// untouched.
void Tolva_LevelSelection::PurchaseWithCoins() {
    if (levelSelectionUI.notEnoughCoins) {
        levelSelectionUI.notEnoughCoins->SetEnabled(false);
    }
    Play(soundProps.buyingBtnSFX);
    if (lockedLevelIndex < 0 || static_cast<std::size_t>(lockedLevelIndex) >= specialLevelProps.size()) {
        return;
    }
    SaveData& save = SaveData::Instance();
    // Bought in order: the panel sells the level next in line, and a level already bought is not sold again.
    if (lockedLevelIndex != save.EventsUnlocked) {
        ShowIfSet(levelSelectionUI.unlockPanel, false);
        return;
    }
    const int price = specialLevelProps[static_cast<std::size_t>(lockedLevelIndex)].unlockCoins;
    // An exact amount is enough: 500 coins buy a level at 500 and leave 0. When short, the panel
    // stays open with the message showing.
    if (save.Coins < price) {
        if (levelSelectionUI.notEnoughCoins) {
            levelSelectionUI.notEnoughCoins->SetEnabled(true);
        }
        Debug::Log("Not Enough Coins");
        return;
    }
    ShowIfSet(levelSelectionUI.unlockPanel, false);
    // The level and its price change together before SaveProgress, so the save never records one
    // without the other. The displays are refreshed last, from the new values.
    save.EventsUnlocked += 1;
    save.Coins -= price;
    Tolva_SaveLoad::SaveProgress();
    ShowCoins();
    CheckLevelStatus();
    CheckSpecialLevelStatus();
}

// Closes the offer without clearing lockedLevelIndex; the next UnlockBtn call with a valid index
// overwrites it.
void Tolva_LevelSelection::CancleBtn() {
    Play(soundProps.defaultBtnSFX);
    ShowIfSet(levelSelectionUI.unlockPanel, false);
}

void Tolva_LevelSelection::ShowAds() {
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::LevelSelection, "Level Selection");
}

// Sounds are optional: an unset source is skipped, so callers need no check of their own.
void Tolva_LevelSelection::Play(const Ref<AudioSource>& source) {
    if (source) {
        source->Play();
    }
}

} // namespace tolva
