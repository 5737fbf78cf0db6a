#pragma once

// The endless highway's pieces: the five lanes, the scenery patches of the five zones with their
// triggers and pickups, and the traffic vehicle templates.

#include "endless/fog_changer.hpp"
#include "endless/traffic_pooling.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"

#include <array>
#include <vector>

namespace tolva::endless_road {

inline constexpr std::array<float, 5> kLaneX = {-7.0f, -3.5f, 0.0f, 3.5f, 7.0f};
inline constexpr float kPatchLength = 300.0f;
inline constexpr int kZoneCount = 5;
// The car's root rides this high above the road (its centre of mass).
inline constexpr float kCarHeight = 0.6f;
// The layer of the road's triggers and pickups.
inline constexpr int kTriggerLayer = 11;

// The fog and sky colour of each zone, by EnvPatchType.
std::vector<GameplayLight> ZoneLights();

struct PatchSounds {
    AudioClipPtr coin;
    AudioClipPtr bolt;
    AudioClipPtr magnet;
};

// One patch of a zone under `parent`, starting at local z = 0 and `kPatchLength` long: road and its
// collider, scenery, the zone's fog volume at its start, the end trigger, and rows of coins, a set of
// three bolts and a magnet, each in a lane, moved `pickupLaneShift` lanes to the right (wrapping round).
// `pickupEffect` is spawned from the "Effects" pool.
GameObject* BuildPatch(Transform* parent, EnvPatchType zone, float z, const PatchSounds& sounds,
                       GameObject* pickupEffect, int pickupLaneShift = 0);

// The traffic kinds of the pool (at least four), their templates made in the scene being built, placed
// far behind the start so the pool places every copy on its first frame.
std::vector<TrafficCars> BuildTrafficKinds(int trafficLayer);

} // namespace tolva::endless_road
