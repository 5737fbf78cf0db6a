#pragma once

#include "core/reward_receiver.hpp"
#include "platform/ui/button.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

#include <vector>

namespace tolva {

// One offer: a button that plays a rewarded video, the panel that shows it, and what it pays.
struct Rewarded_Videos_Properties {
    enum class RewardType : int { coinsBoost = 0, revivePlayer = 1, skipLevel = 2, rewardItem = 3 };

    RewardType rewardType = RewardType::coinsBoost;
    Ref<GameObject> rewardPanel;
    // Its object or a descendant may carry an animator with a "NoVideoAnim" state.
    Ref<Button> AdVideoBtn;

    void VisitRefs(RefVisitor& visitor) { visitor(rewardPanel, AdVideoBtn); }
};

// Buttons that offer a reward for watching a video. Whether a video can be offered is asked once,
// a second after the panel first opens. The level's part of a reward goes to the level controller; a
// screen's part (the menu's coin bonus, the garage's vehicle) goes to the RewardReceiver in the scene.
class Tolva_OfferWall : public Component {
public:
    std::vector<Rewarded_Videos_Properties> videosProperties;
    int rewardIndex = 0;  // entry whose button was pressed last
    bool isVideo = false; // a video was available when asked

    void Start() override;
    void Refs(RefVisitor& visitor) override { visitor(videosProperties); }

    void ShowRewardedVideo(int _Index);
    void RewardedVideoCompleted();
    void DisableOfferWalls();
    void EnableOfferWalls();

private:
    void SetupOfferWalls();
    Sequence CheckVideoAvailability();
    void SetOfferWallsActive(bool active);
    void PayScreen(OfferWallRewardKind kind);

    // The screen's part of the reward now being paid, bound when its video was asked for.
    BoundAction m_screenReward;
};

} // namespace tolva
