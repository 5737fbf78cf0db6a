/*
 * Checks what the player sees and can press while an ad is up, using the real process services
 * over a scene with a single button. Presses and keys go in through the platform's input and click
 * helpers, and the tests look at which side receives them, the ad or the screen behind it. The
 * fixture prepares the remote configuration, the device memory and the loaded ads before a test
 * body runs. Its static services are reset on both sides of each test, since they outlive the
 * world.
 */
#include "ads/ad_overlay.hpp"
#include "ads/my_ads_manager.hpp"
#include "content/process_services.hpp"
#include "content/ui_kit.hpp"
#include "core/tolva_ads_manager.hpp"
#include "platform/core/input.hpp"
#include "platform/io/application.hpp"
#include "platform/kits/services/remote_config_client.hpp"
#include "platform/kits/services/simulated_ad_networks.hpp"
#include "platform/ui/ui_raycast.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tolva {
namespace {

using test::TestWorld;

// What a screen behind the ad reads of the keyboard, frame by frame.
class KeyProbe : public Component {
public:
    // Latches: one frame with the key going down keeps it true for good. The two fields below hold
    // the latest frame only.
    bool escapeDown = false;
    bool escapeHeld = false;
    float steering = 0.0f;
    void Update() override {
        escapeDown = escapeDown || Input::GetKeyDown(KeyCode::Escape);
        escapeHeld = Input::GetKey(KeyCode::Escape);
        steering = Input::GetAxis("Horizontal");
    }
};

// The game's own ad services over a screen with one button of its own.
class AdOverlayTest : public ::testing::Test {
protected:
    AdOverlayTest() {
        MyAdsManager::ResetForTests();
        RemoteConfigClient::ResetForTests();
        // With 2048 MB no app-open ad is loaded, so none can cover the screen uninvited while a
        // test is running.
        SystemInfo::SetSystemMemorySizeOverride(2048);
        const std::filesystem::path file = world.dataDir() / "remote_config.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything fetches it.
        std::ofstream(file) << R"({"BannerShow": true, "OnPause": true})";
        RemoteConfigClient::SetUrl(RemoteConfigClient::FileUrl(file));
        world.BuildScene("Screen", [] {
            BuildProcessServices();
            GameObject* canvas = ui::MakeCanvas("Canvas");
            ui::MakeButton(canvas->transform(), "Behind", "PAUSE", ui::palette::kLime, AnchorPreset::MiddleCenter,
                           {0.0f, 0.0f}, {300.0f, 100.0f});
        });
        // Covers the load of the switches and of the first interstitial, both of which the tests
        // take for granted.
        world.StepSeconds(4.0);
    }
    ~AdOverlayTest() override {
        MyAdsManager::ResetForTests();
        RemoteConfigClient::ResetForTests();
        SystemInfo::SetSystemMemorySizeOverride(0);
    }
    TestWorld world;
};

TEST_F(AdOverlayTest, AShownAdTakesEveryPressUntilItsCloseButtonGivesTheScreenBack) {
    // Establishes that the button can be pressed without an ad, so that a null further down means
    // it is blocked and not missing.
    ASSERT_NE(FindButton("Behind"), nullptr);
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnPause, "Gameplay");
    world.Step();
    ASSERT_EQ(SimulatedAdNetworks::Get().fullScreenAd(), nullptr) << "the ad waits its short delay";
    EXPECT_EQ(FindButton("Behind"), nullptr) << "a press while the ad is on its way is the ad's too";
    ASSERT_TRUE(world.StepUntil([] { return SimulatedAdNetworks::Get().fullScreenAd() != nullptr; }, 60));
    // The overlay gets one frame to build its countdown and close button for the ad that has just
    // appeared.
    world.Step();
    EXPECT_EQ(FindButton("Behind"), nullptr) << "nothing behind the ad can be pressed";
    const GameObject* countdown = GameObject::Find("Countdown");
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->GetComponent<Text>()->text, "Ad ends in 3");
    Button* close = FindButton("AdCloseButton");
    ASSERT_NE(close, nullptr);
    // A press on the screen's middle lands on the ad, not on the button under it.
    EXPECT_FALSE(ClickAt({960.0f, 540.0f}));
    EXPECT_NE(SimulatedAdNetworks::Get().fullScreenAd(), nullptr);
    // The player's tap on the close button, where it is drawn.
    const Rect button = static_cast<const RectTransform*>(close->transform())->GetWorldRect();
    EXPECT_TRUE(ClickAt({button.x + button.width / 2.0f, button.y + button.height / 2.0f}));
    world.Step();
    EXPECT_EQ(SimulatedAdNetworks::Get().fullScreenAd(), nullptr);
    EXPECT_NE(FindButton("Behind"), nullptr);
    EXPECT_FALSE(SimulatedAdNetworks::Get().endedAds().back().watched) << "closed before its end";
}

