/*
 * Drives the whole ad manager against simulated ad networks and a stepped clock, from start-up
 * through loading, showing and closing to the reward or the returning banner. The memory size
 * given to Start picks the device tier, which decides which formats exist, and an optional
 * callback changes the manager's settings first. On middle and top devices an app-open ad comes up
 * by itself, so tests of other ads there let it show and close before they begin. The checks read
 * the manager's flags, the load counts of the networks, the ad on screen and the log.
 */
#include "ads_fixture.hpp"

#include "core/tolva_ads_manager.hpp"

namespace tolva {
namespace {

using test::AdsTest;
using test::CallbackTarget;

// One and a half frames at 60 frames a second, 0.025 s. An event is only noticed on a frame, so a
// measured time can be off by about one frame.
constexpr double kFrameSlack = 1.5 / 60.0;

TEST_F(AdsTest, EachDeviceTierLoadsItsFormatsAndOnlyTheTopOneUsesOvra) {
    struct Case {
        int memory;
        bool threeGb;
        bool aboveThree;
        int appOpen;
        int rewardedInterstitial;
        int rewarded;
        int ovraInit;
    };
    // One row per tier. The flags add up instead of excluding each other: 3000 MB sets the
    // two-gigabyte and the three-gigabyte flag, 4096 MB sets all three.
    for (const Case& c : {Case{2048, false, false, 0, 0, 0, 0}, Case{3000, true, false, 1, 1, 0, 0},
                          Case{4096, true, true, 1, 1, 1, 1}}) {
        // Load and initialise counts are compared with exact numbers, so each row needs networks
        // that have counted nothing yet.
        Renew();
        Start(c.memory);
        // Long enough for the latest of the delayed loads, so that an expected 0 means the format
        // is left out and not merely late.
        world().StepSeconds(12.0);
        EXPECT_EQ(MyAdsManager::AdsForTwoGB, true) << c.memory;
        EXPECT_EQ(MyAdsManager::AdsForThreeGB, c.threeGb) << c.memory;
        EXPECT_EQ(MyAdsManager::AdsForAboveThree, c.aboveThree) << c.memory;
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::Interstitial), 1) << c.memory;
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::AppOpen), c.appOpen) << c.memory;
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::RewardedInterstitial), c.rewardedInterstitial)
            << c.memory;
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::Rewarded), c.rewarded) << c.memory;
        EXPECT_EQ(networks().initializeCalls(AdNetworkId::Ovra), c.ovraInit) << c.memory;
        EXPECT_EQ(world().LogContains("Ovra Ads initialization complete."), c.ovraInit == 1) << c.memory;
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Ovra, AdFormat::Interstitial), c.ovraInit) << c.memory;
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Ovra, AdFormat::Rewarded), c.ovraInit) << c.memory;
    }
}

TEST_F(AdsTest, TheAppOpenAdComesFiveSecondsAfterInitialisationOnTopDevicesAndThreePointEightOnMiddleOnes) {
    // The delay runs from the end of initialisation, not from the start of the process, which is
    // why both moments are measured and subtracted.
    for (const auto& [memory, after] : {std::pair{4096, 5.0}, std::pair{3000, 3.8}}) {
        Renew();
        Start(memory);
        const double initialised = UntilInitialised();
        const double shown = UntilAdShown();
        ASSERT_NE(networks().fullScreenAd(), nullptr) << memory;
        EXPECT_EQ(networks().fullScreenAd()->format, AdFormat::AppOpen);
        EXPECT_NEAR(shown - initialised, after, kFrameSlack) << memory;
        UntilAdClosed();
        // Two further seconds after the close give a reload time to show up in the count. It stays
        // at 1, so this ad appears once in a run.
        world().StepSeconds(2.0);
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::AppOpen), 1) << "it is not reloaded";
        EXPECT_FALSE(manager->IsOpenAppAdAvailable());
    }
}

