/*
 * Checks the static Tolva_AdsManager facade, which decides from the placement switches, the
 * network state and the ad manager's readiness whether a request goes through. The fixture
 * registers two test components, one answering the switch questions and one recording the calls
 * that arrive. Tests set the switches or readiness, call the facade and compare the recorded calls
 * in order, so an unwanted extra call fails too. The last test registers neither component, to
 * cover a scene without ads.
 */
#include "core/ad_services.hpp"
#include "core/tolva_ads_manager.hpp"
#include "platform/io/application.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Switches whose answers a test sets; stands where the advertising subsystem's switches will be.
class TableSwitches : public AdPlacementSwitches {
public:
    bool hideAll = false;
    bool banner = true;
    bool adaptive = true;
    bool rewardedInterstitial = true;
    std::map<PlaceholderName, bool> interstitial;

    bool IsHideAd() const override { return hideAll; }
    bool CanShowBannerAd() const override { return banner; }
    // A placement missing from the map is allowed, so a test lists only those it wants switched
    // off.
    bool CanShowInterstitialAd(PlaceholderName p) const override {
        auto it = interstitial.find(p);
        return it == interstitial.end() || it->second;
    }
    bool isShowAdaptive(PlaceholderName) const override { return adaptive; }
    bool isShowRewardInterstitial(PlaceholderName) const override { return rewardedInterstitial; }
};

// An ad manager that records what the facade asked of it.
class RecordingManager : public AdManagerApi {
public:
    bool loaded = true;
    bool videoReady = true;
    std::vector<std::string> calls;
    BoundAction lastReward;

    bool isInterstitialAdsLoaded() override { return loaded; }
    void ShowInterstitialAds() override { calls.push_back("interstitial"); }
    void ShowPrimaryBanner() override { calls.push_back("banner"); }
    void HidePrimaryBanner() override { calls.push_back("hide banner"); }
    void showAdaptiveBanner() override { calls.push_back("adaptive"); }
    void hideAdaptiveBanner() override { calls.push_back("hide adaptive"); }
    bool IsRewardedVideoesAvailable() override { return videoReady; }
    // Keeps the reward without running it, so a test decides when, or whether, the video counts as
    // watched.
    void ShowRewardedVideo(BoundAction reward) override {
        calls.push_back("rewarded video");
        lastReward = std::move(reward);
    }
    // Shares videoReady with the rewarded video query, so one flag controls both kinds of rewarded
    // ad.
    bool isRewardedInterstitialAdReady() override { return videoReady; }
    void ShowRewardedInterstitialAd(BoundAction reward, BoundAction) override {
        calls.push_back("rewarded interstitial");
        lastReward = std::move(reward);
    }
};

class AdFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The components are created inside the scene, and the fixture holds plain pointers to
        // them that it must not delete.
        world.BuildScene("Ads", [this] {
            GameObject* go = GameObject::Create("ads");
            switches = go->AddComponent<TableSwitches>();
            manager = go->AddComponent<RecordingManager>();
        });
        AdPlacementSwitches::Register(switches);
        AdManagerApi::Register(manager);
    }
    void TearDown() override {
        // Unregistering has to happen here: world is destroyed after TearDown, and the
        // registrations would otherwise go on pointing at components of a scene that is gone.
        AdPlacementSwitches::Register(nullptr);
        AdManagerApi::Register(nullptr);
    }
    TestWorld world;
    TableSwitches* switches = nullptr;
    RecordingManager* manager = nullptr;
};

TEST_F(AdFacadeTest, ASwitchedOffInterstitialShowsTheStandardBannerInstead) {
    switches->interstitial[PlaceholderName::OnPause] = false;
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnPause, "Gameplay");
    EXPECT_EQ(manager->calls, std::vector<std::string>{"banner"});
}

TEST_F(AdFacadeTest, TheResultPanelsGetTheAdaptiveBannerBackAndOtherScreensTheStandardOne) {
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnComplete, "Gameplay");
    // The facade sets this pair of flags on the manager to say which banner returns once the
    // interstitial closes. OnComplete asks for the adaptive one, and LevelSelection below must
    // flip both flags, not just add the other.
    EXPECT_FALSE(manager->isShowBannerAfterInterCallBack);
    EXPECT_TRUE(manager->isShowAdaptiveAfterInterCallBack);
    EXPECT_TRUE(world.LogContains("Show Ad Called ----------> Sequence ID : OnComplete | Scene : Gameplay"));
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::LevelSelection, "Level Selection");
    EXPECT_TRUE(manager->isShowBannerAfterInterCallBack);
    EXPECT_FALSE(manager->isShowAdaptiveAfterInterCallBack);
    // No banner call appears: the facade leaves only the flags behind and does not show a banner
    // itself.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"interstitial", "interstitial"}));
}

