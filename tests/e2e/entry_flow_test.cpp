/*
 * Launches the game on a data folder and judges it by exit status, printed text and the files left
 * behind. The first test makes three launches on one folder, and their order carries it:
 * unanswered, accepted by autoplay, then started again on what was saved. The second covers the
 * command line: a run with statistics, then refused values, told by exit status 2.
 */
#include "e2e/game_run.hpp"

#include "platform/io/file_io.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>

namespace tolva::test {
namespace {

nlohmann::json ReadJson(const std::filesystem::path& path) {
    // With no file content the text "null" is parsed and gives a JSON null, where an empty string
    // would make the parser throw.
    return nlohmann::json::parse(ReadFile(path).value_or("null"));
}

TEST(EntryFlow, AFirstLaunchWaitsAtTheConsentDialogAndAutoplayAcceptsIt) {
    DataFolder data;
    const GameRun waiting = RunGame({"--headless", "--seconds", "8", "--data-dir", data.path().string()});
    ASSERT_EQ(waiting.exitStatus, 0) << waiting.output;
    EXPECT_NE(waiting.output.find("scene: Consent"), std::string::npos) << waiting.output;
    EXPECT_EQ(waiting.output.find("scene: MySplashScreen"), std::string::npos) << "it waits for an answer";
    EXPECT_FALSE(std::filesystem::exists(data.path() / "SavedGame.json"));

    // Same folder as the waiting run, which left no save behind, so the dialog is still unanswered
    // here.
    const GameRun accepted =
        RunGame({"--headless", "--autoplay", "--seconds", "8", "--data-dir", data.path().string()});
    ASSERT_EQ(accepted.exitStatus, 0) << accepted.output;
    EXPECT_NE(accepted.output.find("scene: MyMainMenu"), std::string::npos) << accepted.output;

    const auto save = ReadJson(data.path() / "SavedGame.json");
    EXPECT_EQ(save["Coins"], 0);
    EXPECT_EQ(save["GTLevelsUnlocked"], 1);
    EXPECT_EQ(save["isSound"], true);
    // The whole string must be 64 lowercase hex digits; the digest's value is not compared with
    // anything.
    EXPECT_TRUE(std::regex_match(save["hashOfSaveData"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(ReadJson(data.path() / "prefs.json")["ints"]["IsFirsttime"], 1);
    const auto events = EventNames(data.path() / "analytics.jsonl");
    EXPECT_NE(std::find(events.begin(), events.end(), "main_menu_started"), events.end());

    // No --autoplay this time, so nothing presses a button: reaching the menu depends on what the
    // accepted run stored in the folder.
    const GameRun again = RunGame({"--headless", "--seconds", "8", "--data-dir", data.path().string()});
    ASSERT_EQ(again.exitStatus, 0);
    EXPECT_NE(again.output.find("scene: MyMainMenu"), std::string::npos) << "accepted once: straight past the dialog";
}

TEST(CommandLine, StatsAndBadArguments) {
    DataFolder data;
    const GameRun stats =
        RunGame({"--headless", "--frames", "120", "--stats", "--data-dir", data.path().string()});
    ASSERT_EQ(stats.exitStatus, 0) << stats.output;
    EXPECT_TRUE(std::regex_search(stats.output, std::regex(R"(stats: frames 120, frame ms mean [0-9.]+ p50 [0-9.]+ )"
                                                           R"(p99 [0-9.]+ max [0-9.]+, peak rss [0-9.]+ MB)")))
        << stats.output;

    const GameRun unknown = RunGame({"--headless", "--scene", "NoSuchScene", "--data-dir", data.path().string()});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_NE(unknown.output.find("MyMainMenu"), std::string::npos) << "the known scenes are listed";
    EXPECT_EQ(RunGame({"--headless", "--mode", "9"}).exitStatus, 2);

    // A vehicle the garage does not have once spawned no car and retried the level for ever.
    const GameRun vehicle =
        RunGame({"--headless", "--autoplay", "--vehicle", "99", "--frames", "60", "--data-dir", data.path().string()});
    EXPECT_EQ(vehicle.exitStatus, 2);
    // The text is matched only up to the upper bound, so the test does not depend on how many
    // vehicles there are.
    EXPECT_NE(vehicle.output.find("the vehicles are 1 to "), std::string::npos) << vehicle.output;
    EXPECT_EQ(vehicle.output.find("summary:"), std::string::npos) << "a refused command line runs no session";
}

} // namespace
} // namespace tolva::test
