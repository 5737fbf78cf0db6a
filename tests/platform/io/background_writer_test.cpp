#include "platform/io/background_writer.hpp"

#include "platform/io/file_io.hpp"
#include "scratch_folder.hpp"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace tolva {
namespace {

using test::ScratchFolder;
using test::Slurp;
using test::Spit;

// Holds the writer's thread inside the `done` of a first write until released, so that what the game asks
// for meanwhile queues up behind it, as saves do while the disk is slow.
class Stall {
public:
    BackgroundWriter::Done Done() {
        return [this](bool) {
            m_entered.set_value();
            m_released.wait();
        };
    }
    void WaitUntilStalled() { m_entered.get_future().wait(); }
    void Release() { m_release.set_value(); }

private:
    std::promise<void> m_entered;
    std::promise<void> m_release;
    // Taken before the writer's thread can be told to go on, so that nothing of this object is touched
    // after a release the test may follow at once with this object's end.
    std::shared_future<void> m_released = m_release.get_future().share();
};

TEST(BackgroundWriter, WaitingRequestsForAFileAreCoalescedToTheNewestAndOrderIsKept) {
    ScratchFolder folder;
    const auto slow = folder / "first.json";
    const auto save = folder / "SavedGame.json";
    BackgroundWriter writer;
    Stall stall;
    std::vector<std::string> done;

    writer.Replace(slow, "one", stall.Done());
    stall.WaitUntilStalled();
    writer.Replace(save, "coins 1", [&done](bool ok) { done.push_back(ok ? "1 written" : "1 failed"); });
    writer.Replace(save, "coins 2", [&done](bool ok) { done.push_back(ok ? "2 written" : "2 failed"); });
    // The same file as the write under way: a new request after it, never a change of what it writes.
    writer.Replace(slow, "two");
    writer.Replace(save, "coins 3", [&done](bool ok) { done.push_back(ok ? "3 written" : "3 failed"); });
    stall.Release();
    writer.Flush();

    EXPECT_EQ(Slurp(save), "coins 3");
    EXPECT_EQ(Slurp(slow), "two");
    EXPECT_EQ(done, std::vector<std::string>{"3 written"}) << "replaced requests are neither written nor reported";
    EXPECT_EQ(writer.writesMade(), 3u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"SavedGame.json", "first.json"}));
}

TEST(BackgroundWriter, AFaultIsReportedAndLeavesTheOldFileAndNoTemporary) {
    ScratchFolder folder;
    const auto save = folder / "SavedGame.json";
    Spit(save, "old progress");
    BackgroundWriter writer;
    for (FileFault fault : {FileFault::Open, FileFault::Write, FileFault::Sync, FileFault::Rename}) {
        SCOPED_TRACE(static_cast<int>(fault));
        test::LogCapture log;
        std::optional<bool> written;
        InjectFileFaultForTests(fault);
        writer.Replace(save, "new progress", [&written](bool ok) { written = ok; });
        writer.Flush();
        EXPECT_EQ(written, false);
        EXPECT_EQ(Slurp(save), "old progress");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"SavedGame.json"});
    }
}

TEST(BackgroundWriter, TheProcessReadsWhatItWroteAndAWriterFlushesWhenItGoes) {
    ScratchFolder folder;
    const auto save = folder / "SavedGame.json";
    Spit(save, "before");
    BackgroundWriter::Shared().Replace(save, "after");
    EXPECT_EQ(ReadFile(save), "after");

    const auto other = folder / "prefs.json";
    {
        // The stall outlives the writer, whose end waits for the write held in the stall's `done`.
        Stall stall;
        BackgroundWriter writer;
        writer.Replace(folder / "slow.json", "x", stall.Done());
        stall.WaitUntilStalled();
        writer.Replace(other, "kept at exit");
        stall.Release();
    }
    EXPECT_EQ(Slurp(other), "kept at exit");
}

} // namespace
} // namespace tolva
