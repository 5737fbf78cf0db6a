#pragma once

// A fresh engine with the advertising services as the game builds them (placement switches, an ad
// manager with its two black screens) over the simulated networks, configured per test.

#include "ads/ads_remote_config_manager.hpp"
#include "ads/my_ads_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/io/application.hpp"
#include "platform/kits/services/remote_config_client.hpp"
#include "platform/kits/services/simulated_ad_networks.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace tolva::test {

class AdsTest : public ::testing::Test {
protected:
    AdsTest() { ResetProcess(); }
    ~AdsTest() override { ResetProcess(); }

    static void ResetProcess() {
        MyAdsManager::ResetForTests();
        AdsRemoteConfigManager::Instance = nullptr;
        AdPlacementSwitches::Register(nullptr);
        AdManagerApi::Register(nullptr);
        RemoteConfigClient::ResetForTests();
        SystemInfo::SetSystemMemorySizeOverride(0);
        Time::SetTimeScale(1.0f);
        if (Engine::Exists()) {
            AudioListener::SetPause(false);
        }
    }

    // Loads fill fast and full-screen ads play for a second, so timelines stay short.
    static AdNetworkBehaviour Quick() {
        AdNetworkBehaviour behaviour = AdNetworkBehaviour::Defaults();
        for (AdNetworkSide* side : {&behaviour.primary, &behaviour.ovra}) {
            for (AdFormatBehaviour& format : side->formats) {
                format.latency = 0.2;
                format.duration = 1.0;
            }
        }
        behaviour.autoClose = 0.5;
        return behaviour;
    }

    // The remote configuration the switches fetch, as the shipped file would hold it.
    void RemoteConfig(const std::string& json) {
        const std::filesystem::path file = world().dataDir() / "remote_config.json";
        std::ofstream(file) << json;
        RemoteConfigClient::SetUrl(RemoteConfigClient::FileUrl(file));
    }
    static std::string AllOn() {
        return R"({"BannerShow": true, "AdaptiveShow": true, "PrimaryPriority": true, "HideAllAds": false,
                   "MainMenu": true, "ModeSelection": true, "LevelSelection": true, "PlayerSelection": true,
                   "OnPause": true, "OnComplete": true, "OnFailed": true, "AppOpenAd": true,
                   "RewardedInterstitial": true, "Gameplay": true})";
    }

    // Builds the services on a device of this much memory; `configure` may change the manager's settings
    // before it wakes.
    void Start(int memoryMb, const AdNetworkBehaviour& behaviour = Quick(),
               const std::function<void(MyAdsManager&)>& configure = {}, bool withSwitches = true) {
        SystemInfo::SetSystemMemorySizeOverride(memoryMb);
        if (RemoteConfigClient::url().empty()) {
            RemoteConfig(AllOn());
        }
        world().BuildScene("Ads", [&] {
            SimulatedAdNetworks::Get().Configure(behaviour);
            if (withSwitches) {
                switches = GameObject::Create("AdsRemoteConfigManager")->AddComponent<AdsRemoteConfigManager>();
            }
            GameObject* go = GameObject::Create("MyAdsManager");
            manager = go->AddComponent<MyAdsManager>();
            manager->adType = AdType::TestAds;
            manager->ovraId = "5201377";
            manager->ovraInterstitalId = "Interstitial_Android";
            manager->ovraRewardedId = "Rewarded_Android";
            if (configure) {
                configure(*manager);
            }
            GameObject* screens = GameObject::Create<RectTransform>("BannerScreens", go->transform());
            for (const char* name : {"SimpleBannerScreen", "AdaptiveBannerScreen"}) {
                GameObject* screen = GameObject::Create<RectTransform>(name, screens->transform());
                screen->AddComponent<Image>();
                screen->SetActive(false);
            }
        });
    }

    // Steps until the primary network has reported its initialisation; the time it did.
    double UntilInitialised() {
        EXPECT_TRUE(world().StepUntil([this] { return manager->isPrimaryInitialized; }, 600));
        return Time::realtimeAsDouble();
    }
    // Steps until a full-screen ad is up (or at most `seconds`); the time it came up.
    double UntilAdShown(double seconds = 20.0) {
        world().StepUntil([] { return SimulatedAdNetworks::Get().fullScreenAd() != nullptr; },
                        static_cast<int>(seconds * 60.0));
        return Time::realtimeAsDouble();
    }
    // Steps until no full-screen ad is up; the time it closed.
    double UntilAdClosed(double seconds = 20.0) {
        world().StepUntil([] { return SimulatedAdNetworks::Get().fullScreenAd() == nullptr; },
                        static_cast<int>(seconds * 60.0));
        return Time::realtimeAsDouble();
    }
    SimulatedAdNetworks& networks() { return SimulatedAdNetworks::Get(); }
    std::size_t bannersOfSize(int width, int height) {
        std::size_t count = 0;
        for (const BannerOnScreen& banner : networks().bannersOnScreen()) {
            count += banner.size.width == width && banner.size.height == height ? 1 : 0;
        }
        return count;
    }

    TestWorld& world() { return *m_world; }
    // A fresh engine, data folder and process state, for a table of cases in one test.
    void Renew() {
        m_world.reset();
        ResetProcess();
        m_world = std::make_unique<TestWorld>();
    }

    std::unique_ptr<TestWorld> m_world = std::make_unique<TestWorld>();
    AdsRemoteConfigManager* switches = nullptr;
    MyAdsManager* manager = nullptr;
};

// A screen that is handed to the services as the target of its callbacks.
class CallbackTarget : public Component {};

} // namespace tolva::test
