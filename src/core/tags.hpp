/*
 * Gives the tag names as compile-time string views, so that code comparing or assigning a tag can
 * share one spelling. The members are static, so no Tags object is needed, and the views point at
 * literals that never expire.
 */
#pragma once

#include <string_view>

namespace tolva {

// The tag names level objects carry.
struct Tags {
    static constexpr std::string_view playerTag = "Player";
    static constexpr std::string_view spiralExitTag = "SpiralExit";
    static constexpr std::string_view spiralEnterTag = "SpiralEnter";
    static constexpr std::string_view finishTag = "Finish";
    static constexpr std::string_view deadZoneTag = "DeadZone";
    static constexpr std::string_view boosterTag = "Booster";
    static constexpr std::string_view checkPointTag = "CheckPoint";
    static constexpr std::string_view nitroTag = "Nitro";
    static constexpr std::string_view hurdleTag = "Hurdle";
    // Endless traffic vehicles.
    static constexpr std::string_view trafficTag = "Traffic";
};

} // namespace tolva
