/*
 * Checks the switches that remote configuration puts in front of each ad placement. A test writes
 * or withholds a JSON answer, starts the ad services with Start, steps the simulated clock past
 * the moment the stored values are read, and then asks the switches component about single
 * placements. Answers pass through PlayerPrefs on their way to the switches, so several tests read
 * or seed the stored integers directly. The remote answer and any seeded values must be in place
 * before Start.
 */
#include "ads_fixture.hpp"

#include "platform/io/player_prefs.hpp"

namespace tolva {
namespace {

using test::AdsTest;

TEST_F(AdsTest, EverySwitchIsOffUntilTheStoredValuesLoadAndAFirstStartWithoutAFetchShowsEveryAd) {
    RemoteConfigClient::SetUrl(RemoteConfigClient::FileUrl(world().dataDir() / "unreachable.json"));
    Start(4096);
    // The two waits bracket the load: at 1.3 s nothing is readable yet, and at 1.3 + 0.2 = 1.5 s
    // it is. The other tests step 1.5 s for this reason.
    world().StepSeconds(1.3);
    EXPECT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::OnPause));
    EXPECT_FALSE(switches->CanShowBannerAd());
    world().StepSeconds(0.2);
    EXPECT_TRUE(switches->CanShowInterstitialAd(PlaceholderName::OnPause));
    EXPECT_TRUE(switches->CanShowBannerAd());
    EXPECT_FALSE(switches->IsHideAd());
    EXPECT_TRUE(world().LogContains("remote config: no answer", LogLevel::Warning));
}

TEST_F(AdsTest, AKeyMissingFromTheRemoteConfigurationSwitchesItsPlacementOffAndIsStoredAsZero) {
    RemoteConfig(R"({"BannerShow": true, "OnComplete": true, "OnPause": "yes"})");
    Start(4096);
    world().StepSeconds(1.5);
    EXPECT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::OnFailed));
    // The default of 7 is a value the switches do not store here, so reading 0 proves that the key
    // was really written and not just absent.
    EXPECT_EQ(PlayerPrefs::GetInt("OnFailed", 7), 0);
    EXPECT_TRUE(switches->CanShowInterstitialAd(PlaceholderName::OnComplete));
    EXPECT_EQ(PlayerPrefs::GetInt("OnComplete", 7), 1);
    // A member that is not a boolean counts as missing.
    EXPECT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::OnPause));
    EXPECT_EQ(PlayerPrefs::GetInt("LoadingScreen1", 7), 0);
}

TEST_F(AdsTest, TheStoredValuesOfAnEarlierFetchHoldWhenTheAnswerIsNotAnObject) {
    PlayerPrefs::SetInt("OnPause", 0);
    PlayerPrefs::SetInt("HideAllAds", 5);
    RemoteConfig("[true]");
    Start(4096);
    world().StepSeconds(1.5);
    EXPECT_FALSE(switches->CanShowInterstitialAd(PlaceholderName::OnPause));
    EXPECT_TRUE(switches->IsHideAd()) << "any non-zero stored value is on";
    // Gameplay was neither seeded nor delivered by the answer, so a key with no stored value at
    // all counts as on.
    EXPECT_TRUE(switches->CanShowInterstitialAd(PlaceholderName::Gameplay));
}

TEST_F(AdsTest, PlacementsWithoutASwitchOfTheirOwnFollowTheTable) {
    // The keys left out of this answer end up off as well, so a true in the table below cannot
    // come from a switch that happens to be on.
    RemoteConfig(R"({"AdaptiveShow": false, "AppOpenAd": false, "RewardedInterstitial": false})");
    Start(4096);
    world().StepSeconds(1.5);
    struct Case {
        PlaceholderName placement;
        bool interstitial;
    };
    for (const Case& c : {Case{PlaceholderName::AppOpenAd, true}, Case{PlaceholderName::TrackSelection, true},
                          Case{PlaceholderName::OnlyBanner, true}, Case{PlaceholderName::RewardedInterstital, true},
                          Case{PlaceholderName::PlayerSelection2, false}, Case{PlaceholderName::onReward, false},
                          Case{PlaceholderName::CutSceneToGamePlay, false}}) {
        EXPECT_EQ(switches->CanShowInterstitialAd(c.placement), c.interstitial) << PlaceholderNameText(c.placement);
    }
    // Each of these questions concerns one placement only. OnPause is answered true although
    // AdaptiveShow and RewardedInterstitial are both false.
    EXPECT_TRUE(switches->isShowAdaptive(PlaceholderName::OnPause));
    EXPECT_FALSE(switches->isShowAdaptive(PlaceholderName::adaptiveBanner));
    EXPECT_FALSE(switches->isShowAppOpen(PlaceholderName::AppOpenAd));
    EXPECT_FALSE(switches->isShowRewardInterstitial(PlaceholderName::RewardedInterstital));
    EXPECT_TRUE(switches->isShowRewardInterstitial(PlaceholderName::OnPause));
}

TEST_F(AdsTest, ADuplicateGoesAwayWithoutTakingTheLiveSwitchesHandler) {
    RemoteConfig(R"({"OnPause": true})");
    Start(4096);
    AdsRemoteConfigManager* live = switches;
    world().StepSeconds(1.3);
    GameObject::Create("again")->AddComponent<AdsRemoteConfigManager>();
    world().Step(2);
    // The static Instance must still name the first component after the second has had two frames
    // to remove itself.
    EXPECT_EQ(AdsRemoteConfigManager::Instance.get(), live);
    RemoteConfig(R"({"OnPause": false})");
    AdsRemoteConfigManager::FetchConfiguration();
    world().Step();
    EXPECT_FALSE(live->CanShowInterstitialAd(PlaceholderName::OnPause)) << "the live handler still hears fetches";
}

} // namespace
} // namespace tolva
