/*
 * Checks whole-file reading, atomic replacement, cleanup of leftover temporaries, renaming and the
 * time stamp for file names, using real files on disk. Each test that touches the disk owns a
 * ScratchFolder, prepares it with Spit and then compares bytes through Slurp. Where it matters,
 * the complete listing from Names is compared as well, so a stray temporary fails the test even if
 * the content is right. Failing calls run under a LogCapture, so that the path in the log line can
 * be checked too.
 */
#include "platform/io/file_io.hpp"

#include "scratch_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <regex>

namespace tolva {
namespace {

using test::LogCapture;
using test::ScratchFolder;
using test::Slurp;
using test::Spit;

// Large enough that the half-way write fault leaves a real partial file.
std::string BigContent(char fill) {
    // The size is 200 * 1024 + 4 = 204804 bytes, and the distinct tail makes a copy that lost its
    // end unequal to the whole.
    return std::string(std::size_t{200} * 1024, fill) + "\nend";
}

TEST(FileIo, ReadFileGivesExactBytesOrNothing) {
    ScratchFolder folder;
    // The explicit length 6 keeps the embedded NUL; without it the string would end after the "a".
    // The CR LF pair and the 0xFF byte would show any text conversion.
    const std::string bytes("a\0b\r\n\xff", 6);
    Spit(folder / "data.bin", bytes);

    EXPECT_EQ(ReadFile(folder / "data.bin"), bytes);
    // A missing file gives nullopt, while the same path gives an empty string once it exists with
    // no bytes, so a caller can tell the two apart.
    EXPECT_EQ(ReadFile(folder / "empty"), std::nullopt);
    Spit(folder / "empty", "");
    EXPECT_EQ(ReadFile(folder / "empty"), std::string());

    LogCapture log;
    // A folder exists but has no bytes to read, so it must give nullopt and a warning, not an
    // empty string.
    EXPECT_EQ(ReadFile(folder.path()), std::nullopt);
    EXPECT_TRUE(log.Has(LogLevel::Warning, {folder.path().string()}));
}

TEST(FileIo, AtomicWriteCreatesAndReplacesLeavingNoTemporary) {
    ScratchFolder folder;
    const auto file = folder / "SavedGame.json";

    ASSERT_TRUE(WriteFileAtomic(file, "first"));
    EXPECT_EQ(Slurp(file), "first");
    // The content grows from 5 bytes to 204804 and then shrinks to none, so bytes left over from a
    // longer old file would show.
    ASSERT_TRUE(WriteFileAtomic(file, BigContent('x')));
    EXPECT_EQ(Slurp(file), BigContent('x'));
    ASSERT_TRUE(WriteFileAtomic(file, ""));
    EXPECT_EQ(Slurp(file), "");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"SavedGame.json"});
}

TEST(FileIo, EveryFaultLeavesTheOldFileAndNoTemporary) {
    const FileFault faults[] = {FileFault::Open, FileFault::Write, FileFault::Sync, FileFault::Rename,
                                FileFault::DirSync};
    // Five faults, each with and without an old file, make ten rounds. Each round has its own
    // folder, so the listing holds only what that round wrote.
    for (const FileFault fault : faults) {
        for (const bool hadOld : {true, false}) {
            SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + (hadOld ? " over old" : " new"));
            ScratchFolder folder;
            const auto file = folder / "prefs.json";
            const std::string old = BigContent('o');
            if (hadOld) {
                Spit(file, old);
            }
            LogCapture log;

            // Armed after Spit and directly before the write under test, because the injection is
            // used up by one write.
            InjectFileFaultForTests(fault);
            EXPECT_FALSE(WriteFileAtomic(file, BigContent('n')));

            if (hadOld) {
                EXPECT_EQ(Slurp(file), old);
                EXPECT_EQ(folder.Names(), std::vector<std::string>{"prefs.json"});
            } else {
                // With no old file the failed write must leave nothing at all, even for the late
                // Rename and DirSync faults.
                EXPECT_TRUE(folder.Names().empty());
            }
            EXPECT_TRUE(log.Has(LogLevel::Error, {file.string(), "injected"}));

            // The injection is spent: the next write goes through.
            EXPECT_TRUE(WriteFileAtomic(file, "after"));
            EXPECT_EQ(Slurp(file), "after");
            EXPECT_EQ(folder.Names(), std::vector<std::string>{"prefs.json"});
        }
    }
}

