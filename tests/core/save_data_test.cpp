/*
 * Checks how the progress record travels between the SaveData singleton and its JSON file through
 * Tolva_SaveLoad. A test sets fields or puts raw text on the save path, calls load or save, then
 * compares the file, the singleton and the captured log. A readable object loads member by member;
 * if some members are refused, the load also puts a "refused-" copy beside the file. Content that
 * is no JSON object is moved to a "corrupt-" copy, and the record in memory becomes the new file.
 * A load writes into the existing singleton, so values set before it matter to the result.
 */
#include "core_fixture.hpp"

#include "platform/io/file_io.hpp"
#include "platform/io/json_io.hpp"
#include "support/test_data.hpp"

#include <algorithm>
#include <fstream>
#include <regex>

namespace tolva {
namespace {

using test::CoreTest;

// Parses into ordered_json so that the keys come back in file order, which the declaration-order
// test depends on. A missing file records a failure and yields an empty object; malformed text
// makes parse throw, which ends the test.
nlohmann::ordered_json ReadSave(const std::filesystem::path& path) {
    auto text = ReadFile(path);
    EXPECT_TRUE(text.has_value());
    return nlohmann::ordered_json::parse(text.value_or("{}"));
}

// Replaces whatever is at the path. Binary mode keeps newlines untranslated, because several tests
// compare the file byte for byte, and the stream closes on return, so a load that follows sees the
// whole text.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Finds files by prefix: rfind with position 0 can match only at the start of the name. Directory
// order is unspecified, so callers use the count, or the element when there is exactly one.
std::vector<std::filesystem::path> CorruptCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("SavedGame.json.corrupt-", 0) == 0) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST_F(CoreTest, FirstStartWritesTheDefaultsInDeclarationOrderWithADigest) {
    Tolva_SaveLoad::LoadProgress();
    EXPECT_TRUE(world.LogContains("New Game Creation Successful --> " + savePath().string()));
    const auto json = ReadSave(savePath());
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    // Compares order as well as names. The digest comes last, after the data members.
    EXPECT_EQ(keys, (std::vector<std::string>{"LevelsUnlocked", "EventsUnlocked", "SelectedAvatar", "GTLevelsUnlocked",
                                              "MegaLevelsUnlocked", "ImpossibleLevelsUnlocked",
                                              "MultiplayerLevelsUnlocked", "ProfileName", "ProfileCreated", "isSound",
                                              "isMusic", "isVibration", "isRightControls", "Coins", "Players",
                                              "rewardedInfo", "hashOfSaveData"}));
    EXPECT_EQ(json["LevelsUnlocked"], 1);
    EXPECT_EQ(json["GTLevelsUnlocked"], 1);
    EXPECT_EQ(json["MultiplayerLevelsUnlocked"], 1);
    EXPECT_EQ(json["ProfileName"], "");
    EXPECT_EQ(json["ProfileCreated"], false);
    EXPECT_EQ(json["isSound"], true);
    EXPECT_EQ(json["Coins"], 0);
    EXPECT_TRUE(json["Players"].empty());
    EXPECT_TRUE(json["rewardedInfo"]["rewardVideoCount"].empty());
    // regex_match must cover the whole string, so this demands exactly 64 lower-case hex digits,
    // the 256 bits of a SHA-256 digest at four bits a digit.
    EXPECT_TRUE(std::regex_match(json["hashOfSaveData"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    EXPECT_NE(ReadFile(savePath())->find("\n  \"Coins\": 0"), std::string::npos) << "pretty-printed";
}

TEST_F(CoreTest, TheDigestCoversProgressButNotTheProfile) {
    SaveData& save = SaveData::Instance();
    Tolva_SaveLoad::SaveProgress();
    // A copy, not a reference: each save writes the digest back into this same field.
    const std::string first = save.hashOfSaveData;
    save.ProfileName = "ACE";
    save.ProfileCreated = true;
    save.SelectedAvatar = 3;
    Tolva_SaveLoad::SaveProgress();
    EXPECT_EQ(save.hashOfSaveData, first);
    // Coins is part of the hashed progress, unlike the three profile fields changed above, so this
    // one change must give a new digest.
    save.Coins = 5;
    Tolva_SaveLoad::SaveProgress();
    EXPECT_NE(save.hashOfSaveData, first);
    EXPECT_EQ(ReadSave(savePath())["hashOfSaveData"], save.hashOfSaveData);
}

TEST_F(CoreTest, LoadingOverwritesInPlaceKeepsMissingMembersAndDropsUnknownOnes) {
    // The stored digest is deliberately wrong and the load must still accept the values: a
    // mismatch is no ground for refusing a file.
    WriteText(savePath(), R"({"Coins": 250, "GTLevelsUnlocked": 3, "hashOfSaveData": "not the digest",
                              "Players": [{"playerName": "Racer", "isLocked": false}], "FutureMember": [1, 2]})");
    SaveData& before = SaveData::Instance();
    before.MegaLevelsUnlocked = 2;
    Tolva_SaveLoad::LoadProgress();
    // Loading twice shows that a list is replaced, not appended to; appending would leave two
    // Players where one is expected below.
    Tolva_SaveLoad::LoadProgress();
    EXPECT_TRUE(world.LogContains("Game Load Successful --> " + savePath().string()));
    // Code that holds a reference to the singleton must stay valid across a load, so the object
    // may be refilled but not replaced.
    EXPECT_EQ(&before, &SaveData::Instance());
    EXPECT_EQ(before.Coins, 250);
    EXPECT_EQ(before.GTLevelsUnlocked, 3);
    EXPECT_EQ(before.MegaLevelsUnlocked, 2) << "a missing member leaves its field";
    ASSERT_EQ(before.Players.size(), 1u);
    EXPECT_EQ(before.Players[0].playerName, "Racer");
    EXPECT_FALSE(before.Players[0].isLocked);
    EXPECT_EQ(before.Players[0].playerHealth, 0);
    Tolva_SaveLoad::SaveProgress();
    const auto json = ReadSave(savePath());
    EXPECT_FALSE(json.contains("FutureMember"));
    // Saving computes the digest afresh instead of carrying the loaded text over.
    EXPECT_NE(json["hashOfSaveData"], "not the digest");
}

// Deleting removes the file but leaves the singleton alone. The next load finds no file and writes
// the record in memory, so 900 coins return instead of the defaults.
TEST_F(CoreTest, DeleteThenLoadWritesTheValuesInMemoryBack) {
    SaveData::Instance().Coins = 900;
    Tolva_SaveLoad::SaveProgress();
    Tolva_SaveLoad::DeleteProgress();
    EXPECT_FALSE(std::filesystem::exists(savePath()));
    EXPECT_EQ(SaveData::Instance().Coins, 900);
    Tolva_SaveLoad::LoadProgress();
    EXPECT_EQ(ReadSave(savePath())["Coins"], 900);
}

// One input and the state expected after loading it. The loop presets Coins to 7 and leaves
// isSound at its default of true, so those values in a row mean that the member was refused.
struct MemberCase {
    const char* json;
    int coins;
    bool sound;
    bool warned;
};

TEST_F(CoreTest, MembersOfTheWrongTypeOrRangeKeepTheirFieldAndTheRestStillLoads) {
    // The rows sit on the edges of a 32-bit int: 2147483647 is the largest value and loads, while
    // 4294967296 (2^32) and -2147483649 (one below the smallest) must be refused, not wrapped to 0
    // and 2147483647. Fractions, numbers in quotes and null are refused too, and 0 does not pass
    // for false.
    const MemberCase cases[] = {
        {R"({"Coins": 12, "isSound": false})", 12, false, false},
        {R"({"Coins": 3.5, "isSound": false})", 7, false, true},
        {R"({"Coins": 1e400, "isSound": false})", 7, false, true},
        {R"({"Coins": 4294967296, "isSound": false})", 7, false, true},
        {R"({"Coins": -2147483649, "isSound": false})", 7, false, true},
        {R"({"Coins": "12", "isSound": false})", 7, false, true},
        {R"({"Coins": null, "isSound": 0})", 7, true, true},
        {R"({"Coins": 2147483647, "isSound": "false"})", 2147483647, true, true},
        {R"({"Coins": -0, "isSound": false})", 0, false, false},
    };
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.json);
        // Without the reset a row would inherit from the one before: the sixth loads isSound as
        // false, and the seventh expects true because its 0 is refused.
        SaveData::ResetForTests();
        // 7 differs from the default of 0, so a kept field can be told from one that was set back
        // to its default.
        SaveData::Instance().Coins = 7;
        world.ClearLog();
        WriteText(savePath(), c.json);
        Tolva_SaveLoad::LoadProgress();
        EXPECT_EQ(SaveData::Instance().Coins, c.coins);
        EXPECT_EQ(SaveData::Instance().isSound, c.sound);
        EXPECT_EQ(world.LogContains("SavedGame.json: member", LogLevel::Warning), c.warned);
    }
    EXPECT_TRUE(CorruptCopies(world.dataDir()).empty()) << "a readable object is never moved aside";
}

TEST_F(CoreTest, ABadListEntryTakesItsDefaultsAndTheGoodEntriesStay) {
    // An old entry that must vanish: a readable list replaces the previous one entirely, and bad
    // entries fall back to defaults, not to what stood at that index.
    SaveData::Instance().Players = {PlayerProps{"Kept", 1, 2, 3, false}};
    WriteText(savePath(), R"({"Players": [{"playerName": "A", "isLocked": false},
                                          {"playerName": "B", "playerHealth": "lots", "isLocked": "no"},
                                          7,
                                          {"playerName": "D", "playerRange": 9, "isLocked": false}],
                              "rewardedInfo": {"rewardVideoCount": [1, 2.5, 3], "vehicleVideoCount": "none"},
                              "Coins": 4})");
    Tolva_SaveLoad::LoadProgress();
    // B loses only its two bad members: health becomes 0 and isLocked its default of true. The
    // bare 7 becomes a default entry instead of being skipped, so D stays at index 3.
    const std::vector<PlayerProps> expected = {
        {"A", 0, 0, 0, false}, {"B", 0, 0, 0, true}, {}, {"D", 0, 0, 9, false}};
    EXPECT_EQ(SaveData::Instance().Players, expected);
    // 2.5 turns into 0 in its place, so the 3 after it keeps its index.
    EXPECT_EQ(SaveData::Instance().rewardedInfo.rewardVideoCount, (std::vector<int>{1, 0, 3}));
    EXPECT_TRUE(SaveData::Instance().rewardedInfo.vehicleVideoCount.empty()) << "not a list: kept as it was";
    EXPECT_EQ(SaveData::Instance().Coins, 4);
    // A warning names the full path of the refused value, with indexes counted from zero.
    for (const char* path : {"'Players[1].playerHealth'", "'Players[1].isLocked'", "'Players[2]'",
                             "'rewardedInfo.rewardVideoCount[1]'", "'rewardedInfo.vehicleVideoCount'"}) {
        EXPECT_TRUE(world.LogContains(path, LogLevel::Warning)) << path;
    }
}

