#pragma once

#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/button.hpp"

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
// a second after the panel first opens; the reward goes to whichever screen controller is in the scene.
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
};

} // namespace tolva
