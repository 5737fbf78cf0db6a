/*
 * Exercises PlayerPrefs, a store of int, float and string values that lives in static state and is
 * saved as one JSON file. The usual path is Load to name the file, Set calls that change memory
 * only, FlushIfDirty to write, and a reset with a second Load to see what the disk really holds.
 * Because the state is shared by the whole process, the fixture clears it around each test. Tests
 * with damaged input watch the folder listing to see whether a file stayed in place or was renamed
 * with a "corrupt" suffix.
 */
#include "platform/io/player_prefs.hpp"

#include "platform/io/file_io.hpp"
#include "platform/io/json_io.hpp"

#include "scratch_folder.hpp"
#include "support/test_data.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace tolva {
namespace {

using test::LogCapture;
using test::ScratchFolder;
using test::Slurp;
using test::Spit;

// Gives each test a folder of its own and a path in it, but loads nothing: a test that needs the
// file calls Load itself.
class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerPrefs::ResetForTests(); }
    void TearDown() override {
        // A test that ends early may leave a fault armed, which would then strike the first write
        // of a later test.
        InjectFileFaultForTests(FileFault::None);
        PlayerPrefs::ResetForTests();
    }

    // Loads the file again into a store that forgot everything.
    void Reload() {
        // The reset comes first, so that values seen afterwards can only come from the file.
        PlayerPrefs::ResetForTests();
        PlayerPrefs::Load(file);
    }

    std::vector<std::string> AsideNames() const {
        std::vector<std::string> names;
        for (const std::string& name : folder.Names()) {
            // Compares the prefix only, because the rest of the name differs from run to run.
            if (name.starts_with("prefs.json.corrupt-")) {
                names.push_back(name);
            }
        }
        return names;
    }

    ScratchFolder folder;
    // Initialized from folder, so it must stay declared after it.
    std::filesystem::path file = folder / "prefs.json";
};

TEST_F(PlayerPrefsTest, TypedValuesWithDefaults) {
    // No file is loaded in this test: the getters and setters work in memory alone, and a missing
    // key gives 0 or the caller's default.
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("HideAllAds", 1), 1);
    EXPECT_EQ(PlayerPrefs::GetString("name", "none"), "none");

    PlayerPrefs::SetInt("IsFirsttime", 1);
    PlayerPrefs::SetFloat("volume", 0.25f);
    PlayerPrefs::SetString("name", "Ann");
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime"), 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Ann");

    // Read with another type than stored: the default, and the stored value is untouched.
    EXPECT_EQ(PlayerPrefs::GetFloat("IsFirsttime", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("IsFirsttime", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("volume", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime"), 1);

    // A key holds one type at a time.
    PlayerPrefs::SetString("IsFirsttime", "yes");
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetString("IsFirsttime"), "yes");

    EXPECT_TRUE(PlayerPrefs::HasKey("volume"));
    PlayerPrefs::DeleteKey("volume");
    EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
    EXPECT_FALSE(PlayerPrefs::HasKey("IsFirsttime"));
}

TEST_F(PlayerPrefsTest, SurvivesAReloadExactly) {
    PlayerPrefs::Load(file);
    // Loading a file that does not exist is no error and does not create it.
    EXPECT_TRUE(folder.Names().empty());

    PlayerPrefs::SetInt("BannerShow", 0);
    // Both ends of the int range must survive the trip through JSON text.
    PlayerPrefs::SetInt("min", INT_MIN);
    PlayerPrefs::SetInt("max", INT_MAX);
    // 0.1f has no exact binary form, so the file needs enough digits to give back the very same
    // float. -1.0e-38f is below the smallest normal float, about 1.18e-38, and must not become
    // zero.
    PlayerPrefs::SetFloat("tenth", 0.1f);
    PlayerPrefs::SetFloat("whole", 3.0f);
    PlayerPrefs::SetFloat("tiny", -1.0e-38f);
    PlayerPrefs::SetString("name", "Zo\xC3\xAB \"quoted\"\n");
    // The empty string is a valid key like any other.
    PlayerPrefs::SetString("", "empty key");
    // Set and deleted before the flush, so the key must not reach the file.
    PlayerPrefs::SetInt("gone", 1);
    PlayerPrefs::DeleteKey("gone");
    // Nothing reaches the disk before the end of the frame.
    EXPECT_TRUE(folder.Names().empty());
    PlayerPrefs::FlushIfDirty();
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"prefs.json"});

    Reload();
    // The default differs from the stored 0, so a lost key would show as 1.
    EXPECT_EQ(PlayerPrefs::GetInt("BannerShow", 1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("min"), INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("max"), INT_MAX);
    EXPECT_EQ(PlayerPrefs::GetFloat("tenth"), 0.1f);
    // A float that happens to be whole still reads back as a float.
    EXPECT_EQ(PlayerPrefs::GetFloat("whole"), 3.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("whole", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), -1.0e-38f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Zo\xC3\xAB \"quoted\"\n");
    EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));

    // Deleting is a change that reaches the disk too.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::FlushIfDirty();
    Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("BannerShow"));
    EXPECT_TRUE(AsideNames().empty());
}