TEST_F(AdsTest, TestModeUsesThePublishedTestIdsAndALightDeviceInLiveModeItsOwnIds) {
    Start(4096);
    EXPECT_EQ(manager->primaryInterstitalId, "test-unit/interstitial");
    EXPECT_EQ(manager->primaryBannerId, "test-unit/banner");
    // In test mode the adaptive banner shares the unit of the standard one, whereas live mode
    // keeps separate ids for the two.
    EXPECT_EQ(manager->primaryAdaptiveId, "test-unit/banner");
    EXPECT_EQ(manager->primaryRewardedId, "test-unit/rewarded");
    EXPECT_EQ(manager->primaryOpenAppAdsId, "test-unit/app-open");
    EXPECT_EQ(manager->primaryRewardedInterstitalId, "test-unit/rewarded-interstitial");
    EXPECT_EQ(manager->appID, "test-app~0000000001");
    world().StepSeconds(8.0);
    EXPECT_TRUE(world().LogContains("Ovra initialises game 5201377 in test mode"));

    Renew();
    // The callback has to take effect before the manager settles its ids. On a 2048 MB device the
    // light ids then overwrite the general fields, so the rest of the manager reads a single field
    // whatever the tier.
    Start(2048, Quick(), [](MyAdsManager& ads) {
        ads.adType = AdType::LiveAds;
        ads.primaryInterstitalId = "live/interstitial";
        ads.primaryInterstitalId_Two_Gb = "live/interstitial-light";
        ads.primaryBannerId = "live/banner";
        ads.primaryBannerId_Two_Gb = "live/banner-light";
        ads.primaryAdaptiveId = "live/adaptive";
        ads.primaryAdaptiveTwoGb = "live/adaptive-light";
    });
    EXPECT_EQ(manager->primaryInterstitalId, "live/interstitial-light");
    EXPECT_EQ(manager->primaryBannerId, "live/banner-light");
    EXPECT_EQ(manager->primaryAdaptiveId, "live/adaptive-light");
}

TEST_F(AdsTest, OfflineOrWithEveryAdHiddenNoNetworkIsEverInitialised) {
    for (const bool offline : {true, false}) {
        Renew();
        if (offline) {
            Application::SetInternetReachability(NetworkReachability::NotReachable);
        } else {
            // The second pass is online and has banners switched on, so HideAllAds alone must be
            // what stops the networks.
            RemoteConfig(R"({"HideAllAds": true, "BannerShow": true})");
        }
        Start(4096);
        world().StepSeconds(3.0);
        // The network coming back later changes nothing.
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        // Whether ads may run is decided once during start-up. After 3 s that decision has been
        // taken, and six more seconds online must not bring a late initialisation.
        world().StepSeconds(6.0);
        EXPECT_EQ(networks().initializeCalls(AdNetworkId::Primary), 0) << offline;
        EXPECT_EQ(networks().initializeCalls(AdNetworkId::Ovra), 0) << offline;
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::Interstitial), 0) << offline;
        EXPECT_FALSE(Tolva_AdsManager::IsVideoAvailable());
    }
}

TEST_F(AdsTest, TheWaterfallShowsThePreferredNetworkAndKeepsTheOtherLoaded) {
    // The priority is set before the start. The app-open ad still comes first, and the two waits
    // that follow take it out of the way.
    Start(4096, Quick(), [](MyAdsManager& ads) { ads.adPriority = AdPriority::Ovra; });
    UntilAdShown();
    UntilAdClosed();
    world().StepSeconds(2.0);
    // Both networks must be ready here; otherwise an Ovra ad on screen would only show that it was
    // the sole one available, not that it was preferred.
    ASSERT_TRUE(manager->isOvraInterstitialReady());
    ASSERT_TRUE(manager->isprimaryInterstitialLoaded());
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::LevelSelection, "Level Selection");
    EXPECT_TRUE(world().LogContains("Show Ad Called ----------> Sequence ID : LevelSelection | Scene : Level Selection"));
    UntilAdShown(1.0);
    ASSERT_NE(networks().fullScreenAd(), nullptr);
    EXPECT_EQ(networks().fullScreenAd()->network, AdNetworkId::Ovra);
    // Showing one network's ad uses up that ad alone, so the other stays ready as the fallback for
    // the next show.
    EXPECT_TRUE(manager->isprimaryInterstitialLoaded());
}

