#include "ads/my_ads_manager.hpp"
#include "content/stunt_levels.hpp"
#include "platform/io/application.hpp"
#include "platform/io/player_prefs.hpp"
#include "platform/kits/services/remote_config_client.hpp"
#include "platform/kits/services/simulated_ad_networks.hpp"

#include "shipped_level_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tolva {
namespace {

// A shipped level with the game's own advertising services, online, on a device of the lowest tier
// (interstitials and banners only, so a loss goes straight to the failed panel).
class LevelAdsTest : public ::testing::Test, public test::ShippedLevelFixture {
protected:
    LevelAdsTest() {
        ResetAds();
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        SystemInfo::SetSystemMemorySizeOverride(2048);
    }
    ~LevelAdsTest() override { ResetAds(); }
    static void ResetAds() {
        MyAdsManager::ResetForTests();
        RemoteConfigClient::ResetForTests();
        SystemInfo::SetSystemMemorySizeOverride(0);
    }

    // Holds the car still until the clock runs out, with this remote configuration; how many
    // full-screen ads came up from the loss on.
    int AdsAfterALoss(const std::string& remoteConfig) {
        const std::filesystem::path file = world.dataDir() / "remote_config.json";
        std::ofstream(file) << remoteConfig;
        RemoteConfigClient::SetUrl(RemoteConfigClient::FileUrl(file));
        StartLevel(0);
        const std::size_t before = SimulatedAdNetworks::Get().endedAds().size();
        world.StepUntil([this] { return level()->IsLevelOver(); }, 60 * (StuntLevel(0, 0).timeInSeconds + 5));
        EXPECT_TRUE(level()->IsLevelOver());
        EXPECT_FALSE(level()->IsLevelWon());
        EXPECT_TRUE(world.StepUntil([this] { return level()->gameplay_UI.levelFailPanel->activeInHierarchy(); },
                                    60 * 10));
        world.StepSeconds(6.0);
        return static_cast<int>(SimulatedAdNetworks::Get().endedAds().size() - before);
    }
};

TEST_F(LevelAdsTest, WithoutTheOnFailedKeyAFailedLevelShowsNoInterstitialAndStoresTheSwitchOff) {
    EXPECT_EQ(AdsAfterALoss(R"({"BannerShow": true, "OnComplete": true})"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("OnFailed", 7), 0);
    EXPECT_FALSE(world.LogContains("Sequence ID : OnFailed"));
    // The failed panel gets the standard banner instead.
    EXPECT_TRUE(MyAdsManager::Instance()->isBannerShowing);
}

TEST_F(LevelAdsTest, WithTheOnFailedKeyOnAFailedLevelShowsItsInterstitial) {
    EXPECT_EQ(AdsAfterALoss(R"({"BannerShow": true, "OnFailed": true})"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("OnFailed", 7), 1);
    EXPECT_TRUE(world.LogContains("Show Ad Called ----------> Sequence ID : OnFailed | Scene : Gameplay"));
}

} // namespace
} // namespace tolva
