/*
 * Builds the settings of the simulated ad networks by laying a JSON file over built-in defaults.
 * Load starts from Defaults, parses the file and passes the root to a Reader, which goes down
 * through network sides and ad formats. A field is written only after its value has passed its
 * check, so a bad value costs that one field and reading goes on. Keys that are not looked up are
 * ignored without a warning.
 */
#include "platform/kits/services/ad_network_behaviour.hpp"

#include "platform/core/math.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"
#include "platform/kits/services/primary_ads_sdk.hpp"

#include <string>

namespace tolva {

namespace {

// Must stay in the order of AdFormat, because Side uses the position here as the index into
// formats: "rewarded" is at 2, the value of AdFormat::Rewarded.
constexpr std::array<std::string_view, kAdFormatCount> kFormatKeys = {"interstitial", "banner", "rewarded",
                                                                      "rewardedInterstitial", "appOpen"};

// Carries the file name for messages and remembers whether anything was refused, which decides if
// Load reports the file as taken over.
struct Reader {
    std::string file;
    bool complained = false;

    // The path in where leads to the faulty member, as in "ads: ads.json: ovra.rewarded.fill is
    // not a number from 0.0 to 1.0; its default holds".
    void Complain(const std::string& where, std::string_view why) {
        Debug::LogWarning("ads: " + file + ": " + where + " " + std::string(why) + "; its default holds");
        complained = true;
    }

    // Both bounds are allowed values. A missing key is normal and leaves out as it was, without a
    // message.
    void Number(const nlohmann::ordered_json& object, std::string_view key, const std::string& where, double low,
                double high, double& out) {
        auto it = object.find(key);
        if (it == object.end()) {
            return;
        }
        // The type test comes first because get<double> throws on a string or an object. Whole
        // numbers pass too, so 1 is as good as 1.0.
        if (!it->is_number() || it->get<double>() < low || it->get<double>() > high) {
            Complain(where + "." + std::string(key), "is not a number from " + FormatRange(low, high));
            return;
        }
        out = it->get<double>();
    }

    static std::string FormatRange(double low, double high) {
        return FormatFixed(low, 1) + " to " + FormatFixed(high, 1);
    }

    void Format(const nlohmann::ordered_json& object, const std::string& where, AdFormatBehaviour& out) {
        if (!object.is_object()) {
            Complain(where, "is not an object");
            return;
        }
        Number(object, "fill", where, 0.0, 1.0, out.fill);
        Number(object, "latency", where, 0.0, 60.0, out.latency);
        Number(object, "showFailure", where, 0.0, 1.0, out.showFailure);
        Number(object, "skip", where, 0.0, 1.0, out.skip);
        Number(object, "skipAfter", where, 0.0, 600.0, out.skipAfter);
        Number(object, "indeterminate", where, 0.0, 1.0, out.indeterminate);
        Number(object, "duration", where, 0.0, 600.0, out.duration);
        // The limit is the SDK's own constant, so the two cannot drift apart.
        Number(object, "rewardGap", where, 0.0, PrimaryAdsSdk::kLongestRewardDelay, out.rewardGap);
        Number(object, "duplicate", where, 0.0, 1.0, out.duplicate);
        Number(object, "refresh", where, 0.0, 3600.0, out.refresh);
        if (auto it = object.find("failure"); it != object.end()) {
            static constexpr std::array<std::pair<std::string_view, AdLoadFailure>, 5> kFailures = {{
                {"NoFill", AdLoadFailure::NoFill},
                {"NetworkError", AdLoadFailure::NetworkError},
                {"InternalError", AdLoadFailure::InternalError},
                {"InvalidRequest", AdLoadFailure::InvalidRequest},
                {"Timeout", AdLoadFailure::Timeout},
            }};
            bool known = false;
            for (const auto& [name, value] : kFailures) {
                // Names must match exactly, including case. Anything else, a non-string included,
                // leaves failure unchanged and is reported below.
                if (it->is_string() && it->get<std::string>() == name) {
                    out.failure = value;
                    known = true;
                }
            }
            if (!known) {
                Complain(where + ".failure", "is not one of NoFill, NetworkError, InternalError, InvalidRequest, Timeout");
            }
        }
        if (auto it = object.find("rewardOrder"); it != object.end()) {
            if (it->is_string() && it->get<std::string>() == "beforeClose") {
                out.rewardOrder = RewardOrder::BeforeClose;
            } else if (it->is_string() && it->get<std::string>() == "afterClose") {
                out.rewardOrder = RewardOrder::AfterClose;
            } else {
                Complain(where + ".rewardOrder", "is not \"beforeClose\" or \"afterClose\"");
            }
        }
    }