TEST_F(AdsTest, WithNothingLoadedThePreferredNetworkIsAskedAgainFirst) {
    AdNetworkBehaviour behaviour = Quick();
    // A fill of 0.0 makes every load of the format fail, which leaves both networks without an
    // interstitial for the whole test.
    behaviour.Of(AdNetworkId::Primary, AdFormat::Interstitial).fill = 0.0;
    behaviour.Of(AdNetworkId::Ovra, AdFormat::Interstitial).fill = 0.0;
    Start(4096, behaviour);
    world().StepSeconds(14.0);
    // The first load and its three retries; after that the failed ad stays and is not asked for again.
    EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::Interstitial), 4);
    EXPECT_EQ(networks().loadCalls(AdNetworkId::Ovra, AdFormat::Interstitial), 3);
    // With nothing to show, the request turns into a load. Ovra goes from 3 calls to 4, while
    // Primary stays at 4 because its failed ad is still held.
    manager->ShowInterstitialAds();
    world().StepSeconds(1.0);
    EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::Interstitial), 4);
    EXPECT_EQ(networks().loadCalls(AdNetworkId::Ovra, AdFormat::Interstitial), 4);
}

TEST_F(AdsTest, AfterAResultPanelInterstitialTheAdaptiveBannerComesBackAndAfterOthersTheStandardOne) {
    // The lightest tier has no app-open ad, so the first full-screen ad in this test is the
    // interstitial it asks for.
    Start(2048);
    world().StepSeconds(4.0);
    ASSERT_TRUE(manager->isprimaryInterstitialLoaded());
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnComplete, "Gameplay");
    UntilAdShown(1.0);
    const double closed = UntilAdClosed();
    // 0.7 s in all, enough for the delay after the close and for the banner's own load.
    world().StepSeconds(0.2 + 0.2 + 0.3);
    EXPECT_TRUE(manager->isAdaptiveBannerShowing);
    // The two banners are told apart by size: 300 by 250 is the adaptive one at its default
    // setting, 320 by 50 the standard one.
    EXPECT_EQ(bannersOfSize(300, 250), 1u);
    EXPECT_TRUE(manager->adaptiveBannerScreen->activeSelf());

    // The adaptive banner is taken down first, so that finding it absent at the end says something
    // about the second interstitial.
    Tolva_AdsManager::HideAdaptiveBanner();
    world().StepSeconds(2.0);
    ASSERT_TRUE(manager->isprimaryInterstitialLoaded());
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::Gameplay, "Endless");
    UntilAdShown(1.0);
    const double second = UntilAdClosed();
    // At most 120 frames, about 2 s. Stepping frame by frame gives the moment the banner appears,
    // which the next line compares with the close.
    EXPECT_TRUE(world().StepUntil([this] { return manager->isBannerShowing; }, 120));
    EXPECT_NEAR(Time::realtimeAsDouble() - second, 0.4 + 0.2, 0.05) << "0.4 s, and the banner's load";
    EXPECT_EQ(bannersOfSize(320, 50), 1u);
    EXPECT_FALSE(manager->isAdaptiveBannerShowing);
    (void)closed;
}

TEST_F(AdsTest, ABannerHiddenWhileItLoadsStaysHiddenAndTheNextShowShowsTheSameView) {
    Start(2048);
    world().StepSeconds(3.0);
    Tolva_AdsManager::ShowBanner();
    // Both calls fall within one frame, so the hide arrives while the load is still under way.
    // When the load ends, the later wish to hide must win over the earlier show.
    Tolva_AdsManager::HideBanner();
    world().StepSeconds(1.0);
    EXPECT_FALSE(manager->isBannerShowing);
    EXPECT_FALSE(manager->simpleBanner->activeSelf());
    EXPECT_TRUE(networks().bannersOnScreen().empty());
    Tolva_AdsManager::ShowBanner();
    // A single frame is enough because the view finished loading while it was hidden; the show
    // only has to reveal it.
    world().Step();
    EXPECT_TRUE(manager->isBannerShowing);
    EXPECT_TRUE(manager->simpleBanner->activeSelf());
    EXPECT_EQ(bannersOfSize(320, 50), 1u);
    Tolva_AdsManager::ShowBanner();
    world().StepSeconds(1.0);
    // Three shows and one load: the second show reused the hidden view, and the third found it
    // already on screen.
    EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::Banner), 1);
}