TEST_F(AdOverlayTest, KeysPressedOverAnAdReachOnlyTheAdEvenWhileTheyAreStillHeldAfterItCloses) {
    auto* probe = GameObject::Create("probe")->AddComponent<KeyProbe>();
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnPause, "Gameplay");
    ASSERT_TRUE(world.StepUntil([] { return SimulatedAdNetworks::Get().fullScreenAd() != nullptr; }, 60));
    world.Step();
    Input::QueueKey(KeyCode::RightArrow, true);
    // The key goes down while the ad is up and stays down, so the same press can be followed
    // beyond the close.
    world.Step();
    EXPECT_EQ(probe->steering, 0.0f) << "no steering behind the ad";
    // Escape is the close button of the keyboard; the level selection behind would leave on it.
    Input::QueueKey(KeyCode::Escape, true);
    world.Step();
    EXPECT_EQ(SimulatedAdNetworks::Get().fullScreenAd(), nullptr);
    // Three frames with both keys still held and the ad gone. A block that ended with the ad would
    // let Escape through here.
    world.Step(3);
    EXPECT_FALSE(probe->escapeDown);
    EXPECT_FALSE(probe->escapeHeld) << "a key held from the ad stays the ad's until released";
    EXPECT_EQ(probe->steering, 0.0f);
    Input::QueueKey(KeyCode::Escape, false);
    Input::QueueKey(KeyCode::RightArrow, false);
    // The releases need a frame of their own. Queued together with the new presses, they would not
    // show that the keys had been up in between.
    world.Step();
    Input::QueueKey(KeyCode::Escape, true);
    Input::QueueKey(KeyCode::RightArrow, true);
    world.Step();
    EXPECT_TRUE(probe->escapeDown) << "a fresh press is the screen's again";
    EXPECT_TRUE(probe->escapeHeld);
    // Full deflection to the right, which also shows that the zeros before came from the ad and
    // not from a probe that reads nothing.
    EXPECT_EQ(probe->steering, 1.0f);
}

TEST_F(AdOverlayTest, ABannerIsDrawnWhereItIsPlacedAtItsSizeWithItsBlackScreenBehind) {
    Tolva_AdsManager::ShowBanner();
    world.StepSeconds(1.0);
    const GameObject* banner = GameObject::Find("AdBanner");
    ASSERT_NE(banner, nullptr);
    const Rect rect = static_cast<const RectTransform*>(banner->transform())->GetWorldRect();
    // Banner sizes are given in density-independent units and drawn in canvas pixels, so both
    // sides are scaled by the same factor.
    EXPECT_FLOAT_EQ(rect.width, 320.0f * kCanvasPixelsPerDp);
    EXPECT_FLOAT_EQ(rect.height, 50.0f * kCanvasPixelsPerDp);
    // The vertical axis points up, so the upper edge is y plus the height, and 1080 is the top of
    // the canvas.
    EXPECT_FLOAT_EQ(rect.y + rect.height, 1080.0f) << "the standard banner sits at the top";
    EXPECT_TRUE(MyAdsManager::Instance()->simpleBanner->activeInHierarchy());
    Tolva_AdsManager::HideBanner();
    world.Step();
    // The drawn banner is removed altogether when hidden, while the black screen behind it stays
    // in the scene and is only switched off.
    EXPECT_EQ(GameObject::Find("AdBanner"), nullptr);
    EXPECT_FALSE(MyAdsManager::Instance()->simpleBanner->activeInHierarchy());
}

} // namespace
} // namespace tolva
