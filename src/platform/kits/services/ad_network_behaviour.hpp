#pragma once

// How the simulated ad networks behave: per network and ad format, how often and how fast a load
// fills, how it fails, how a show ends and in which order its notices come. Read from ads.json in the
// data folder; without that file every load fills after 0.5 s and every show completes with its reward.
//
// ads.json: {"seed": 1, "autoClose": 1.0,
//            "primary": {"initLatency": 0.3, "interstitial": {...}, "banner": {...}, "rewarded": {...},
//                        "rewardedInterstitial": {...}, "appOpen": {...}},
//            "ovra": {"initLatency": 0.3, "initFails": false, "interstitial": {...}, "rewarded": {...}}}
// A format object may hold: "fill" (0..1), "latency" (s), "failure" ("NoFill", "NetworkError",
// "InternalError", "InvalidRequest", "Timeout"), "showFailure" (0..1), "skip" (0..1), "skipAfter" (s),
// "indeterminate" (0..1, Ovra only), "duration" (s), "rewardOrder" ("beforeClose" or "afterClose"),
// "rewardGap" (s, at most PrimaryAdsSdk::kLongestRewardDelay), "duplicate" (0..1), "refresh" (s, banners).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tolva {

enum class AdNetworkId { Primary, Ovra };
enum class AdFormat { Interstitial, Banner, Rewarded, RewardedInterstitial, AppOpen };
inline constexpr std::size_t kAdFormatCount = 5;

enum class AdLoadFailure { NoFill, NetworkError, InternalError, InvalidRequest, Timeout };
enum class RewardOrder { BeforeClose, AfterClose };

std::string_view AdNetworkName(AdNetworkId network);
std::string_view AdFormatName(AdFormat format);

struct AdFormatBehaviour {
    double fill = 1.0;              // chance that a load fills
    double latency = 0.5;           // seconds from a load to its answer
    AdLoadFailure failure = AdLoadFailure::NoFill;
    double showFailure = 0.0;       // chance that a show does not come up
    double skip = 0.0;              // chance that the viewer closes the ad before its end (no reward)
    double skipAfter = 1.0;         // when such a viewer closes it, in seconds of the ad
    double indeterminate = 0.0;     // chance that an Ovra show ends in the UNKNOWN state
    double duration = 3.0;          // seconds the ad plays before it can pay and closes by itself
    RewardOrder rewardOrder = RewardOrder::BeforeClose;
    double rewardGap = 0.1;         // seconds between the reward notice and the close notice
    double duplicate = 0.0;         // chance that a close or reward notice comes twice
    double refresh = 0.0;           // seconds between banner refreshes; 0 for none
};

struct AdNetworkSide {
    double initLatency = 0.3;
    bool initFails = false;
    std::array<AdFormatBehaviour, kAdFormatCount> formats{};
};

struct AdNetworkBehaviour {
    std::uint32_t seed = 1;
    // Seconds after an ad's countdown ends that it closes by itself when nobody presses its close
    // button; negative waits for the button.
    double autoClose = 1.0;
    AdNetworkSide primary;
    AdNetworkSide ovra;

    static AdNetworkBehaviour Defaults();
    // The file's behaviour over the defaults. A file that cannot be parsed, or a member of the wrong
    // type or out of range, is named in the log and the defaults hold for it. No file: the defaults.
    static AdNetworkBehaviour Load(const std::filesystem::path& file);

    AdFormatBehaviour& Of(AdNetworkId network, AdFormat format);
    const AdFormatBehaviour& Of(AdNetworkId network, AdFormat format) const;
    AdNetworkSide& Side(AdNetworkId network) { return network == AdNetworkId::Primary ? primary : ovra; }
    const AdNetworkSide& Side(AdNetworkId network) const {
        return network == AdNetworkId::Primary ? primary : ovra;
    }
};

} // namespace tolva