TEST_F(AdsTest, ARefreshAfterAHideDoesNotPutABlackBarOnScreen) {
    AdNetworkBehaviour behaviour = Quick();
    // The network loads a new banner into the same view every second, without being asked by the
    // manager.
    behaviour.Of(AdNetworkId::Primary, AdFormat::Banner).refresh = 1.0;
    Start(2048, behaviour);
    world().StepSeconds(3.0);
    Tolva_AdsManager::ShowBanner();
    // At 0.5 s the first banner is up but its refresh at 1 s is still to come, so the hide falls
    // between the two.
    world().StepSeconds(0.5);
    ASSERT_TRUE(manager->isBannerShowing);
    Tolva_AdsManager::HideBanner();
    world().StepSeconds(2.5);
    // At least one load beyond the first proves that a refresh did happen while the banner was
    // hidden. Without it, the checks below would pass without testing anything.
    EXPECT_GE(networks().loadCalls(AdNetworkId::Primary, AdFormat::Banner), 2);
    EXPECT_FALSE(manager->isBannerShowing);
    // simpleBanner is the black screen behind the banner. If a refresh were handled like a first
    // load, it would switch this on with no banner in front.
    EXPECT_FALSE(manager->simpleBanner->activeSelf());
    EXPECT_TRUE(networks().bannersOnScreen().empty());
}

TEST_F(AdsTest, TheAdaptiveBannerHasItsConfiguredSizeAndPlaceAndIsRebuiltAfterItsCloseNotice) {
    for (const adaptiveBanner type : {adaptiveBanner::Adaptive, adaptiveBanner::Banner}) {
        Renew();
        Start(2048, Quick(), [type](MyAdsManager& ads) {
            // The configured type chooses the size only. Both types are shown through the same
            // adaptive calls and the same black screen, and both must keep the chosen corner.
            ads._BannerType = type;
            ads.adaptiveBannerPosition = AdPosition::BottomRight;
        });
        world().StepSeconds(3.0);
        Tolva_AdsManager::ShowAdaptiveBanner();
        world().StepSeconds(1.0);
        ASSERT_EQ(networks().bannersOnScreen().size(), 1u);
        const BannerOnScreen shown = networks().bannersOnScreen().front();
        EXPECT_EQ(shown.size.width, type == adaptiveBanner::Adaptive ? 300 : 320);
        EXPECT_EQ(shown.size.height, type == adaptiveBanner::Adaptive ? 250 : 50);
        EXPECT_EQ(shown.position, AdPosition::BottomRight);
        EXPECT_TRUE(manager->adaptiveBannerScreen->activeSelf());

        // The player opens the advertiser's page and comes back: the view is dropped, and the next
        // show builds a new one.
        ASSERT_TRUE(networks().ClickBanner(shown.view));
        // Leaves time for the opened notice and the closed notice to arrive, in that order.
        world().StepSeconds(1.5);
        EXPECT_TRUE(world().LogContains("HandleAdOpened event received"));
        EXPECT_TRUE(world().LogContains("HandleAdClosed event received"));
        EXPECT_FALSE(manager->isAdaptiveBannerShowing);
        EXPECT_FALSE(manager->adaptiveBannerScreen->activeSelf());
        // Dropping the view is what makes the next show build a new one; a view kept here would be
        // revealed again instead.
        EXPECT_EQ(manager->adaptiveBannerView, nullptr);
        EXPECT_TRUE(networks().bannersOnScreen().empty());
        Tolva_AdsManager::ShowAdaptiveBanner();
        world().StepSeconds(1.0);
        // One load for the first view and one for its replacement. The differing view below
        // confirms that the old one was not reused.
        EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::Banner), 2);
        ASSERT_EQ(networks().bannersOnScreen().size(), 1u);
        EXPECT_NE(networks().bannersOnScreen().front().view, shown.view);
    }
}

