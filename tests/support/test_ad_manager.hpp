#pragma once

// An ad manager for screen tests: rewarded videos are ready or not as the test says, and a shown
// video pays only when the test lets the network deliver its reward, as a real one does a moment later.

#include "core/ad_services.hpp"

#include <utility>

namespace tolva::test {

class TestAdManager : public AdManagerApi {
public:
    bool videoReady = true;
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
    }
    bool isRewardedInterstitialAdReady() override { return false; }
    void ShowRewardedInterstitialAd(BoundAction, BoundAction) override {}

private:
    BoundAction m_pending;
};

} // namespace tolva::test
