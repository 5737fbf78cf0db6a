/*
 * Drives the store panel from the saved record: coins and video counters are read from SaveData,
 * changed there when a reward arrives, written back with SaveProgress and then shown again. Start
 * fills the panel the first time and sets isInitialized, after which OnEnable refreshes it at each
 * opening. A rewarded video runs from CheckVideoStatus through the ads manager to
 * RewardedVideoCompleted, which carries the index of the offer that asked for it.
 */
#include "frontend/tolva_store_manager.hpp"

#include "core/game_manager.hpp"
#include "core/log_events.hpp"
#include "core/save_data.hpp"
#include "core/tolva_ads_manager.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/animation/animator.hpp"
#include "platform/io/application.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/image.hpp"
#include "platform/io/log.hpp"

namespace tolva {

namespace {

// The payout of each offer once its videos are watched; offer 0 pays for every video.
int Payout(int offerIndex) {
    switch (offerIndex) {
    case 0:
        return 1000;
    case 1:
        return 2500;
    case 2:
        return 4500;
    // A payout of 0 makes RewardedVideoCompleted restart the offer's counter without adding coins
    // or showing the success panel.
    default:
        return 0;
    }
}

} // namespace

void Tolva_StoreManager::OnEnable() {
    LogEvents::Instance().Event("store_opened", "store_opened", "started");
    // False until Start has run InitializeStore; Start does this same refresh itself, once the
    // progress is loaded and the counters exist.
    if (isInitialized) {
        ShowCoins();
        OpenTab(0);
        SetVideoCounts();
    }
}

void Tolva_StoreManager::Start() {
    GameManager& session = GameManager::Instance();
    // Shares its flag with the splash screen, so the progress is loaded here only when the store
    // starts in a session that has not loaded it yet. This has to come before ShowCoins, which
    // reads the record.
    if (!session.Initialized) {
        session.Initialized = true;
        Tolva_SaveLoad::LoadProgress();
    }
    ShowCoins();
    InitializeStore();
    SetVideoCounts();
    OpenTab(0);
}

void Tolva_StoreManager::OnDisable() {
    LogEvents::Instance().Event("store_closed", "store_closed", "completed");
}

void Tolva_StoreManager::ShowCoins() {
    const std::string coins = std::to_string(SaveData::Instance().Coins);
    if (Coins) {
        Coins->text = coins;
    }
    if (Coins2) {
        Coins2->text = coins;
    }
}

void Tolva_StoreManager::EnsureCounters() {
    std::vector<int>& counters = SaveData::Instance().rewardedInfo.rewardVideoCount;
    if (counters.size() <= 2) {
        // Appending leaves existing counters at their indices: an empty list grows to 3 entries
        // and a list of 2 to 5. Either way indices 0 to 2 are valid afterwards, and the record is
        // saved only when it grew.
        counters.insert(counters.end(), 3, 0);
        Tolva_SaveLoad::SaveProgress();
    }
}

void Tolva_StoreManager::InitializeStore() {
    EnsureCounters();
    for (std::size_t k = 0; k < VirtualItems.size(); ++k) {
        const VirtualItem& item = VirtualItems[k];
        Button* button = item.ItemButton.get();
        // An item without a button is skipped but still counts in k, so the id given to a listener
        // is always the item's position in VirtualItems.
        if (button == nullptr) {
            continue;
        }
        Transform* root = button->transform();
        if (Transform* nameText = root->Find("Name")) {
            if (auto* text = nameText->gameObject()->GetComponent<Text>()) {
                text->text = item.Name;
            }
        }
        if (Transform* price = root->Find("Price")) {
            if (auto* text = price->gameObject()->GetComponent<Text>()) {
                text->text = std::to_string(item.Price);
            }
        }
        if (Transform* icon = root->Find("Icon")) {
            if (auto* image = icon->gameObject()->GetComponent<Image>()) {
                image->sprite = item.Icon;
            }
        }
        // Each call adds another listener, so InitializeStore should run once per store; Start is
        // its only caller. The listener holds a Ref and tests it, so a click after the store is
        // gone does nothing.
        button->onClick.AddListener([self = Ref<Tolva_StoreManager>(this), id = static_cast<int>(k)] {
            if (self) {
                self->PurchaseVirtualItem(id);
            }
        });
    }
    isInitialized = true;
}

void Tolva_StoreManager::OpenTab(int index) {
    // Pages and buttons are matched by position. A page without a button is still switched, and an
    // index that matches no page closes them all.
    for (std::size_t i = 0; i < panelArray.size(); ++i) {
        const bool open = static_cast<int>(i) == index;
        ShowIfSet(panelArray[i], open);
        if (i >= btnsArray.size() || !btnsArray[i]) {
            continue;
        }
        Transform* tab = btnsArray[i]->transform();
        if (tab->childCount() > 0) {
            tab->GetChild(0)->gameObject()->SetActive(open);
        }
        if (tab->childCount() > 1) {
            if (auto* label = tab->GetChild(1)->gameObject()->GetComponent<Text>()) {
                label->color = open ? Color::black() : Color::white();
            }
        }
    }
}

void Tolva_StoreManager::SetVideoCounts() {
    const std::vector<int>& counters = SaveData::Instance().rewardedInfo.rewardVideoCount;
    // Offer 0 has no progress text because it pays for every video, so offer 1 uses texts[0] and
    // offer 2 uses texts[1].
    const Ref<Text>* texts[] = {&videoCount1, &videoCount2};
    for (int offer = 1; offer <= 2; ++offer) {
        if (static_cast<std::size_t>(offer) >= rewardedProps.size() ||
            static_cast<std::size_t>(offer) >= counters.size()) {
            continue;
        }
        const int needed = rewardedProps[static_cast<std::size_t>(offer)].videoCount;
        const int watched = counters[static_cast<std::size_t>(offer)];
        const Ref<Text>& text = *texts[offer - 1];
        // With 2 of 5 videos watched the text becomes "2/5". If the offer needs no videos, or the
        // counter has already reached the number needed, the old text stays.
        if (needed > 0 && watched < needed && text) {
            text->text = std::to_string(watched) + "/" + std::to_string(needed);
        }
    }
}

void Tolva_StoreManager::CheckVideoStatus(int index) {
    rewardBtnIndex = index;
    if (Tolva_AdsManager::IsVideoAvailable()) {
        // The offer is bound now: a tap on another offer before the reward arrives cannot redirect it.
        Tolva_AdsManager::ShowRewardedVideo(BoundAction(this, [this, index] { RewardedVideoCompleted(index); }));
        return;
    }
    // Guards only the animation played when no video is available; on the other path
    // RewardedVideoCompleted checks the index itself.
    if (index < 0 || static_cast<std::size_t>(index) >= rewardedProps.size()) {
        return;
    }
    if (const Ref<GameObject>& button = rewardedProps[static_cast<std::size_t>(index)].rewardedBtn) {
        if (auto* animator = button->GetComponentInChildren<Animator>()) {
            animator->Play("NoVideoAnim");
        }
    }
}

void Tolva_StoreManager::RewardedVideoCompleted(int offerIndex) {
    SaveData& save = SaveData::Instance();
    // Handled before the range check, so offer 0 pays even when rewardedProps is empty.
    if (offerIndex == 0) {
        save.Coins += Payout(0);
        ShowIfSet(SuccessPanel, true);
        ShowCoins();
        Tolva_SaveLoad::SaveProgress();
        return;
    }
    if (offerIndex < 0 || static_cast<std::size_t>(offerIndex) >= rewardedProps.size()) {
        Debug::LogWarning("Store: no offer " + std::to_string(offerIndex) + " to reward");
        return;
    }
    std::vector<int>& counters = save.rewardedInfo.rewardVideoCount;
    // Must happen before the reference below is taken, since growing the vector may move its
    // elements.
    if (counters.size() <= static_cast<std::size_t>(offerIndex)) {
        counters.resize(static_cast<std::size_t>(offerIndex) + 1, 0);
    }
    int& watched = counters[static_cast<std::size_t>(offerIndex)];
    ++watched;
    // With videoCount 3, the first two videos only raise the counter; the third pays, and the
    // counter returns to 0 for the next round.
    if (watched >= rewardedProps[static_cast<std::size_t>(offerIndex)].videoCount) {
        const int payout = Payout(offerIndex);
        if (payout > 0) {
            save.Coins += payout;
            ShowIfSet(SuccessPanel, true);
            ShowCoins();
        }
        watched = 0;
    }
    // Saved after the counter is reset, so the payout and the new count reach the record together.
    Tolva_SaveLoad::SaveProgress();
    SetVideoCounts();
}

void Tolva_StoreManager::OpenGameURL(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= urlsArray.size()) {
        return;
    }
    Application::OpenURL(urlsArray[static_cast<std::size_t>(index)]);
}

void Tolva_StoreManager::CloseStore() {
    // Sets normal speed instead of restoring an earlier value, so closing the store also ends a
    // pause that was in force before it opened.
    Time::SetTimeScale(1.0f);
    // The sound setting decides, not the store: a player who switched sound off keeps it off.
    AudioListener::SetPause(!SaveData::Instance().isSound);
    gameObject()->SetActive(false);
}

void Tolva_StoreManager::PurchaseVirtualItem(int /*id*/) {}

void Tolva_StoreManager::RefreshFromRecord() {
    ShowCoins();
    if (isInitialized) {
        // A reset record may hold too few counters. Before Start has run this is left out, because
        // InitializeStore does it.
        EnsureCounters();
        SetVideoCounts();
    }
}

} // namespace tolva