TEST_F(AdsTest, ARewardedVideoPaysOnceJustAfterItsRewardNoticeEvenWhenTheNoticeComesLateAndTwice) {
    AdNetworkBehaviour behaviour = Quick();
    AdFormatBehaviour& rewarded = behaviour.Of(AdNetworkId::Primary, AdFormat::Rewarded);
    // The hardest order for the manager: the ad closes first, the reward notice follows after the
    // longest delay the network is known for, and then that notice is repeated.
    rewarded.rewardOrder = RewardOrder::AfterClose;
    rewarded.rewardGap = PrimaryAdsSdk::kLongestRewardDelay;
    rewarded.duplicate = 1.0;
    // The rewarded video exists only on the top tier, hence 4096 MB.
    Start(4096, behaviour);
    UntilAdShown();
    UntilAdClosed();
    world().StepSeconds(2.0);
    ASSERT_TRUE(manager->IsPrimaryRewardedVideoAvailable());
    GameObject* screen = GameObject::Create("screen");
    int paid = 0;
    double paidAt = 0.0;
    // The action is bound to the screen object, which therefore has to exist before the show and
    // stay alive until the reward is paid.
    Tolva_AdsManager::ShowRewardedVideo(BoundAction(screen, [&paid, &paidAt] {
        ++paid;
        paidAt = Time::realtimeAsDouble();
    }));
    UntilAdShown(1.0);
    ASSERT_EQ(networks().fullScreenAd()->format, AdFormat::Rewarded);
    const double closed = UntilAdClosed();
    world().StepSeconds(3.0);
    EXPECT_EQ(paid, 1);
    // The payment is counted from the notice and not from the close: the network's delay passes
    // first, then 0.2 s of the manager's own.
    EXPECT_NEAR(paidAt - closed, PrimaryAdsSdk::kLongestRewardDelay + 0.2, kFrameSlack);
    EXPECT_TRUE(manager->IsPrimaryRewardedVideoAvailable()) << "the next video is loaded";

    // Closed before its end: no reward notice, no reward.
    Tolva_AdsManager::ShowRewardedVideo(BoundAction(screen, [&paid] { ++paid; }));
    UntilAdShown(1.0);
    world().StepSeconds(0.3);
    networks().PressClose();
    world().StepSeconds(3.0);
    // Still 1 from the first video. The 3 s before this cover the longest reward delay, so a late
    // payment would have been seen.
    EXPECT_EQ(paid, 1);
}

TEST_F(AdsTest, AnOvraVideoPaysWhenCompletedAndNotWhenSkipped) {
    // Ovra takes part only on the top tier, so its video needs both the 4096 MB device and the
    // priority.
    Start(4096, Quick(), [](MyAdsManager& ads) { ads.adPriority = AdPriority::Ovra; });
    UntilAdShown();
    UntilAdClosed();
    world().StepSeconds(2.0);
    ASSERT_TRUE(manager->isOvraVideoReady());
    GameObject* screen = GameObject::Create("screen");
    int paid = 0;
    manager->ShowRewardedVideo(BoundAction(screen, [&paid] { ++paid; }));
    UntilAdShown(1.0);
    ASSERT_EQ(networks().fullScreenAd()->network, AdNetworkId::Ovra);
    UntilAdClosed();
    world().StepSeconds(1.0);
    EXPECT_EQ(paid, 1);
    EXPECT_TRUE(world().LogContains("Ovra Ads Rewarded Ad Completed"));

    world().StepSeconds(1.0);
    // The first video was used up by its show, so the second half depends on a new one having been
    // loaded after the close.
    ASSERT_TRUE(manager->isOvraVideoReady());
    manager->ShowRewardedVideo(BoundAction(screen, [&paid] { ++paid; }));
    UntilAdShown(1.0);
    // Closing as soon as the ad appears counts as a skip. The action passed this time raises the
    // same counter, so a wrong payment would make it 2.
    networks().PressClose();
    world().StepSeconds(2.0);
    EXPECT_EQ(paid, 1);
}

