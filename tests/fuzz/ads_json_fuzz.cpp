// Fuzzes the simulated ad networks' behaviour file, ads.json: any bytes load without a crash, and every
// value that comes out lies in the range the networks are built for, whatever the file said.

#include "fuzz_folder.hpp"
#include "platform/kits/services/ad_network_behaviour.hpp"
#include "platform/kits/services/primary_ads_sdk.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using tolva::fuzz::Check;

// Both ends count as inside. NaN and the infinities are refused by the finite test before any
// bound is compared.
void CheckWithin(double value, double low, double high) {
    Check(std::isfinite(value) && value >= low && value <= high);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = tolva::fuzz::Folder() / "ads.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the file. Truncating matters because each run reuses the same path: a short input
    // would otherwise keep the tail of a longer one before it.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    const tolva::AdNetworkBehaviour behaviour = tolva::AdNetworkBehaviour::Load(file);
    CheckWithin(behaviour.autoClose, -1.0, 600.0);
    for (const tolva::AdNetworkSide* side : {&behaviour.primary, &behaviour.ovra}) {
        CheckWithin(side->initLatency, 0.0, 60.0);
        for (const tolva::AdFormatBehaviour& format : side->formats) {
            for (const double chance :
                 {format.fill, format.showFailure, format.skip, format.indeterminate, format.duplicate}) {
                CheckWithin(chance, 0.0, 1.0);
            }
            CheckWithin(format.latency, 0.0, 60.0);
            CheckWithin(format.skipAfter, 0.0, 600.0);
            CheckWithin(format.duration, 0.0, 600.0);
            // The upper bound is the SDK's own constant, so this check moves with it, unlike the
            // literal limits around it.
            CheckWithin(format.rewardGap, 0.0, tolva::PrimaryAdsSdk::kLongestRewardDelay);
            CheckWithin(format.refresh, 0.0, 3600.0);
            // An enum can hold a number that names no enumerator, so the cast value is checked
            // against 0 to 4.
            Check(static_cast<int>(format.failure) >= 0 && static_cast<int>(format.failure) <= 4);
            Check(format.rewardOrder == tolva::RewardOrder::BeforeClose ||
                  format.rewardOrder == tolva::RewardOrder::AfterClose);
        }
    }
    return 0;
}
