#pragma once

// An ad manager for screen tests: rewarded videos are ready or not as the test says, and a shown
// video pays a moment later, as a real network's does: when the test lets it, or by itself a number of
// frames after it was shown.

#include "core/ad_services.hpp"

#include <utility>

namespace tolva::test {

class RewardedVideoAds : public AdManagerApi {
public:
    bool videoReady = true;
    // Frames after which a shown video ends by itself; -1 waits for PayReward or CloseWithoutReward.
    int payAfterFrames = -1;
    // Whether a video that ends by itself pays (false: the player closed it early).
    bool paysReward = true;
    int videosShown = 0;
    int interstitialsShown = 0;

    bool rewardPending() const { return static_cast<bool>(m_pending); }
    // The network's reward notice for the video being shown.
    void PayReward() {
        BoundAction reward = std::exchange(m_pending, BoundAction());
        reward();
    }
    // The reward of the video being shown, to be paid later by the test.
    BoundAction TakeReward() { return std::exchange(m_pending, BoundAction()); }
    // The player closes the video before it pays.
    void CloseWithoutReward() { m_pending = BoundAction(); }

    void Update() override {
        if (payAfterFrames >= 0 && m_pending && --m_framesLeft <= 0) {
            BoundAction reward = std::exchange(m_pending, BoundAction());
            if (paysReward) {
                reward();
            }
        }
    }

    bool isInterstitialAdsLoaded() override { return true; }
    void ShowInterstitialAds() override { ++interstitialsShown; }
    void ShowPrimaryBanner() override {}
    void HidePrimaryBanner() override {}
    void showAdaptiveBanner() override {}
    void hideAdaptiveBanner() override {}
    bool IsRewardedVideoesAvailable() override { return videoReady; }
    void ShowRewardedVideo(BoundAction rewardedFuction) override {
        ++videosShown;
        m_pending = std::move(rewardedFuction);
        m_framesLeft = payAfterFrames;
    }
    bool isRewardedInterstitialAdReady() override { return false; }
    void ShowRewardedInterstitialAd(BoundAction, BoundAction) override {}

private:
    BoundAction m_pending;
    int m_framesLeft = 0;
};

} // namespace tolva::test