TEST_F(AdsTest, ARewardedVideoHidesTheBannerAndTheStandardBannerComesBackWhicheverWayItEnds) {
    struct Case {
        const char* what;
        AdPriority priority;
        bool closeEarly;
        bool ovraShowFails;
    };
    // The rows cover the separate ways out of a rewarded video: a reward, a close without one, the
    // same on the other network, and a show that never puts an ad on screen.
    for (const Case& c : {Case{"primary, watched", AdPriority::Primary, false, false},
                          Case{"primary, closed early", AdPriority::Primary, true, false},
                          Case{"Ovra, watched", AdPriority::Ovra, false, false},
                          Case{"Ovra, the show fails", AdPriority::Ovra, false, true}}) {
        Renew();
        AdNetworkBehaviour behaviour = Quick();
        // Set in every row, so that only the last one has its shows refused.
        behaviour.Of(AdNetworkId::Ovra, AdFormat::Rewarded).showFailure = c.ovraShowFails ? 1.0 : 0.0;
        Start(4096, behaviour, [&c](MyAdsManager& ads) { ads.adPriority = c.priority; });
        UntilAdShown();
        UntilAdClosed();
        world().StepSeconds(2.0);
        // The banner must be up beforehand; otherwise its hiding could not be observed.
        Tolva_AdsManager::ShowBanner();
        world().StepSeconds(1.0);
        ASSERT_TRUE(manager->isBannerShowing) << c.what;
        ASSERT_TRUE(manager->IsRewardedVideoesAvailable()) << c.what;
        GameObject* screen = GameObject::Create("screen");
        Tolva_AdsManager::ShowRewardedVideo(BoundAction(screen, [] {}));
        // One frame later the banner is already gone although the ad itself is still to come, so
        // hiding does not wait for the ad to open.
        world().Step();
        EXPECT_FALSE(manager->isBannerShowing) << c.what << ": hidden before the show";
        EXPECT_TRUE(networks().bannersOnScreen().empty()) << c.what;
        // A failed show brings up no ad, so waiting for one would fail. That row goes straight to
        // the banner's return.
        if (!c.ovraShowFails) {
            UntilAdShown(1.0);
            ASSERT_NE(networks().fullScreenAd(), nullptr) << c.what;
            EXPECT_EQ(networks().fullScreenAd()->network,
                      c.priority == AdPriority::Primary ? AdNetworkId::Primary : AdNetworkId::Ovra);
            if (c.closeEarly) {
                world().StepSeconds(0.3);
                networks().PressClose();
            }
            UntilAdClosed();
        }
        // 90 frames are about 1.5 s. The return has to come from each ending by itself, since no
        // test code asks for the banner again.
        EXPECT_TRUE(world().StepUntil([this] { return manager->isBannerShowing; }, 90)) << c.what;
        EXPECT_EQ(bannersOfSize(320, 50), 1u) << c.what;
        EXPECT_TRUE(manager->simpleBanner->activeSelf()) << c.what;
        EXPECT_FALSE(manager->isAdaptiveBannerShowing) << c.what;
    }
}

TEST_F(AdsTest, OnALightDeviceThereIsNoRewardedVideo) {
    Start(2048);
    world().StepSeconds(6.0);
    // This tier loads neither a rewarded video nor the rewarded interstitial that can replace it.
    EXPECT_FALSE(manager->IsRewardedVideoesAvailable());
    // Even an empty action is accepted here: with no ad to show, the call only leaves a line in
    // the log.
    manager->ShowRewardedVideo({});
    EXPECT_TRUE(world().LogContains("no video ad to show"));
}

