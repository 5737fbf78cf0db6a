#pragma once

// The store panel of the menus: tabs, three rewarded-video offers that pay coins (one per video, two
// after a number of videos whose progress the record keeps), virtual items, and links to other games.

#include "platform/core/bound_action.hpp"
#include "platform/ui/button.hpp"
#include "platform/graphics/material.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/text.hpp"
#include "frontend/scene_loading.hpp"

#include <string>
#include <vector>

namespace tolva {

struct StoreRewarded {
    int videoCount = 0; // videos needed for the payout
    // May hold an animator with a "NoVideoAnim" state.
    Ref<GameObject> rewardedBtn;

    void VisitRefs(RefVisitor& v) { v(rewardedBtn); }
};

struct VirtualItem {
    std::string Name;
    std::string ItemKey;
    int Price = 0;
    int AmountToGive = 0;
    TexturePtr Icon;
    // Children "Name" (text), "Price" (text) and "Icon" (image).
    Ref<Button> ItemButton;

    void VisitRefs(RefVisitor& v) { v(ItemButton); }
};

class Tolva_StoreManager : public Component {
public:
    std::vector<std::string> urlsArray;
    std::vector<Ref<GameObject>> panelArray; // tab pages
    // Tab buttons: child 0 is the highlight, child 1 carries the label.
    std::vector<Ref<GameObject>> btnsArray;
    std::vector<StoreRewarded> rewardedProps; // offers 0, 1 and 2
    Ref<Text> videoCount1, videoCount2;
    Ref<GameObject> SuccessPanel;
    Ref<Text> Coins, Coins2;
    int SequenceID = 0;
    std::vector<VirtualItem> VirtualItems;

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void Refs(RefVisitor& v) override {
        v(panelArray, btnsArray, rewardedProps, videoCount1, videoCount2, SuccessPanel, Coins, Coins2, VirtualItems);
    }

    void OpenTab(int index);
    void CheckVideoStatus(int index);
    // The reward action of offer `offerIndex`, bound when its video was asked for.
    void RewardedVideoCompleted(int offerIndex);
    void OpenGameURL(int index);
    void CloseStore();
    void PurchaseVirtualItem(int id);
    // Shows the record's coins and counters again (after a reset of the progress).
    void RefreshFromRecord();

private:
    void InitializeStore();
    void EnsureCounters();
    void SetVideoCounts();
    void ShowCoins();

    int rewardBtnIndex = 0;
    bool _isConnected = false;
    bool isInitialized = false;
    bool m_started = false;
};

} // namespace tolva
