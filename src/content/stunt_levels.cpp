#include "content/stunt_levels.hpp"

#include "platform/io/log.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tolva {
namespace {

// Ground-level circuits: ramps, loops and spirals between banked turns.
TrackDescription GtTrack(std::string name) {
    TrackDescription t;
    t.name = std::move(name);
    t.start.position = {0.0f, 0.5f, 0.0f};
    t.roadWidth = 10.0f;
    t.kerbs = true;
    t.cruiseSpeed = 34.0f;
    return t;
}

// Towers with huge drops onto long jumps, all of it high above the ground.
TrackDescription MegaTrack(std::string name, float towerHeight) {
    TrackDescription t;
    t.name = std::move(name);
    t.start.position = {0.0f, towerHeight + 0.5f, 0.0f};
    t.roadWidth = 12.0f;
    t.walls = true;
    t.fallCatcher = true;
    t.cruiseSpeed = 34.0f;
    return t;
}

// Narrow roads floating in the sky: nothing holds them up and nothing catches a fall but the dead zones.
TrackDescription ImpossibleTrack(std::string name) {
    TrackDescription t;
    t.name = std::move(name);
    t.start.position = {0.0f, 120.5f, 0.0f};
    t.roadWidth = 8.0f;
    t.supports = false;
    t.fallCatcher = true;
    t.cruiseSpeed = 28.0f;
    return t;
}

// Wide walled race courses with room for six cars abreast on the grid.
TrackDescription RaceTrack(std::string name, int rivals) {
    TrackDescription t;
    t.name = std::move(name);
    t.start.position = {0.0f, 0.5f, 0.0f};
    t.roadWidth = 14.0f;
    t.walls = true;
    t.cruiseSpeed = 36.0f;
    t.gridSlots = rivals;
    return t;
}

// What flies, floats and grows around each mode's tracks.
constexpr LevelScenery kGtScenery{.planes = 1, .birdFlocks = 2, .balloons = 2, .trees = 48};
constexpr LevelScenery kMegaScenery{.planes = 1, .birdFlocks = 1, .balloons = 3, .floatingRocks = 24};
constexpr LevelScenery kImpossibleScenery{.planes = 1, .birdFlocks = 2, .balloons = 2, .floatingRocks = 36};
constexpr LevelScenery kRaceScenery{.planes = 2, .birdFlocks = 2, .balloons = 1, .trees = 64};

StuntLevelData Rules(TrackDescription track, int win, int lose, int chances, int seconds, std::string instruction) {
    StuntLevelData d;
    d.track = std::move(track);
    d.winReward = win;
    d.loseReward = lose;
    d.survivalChances = chances;
    d.isTimeBased = true;
    d.timeInSeconds = seconds;
    d.timeReward = 100;
    d.failOnTimeUp = true;
    d.levelInstruction = std::move(instruction);
    return d;
}

std::vector<StuntLevelData> GtLevels() {
    std::vector<StuntLevelData> levels;

    TrackDescription l1 = GtTrack("GT 1");
    l1.pieces = {
        {Straight{110}, {.coins = 3, .nitro = true}},
        {Curve{90, 60, 6}, {.coins = 3}},
        {Straight{50}, {.checkpoint = true}},
        {Slope{80, 5}},
        {Straight{40}},
        {Kicker{15, 10}, {.cameraVoiceOver = 0}},
        {Gap{12}, {.coins = 4}},
        {Straight{80}, {.coins = 2}},
        {Slope{80, -5}},
        {Curve{90, 60, 6}},
        {Straight{120}, {.coins = 3, .checkpoint = true, .nitro = true}},
    };
    levels.push_back(Rules(l1, 300, 50, 3, 65,
                           "Reach the finish before the clock runs out. Take the ramp flat out to clear the gap!"));

    TrackDescription l2 = GtTrack("GT 2");
    l2.pieces = {
        {Straight{80}, {.coins = 3, .nitro = true}},
        {Curve{90, 50, 8}, {.coins = 3}},
        {Straight{100}, {.checkpoint = true}},
        {Loop{12}, {.coins = 4, .cameraVoiceOver = 0}},
        {Straight{50}},
        {Curve{-90, 50, 8}},
        {Slope{80, 6}, {.checkpoint = true}},
        {Straight{40}},
        {Kicker{18, 10}, {.cameraVoiceOver = 1}},
        {Gap{20}, {.coins = 5}},
        {Straight{70}},
        {Slope{80, -6}},
        {Curve{-90, 50, 8}, {.coins = 2}},
        {Straight{70}, {.coins = 3, .nitro = true}},
    };
    levels.push_back(
        Rules(l2, 400, 75, 3, 85, "Hold your speed into the loop, then fly the gap. No nitro before the loop!"));

    TrackDescription l3 = GtTrack("GT 3");
    l3.pieces = {
        {Straight{70}, {.coins = 3, .nitro = true}},
        {Curve{90, 45, 10}, {.coins = 2}},
        {Straight{100}, {.checkpoint = true}},
        {Loop{12}, {.cameraVoiceOver = 0}},
        {Straight{50}, {.coins = 2}},
        {Spiral{20, 1, 8, 15}, {.coins = 4, .cameraVoiceOver = 1}},
        {Straight{75}, {.checkpoint = true}},
        {Kicker{20, 10}, {.cameraVoiceOver = 2}},
        {Gap{24}, {.coins = 5}},
        {Straight{75}},
        {Slope{100, -8}},
        {Curve{90, 45, 10}, {.coins = 2}},
        {Straight{70}, {.coins = 3, .checkpoint = true, .nitro = true}},
    };
    levels.push_back(Rules(l3, 500, 100, 3, 105, "Loop, spiral, jump: keep it clean and beat the clock."));
    for (StuntLevelData& level : levels) {
        level.scenery = kGtScenery;
    }
    return levels;
}

std::vector<StuntLevelData> MegaLevels() {
    std::vector<StuntLevelData> levels;

    TrackDescription l1 = MegaTrack("Mega 1", 60.0f);
    l1.pieces = {
        {Straight{40}, {.coins = 2}},
        {MegaRamp{35, 150}, {.coins = 4, .cameraVoiceOver = 0}},
        {Straight{50}, {.checkpoint = true}},
        {Kicker{20, 10}, {.cameraVoiceOver = 1}},
        {Gap{40, 3}, {.coins = 6}},
        {Straight{110}, {.coins = 2}},
        {Curve{90, 60, 6}},
        {Straight{70}, {.checkpoint = true, .nitro = true}},
        {MegaRamp{12, 90}},
        {Straight{70}, {.coins = 3}},
    };
    levels.push_back(Rules(l1, 400, 60, 3, 80, "Drop down the mega ramp and let gravity carry you over the gap!"));

    TrackDescription l2 = MegaTrack("Mega 2", 80.0f);
    l2.pieces = {
        {Straight{40}, {.coins = 2}},
        {MegaRamp{45, 170}, {.coins = 4, .cameraVoiceOver = 0}},
        {Straight{50}, {.checkpoint = true}},
        {Kicker{25, 10}, {.cameraVoiceOver = 1}},
        {Gap{60, 5}, {.coins = 7}},
        {Straight{120}},
        {Curve{-90, 60, 6}, {.coins = 3}},
        {Straight{60}, {.checkpoint = true, .nitro = true}},
        {MegaRamp{15, 100}},
        {Straight{40}},
        {Kicker{20, 10}, {.cameraVoiceOver = 2}},
        {Gap{40}, {.coins = 5}},
        {Straight{110}, {.coins = 2}},
    };
    levels.push_back(Rules(l2, 500, 80, 3, 95, "Two big jumps. Hit each kicker straight and at speed."));

    TrackDescription l3 = MegaTrack("Mega 3", 100.0f);
    l3.pieces = {
        {Straight{40}, {.coins = 2}},
        {MegaRamp{50, 180}, {.coins = 4, .cameraVoiceOver = 0}},
        {Straight{50}, {.checkpoint = true}},
        {Kicker{25, 10}, {.cameraVoiceOver = 1}},
        {Gap{75, 5}, {.coins = 8}},
        {Straight{130}},
        {Curve{90, 60, 6}, {.coins = 3}},
        {Straight{60}, {.checkpoint = true, .nitro = true}},
        {MegaRamp{20, 110}},
        {Straight{40}},
        {Kicker{20, 10}, {.cameraVoiceOver = 2}},
        {Gap{50, 2}, {.coins = 6}},
        {Straight{120}, {.coins = 2}},
    };
    levels.push_back(Rules(l3, 600, 100, 3, 100, "The biggest drop of them all. Fly far, land straight!"));
    for (StuntLevelData& level : levels) {
        level.scenery = kMegaScenery;
    }
    return levels;
}

std::vector<StuntLevelData> ImpossibleLevels() {
    std::vector<StuntLevelData> levels;

    TrackDescription l1 = ImpossibleTrack("Impossible 1");
    l1.pieces = {
        {Straight{80}, {.coins = 3, .nitro = true}},
        {Curve{90, 50}, {.coins = 2}},
        {Straight{40}, {.checkpoint = true}},
        {Narrow{60, 6}, {.coins = 3}},
        {Straight{40}},
        {Hurdle{-2.0f, {1.5f, 1.5f, 1.0f}, 1.2f}},
        {Straight{60}},
        {Kicker{15, 10}, {.cameraVoiceOver = 0}},
        {Gap{12}, {.coins = 4}},
        {Straight{80}, {.checkpoint = true}},
        {Curve{-90, 50}},
        {Straight{70}, {.coins = 3}},
    };
    levels.push_back(
        Rules(l1, 500, 80, 5, 60, "The road floats in the sky. Stay on it, dodge the blocks, jump the gap!"));

    TrackDescription l2 = ImpossibleTrack("Impossible 2");
    l2.pieces = {
        {Straight{80}, {.coins = 3, .nitro = true}},
        {Curve{-90, 45}},
        {Narrow{40, 5}, {.coins = 3}},
        {Hurdle{1.0f, {1.2f, 1.5f, 1.0f}}},
        {Narrow{40, 5}, {.checkpoint = true}},
        {Straight{50}},
        {Kicker{15, 10}, {.cameraVoiceOver = 0}},
        {Gap{16}, {.coins = 4}},
        {Straight{80}},
        {Slope{90, -8}},
        {Curve{90, 45}, {.coins = 2}},
        {Straight{30}, {.checkpoint = true}},
        {Hurdle{2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}},
        {Straight{60}},
        {Kicker{20, 10}, {.cameraVoiceOver = 1}},
        {Gap{22}, {.coins = 5}},
        {Straight{90}, {.coins = 2}},
    };
    levels.push_back(Rules(l2, 650, 100, 4, 80, "Narrow roads and blocks in the way. One slip and you fall!"));

    TrackDescription l3 = ImpossibleTrack("Impossible 3");
    l3.pieces = {
        {Straight{80}, {.coins = 3, .nitro = true}},
        {Curve{90, 45}},
        {Narrow{45, 4.5f}, {.coins = 3}},
        {Hurdle{-1.2f, {1.0f, 1.5f, 1.0f}}},
        {Narrow{45, 4.5f}},
        {Hurdle{1.2f, {1.0f, 1.5f, 1.0f}}},
        {Narrow{45, 4.5f}, {.checkpoint = true}},
        {Straight{50}},
        {Kicker{20, 10}, {.cameraVoiceOver = 0}},
        {Gap{26}, {.coins = 5}},
        {Straight{80}},
        {Spiral{20, -1, -8, 12}, {.coins = 4, .cameraVoiceOver = 1}},
        {Straight{40}, {.checkpoint = true}},
        {Hurdle{-2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}},
        {Straight{50}},
        {Kicker{20, 10}, {.cameraVoiceOver = 2}},
        {Gap{28}, {.coins = 5}},
        {Straight{90}, {.coins = 2}},
    };
    levels.push_back(Rules(l3, 800, 120, 3, 100, "The hardest road in the sky. Narrow, blocked and broken."));
    for (StuntLevelData& level : levels) {
        level.scenery = kImpossibleScenery;
    }
    return levels;
}

StuntLevelData RaceRules(TrackDescription track, int win, int lose, int rivals, float pace, int seconds,
                         std::string instruction) {
    StuntLevelData d = Rules(std::move(track), win, lose, 3, seconds, std::move(instruction));
    // A race is decided by the rivals, not the clock.
    d.isTimeBased = false;
    d.failOnTimeUp = false;
    d.timeReward = 0;
    d.rivals = rivals;
    d.rivalPace = pace;
    d.scenery = kRaceScenery;
    return d;
}

std::vector<StuntLevelData> RaceLevels() {
    std::vector<StuntLevelData> levels;

    TrackDescription l1 = RaceTrack("Race 1", 3);
    l1.pieces = {
        {Straight{200}, {.coins = 4, .nitro = true}},
        {Curve{90, 80, 8}, {.coins = 3}},
        {Straight{150}, {.checkpoint = true}},
        {Curve{90, 80, 8}},
        {Slope{100, 6}},
        {Straight{50}},
        {Kicker{15, 10}, {.cameraVoiceOver = 0}},
        {Gap{16}, {.coins = 4}},
        {Straight{100}},
        {Slope{100, -6}, {.checkpoint = true}},
        {Curve{90, 80, 8}},
        {Straight{300}, {.coins = 4, .nitro = true}},
    };
    levels.push_back(RaceRules(l1, 600, 100, 3, 0.80f, 95, "Beat the rivals to the finish line!"));

    TrackDescription l2 = RaceTrack("Race 2", 4);
    l2.pieces = {
        {Straight{250}, {.coins = 4, .nitro = true}},
        {Curve{90, 80, 8}, {.coins = 2}},
        {Straight{140}, {.checkpoint = true}},
        {Loop{16}, {.cameraVoiceOver = 0}},
        {Straight{80}},
        {Curve{-90, 70, 8}, {.coins = 3}},
        {Straight{250}, {.checkpoint = true, .nitro = true}},
        {Curve{-90, 70, 8}},
        {Slope{100, 6}},
        {Straight{50}},
        {Kicker{15, 10}, {.cameraVoiceOver = 1}},
        {Gap{18}, {.coins = 4}},
        {Straight{100}},
        {Slope{100, -6}},
        {Straight{200}, {.coins = 3, .nitro = true}},
    };
    levels.push_back(
        RaceRules(l2, 750, 120, 4, 0.90f, 120, "Four rivals now. Save your nitro for the long straights!"));

    TrackDescription l3 = RaceTrack("Race 3", 5);
    l3.pieces = {
        {Straight{250}, {.coins = 4, .nitro = true}},
        {Curve{90, 70, 10}, {.coins = 2}},
        {Straight{140}, {.checkpoint = true}},
        {Loop{16}, {.cameraVoiceOver = 0}},
        {Straight{80}},
        {Spiral{24, 1, 8, 15}, {.coins = 4, .cameraVoiceOver = 1}},
        {Straight{100}, {.checkpoint = true}},
        {Kicker{15, 10}, {.cameraVoiceOver = 2}},
        {Gap{18}, {.coins = 4}},
        {Straight{100}},
        {Slope{120, -8}},
        {Curve{90, 70, 10}},
        {Straight{300}, {.coins = 4, .checkpoint = true, .nitro = true}},
    };
    levels.push_back(RaceRules(l3, 900, 150, 5, 0.96f, 135, "Five fast rivals. Only perfect nitro wins this one!"));
    return levels;
}

// Event levels: longer runs that string the modes' stunts together, for players with coins to spend.
std::vector<SpecialLevelData> EventLevels() {
    std::vector<SpecialLevelData> events;

    TrackDescription rush = GtTrack("Event: Loop Rush");
    rush.pieces = {
        {Straight{90}, {.coins = 4, .nitro = true}},
        {Loop{12}, {.coins = 4, .cameraVoiceOver = 0}},
        {Straight{60}, {.checkpoint = true}},
        {Curve{90, 55, 6}, {.coins = 3}},
        {Straight{80}, {.nitro = true}},
        {Loop{12}, {.coins = 4}},
        {Straight{50}},
        {Slope{80, 5}, {.checkpoint = true}},
        {Straight{40}},
        {Kicker{15, 10}, {.cameraVoiceOver = 1}},
        {Gap{14}, {.coins = 5}},
        {Straight{80}},
        {Slope{80, -5}},
        {Curve{-90, 55, 6}, {.coins = 3}},
        {Straight{110}, {.coins = 4, .checkpoint = true, .nitro = true}},
    };
    events.push_back({"LOOP RUSH", 0, 1500,
                      Rules(rush, 900, 100, 3, 110, "Two loops and a jump: hold your speed all the way round!")});

    TrackDescription sky = ImpossibleTrack("Event: Sky Sprint");
    sky.pieces = {
        {Straight{100}, {.coins = 4, .nitro = true}},
        {Curve{90, 60, 0}, {.coins = 3}},
        {Straight{80}, {.checkpoint = true}},
        {Kicker{12, 8}, {.cameraVoiceOver = 0}},
        {Gap{10}, {.coins = 4}},
        {Straight{90}, {.coins = 3}},
        {Curve{-90, 60, 0}, {.checkpoint = true}},
        {Straight{120}, {.coins = 4, .nitro = true}},
    };
    events.push_back({"SKY SPRINT", 2, 3000,
                      Rules(sky, 1200, 150, 4, 90, "A sprint through the clouds. Keep it straight over the gap!")});
    return events;
}

const std::array<std::vector<StuntLevelData>, kStuntModeCount>& AllLevels() {
    static const std::array<std::vector<StuntLevelData>, kStuntModeCount> levels{GtLevels(), MegaLevels(),
                                                                                 ImpossibleLevels(), RaceLevels()};
    return levels;
}

} // namespace

const std::vector<SpecialLevelData>& SpecialLevels() {
    static const std::vector<SpecialLevelData> events = EventLevels();
    return events;
}

int StuntLevelCount(int mode) {
    if (mode < 0 || mode >= kStuntModeCount) {
        return 0;
    }
    return static_cast<int>(AllLevels()[static_cast<std::size_t>(mode)].size());
}

const StuntLevelData& StuntLevel(int mode, int levelIndex) {
    const int m = Mathf::Clamp(mode, 0, kStuntModeCount - 1);
    const auto& levels = AllLevels()[static_cast<std::size_t>(m)];
    const int i = Mathf::Clamp(levelIndex, 0, static_cast<int>(levels.size()) - 1);
    if (m != mode || i != levelIndex) {
        Debug::LogWarning("no stunt level " + std::to_string(levelIndex) + " in mode " + std::to_string(mode) +
                          "; playing level " + std::to_string(i) + " of mode " + std::to_string(m));
    }
    return levels[static_cast<std::size_t>(i)];
}

} // namespace tolva
