#pragma once

// The pieces the level tables are written in: each mode's kind of track, its scenery, the rules of a
// level and the stunts that recur, and the tables themselves, one file a mode.

#include "content/stunt_levels.hpp"

#include <initializer_list>
#include <string>
#include <vector>

namespace tolva::detail {

// Ground-level circuits: ramps, loops and spirals between banked turns.
TrackDescription GtTrack(std::string name);
// Towers with huge drops onto long jumps, all of it high above the ground.
TrackDescription MegaTrack(std::string name, float towerHeight);
// Narrow roads floating in the sky: nothing holds them up and nothing catches a fall but the dead zones.
TrackDescription ImpossibleTrack(std::string name);
// Wide walled race courses with room for six cars abreast on the grid.
TrackDescription RaceTrack(std::string name, int rivals);

// What flies, floats and grows around each mode's tracks.
inline constexpr LevelScenery kGtScenery{.planes = 1, .birdFlocks = 2, .balloons = 2, .trees = 48};
inline constexpr LevelScenery kMegaScenery{.planes = 1, .birdFlocks = 1, .balloons = 3, .floatingRocks = 24};
inline constexpr LevelScenery kImpossibleScenery{.planes = 1, .birdFlocks = 2, .balloons = 2, .floatingRocks = 36};
inline constexpr LevelScenery kRaceScenery{.planes = 2, .birdFlocks = 2, .balloons = 1, .trees = 64};

// A level's rules. `seconds` is its time budget: about one and a half drives of its racing line plus the
// camera volumes' slow motion, and less to spare as the mode goes on.
StuntLevelData Rules(TrackDescription track, int win, int lose, int chances, int seconds, std::string instruction);
// A race's rules: decided by the rivals, not the clock.
StuntLevelData RaceRules(TrackDescription track, int win, int lose, int rivals, float pace, int seconds,
                         std::string instruction);

// A kicker with its gap: coins strung along the flight and, if `camera` is 0..2, the stunt camera on
// the ramp.
std::vector<TrackPiece> Jump(float angle, float gap, int coins, int camera = -1, float landingDrop = 0.0f);
// Pieces and recurring stunts, in order.
std::vector<TrackPiece> Join(std::initializer_list<std::vector<TrackPiece>> parts);
std::vector<TrackPiece> One(TrackPiece piece);

// The tables, in play order.
std::vector<StuntLevelData> GtLevels();
std::vector<StuntLevelData> MegaLevels();
std::vector<StuntLevelData> ImpossibleLevels();
std::vector<StuntLevelData> RaceLevels();
std::vector<SpecialLevelData> EventLevels();

} // namespace tolva::detail
