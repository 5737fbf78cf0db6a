#pragma once

// How the rewarded-video offer buttons of a panel pay into the screen they sit on, without knowing the
// screen: the screen's controller implements this, and the offer wall finds it in the scene when a
// video is asked for. The action is made at that moment, so it pays for what was on screen when the
// player pressed, not for whatever is shown when the reward arrives.

#include "platform/core/bound_action.hpp"

namespace tolva {

enum class OfferWallRewardKind { coinsBoost, rewardItem };

class RewardReceiver {
public:
    virtual ~RewardReceiver() = default;
    // The action that pays this kind of reward for what the screen shows now; an empty action when the
    // screen pays nothing for it.
    virtual BoundAction OfferWallReward(OfferWallRewardKind kind) = 0;
};

} // namespace tolva
