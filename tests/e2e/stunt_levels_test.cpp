#include "content/stunt_levels.hpp"

#include "content/track_builder.hpp"
#include "content/vehicles.hpp"
#include "platform/io/file_io.hpp"

#include "e2e/game_run.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tolva::test {
namespace {

struct ModeInfo {
    const char* scene;
    const char* counter;
    const char* prefix;
    const char* modeCompleted;
};

const ModeInfo kModes[] = {
    {"MyGamePlayGT", "GTLevelsUnlocked", "gt_stunts_level_", "gt_stunts_mode_completed"},
    {"MyGamePlayMega", "MegaLevelsUnlocked", "mega_ramp_level_", "mega_ramp_mode_completed"},
    {"MyGamePlayImpossible", "ImpossibleLevelsUnlocked", "impossible_level_", "impossible_mode_completed"},
    {"MyGamePlayMultiPlayer", "MultiplayerLevelsUnlocked", "multiplayer_level_", "multiplayer_mode_completed"},
};

struct LevelCase {
    int mode;
    int level;   // 0-based
    int vehicle; // 1-based, as --vehicle takes it
};

class ShippedLevel : public ::testing::TestWithParam<LevelCase> {};

// The autopilot wins every shipped level, headless, from a first start, inside the level's time, in the
// garage's first car and in its last.
TEST_P(ShippedLevel, IsWonByTheAutopilot) {
    const LevelCase c = GetParam();
    const ModeInfo& mode = kModes[c.mode];
    const StuntLevelData& data = StuntLevel(c.mode, c.level);
    // Long enough for the intro, the drive along the racing line at its speeds with the stunt cameras'
    // slow motion, and the finish's panels, with some slack, and no longer: the run ends soon after the
    // outcome, which keeps the sanitizer job's time down. A level the autopilot drives much slower than
    // its line never ends here, and a time-based level is lost on the clock well after this.
    const BuiltTrack track = BuildTrack(data.track);
    const float slowMotion = kCameraVolumeGameSeconds / kCameraVolumeTimeScale - kCameraVolumeGameSeconds;
    const int cameras =
        static_cast<int>(std::count_if(track.markers.begin(), track.markers.end(),
                                       [](const TrackMarker& m) { return m.kind == MarkerKind::CameraAngle; }));
    const int seconds = static_cast<int>(std::ceil(track.driveSeconds + static_cast<float>(cameras) * slowMotion)) + 20;
    DataFolder folder;
    const GameRun run =
        RunGame({"--headless", "--autoplay", "--seed", "7", "--mode", std::to_string(c.mode), "--scene", mode.scene,
                 "--level", std::to_string(c.level + 1), "--vehicle", std::to_string(c.vehicle), "--seconds",
                 std::to_string(seconds), "--data-dir", folder.path().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const auto events = EventNames(folder.path() / "analytics.jsonl");
    const std::string prefix = mode.prefix + std::to_string(c.level + 1);
    const bool last = c.level + 1 == StuntLevelCount(c.mode);
    const std::string won = last ? mode.modeCompleted : prefix + "_completed";
    ASSERT_FALSE(events.empty()) << run.output;
    EXPECT_EQ(events.front(), prefix + "_started");
    const auto first = std::find_if(events.begin(), events.end(),
                                    [&](const std::string& e) { return e == won || e == prefix + "_failed"; });
    ASSERT_NE(first, events.end()) << "the level never ended\n" << run.output;
    EXPECT_EQ(*first, won) << "the first attempt was lost\n" << run.output;
    // The chase camera shows the car the whole drive: never buried in a ramp or behind a loop's deck.
    EXPECT_NE(run.output.find("view: the car was out of sight in 0 of"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("the car left the track"), std::string::npos) << "the autopilot stays on the road";

    // The level ends once: one outcome event before the next level starts.
    const auto next = std::find_if(first + 1, events.end(), [](const std::string& e) {
        return e.size() > 8 && e.compare(e.size() - 8, 8, "_started") == 0;
    });
    EXPECT_EQ(
        std::count_if(events.begin(), next, [&](const std::string& e) { return e == won || e == prefix + "_failed"; }),
        1);

    // What the autoplay saw of the first level, up to its outcome.
    const std::string seen = run.output.substr(0, run.output.find("autoplay: level "));
    EXPECT_EQ(seen.find("autoplay: the car crashed"), std::string::npos) << "a clean drive has no death\n"
                                                                         << run.output;
    const std::regex caption(R"re(stunt camera in slow motion, voice-over "(AMAZING!|IMPRESSIVE!|ROCK ON!)")re");
    EXPECT_TRUE(std::regex_search(seen, caption)) << "a caption appears at a stunt\n" << run.output;
    EXPECT_NE(seen.find("autoplay: finish camera VictoryCam1 (victory)"), std::string::npos) << run.output;

    std::smatch outcome;
    ASSERT_TRUE(std::regex_search(
        run.output, outcome,
        std::regex(R"(autoplay: level (won|lost); paid (-?\d+) coins( \(the reward doubled by a video\))?; )"
                   R"(clock (\S*)( : (\d+))?; )"
                   R"(coins picked (\d+) of (\d+); counter (\d+); deaths (\d+))")))
        << run.output;
    EXPECT_EQ(outcome[1], "won");
    const int paid = std::stoi(outcome[2]);
    const int picked = std::stoi(outcome[7]);
    const int placed = std::stoi(outcome[8]);
    EXPECT_EQ(std::stoi(outcome[10]), 0) << "no death or respawn";
    EXPECT_GT(picked, 0) << "the autopilot's line runs through coins";
    EXPECT_LE(picked, placed) << "a coin counts once";
    EXPECT_EQ(std::stoi(outcome[9]), picked) << "the level's own counter shows the coins picked up";
    // The time bonus from the clock the panel shows, which holds from the finish on.
    int bonus = 0;
    if (data.isTimeBased && outcome[6].matched) {
        const int secondsLeft = std::stoi(outcome[4]) * 60 + std::stoi(outcome[6]);
        bonus = std::max(0, static_cast<int>(std::floor(static_cast<float>(secondsLeft - 1) /
                                                        static_cast<float>(data.timeInSeconds) * 100.0f *
                                                        static_cast<float>(data.timeReward) / 100.0f)));
    }
    // A rewarded interstitial watched on the way pays the win reward twice.
    const int reward = outcome[3].matched ? 2 * data.winReward : data.winReward;
    EXPECT_EQ(paid, reward + bonus + picked) << "the reward, the time bonus and each coin picked up, once";

    const auto save = nlohmann::json::parse(ReadFile(folder.path() / "SavedGame.json").value_or("{}"));
    EXPECT_GE(save["Coins"].get<int>(), paid);
    if (c.level == 0) {
        // Autoplay goes on to the next level after a win, and may win that one too.
        EXPECT_GE(save[mode.counter].get<int>(), 2) << "winning the highest unlocked level unlocks the next";
    }
}

// Every level in the first car and in the last. Under the sanitizers, which look for faults of memory
// rather than of driving and run several times slower, the first car drives each mode's first, middle
// and last levels and the last car its last level; the release run drives both everywhere.
std::vector<LevelCase> AllLevels() {
    const int lastVehicle = static_cast<int>(Vehicles().size());
    std::vector<LevelCase> cases;
    for (int mode = 0; mode < 4; ++mode) {
        const int levels = StuntLevelCount(mode);
        for (int level = 0; level < levels; ++level) {
#ifdef TOLVA_SANITIZED
            if (level != 0 && level != levels / 2 && level != levels - 1) {
                continue;
            }
#endif
            cases.push_back({mode, level, 1});
        }
        for (int level = 0; level < levels; ++level) {
#ifdef TOLVA_SANITIZED
            if (level != levels - 1) {
                continue;
            }
#endif
            cases.push_back({mode, level, lastVehicle});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllModes, ShippedLevel, ::testing::ValuesIn(AllLevels()),
                         [](const ::testing::TestParamInfo<LevelCase>& p) {
                             return std::string(kModes[p.param.mode].scene) + "_Level" +
                                    std::to_string(p.param.level + 1) + "_Vehicle" + std::to_string(p.param.vehicle);
                         });

} // namespace
} // namespace tolva::test