// The double-reward offer: whatever happens, exactly one of the two actions runs.
class RewardedInterstitialTest : public AdsTest {
protected:
    // Counts instead of flags, so that an action run twice is caught as well as one that never
    // ran. A time of -1 means that the action has not run.
    struct Outcome {
        int rewards = 0;
        int skips = 0;
        double rewardAt = -1.0;
        double skipAt = -1.0;
    };
    // The actions write into the caller's outcome by reference, so it has to outlive every action
    // still pending. The tests step the world past the longest delay before an outcome goes out of
    // scope.
    void Offer(Outcome& outcome) {
        GameObject* screen = GameObject::Create("level");
        Tolva_AdsManager::ShowRewardedInterstitial(BoundAction(screen,
                                                               [&outcome] {
                                                                   ++outcome.rewards;
                                                                   outcome.rewardAt = Time::realtimeAsDouble();
                                                               }),
                                                   BoundAction(screen, [&outcome] {
                                                       ++outcome.skips;
                                                       outcome.skipAt = Time::realtimeAsDouble();
                                                   }));
    }
    // The middle tier is the one that has the rewarded interstitial but no rewarded video. The
    // app-open ad is let through first, so the next full-screen ad is the offered one.
    void StartReady(const AdNetworkBehaviour& behaviour = Quick()) {
        Start(3000, behaviour);
        UntilAdShown();
        UntilAdClosed();
        world().StepSeconds(1.0);
        ASSERT_TRUE(manager->isRewardedInterstitialAdReady());
    }
};

TEST_F(RewardedInterstitialTest, AWatchedAdPaysOnceATenthAfterItsRewardAndAnAdClosedAtOnceSkips) {
    StartReady();
    Outcome watched;
    Offer(watched);
    UntilAdShown(1.0);
    const double closed = UntilAdClosed();
    world().StepSeconds(2.0);
    EXPECT_EQ(watched.rewards, 1);
    EXPECT_EQ(watched.skips, 0);
    // The default reward notice comes just as the ad closes.
    EXPECT_NEAR(watched.rewardAt - closed, 0.1, kFrameSlack);

    world().StepSeconds(1.0);
    ASSERT_TRUE(manager->isRewardedInterstitialAdReady()) << "a new one has been loaded";
    Outcome dismissed;
    Offer(dismissed);
    UntilAdShown(1.0);
    // Closed on arrival, before any reward was earned, so the dismissal has to lead to the skip.
    networks().PressClose();
    world().StepSeconds(2.0);
    EXPECT_EQ(dismissed.rewards, 0);
    EXPECT_EQ(dismissed.skips, 1);
}

TEST_F(RewardedInterstitialTest, ARewardNoticeAfterTheDismissalStillWins) {
    AdNetworkBehaviour behaviour = Quick();
    AdFormatBehaviour& format = behaviour.Of(AdNetworkId::Primary, AdFormat::RewardedInterstitial);
    format.rewardOrder = RewardOrder::AfterClose;
    // The dismissal is known long before the reward here. A skip decided at the close would run
    // first, so it has to be held back for at least this delay.
    format.rewardGap = PrimaryAdsSdk::kLongestRewardDelay;
    format.duplicate = 1.0;
    StartReady(behaviour);
    Outcome outcome;
    Offer(outcome);
    UntilAdShown(1.0);
    const double closed = UntilAdClosed();
    world().StepSeconds(2.0);
    // Exactly one reward despite the repeated notice, and no skip once the reward has been taken.
    EXPECT_EQ(outcome.rewards, 1);
    EXPECT_EQ(outcome.skips, 0);
    EXPECT_NEAR(outcome.rewardAt - closed, PrimaryAdsSdk::kLongestRewardDelay + 0.1, kFrameSlack);
}

