/*
 * Holds the game's out-of-play predicate in one process-wide slot; while nothing is bound, at
 * start or after a reset, the answer is false.
 */
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"

namespace tolva {
namespace {
std::function<bool()> g_outOfPlay;
} // namespace

bool VehicleKitSettings::PlayerOutOfPlay() {
    return g_outOfPlay ? g_outOfPlay() : false;
}

void VehicleKitSettings::BindPlayerOutOfPlay(std::function<bool()> predicate) {
    g_outOfPlay = std::move(predicate);
}

void VehicleKitSettings::ResetForTests() {
    g_outOfPlay = nullptr;
    s_mobileControlStyle = MobileControlStyle::TouchButtons;
}

} // namespace tolva
