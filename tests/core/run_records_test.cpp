// Best times and the daily best beside the save: kept across a restart, tied to the track they were set
// on, and a file that cannot be trusted is set aside with a reason instead of stopping anything.

#include "core/run_records.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/player_prefs.hpp"

#include "core_fixture.hpp"

#include <nlohmann/json.hpp>

namespace tolva::test {
namespace {

// The tests need only that the two track values differ; a best time counts for the track it was
// stored with.
const std::string kTrack = "9f2c0a";
const std::string kOtherTrack = "77aa01";

// CoreTest resets the save singletons but not RunRecords, whose state is static too, so this class
// resets it at both ends. Its destructor runs before the base's, while the world and its data
// folder still exist.
class RunRecordsTest : public CoreTest {
protected:
    RunRecordsTest() { RunRecords::ResetForTests(); }
    ~RunRecordsTest() override { RunRecords::ResetForTests(); }

    std::filesystem::path file() const { return world.dataDir() / "BestTimes.json"; }
    // A failed ASSERT here leaves only this helper; the calling test records the failure and
    // carries on.
    void Write(const std::string& text) const { ASSERT_TRUE(WriteFileAtomic(file(), text)); }
    // As at the next start of the game: what is in memory goes, the file is read again.
    static void Restart() { RunRecords::ResetForTests(); }
    // A search with rfind from position 0 can match only at the start of the name, so this counts
    // the files that begin with the set-aside prefix and not BestTimes.json itself.
    int SetAside() const {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(world.dataDir())) {
            n += entry.path().filename().string().rfind("BestTimes.json.corrupt-", 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(RunRecordsTest, ABestTimeOutlivesARestartOnItsTrackOnly) {
    EXPECT_FALSE(RunRecords::BestTime("gt-01", kTrack));
    RunRecords::SetBestTime("gt-01", kTrack, 41.27);
    RunRecords::SetBestTime("event-2", kTrack, 70.0);
    // The best times are written in the background, so the test waits for the write before it
    // opens the file itself.
    BackgroundWriter::Shared().Flush();
    const auto json = nlohmann::json::parse(ReadFile(file()).value());
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["levels"]["gt-01"]["track"], kTrack);
    EXPECT_FALSE(std::filesystem::exists(world.dataDir() / "SavedGame.json"))
        << "best times never go into the progress record";

    Restart();
    // The comparison is exact, so the time must come back from the JSON text as the very same
    // double.
    EXPECT_EQ(RunRecords::BestTime("gt-01", kTrack), std::optional<double>(41.27));
    EXPECT_EQ(RunRecords::StoredBestTime("event-2"), std::optional<double>(70.0));
    // The level was rebuilt since: its old best is dropped, for good.
    EXPECT_FALSE(RunRecords::BestTime("gt-01", kOtherTrack));
    EXPECT_TRUE(world.LogContains("another layout"));
    // Starting again shows that the drop reached the file and was not only made in memory.
    Restart();
    EXPECT_FALSE(RunRecords::StoredBestTime("gt-01"));
    EXPECT_EQ(RunRecords::StoredBestTime("event-2"), std::optional<double>(70.0)) << "other levels keep theirs";
}

TEST_F(RunRecordsTest, AFileThatCannotBeTrustedIsSetAsideAndTheGameGoesOn) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
        // False where the file as a whole is refused, true where one damaged part is left out and
        // the valid gt-01 entry survives.
        bool keepsGoodEntry;
    };
    const std::string good = R"("gt-01": {"track": "9f2c0a", "seconds": 41.5})";
    // The text that is cut short holds the whole gt-01 entry and still loses it, because the JSON
    // does not parse as a whole. A bad time, a bad key or a bad daily part costs only itself.
    const Case cases[] = {
        {"not JSON", "{\"format\": \"tolva-best-ti", "", false},
        {"cut short", std::string(R"({"format": "tolva-best-times", "version": 1, "levels": {)") + good, "", false},
        {"another file", R"({"Coins": 100})", "not a best-times file", false},
        {"a newer version", R"({"format": "tolva-best-times", "version": 2, "levels": {}})", "version 2", false},
        {"no version", R"({"format": "tolva-best-times", "levels": {}})", "version none", false},
        {"levels not an object", R"({"format": "tolva-best-times", "version": 1, "levels": [1]})", "not an object",
         false},
        {"a time that is not one",
         R"({"format": "tolva-best-times", "version": 1, "levels": {)" + good + R"(, "gt-02": {"track": "9f2c0a", "seconds": -3}}})",
         "\"gt-02\"", true},
        {"a key that could name a path",
         R"({"format": "tolva-best-times", "version": 1, "levels": {)" + good + R"(, "../x": {"track": "9f2c0a", "seconds": 3}}})",
         "\"../x\"", true},
        {"a damaged daily best",
         R"({"format": "tolva-best-times", "version": 1, "levels": {)" + good + R"(}, "daily": {"date": "today", "metres": 5}})",
         "daily", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty folder and log, so that a set-aside file or a message
        // from the case before cannot satisfy the checks below.
        for (const auto& entry : std::filesystem::directory_iterator(world.dataDir())) {
            std::filesystem::remove(entry.path());
        }
        world.ClearLog();
        Write(c.text);
        Restart();
        EXPECT_EQ(RunRecords::StoredBestTime("gt-01").has_value(), c.keepsGoodEntry);
        EXPECT_FALSE(RunRecords::StoredBestTime("gt-02"));
        // One file is set aside even when the good entry is kept, since the damaged original is
        // preserved as it was.
        EXPECT_EQ(SetAside(), 1) << "the bytes stay for whoever wants them";
        EXPECT_TRUE(world.LogContains("BestTimes.json")) << "the log names the file";
        EXPECT_TRUE(world.LogContains(c.reason));
        // What is kept (or nothing) is a good file again, and new bests are kept in it.
        RunRecords::SetBestTime("mega-03", kTrack, 12.0);
        Restart();
        EXPECT_EQ(RunRecords::StoredBestTime("mega-03"), std::optional<double>(12.0));
        // Still one: the rewritten file loaded without being set aside in its turn.
        EXPECT_EQ(SetAside(), 1);
    }
}

// The result tells whether the offered distance became the best. Only one day is kept: 300 m on
// the 26th is accepted although it is shorter than the 1200.5 m of the 25th, and it replaces that
// day's record. A date that is not valid is refused whatever the distance.
TEST_F(RunRecordsTest, TheDailyBestIsTheDaysLongestRun) {
    EXPECT_TRUE(RunRecords::OfferDailyDistance("2026-12-25", 800.0));
    EXPECT_FALSE(RunRecords::OfferDailyDistance("2026-12-25", 650.0)) << "a shorter run keeps the day's best";
    EXPECT_TRUE(RunRecords::OfferDailyDistance("2026-12-25", 1200.5));
    Restart();
    EXPECT_EQ(RunRecords::DailyBest("2026-12-25"), std::optional<double>(1200.5));
    EXPECT_FALSE(RunRecords::DailyBest("2026-12-26")) << "a new day starts with no best";
    EXPECT_TRUE(RunRecords::OfferDailyDistance("2026-12-26", 300.0)) << "any run is the new day's best";
    EXPECT_FALSE(RunRecords::DailyBest("2026-12-25"));
    EXPECT_FALSE(RunRecords::OfferDailyDistance("not a date", 1e3));
}

TEST(RunRecordsFormat, RunTimesReadAsARaceClockShowsThem) {
    // Tenths are cut off, not rounded: 59.96 shows as 0:59.9, where rounding would carry it to a
    // full minute. 754.5 s is 12 minutes and 34.5 s. A negative time or NaN shows as dashes.
    const std::pair<double, const char*> cases[] = {
        {41.27, "0:41.2"}, {41.29999, "0:41.2"}, {0.0, "0:00.0"}, {59.96, "0:59.9"},
        {60.0, "1:00.0"},  {754.5, "12:34.5"},   {-1.0, "-:--.-"}, {std::nan(""), "-:--.-"},
    };
    for (const auto& [seconds, shown] : cases) {
        EXPECT_EQ(RunRecords::FormatRunTime(seconds), shown) << seconds;
    }
    // The mode picks the prefix, and the level index counts from 0 while the key counts from 1, so
    // index 2 gives 03. A mode outside 0 to 3 gives an empty key.
    const std::pair<int, const char*> keys[] = {{0, "gt-03"}, {1, "mega-03"}, {2, "impossible-03"},
                                                {3, "multiplayer-03"}, {4, ""}};
    for (const auto& [mode, key] : keys) {
        EXPECT_EQ(RunRecords::LevelKey(mode, 2, -1), key);
    }
    // The third argument also counts from 0, so 1 gives event-2, and -1 above means no special
    // level.
    EXPECT_EQ(RunRecords::LevelKey(0, 0, 1), "event-2") << "a special level is keyed by itself, not its mode";
}

} // namespace
} // namespace tolva::test
