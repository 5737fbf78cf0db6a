#include "e2e/game_run.hpp"

#include "content/vehicles.hpp"
#include "platform/io/file_io.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tolva::test {
namespace {

struct ModeRecord {
    const char* levelPrefix;   // "<prefix><n>_started" / "_completed"
    const char* modeCompleted; // the last level's win
    const char* counter;       // the record's unlock counter
};
constexpr ModeRecord kModes[] = {
    {"gt_stunts_level_", "gt_stunts_mode_completed", "GTLevelsUnlocked"},
    {"mega_ramp_level_", "mega_ramp_mode_completed", "MegaLevelsUnlocked"},
    {"impossible_level_", "impossible_mode_completed", "ImpossibleLevelsUnlocked"},
    {"multiplayer_level_", "multiplayer_mode_completed", "MultiplayerLevelsUnlocked"},
};

// The stunt mode an event belongs to, or -1.
int ModeOf(const std::string& event) {
    for (int m = 0; m < 4; ++m) {
        if (event.rfind(kModes[m].levelPrefix, 0) == 0 || event == kModes[m].modeCompleted) {
            return m;
        }
    }
    return -1;
}

bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// From the consent screen, as a player: menu, garage and level selection into levels, back through a
// level's Menu button, and another mode; every level's win lands on the mode that was chosen.
TEST(FrontEndRun, PlaysThroughTheScreensIntoLevelsOfTwoModesEachCountedAgainstItsOwnMode) {
    DataFolder data;
    const GameRun run =
        RunGame({"--headless", "--autoplay", "--seed", "5", "--seconds", "600", "--data-dir", data.path().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<std::string> events = EventNames(data.path() / "analytics.jsonl");

    const std::vector<std::string> path = {"main_menu_started",        "main_menu_completed",
                                           "player_selection_started", "player_selection_completed",
                                           "level_selection_started",  "level_selection_completed"};
    auto at = events.begin();
    for (const std::string& step : path) {
        at = std::find(at, events.end(), step);
        ASSERT_NE(at, events.end()) << step << " missing or out of order";
    }
    ++at;
    ASSERT_NE(at, events.end());
    EXPECT_TRUE(ModeOf(*at) >= 0 && EndsWith(*at, "_started")) << "after the level selection: " << *at;

    // Between two choices in the level selection, only the chosen mode's events are logged.
    std::set<std::string> wonLevels[4];
    int modeOfVisit = -1;
    for (const std::string& event : events) {
        if (event == "level_selection_completed") {
            modeOfVisit = -1;
            continue;
        }
        const int mode = ModeOf(event);
        if (mode < 0) {
            continue;
        }
        if (modeOfVisit < 0) {
            modeOfVisit = mode;
        }
        EXPECT_EQ(mode, modeOfVisit) << event << " logged in a visit of mode " << modeOfVisit;
        if (EndsWith(event, "_completed")) {
            wonLevels[mode].insert(event);
        }
    }

    const auto save = nlohmann::json::parse(ReadFile(data.path() / "SavedGame.json").value_or("{}"));
    int modesWon = 0;
    int unlocked = 0;
    for (int m = 0; m < 4; ++m) {
        const int counter = save[kModes[m].counter].get<int>();
        const int won = static_cast<int>(wonLevels[m].size());
        modesWon += won > 0 ? 1 : 0;
        unlocked += counter - 1;
        // A mode's counter moves with its own wins only (the last level's win opens nothing more). The
        // save is written at the win, its event a moment later: a win in the run's last seconds may be
        // counted with its event still on its way.
        const bool wonLast = wonLevels[m].count(kModes[m].modeCompleted) > 0;
        const int logged = 1 + won - (wonLast ? 1 : 0);
        EXPECT_GE(counter, logged) << kModes[m].counter;
        EXPECT_LE(counter, logged + 1) << kModes[m].counter;
    }
    EXPECT_GE(modesWon, 2) << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 4000));
    EXPECT_GE(unlocked, 3);

    std::vector<std::string> saved;
    for (const auto& vehicle : save["Players"]) {
        saved.push_back(vehicle["playerName"].get<std::string>());
    }
    std::vector<std::string> configured;
    for (const VehicleSpec& spec : Vehicles()) {
        configured.push_back(spec.name);
    }
    EXPECT_EQ(saved, configured) << "the save lists every configured vehicle, in the garage's order";
}

// A mode given on the command line is the one the autoplay player picks in the level selection, the
// endless run included (it once always began with GT stunts).
TEST(FrontEndRun, TheModeGivenOnTheCommandLineIsTheOneChosenInTheLevelSelection) {
    DataFolder data;
    const GameRun run = RunGame(
        {"--headless", "--autoplay", "--seed", "5", "--mode", "4", "--seconds", "45", "--data-dir", data.path().string()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<std::string> events = EventNames(data.path() / "analytics.jsonl");
    const auto chosen = std::find(events.begin(), events.end(), "level_selection_completed");
    ASSERT_NE(chosen, events.end()) << run.output;
    ASSERT_NE(std::next(chosen), events.end());
    EXPECT_EQ(*std::next(chosen), "endless_mode_started");
    EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) { return ModeOf(e) >= 0; }));
}

} // namespace
} // namespace tolva::test