std::vector<std::filesystem::path> RefusedCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("SavedGame.json.refused-")) {
            found.push_back(entry.path());
        }
    }
    // Sorting by name gives a fixed order, which the test below needs to pick out the older of two
    // copies.
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(CoreTest, AFileWithARefusedMemberIsCopiedAsideBeforeTheFirstSaveReplacesIt) {
    // Two members are refused here, Coins and Players[0].isLocked, which is the count the warning
    // must give. GTLevelsUnlocked is well formed and still loads.
    const std::string original = R"({"Coins": "5000", "GTLevelsUnlocked": 3,
        "Players": [{"playerName": "Rally", "isLocked": "no"}]})";
    WriteText(savePath(), original);
    Tolva_SaveLoad::LoadProgress();
    EXPECT_EQ(SaveData::Instance().GTLevelsUnlocked, 3);
    EXPECT_EQ(ReadFile(savePath()), original) << "loading alone changes nothing";
    Tolva_SaveLoad::SaveProgress();

    const auto copies = RefusedCopies(world.dataDir());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]), original) << "the player's bytes, coins and all, survive the save";
    // The refused "5000" left Coins at its default, so this save would have lost the player's
    // coins but for the copy.
    EXPECT_EQ(ReadSave(savePath())["Coins"], 0);
    EXPECT_TRUE(world.LogContains("Game Load Partial --> " + savePath().string() + ": 2 members refused; kept a copy",
                                  LogLevel::Warning));
    EXPECT_TRUE(world.LogContains(copies[0].string(), LogLevel::Warning));
    EXPECT_TRUE(world.LogContains("Game Load Successful --> ", LogLevel::Info));
    EXPECT_TRUE(CorruptCopies(world.dataDir()).empty());

    // A clean file makes no copy; a second bad one gets a copy of its own.
    Tolva_SaveLoad::LoadProgress();
    EXPECT_EQ(RefusedCopies(world.dataDir()).size(), 1u);
    WriteText(savePath(), R"({"isSound": "off"})");
    // No save follows this load, so the second copy shows that copies are made while loading.
    Tolva_SaveLoad::LoadProgress();
    const auto two = RefusedCopies(world.dataDir());
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(ReadFile(two[0]), original);
}