TEST_F(PlayerPrefsTest, FailedWriteKeepsTheGoodFileAndRetriesOnTheNextChange) {
    PlayerPrefs::Load(file);
    PlayerPrefs::SetInt("IsFirsttime", 1);
    PlayerPrefs::FlushIfDirty();
    // Taken after a good flush, to compare with the file once the next write has failed.
    const std::string good = Slurp(file);

    LogCapture log;
    PlayerPrefs::SetInt("IsFirsttime", 2);
    InjectFileFaultForTests(FileFault::Write);
    PlayerPrefs::FlushIfDirty();
    EXPECT_EQ(Slurp(file), good);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);

    // Not retried every frame while nothing changes, so a broken disk does not flood the log.
    PlayerPrefs::FlushIfDirty();
    PlayerPrefs::FlushIfDirty();
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    // The failed write does not undo the change: memory holds 2 while the file still holds 1.
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime"), 2);

    // A change to another key triggers the next write, which carries the whole store, so the 2
    // that failed before is saved along with it.
    PlayerPrefs::SetInt("BannerShow", 0);
    PlayerPrefs::FlushIfDirty();
    Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("BannerShow", 1), 0);

    // Save() retries at once.
    PlayerPrefs::SetInt("IsFirsttime", 3);
    InjectFileFaultForTests(FileFault::Rename);
    // This flush meets the fault and fails. Save then writes although nothing has changed since,
    // where another FlushIfDirty would wait for the next change.
    PlayerPrefs::FlushIfDirty();
    PlayerPrefs::Save();
    Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime"), 3);
}

TEST_F(PlayerPrefsTest, UnusableFilesAreMovedAsideWhole) {
    // One wrong part makes the whole file unusable. 3000000000 is above INT_MAX, 2147483647, and
    // 1e39 is above the largest float, about 3.4e38. Members outside "ints", "floats" and
    // "strings" are refused, and so is a key that appears under two types, since a key holds one
    // type at a time.
    const std::string cases[] = {
        "",
        "not json",
        "[1, 2]",
        "{\"ints\": {\"IsFirsttime\": 1}} trailing",
        "{\"ints\": {\"a\": 1.5}}",
        "{\"ints\": {\"a\": \"1\"}}",
        "{\"ints\": {\"a\": 3000000000}}",
        "{\"floats\": {\"a\": 1e39}}",
        "{\"strings\": {\"a\": null}}",
        "{\"ints\": [1]}",
        "{\"bools\": {\"a\": true}}",
        "{\"ints\": {\"a\": 1}, \"strings\": {\"a\": \"x\"}}",
        "{\"IsFirsttime\": 1}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // A folder per case, so that exactly one name is expected after the load.
        ScratchFolder scratch;
        const auto path = scratch / "prefs.json";
        Spit(path, text);
        LogCapture log;

        PlayerPrefs::ResetForTests();
        PlayerPrefs::Load(path);
        // Nothing of a refused file may enter the store, not even the members that are fine by
        // themselves.
        EXPECT_FALSE(PlayerPrefs::HasKey("IsFirsttime"));
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        const std::vector<std::string> names = scratch.Names();
        ASSERT_EQ(names.size(), 1u);
        ASSERT_TRUE(names[0].starts_with("prefs.json.corrupt-")) << names[0];
        EXPECT_EQ(Slurp(scratch / names[0]), text);
        // One line must hold both the old path and the new one, so that the kept file can be found
        // from the log.
        EXPECT_TRUE(log.Has(LogLevel::Error, {path.string(), (scratch / names[0]).string()}));

        // The store works on: the next change writes a fresh file beside the kept one.
        PlayerPrefs::SetInt("IsFirsttime", 1);
        PlayerPrefs::FlushIfDirty();
        PlayerPrefs::ResetForTests();
        PlayerPrefs::Load(path);
        EXPECT_EQ(PlayerPrefs::GetInt("IsFirsttime"), 1);
        // The file that was moved aside and the freshly written prefs.json.
        EXPECT_EQ(scratch.Names().size(), 2u);
    }
}