TEST(FileIo, RealFailuresNameThePathAndTheReason) {
    ScratchFolder folder;
    LogCapture log;

    // The parent folder is not created on demand: the write fails, and the log must hold the
    // system's own reason beside the path.
    const auto nowhere = folder / "missing" / "prefs.json";
    EXPECT_FALSE(WriteFileAtomic(nowhere, "x"));
    EXPECT_TRUE(log.Has(LogLevel::Error, {nowhere.string(), "No such file or directory"}));

    // A folder in the way cannot be replaced by a file; it stays and no temporary is left beside it.
    std::filesystem::create_directory(folder / "taken");
    Spit(folder / "taken" / "inside", "kept");
    EXPECT_FALSE(WriteFileAtomic(folder / "taken", "x"));
    EXPECT_EQ(Slurp(folder / "taken" / "inside"), "kept");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"taken"});

    // Appending an empty name gives a path that ends in a separator, so it has no file name to
    // write to.
    EXPECT_FALSE(WriteFileAtomic(folder.path() / "", "x"));
}

TEST(FileIo, AStartRemovesOnlyTheLeftoversOfInterruptedWritesThatAreOlderThanIt) {
    ScratchFolder folder;
    // The names that count as leftovers end in ".tmp-", a number, "-" and a number, with an
    // optional ".old" after that.
    const std::vector<std::string> leftovers = {"SavedGame.json.tmp-4242-1", "SavedGame.json.tmp-4242-1.old",
                                                "prefs.json.tmp-7-12"};
    // Near misses that must stay: a letter instead of the first number, a missing second number,
    // another suffix, or nothing before ".tmp-".
    const std::vector<std::string> others = {
        "SavedGame.json",           "SavedGame.json.corrupt-20261223T071502Z", "SavedGame.json.refused-20261223T071502Z",
        "SavedGame.json.old",       "notes.tmp-x-1",                           "SavedGame.json.tmp-4242-",
        "SavedGame.json.tmp-1-2.bak", ".tmp-1-2"};
    for (const auto& name : leftovers) {
        Spit(folder / name, "half a save");
    }
    for (const auto& name : others) {
        Spit(folder / name, "keep");
    }
    // The name matches the leftover pattern, but it is a folder, and only files may be removed.
    std::filesystem::create_directory(folder / "dir.tmp-1-2");
    LogCapture log;

    // The cutoff lies an hour back and the files were just written, so none is old enough.
    EXPECT_EQ(RemoveInterruptedWriteLeftovers(folder.path(), std::chrono::system_clock::now() - std::chrono::hours(1)), 0)
        << "files written after the start belong to a writer that is still running";
    EXPECT_EQ(folder.Names().size(), leftovers.size() + others.size() + 1);

    // A cutoff one second ahead makes all the files older than it, so now the name alone decides.
    EXPECT_EQ(RemoveInterruptedWriteLeftovers(folder.path(), std::chrono::system_clock::now() + std::chrono::seconds(1)),
              3);
    std::vector<std::string> expected = others;
    expected.push_back("dir.tmp-1-2");
    // Names returns a sorted list, so the expected one needs the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected);
    EXPECT_TRUE(log.Has(LogLevel::Info, {"removed 3 leftovers of interrupted saves in", folder.path().string()}));

    EXPECT_EQ(RemoveInterruptedWriteLeftovers(folder / "missing", std::chrono::system_clock::now()), 0);
    EXPECT_LE(ProcessStartTime(), std::chrono::system_clock::now());
}

TEST(FileIo, MoveFileRenamesOrSaysWhyNot) {
    ScratchFolder folder;
    Spit(folder / "a", "content");
    EXPECT_TRUE(MoveFile(folder / "a", folder / "b"));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"b"});
    EXPECT_EQ(Slurp(folder / "b"), "content");

    LogCapture log;
    // The first move took "a" away, so the source is missing now.
    EXPECT_FALSE(MoveFile(folder / "a", folder / "c"));
    EXPECT_TRUE(log.Has(LogLevel::Error, {(folder / "a").string(), (folder / "c").string()}));
}

TEST(FileIo, UtcTimeForFileNameIsCompactUtcNow) {
    // The stamp has whole seconds only, so it is bracketed by two clock readings, and equality
    // with either one is fine.
    const std::time_t before = std::time(nullptr);
    const std::string stamp = UtcTimeForFileName();
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(std::regex_match(stamp, std::regex(R"(\d{8}T\d{6}Z)"))) << stamp;

    std::tm parsed{};
    ASSERT_NE(::strptime(stamp.c_str(), "%Y%m%dT%H%M%SZ", &parsed), nullptr);
    // timegm reads the fields as UTC; mktime would apply the local time zone and shift the result
    // on most machines.
    const std::time_t read = ::timegm(&parsed);
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
}

} // namespace
} // namespace tolva