TEST_F(CoreTest, WhenNoCopyOfARefusedFileCanBeKeptTheFileIsNotOverwritten) {
    const std::string original = R"({"Coins": "5000"})";
    WriteText(savePath(), original);
    // The fault strikes the load's attempt to write the copy. With no copy kept, saving is
    // blocked, since it would destroy the one place where the refused value still exists.
    InjectFileFaultForTests(FileFault::Open);
    Tolva_SaveLoad::LoadProgress();
    EXPECT_TRUE(RefusedCopies(world.dataDir()).empty());
    EXPECT_TRUE(world.LogContains("progress will not be saved this session", LogLevel::Error));
    SaveData::Instance().Coins = 20;
    Tolva_SaveLoad::SaveProgress();
    // The save is skipped, not attempted and failed: the 20 coins stay in memory and the file
    // keeps its original bytes.
    EXPECT_EQ(ReadFile(savePath()), original);
    EXPECT_TRUE(world.LogContains("Game Save Skipped --> ", LogLevel::Error));
}

TEST_F(CoreTest, AnUnreadableFileIsMovedAsideUnchangedAndANewGameStarts) {
    // Cut off after a valid-looking member. The 50 coins are not salvaged: the new file gets the 0
    // from memory.
    const std::string garbage = "{\"Coins\": 50, oops";
    WriteText(savePath(), garbage);
    Tolva_SaveLoad::LoadProgress();
    const auto copies = CorruptCopies(world.dataDir());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]), garbage);
    EXPECT_TRUE(world.LogContains(savePath().string(), LogLevel::Error));
    EXPECT_TRUE(world.LogContains(copies[0].string(), LogLevel::Error));
    EXPECT_EQ(ReadSave(savePath())["Coins"], 0) << "the in-memory record is written as the new file";

    // Valid JSON, but an array at the top level holds no members, so it is treated like unreadable
    // text.
    WriteText(savePath(), "[1, 2, 3]");
    Tolva_SaveLoad::LoadProgress();
    EXPECT_EQ(CorruptCopies(world.dataDir()).size(), 2u) << "a second bad file does not overwrite the first copy";
}

