#pragma once

// The stunt levels of the four stunt modes: each level's track and its rules, as plain data that the
// mode scenes turn into level props and track objects.

#include "content/track_builder.hpp"

#include <string>
#include <vector>

namespace tolva {

// Modes as the session numbers them: 0 GT stunts, 1 Mega ramp, 2 Impossible tracks, 3 Multiplayer race.
inline constexpr int kStuntModeCount = 4;

// Camera-angle volumes slow the game to this share of real time for this much game time; the level
// clock runs in real time, so each volume costs (1 / scale - 1) x seconds of the time budget.
inline constexpr float kCameraVolumeGameSeconds = 2.0f;
inline constexpr float kCameraVolumeTimeScale = 0.2f;

// What lives around a level's track, to make it livelier.
struct LevelScenery {
    int planes = 0;        // circling high over the track
    int birdFlocks = 0;    // circling lower
    int balloons = 0;      // hanging in the air beside the track
    int trees = 0;         // beside ground-level road
    int floatingRocks = 0; // drifting below and beside roads in the sky
};

struct StuntLevelData {
    TrackDescription track;
    // The level's rules, named as the level controller reads them.
    int winReward = 0;
    int loseReward = 0;
    int survivalChances = 3;
    bool isKillingIncluded = false;
    int perKillReward = 0;
    bool isObjecttiveIncluded = false;
    int perObjectiveReward = 0;
    bool isTimeBased = true;
    int timeInSeconds = 60; // about 1.6 x the racing line's drive time plus the camera volumes' slow motion
    int timeReward = 0;
    bool failOnTimeUp = true;
    bool showInstruction = true;
    std::string levelInstruction;
    // Multiplayer: rival cars on the grid, and the share of the racing line's speed their drivers keep
    // where the line does not hold a stunt's exact speed.
    int rivals = 0;
    float rivalPace = 1.0f;
    LevelScenery scenery;
};

// A special event level: bought with coins in the level selection, played in its mode's scene.
struct SpecialLevelData {
    std::string title;
    int mode = 0;
    int price = 0;
    StuntLevelData level;
};

// The special event levels, in the order they are sold.
const std::vector<SpecialLevelData>& SpecialLevels();

// Levels of a mode; 0 for a mode that has no stunt levels.
int StuntLevelCount(int mode);
// A level of a mode; an index or mode out of range logs a warning and gives the nearest level there is.
const StuntLevelData& StuntLevel(int mode, int levelIndex);

} // namespace tolva