TEST_F(AdFacadeTest, AnInterstitialThatIsNotLoadedIsLoggedAndLeavesTheFlagsAlone) {
    manager->loaded = false;
    // OnComplete would turn this flag off if the interstitial were shown, so its staying true
    // proves that the flags are set only after the loaded check.
    manager->isShowBannerAfterInterCallBack = true;
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnComplete, "Gameplay");
    EXPECT_TRUE(world.LogContains("interstitial not availabile"));
    EXPECT_TRUE(manager->isShowBannerAfterInterCallBack);
    EXPECT_FALSE(manager->isShowAdaptiveAfterInterCallBack);
    EXPECT_TRUE(manager->calls.empty());
}

TEST_F(AdFacadeTest, HideAllAdsStopsEveryAdButRewardedOnesAndHiding) {
    switches->hideAll = true;
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::Gameplay, "Endless");
    Tolva_AdsManager::ShowBanner();
    Tolva_AdsManager::ShowAdaptiveBanner();
    // videoReady is still true in the manager, so the false answer comes from the hide-all switch.
    EXPECT_FALSE(Tolva_AdsManager::IsVideoAvailable());
    EXPECT_FALSE(Tolva_AdsManager::IsRewardedInterstitialAvailble());
    // Asked for directly, rewarded ads still go through although the queries above deny them.
    // Screens that respect the switch therefore have to query first.
    Tolva_AdsManager::ShowRewardedVideo({});
    Tolva_AdsManager::ShowRewardedInterstitial({}, {});
    Tolva_AdsManager::HideBanner();
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"rewarded video", "rewarded interstitial", "hide banner"}));
}

TEST_F(AdFacadeTest, OfflineTheShowsAndQueriesReturnAtOnceButHidingGoesThrough) {
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    Tolva_AdsManager::ShowRewardedVideo({});
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnPause, "Gameplay");
    Tolva_AdsManager::ShowBanner();
    EXPECT_FALSE(Tolva_AdsManager::IsVideoAvailable());
    Tolva_AdsManager::HideBanner();
    Tolva_AdsManager::HideAdaptiveBanner();
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"hide banner", "hide adaptive"}));
    // An empty BoundAction tests as false, so this shows that no reward was ever handed over.
    EXPECT_FALSE(manager->lastReward) << "offline, the reward callback never reaches the manager";
    // A carrier network counts as online.
    Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(Tolva_AdsManager::IsVideoAvailable());
}

TEST_F(AdFacadeTest, ARewardCallbackDoesNothingOnceItsScreenIsGone) {
    int rewards = 0;
    GameObject* screen = GameObject::Create("screen");
    // The callback is bound to the screen object, which takes its target away when destroyed.
    // Calling the stored reward afterwards stands for a video that ends after the player has left
    // the screen.
    Tolva_AdsManager::ShowRewardedVideo(BoundAction(screen, [&rewards] { ++rewards; }));
    Destroy(screen);
    // Gives the destruction a frame to take effect before the reward is called.
    world.Step();
    manager->lastReward();
    EXPECT_EQ(rewards, 0);
}

TEST(AdFacadeAbsentTest, WithNothingPresentTheOperationsWarnAndTheQueriesAnswerFalse) {
    TestWorld world;
    // An empty scene and no registration: the facade finds neither switches nor manager.
    world.BuildScene("Empty", [] {});
    Tolva_AdsManager::HideBanner();
    EXPECT_TRUE(world.LogContains(" Ads Instance Not Found !", LogLevel::Warning));
    world.ClearLog();
    Tolva_AdsManager::HideAdaptiveBanner();
    // The exact text is compared because this message lacks the leading space that the HideBanner
    // warning above has.
    ASSERT_EQ(world.log().size(), 1u);
    EXPECT_EQ(world.log()[0].text, "Ads Instance Not Found !");
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnPause, "Gameplay");
    EXPECT_TRUE(world.LogContains("Instance Not Found !", LogLevel::Warning));
    EXPECT_FALSE(Tolva_AdsManager::IsVideoAvailable());
    EXPECT_FALSE(Tolva_AdsManager::IsRewardedInterstitialAvailble());
    int rewards = 0;
    GameObject* screen = GameObject::Create("screen");
    Tolva_AdsManager::ShowRewardedVideo(BoundAction(screen, [&rewards] { ++rewards; }));
    // Ten frames give a delayed reward time to show up; without a manager it must not be paid at
    // all.
    world.Step(10);
    EXPECT_EQ(rewards, 0);
}

} // namespace
} // namespace tolva