TEST_F(CoreTest, AFailedSaveLeavesTheOldFileByteForByte) {
    SaveData::Instance().Coins = 10;
    Tolva_SaveLoad::SaveProgress();
    const auto good = ReadFile(savePath());
    // One fault for each stage of replacing the file: opening, writing, syncing and renaming.
    // Failing at any of them must leave the last good save in place.
    for (FileFault fault : {FileFault::Open, FileFault::Write, FileFault::Sync, FileFault::Rename}) {
        SCOPED_TRACE(static_cast<int>(fault));
        SaveData::Instance().Coins += 1;
        InjectFileFaultForTests(fault);
        world.ClearLog();
        Tolva_SaveLoad::SaveProgress();
        EXPECT_EQ(ReadFile(savePath()), good);
        EXPECT_TRUE(world.LogContains("Game Save Failed", LogLevel::Error));
    }
    // Nothing disarms the fault by hand; it is spent by the save that hit it. Coins went up once
    // per failure, 10 to 14, so this save also shows that failed saves lose nothing from memory.
    Tolva_SaveLoad::SaveProgress();
    EXPECT_EQ(ReadSave(savePath())["Coins"], 14);
}

TEST_F(CoreTest, EveryFileOfTheJsonSuiteLoadsOrIsMovedAsideWithoutLosingAnything) {
    const std::filesystem::path suite = test::TestDataDir() / "json-test-suite";
    ASSERT_TRUE(std::filesystem::exists(suite)) << suite;
    int files = 0;
    for (const char* folder : {"test_parsing", "test_transform"}) {
        for (const auto& entry : std::filesystem::directory_iterator(suite / folder)) {
            SCOPED_TRACE(entry.path().string());
            ++files;
            // Clears the copies of the previous round so that the count of one below belongs to
            // this file. The helper returns a finished list, so removing files does not disturb a
            // running directory iteration.
            for (const auto& old : CorruptCopies(world.dataDir())) {
                std::filesystem::remove(old);
            }
            SaveData::ResetForTests();
            SaveData::Instance().Coins = 77;
            const auto bytes = ReadFile(entry.path());
            ASSERT_TRUE(bytes.has_value());
            WriteText(savePath(), *bytes);
            Tolva_SaveLoad::LoadProgress();
            // ParseJson decides which outcome is due, so the test needs no list of good and bad
            // files; it checks that the load draws the same line between objects and everything
            // else.
            const auto parsed = ParseJson(*bytes);
            if (parsed && parsed->is_object()) {
                EXPECT_TRUE(CorruptCopies(world.dataDir()).empty());
            } else {
                const auto copies = CorruptCopies(world.dataDir());
                ASSERT_EQ(copies.size(), 1u);
                EXPECT_EQ(ReadFile(copies[0]), bytes) << "the player's bytes are kept as they were";
                EXPECT_EQ(SaveData::Instance().Coins, 77);
                EXPECT_EQ(ReadSave(savePath())["Coins"], 77);
            }
        }
    }
    // Guards against a half-empty suite folder, with which the loops would pass after checking
    // little.
    EXPECT_GT(files, 300);
}

TEST_F(CoreTest, AFreshSessionPlaysTheFirstLevelWithTheFirstVehicleUnderTheFirstSky) {
    const GameManager& session = GameManager::Instance();
    EXPECT_EQ(session.currentMode, 0);
    EXPECT_EQ(session.selectedLevel, 0);
    EXPECT_EQ(session.selectedPlayer, 0);
    EXPECT_EQ(session.selectedSky, 0);
    EXPECT_FALSE(session.Initialized);
}

} // namespace
} // namespace tolva