TEST_F(PlayerPrefsTest, SecondBadFileInTheSameSecondGetsItsOwnName) {
    LogCapture log;
    Spit(file, "bad one");
    PlayerPrefs::Load(file);
    Spit(file, "bad two");
    // Both loads normally fall within one second, so a name made from the time alone would be the
    // same twice and one bad file could replace the other.
    PlayerPrefs::Load(file);
    const std::vector<std::string> aside = AsideNames();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {Slurp(folder / aside[0]), Slurp(folder / aside[1])};
    // Which of the two names sorts first is not part of the promise, so the contents are sorted
    // before the comparison.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"bad one", "bad two"}));
}

TEST_F(PlayerPrefsTest, HandWrittenVariantsLoad) {
    // Allowed variations: a byte order mark, sections in another order, an empty section, an
    // escaped character, and a whole number under "floats", which loads as 1.0f.
    Spit(file, "\xEF\xBB\xBF{\"floats\": {\"volume\": 1}, \"ints\": {}, \"strings\": {\"s\": \"\\u00e9\"}}");
    PlayerPrefs::Load(file);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "\xC3\xA9");
    EXPECT_TRUE(AsideNames().empty());

    // Load without a reset replaces what was in memory, so "volume" from the first file is gone.
    // An object with no sections is valid, and loading does not rewrite it.
    Spit(file, "{}");
    PlayerPrefs::Load(file);
    EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
    EXPECT_EQ(Slurp(file), "{}");
}

TEST_F(PlayerPrefsTest, NonFiniteFloatsAreRefused) {
    PlayerPrefs::Load(file);
    PlayerPrefs::SetFloat("volume", 0.5f);
    LogCapture log;
    // JSON has no form for NaN or infinity. A refused value leaves the stored 0.5 in place,
    // creates no key where there was none, and logs one warning per call.
    PlayerPrefs::SetFloat("volume", std::nanf(""));
    PlayerPrefs::SetFloat("other", INFINITY);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
    EXPECT_FALSE(PlayerPrefs::HasKey("other"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    PlayerPrefs::FlushIfDirty();
    Reload();
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
}

// Every file of the JSON conformance corpus: no crash or hang, and a file is either kept as it was (and
// then it was a JSON object) or moved aside byte for byte.
TEST_F(PlayerPrefsTest, ConformanceCorpusNeverLosesAFile) {
    const auto suite = test::TestDataDir() / "json-test-suite";
    ASSERT_TRUE(std::filesystem::is_directory(suite)) << suite;
    // Takes the log lines that the many refused files cause while the loop runs.
    LogCapture quiet;
    int kept = 0;
    int movedAside = 0;
    for (const char* part : {"test_parsing", "test_transform"}) {
        for (const auto& entry : std::filesystem::directory_iterator(suite / part)) {
            SCOPED_TRACE(entry.path().filename().string());
            ScratchFolder scratch;
            const auto path = scratch / "prefs.json";
            const std::string bytes = Slurp(entry.path());
            Spit(path, bytes);

            PlayerPrefs::ResetForTests();
            PlayerPrefs::Load(path);

            const std::vector<std::string> names = scratch.Names();
            ASSERT_EQ(names.size(), 1u);
            // Checked under either name: whether kept or moved aside, the bytes must be the same
            // as before the load.
            EXPECT_EQ(Slurp(scratch / names[0]), bytes);
            const auto parsed = ParseJson(bytes);
            if (names[0] == "prefs.json") {
                ++kept;
                // This holds in one direction only: a valid object with unknown sections may still
                // be moved aside.
                EXPECT_TRUE(parsed && parsed->is_object());
            } else {
                ++movedAside;
                EXPECT_TRUE(names[0].starts_with("prefs.json.corrupt-"));
            }
            if (entry.path().filename().string().starts_with("n_")) {
                EXPECT_NE(names[0], "prefs.json");
            }
        }
    }
    // Both outcomes must occur, or one branch above would never have been tested.
    EXPECT_GT(kept, 0);
    EXPECT_GT(movedAside, 300);
}

} // namespace
} // namespace tolva
