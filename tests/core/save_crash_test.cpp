#include "core_fixture.hpp"

#include "platform/io/file_io.hpp"
#include "platform/io/json_io.hpp"
#include "save_writer_record.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tolva {
namespace {

using test::CoreTest;

struct Writer {
    pid_t pid = -1;
    int started = -1; // reads one byte once the writer's start (clean-up and load) is done
};

Writer StartWriter(const std::filesystem::path& folder, long saves) {
    const std::string program = TOLVA_SAVE_WRITER_PATH;
    const std::string dir = folder.string();
    const std::string count = std::to_string(saves);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(dir.c_str()),
                          const_cast<char*>(count.c_str()), nullptr};
    int fds[2];
    Writer writer;
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return writer;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    EXPECT_EQ(::posix_spawn(&writer.pid, program.c_str(), &actions, nullptr, argv, environ), 0) << program;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    writer.started = fds[0];
    return writer;
}

void WaitUntilStarted(const Writer& writer) {
    char byte = 0;
    while (::read(writer.started, &byte, 1) < 0 && errno == EINTR) {
    }
}

int WaitFor(const Writer& writer) {
    int status = 0;
    while (::waitpid(writer.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(writer.started);
    return status;
}

constexpr int kTimedSaves = 10;

// The reload of what a killed writer left: a whole record whose digest matches it, consistent with its
// own coins, and never older than the last one seen. Returns its coins.
int CheckReload(const std::filesystem::path& file, int lastCoins) {
    const auto text = ReadFile(file);
    if (!text) {
        ADD_FAILURE() << "no save file";
        return lastCoins;
    }
    const auto json = ParseJson(*text);
    if (!json || !json->is_object()) {
        ADD_FAILURE() << "a torn save:\n" << *text;
        return lastCoins;
    }
    SaveData loaded;
    EXPECT_EQ(loaded.LoadFrom(*json), 0) << *text;
    SaveData expected;
    test::FillFromCoins(expected, loaded.Coins);
    expected.hashOfSaveData = loaded.hashOfSaveData;
    EXPECT_EQ(DumpJson(loaded.ToJson()), DumpJson(expected.ToJson())) << "a record that mixes two saves";
    const SaveData hashed(loaded.GTLevelsUnlocked, loaded.MegaLevelsUnlocked, loaded.ImpossibleLevelsUnlocked,
                          loaded.MultiplayerLevelsUnlocked, loaded.LevelsUnlocked, loaded.EventsUnlocked,
                          loaded.Coins, loaded.isSound, loaded.isMusic, loaded.isVibration, loaded.isRightControls,
                          loaded.Players, loaded.rewardedInfo);
    EXPECT_EQ(loaded.hashOfSaveData, Tolva_SaveLoad::HashGenerator(DumpJson(hashed.ToJson())));
    EXPECT_GE(loaded.Coins, lastCoins) << "an older record came back";
    return loaded.Coins;
}

// Kills a process that saves without pause at random moments, a few hundred times: every reload is the
// old or a newer whole record, the only other files are the temporaries of the save that was cut short,
// and the next start clears them, so they never pile up.
TEST_F(CoreTest, KillingTheGameWhileItSavesNeverLosesOrTearsTheRecordNorLeavesLitter) {
    const std::filesystem::path folder = world.dataDir();
    const std::filesystem::path file = folder / "SavedGame.json";
    ASSERT_EQ(WaitFor(StartWriter(folder, 1)), 0);

    // The kills must land among whole saves, so the window they fall in follows how long a save takes
    // here: a sanitized build on a busy disk saves several times slower than a release build.
    const Writer timed = StartWriter(folder, kTimedSaves);
    WaitUntilStarted(timed);
    const auto savesBegan = std::chrono::steady_clock::now();
    ASSERT_EQ(WaitFor(timed), 0);
    const auto oneSave = (std::chrono::steady_clock::now() - savesBegan) / kTimedSaves;
    const auto window = std::max<std::chrono::microseconds>(
        std::chrono::microseconds(8000), 3 * std::chrono::duration_cast<std::chrono::microseconds>(oneSave));

    std::mt19937 random(20261225);
    std::uniform_int_distribution<long> delayMicros(0, window.count());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    int coins = CheckReload(file, 0);
    int kills = 0;
    int cutShort = 0;
    for (; kills < 300 && std::chrono::steady_clock::now() < deadline && !HasFailure(); ++kills) {
        const Writer writer = StartWriter(folder, 0);
        // Most kills land among the saves; every fourth may land anywhere in the start as well.
        if (kills % 4 != 0) {
            WaitUntilStarted(writer);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(writer.pid, SIGKILL);
        const int status = WaitFor(writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself: " << status;

        coins = CheckReload(file, coins);
        int leftovers = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name == "SavedGame.json") {
                continue;
            }
            EXPECT_TRUE(name.starts_with("SavedGame.json.tmp-")) << name;
            ++leftovers;
        }
        EXPECT_LE(leftovers, 2) << "the temporaries of earlier kills are cleared by the next start";
        cutShort += leftovers > 0 ? 1 : 0;
    }
    EXPECT_GE(kills, 50);
    EXPECT_GE(coins, 10) << "the writers got as far as saving, many times, before the kills";

    ASSERT_EQ(WaitFor(StartWriter(folder, 1)), 0);
    CheckReload(file, coins);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"SavedGame.json"});
    RecordProperty("kills", kills);
    RecordProperty("kills_during_a_save", cutShort);
    RecordProperty("kill_window_us", static_cast<int>(window.count()));
}

} // namespace
} // namespace tolva