    // A side that is absent keeps its defaults. The same keys are accepted for both networks, and
    // the key starts the path in messages, as in "primary.banner.fill".
    void Side(const nlohmann::ordered_json& root, std::string_view key, AdNetworkSide& out) {
        auto it = root.find(key);
        if (it == root.end()) {
            return;
        }
        const std::string where(key);
        if (!it->is_object()) {
            Complain(where, "is not an object");
            return;
        }
        Number(*it, "initLatency", where, 0.0, 60.0, out.initLatency);
        if (auto fails = it->find("initFails"); fails != it->end()) {
            if (fails->is_boolean()) {
                out.initFails = fails->get<bool>();
            } else {
                Complain(where + ".initFails", "is not true or false");
            }
        }
        for (std::size_t f = 0; f < kAdFormatCount; ++f) {
            if (auto format = it->find(kFormatKeys[f]); format != it->end()) {
                Format(*format, where + "." + std::string(kFormatKeys[f]), out.formats[f]);
            }
        }
    }
};

} // namespace

std::string_view AdNetworkName(AdNetworkId network) {
    return network == AdNetworkId::Primary ? "primary" : "Ovra";
}

// These are words for messages, not the JSON keys: "rewarded video" here is "rewarded" in the
// file. AppOpen leaves the switch for the last return, so a value without a case would also be
// called an app-open ad.
std::string_view AdFormatName(AdFormat format) {
    switch (format) {
    case AdFormat::Interstitial:
        return "interstitial";
    case AdFormat::Banner:
        return "banner";
    case AdFormat::Rewarded:
        return "rewarded video";
    case AdFormat::RewardedInterstitial:
        return "rewarded interstitial";
    case AdFormat::AppOpen:
        break;
    }
    return "app-open ad";
}

// Only the durations that differ are set here; the rest come from the initialisers in the structs,
// where duration is 3 seconds.
AdNetworkBehaviour AdNetworkBehaviour::Defaults() {
    AdNetworkBehaviour behaviour;
    for (AdNetworkSide* side : {&behaviour.primary, &behaviour.ovra}) {
        // Videos play longer than the plain full-screen formats.
        side->formats[static_cast<std::size_t>(AdFormat::Rewarded)].duration = 5.0;
        side->formats[static_cast<std::size_t>(AdFormat::RewardedInterstitial)].duration = 5.0;
    }
    return behaviour;
}

// The enum value is the array index and is not range-checked, so kAdFormatCount has to grow with
// AdFormat.
AdFormatBehaviour& AdNetworkBehaviour::Of(AdNetworkId network, AdFormat format) {
    return Side(network).formats[static_cast<std::size_t>(format)];
}

const AdFormatBehaviour& AdNetworkBehaviour::Of(AdNetworkId network, AdFormat format) const {
    return Side(network).formats[static_cast<std::size_t>(format)];
}

AdNetworkBehaviour AdNetworkBehaviour::Load(const std::filesystem::path& file) {
    AdNetworkBehaviour behaviour = Defaults();
    std::error_code error;
    // This overload does not throw; a path that cannot be examined counts as missing. No file is
    // an ordinary case and is not logged.
    if (!std::filesystem::exists(file, error)) {
        return behaviour;
    }
    const std::optional<std::string> text = ReadFile(file);
    std::string why;
    // If the file exists but cannot be read, there is nothing to parse and why stays empty, so the
    // warning then leaves out the bracketed reason.
    const std::optional<nlohmann::ordered_json> root = text ? ParseJson(*text, &why) : std::nullopt;
    if (!root || !root->is_object()) {
        Debug::LogWarning("ads: " + file.string() + " is not a JSON object" + (why.empty() ? "" : " (" + why + ")") +
                          "; the default network behaviour holds");
        return behaviour;
    }
    Reader reader{file.string()};
    if (auto seed = root->find("seed"); seed != root->end()) {
        // Negative numbers and fractions such as 1.0 are not unsigned in the parsed JSON and are
        // refused. Comparing at 64 bits catches 4294967296, which would wrap to 0 if it were
        // narrowed first.
        if (seed->is_number_unsigned() && seed->get<std::uint64_t>() <= 0xffffffffu) {
            behaviour.seed = seed->get<std::uint32_t>();
        } else {
            reader.Complain("seed", "is not a whole number from 0 to 4294967295");
        }
    }
    // The lower bound is below zero because a negative value means waiting for the close button.
    reader.Number(*root, "autoClose", "top level", -1.0, 600.0, behaviour.autoClose);
    reader.Side(*root, "primary", behaviour.primary);
    reader.Side(*root, "ovra", behaviour.ovra);
    if (!reader.complained) {
        Debug::Log("ads: network behaviour from " + file.string());
    }
    return behaviour;
}

} // namespace tolva