TEST_F(RewardedInterstitialTest, EveryFailedPresentationSkipsOnceAndAfterTheFourthNothingIsReloaded) {
    AdNetworkBehaviour behaviour = Quick();
    StartReady(behaviour);
    behaviour.Of(AdNetworkId::Primary, AdFormat::RewardedInterstitial).showFailure = 1.0;
    // The failure is switched on only after StartReady, so the start-up and the first load run
    // normally and just the presentations fail.
    networks().Configure(behaviour);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        // Up to 300 frames, about 5 s, for the replacement to load. On the first attempt the ad
        // from StartReady is already there.
        ASSERT_TRUE(world().StepUntil([this] { return manager->isRewardedInterstitialAdReady(); }, 300)) << attempt;
        Outcome outcome;
        Offer(outcome);
        world().StepSeconds(2.0);
        EXPECT_EQ(outcome.skips, 1) << attempt;
        EXPECT_EQ(outcome.rewards, 0) << attempt;
    }
    world().StepSeconds(3.0);
    EXPECT_FALSE(manager->isRewardedInterstitialAdReady()) << "the dead ad is dropped";
    // One load at the start and one after each of the first three failures, 1 + 3 = 4. The fourth
    // failure asks for nothing more.
    EXPECT_EQ(networks().loadCalls(AdNetworkId::Primary, AdFormat::RewardedInterstitial), 4);
    // With no ad at all, the offer is skipped too.
    Outcome none;
    Offer(none);
    // The skip for an absent ad is given a second to arrive.
    world().StepSeconds(1.0);
    EXPECT_EQ(none.skips, 1);
}

TEST_F(RewardedInterstitialTest, OfflineOrWithoutAManagerTheOfferIsSkipped) {
    StartReady();
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    Outcome offline;
    Offer(offline);
    // No frame passes between the offer and this check, so offline the skip runs inside the call
    // itself.
    EXPECT_EQ(offline.skips, 1);
    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    Destroy(manager->gameObject());
    // The destruction takes effect with the next frame; until then the manager could still answer
    // the offer.
    world().Step();
    Outcome alone;
    // The static entry point has to cope with having no manager behind it, and it too must skip
    // before it returns.
    Offer(alone);
    EXPECT_EQ(alone.skips, 1);
    EXPECT_EQ(alone.rewards + offline.rewards, 0);
}

TEST_F(RewardedInterstitialTest, OnAMiddleDeviceItStandsInForTheRewardedVideoAndBringsTheBannerBack) {
    StartReady();
    // On 3000 MB no rewarded video is ever loaded, so this true can only come from the rewarded
    // interstitial.
    EXPECT_TRUE(manager->IsRewardedVideoesAvailable());
    GameObject* screen = GameObject::Create("garage");
    int paid = 0;
    Tolva_AdsManager::ShowRewardedVideo(BoundAction(screen, [&paid] { ++paid; }));
    UntilAdShown(1.0);
    UntilAdClosed();
    world().StepSeconds(1.5);
    EXPECT_EQ(paid, 1);
    // The test never asked for a banner; it comes back as part of ending the rewarded ad.
    EXPECT_TRUE(manager->isBannerShowing);
}

TEST_F(AdsTest, AnAdShownAtThePausePanelLeavesTheGamePaused) {
    Start(4096, Quick(), [](MyAdsManager& ads) { ads.adPriority = AdPriority::Ovra; });
    UntilAdShown();
    UntilAdClosed();
    world().StepSeconds(2.0);
    // The first pass uses Ovra and the second Primary, because the priority is changed at the end
    // of the loop. Each network has its own closing path, and both must leave the pause alone.
    for (int show = 0; show < 2; ++show) {
        ASSERT_TRUE(manager->isInterstitialAdsLoaded());
        // Puts the game in the state the pause panel leaves it in. The ad still has to appear, so
        // its short delay cannot be counted in scaled game time.
        Time::SetTimeScale(0.0f);
        AudioListener::SetPause(true);
        Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnPause, "Gameplay");
        UntilAdShown(1.0);
        const AdNetworkId network = networks().fullScreenAd()->network;
        UntilAdClosed();
        world().StepSeconds(1.0);
        // An ad that set the scale to 1 on closing, instead of keeping what it found, would start
        // the game behind the pause panel.
        EXPECT_EQ(Time::timeScale(), 0.0f) << AdNetworkName(network);
        EXPECT_TRUE(AudioListener::pause()) << AdNetworkName(network);
        // The pause is lifted between the passes, so that the second show is prepared with the
        // game running.
        Time::SetTimeScale(1.0f);
        AudioListener::SetPause(false);
        manager->adPriority = AdPriority::Primary;
        world().StepSeconds(2.0);
    }
}

} // namespace
} // namespace tolva
