#include "ads/ad_overlay.hpp"
#include "ads/my_ads_manager.hpp"
#include "content/process_services.hpp"
#include "content/ui_kit.hpp"
#include "core/tolva_ads_manager.hpp"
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

// The game's own ad services over a screen with one button of its own.
class AdOverlayTest : public ::testing::Test {
protected:
    AdOverlayTest() {
        MyAdsManager::ResetForTests();
        RemoteConfigClient::ResetForTests();
        SystemInfo::SetSystemMemorySizeOverride(2048);
        const std::filesystem::path file = world.dataDir() / "remote_config.json";
        std::ofstream(file) << R"({"BannerShow": true, "OnPause": true})";
        RemoteConfigClient::SetUrl(RemoteConfigClient::FileUrl(file));
        world.BuildScene("Screen", [] {
            BuildProcessServices();
            GameObject* canvas = ui::MakeCanvas("Canvas");
            ui::MakeButton(canvas->transform(), "Behind", "PAUSE", ui::palette::kLime, AnchorPreset::MiddleCenter,
                           {0.0f, 0.0f}, {300.0f, 100.0f});
        });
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
    ASSERT_NE(FindButton("Behind"), nullptr);
    Tolva_AdsManager::ShowInterstitial(PlaceholderName::OnPause, "Gameplay");
    ASSERT_TRUE(world.StepUntil([] { return SimulatedAdNetworks::Get().fullScreenAd() != nullptr; }, 60));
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
    EXPECT_TRUE(close->Press());
    world.Step();
    EXPECT_EQ(SimulatedAdNetworks::Get().fullScreenAd(), nullptr);
    EXPECT_NE(FindButton("Behind"), nullptr);
    EXPECT_FALSE(SimulatedAdNetworks::Get().endedAds().back().watched) << "closed before its end";
}

TEST_F(AdOverlayTest, ABannerIsDrawnWhereItIsPlacedAtItsSizeWithItsBlackScreenBehind) {
    Tolva_AdsManager::ShowBanner();
    world.StepSeconds(1.0);
    const GameObject* banner = GameObject::Find("AdBanner");
    ASSERT_NE(banner, nullptr);
    const Rect rect = static_cast<const RectTransform*>(banner->transform())->GetWorldRect();
    EXPECT_FLOAT_EQ(rect.width, 320.0f * kCanvasPixelsPerDp);
    EXPECT_FLOAT_EQ(rect.height, 50.0f * kCanvasPixelsPerDp);
    EXPECT_FLOAT_EQ(rect.y + rect.height, 1080.0f) << "the standard banner sits at the top";
    EXPECT_TRUE(MyAdsManager::Instance()->simpleBanner->activeInHierarchy());
    Tolva_AdsManager::HideBanner();
    world.Step();
    EXPECT_EQ(GameObject::Find("AdBanner"), nullptr);
    EXPECT_FALSE(MyAdsManager::Instance()->simpleBanner->activeInHierarchy());
}

} // namespace
} // namespace tolva
