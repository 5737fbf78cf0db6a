/*
 * Runs the whole game headless on autoplay and judges its ads by what it prints and stores. A run
 * gets a data folder, a memory size that stands for the class of device, and a length in seconds;
 * the tests then search the output for lines that must or must not appear. The configuration tests
 * also read prefs.json, where the fetched switches end up. Checks for absent lines mean something
 * only if the run got far enough, so the exit status is asserted first.
 */
#include "e2e/game_run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

namespace tolva::test {
namespace {

// Counts matches that do not overlap. The text sought must not be empty, because the search moves
// on by its length and would otherwise never advance.
std::ptrdiff_t Count(const std::string& text, const std::string& what) {
    std::ptrdiff_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

// The seed is fixed so that runs with the same settings draw the same random choices. Extra
// arguments go last, after the common ones.
GameRun Play(const DataFolder& data, const std::string& memory, const std::string& seconds,
             std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--headless", "--autoplay", "--memory-mb", memory, "--seconds", seconds,
                                          "--seed",     "3",          "--data-dir",  data.path().string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunGame(arguments);
}

TEST(AdsRun, ATopDeviceShowsTheLaunchAdBothNetworksAndPaysEachWatchedVideoOnce) {
    DataFolder data;
    const GameRun run = Play(data, "4096", "200");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("Ovra Ads initialization complete."), std::string::npos) << out;
    EXPECT_NE(out.find("Show Ad Called ----------> Sequence ID : LevelSelection | Scene : Level Selection"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("autoplay: ad on screen: app-open ad from the primary network"), std::string::npos) << out;
    EXPECT_NE(out.find("autoplay: ad on screen: interstitial from the Ovra network"), std::string::npos) << out;
    // Every rewarded ad watched to its end paid its screen once.
    const std::ptrdiff_t watched = Count(out, "rewarded video from the primary network (test-unit/rewarded), watched, reward paid") +
                                   Count(out, "rewarded video from the Ovra network (Rewarded_Android), watched, reward paid");
    // At least one video must have been watched, or the equality below would hold as 0 == 0. That
    // equality fails on a reward paid twice as well as on one never paid.
    EXPECT_GE(watched, 1) << out;
    EXPECT_EQ(Count(out, "ads: the rewarded video's reward is paid"), watched) << out;
    EXPECT_EQ(Count(out, "ads: the rewarded interstitial's reward is paid"),
              Count(out, "rewarded interstitial from the primary network (test-unit/rewarded-interstitial), watched, "
                         "reward paid"))
        << out;
}

TEST(AdsRun, ALightDeviceNeverStartsOvraAndAnOfflineRunAsksForNoAd) {
    DataFolder light;
    const GameRun small = Play(light, "2048", "60");
    ASSERT_EQ(small.exitStatus, 0) << small.output;
    EXPECT_EQ(small.output.find("Ovra"), std::string::npos) << small.output;
    EXPECT_NE(small.output.find("autoplay: ad on screen: interstitial from the primary network"), std::string::npos);
    EXPECT_EQ(small.output.find("app-open"), std::string::npos) << small.output;

    // A folder of its own keeps anything the first run stored from influencing this one.
    DataFolder offline;
    const GameRun none = Play(offline, "4096", "60", {"--offline"});
    ASSERT_EQ(none.exitStatus, 0) << none.output;
    // Reaching the level selection shows that the game really played on, so the missing ad lines
    // below are not due to an early stop.
    EXPECT_NE(none.output.find("scene: MyLevelSelection"), std::string::npos) << none.output;
    EXPECT_EQ(none.output.find("network initialises"), std::string::npos) << none.output;
    EXPECT_EQ(none.output.find("Show Ad Called"), std::string::npos) << none.output;
    EXPECT_EQ(none.output.find("autoplay: ad"), std::string::npos) << none.output;
}

TEST(AdsRun, TheRemoteConfigurationComesFromTheGivenAddress) {
    DataFolder data;
    const std::filesystem::path config = data.path() / "switches.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // game starts.
    std::ofstream(config) << R"({"HideAllAds": true})";
    const GameRun run = Play(data, "4096", "30", {"--remote-config", "file://" + config.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("network initialises"), std::string::npos) << "every ad hidden\n" << run.output;
    std::ifstream prefs(data.path() / "prefs.json");
    // The extra parentheses around the first iterator stop the line from being read as a function
    // declaration.
    const std::string stored((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(stored, std::regex(R"("HideAllAds"\s*:\s*1)"))) << stored;
    // Switches are stored as 1 or 0. The served file does not mention OnFailed, yet a value of 0
    // is expected for it.
    EXPECT_TRUE(std::regex_search(stored, std::regex(R"("OnFailed"\s*:\s*0)"))) << stored;
}

// libcurl and the libraries it needs cost every start some 8 ms to map; a run that reads the shipped
// file must never load it. The dynamic loader itself says what it loads (LD_DEBUG=libs).
TEST(AdsRun, TheShippedConfigurationIsReadWithoutLoadingLibcurl) {
    // Set in this process so that the game inherits it, and removed straight after the run, before
    // any assertion can return early and leave it set for later tests.
    ASSERT_EQ(::setenv("LD_DEBUG", "libs", 1), 0);
    DataFolder data;
    const GameRun run = Play(data, "4096", "6");
    ::unsetenv("LD_DEBUG");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // Every dynamically linked run loads libc, so a loader that reports nothing about it is
    // silent, and a missing libcurl line would then prove nothing.
    if (run.output.find("find library=libc.so.6") == std::string::npos) {
        GTEST_SKIP() << "this dynamic loader does not report what it loads";
    }
    EXPECT_EQ(run.output.find("libcurl"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("remote config: no answer"), std::string::npos) << run.output;
    // Only a completed fetch stores the switches.
    std::ifstream prefs(data.path() / "prefs.json");
    const std::string stored((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    // With the shipped file ads are not hidden and banners are on, the opposite of the hide-all
    // run above.
    EXPECT_TRUE(std::regex_search(stored, std::regex(R"("HideAllAds"\s*:\s*0)"))) << stored;
    EXPECT_TRUE(std::regex_search(stored, std::regex(R"("BannerShow"\s*:\s*1)"))) << stored;
}

} // namespace
} // namespace tolva::test
