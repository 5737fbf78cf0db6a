/*
 * Supplies the small builders that the level tables are put together from. A preset fills in a
 * TrackDescription, One, Jump and Join make its list of pieces, and Rules or RaceRules wraps the
 * track with rewards and limits into a StuntLevelData. They work on values and share no state.
 */
#include "content/detail/level_recipe.hpp"

#include <utility>

namespace tolva::detail {

TrackDescription GtTrack(std::string name) {
    TrackDescription t;
    t.name = std::move(name);
    t.start.position = {0.0f, 0.5f, 0.0f};
    t.roadWidth = 10.0f;
    t.kerbs = true;
    t.cruiseSpeed = 34.0f;
    return t;
}

TrackDescription MegaTrack(std::string name, float towerHeight) {
    TrackDescription t;
    t.name = std::move(name);
    // A tower of 60 starts the car at 60.5, the same half unit of clearance GtTrack has above
    // zero.
    t.start.position = {0.0f, towerHeight + 0.5f, 0.0f};
    t.roadWidth = 12.0f;
    t.walls = true;
    t.fallCatcher = true;
    t.cruiseSpeed = 34.0f;
    return t;
}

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

std::vector<TrackPiece> Jump(float angle, float gap, int coins, int camera, float landingDrop) {
    // The camera goes on the kicker and the coins on the gap: Jump(20, 40, 6, 1, 3) films a 20
    // degree kicker and strings 6 coins over a gap of 40 that lands 3 lower.
    return {{Kicker{angle, 10}, {.cameraVoiceOver = camera}}, {Gap{gap, landingDrop}, {.coins = coins}}};
}

std::vector<TrackPiece> Join(std::initializer_list<std::vector<TrackPiece>> parts) {
    std::vector<TrackPiece> all;
    for (const std::vector<TrackPiece>& part : parts) {
        // Elements of an initializer_list are const, so the pieces are copied, not moved. An empty
        // part adds nothing.
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::vector<TrackPiece> One(TrackPiece piece) {
    return {std::move(piece)};
}

StuntLevelData RaceRules(TrackDescription track, int win, int lose, int rivals, float pace, int seconds,
                         std::string instruction) {
    // The timed rules come first and the lines below switch the clock off, so the order matters.
    // Chances are fixed at 3, and the seconds stay stored. The track's gridSlots are not touched:
    // RaceTrack sets them from its own rivals argument.
    StuntLevelData d = Rules(std::move(track), win, lose, 3, seconds, std::move(instruction));
    d.isTimeBased = false;
    d.failOnTimeUp = false;
    d.timeReward = 0;
    d.rivals = rivals;
    d.rivalPace = pace;
    d.scenery = kRaceScenery;
    return d;
}

} // namespace tolva::detail
