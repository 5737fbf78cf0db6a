/*
 * Checks which links may be opened, how they reach the external opener, where the data folder is
 * put, and the defaults of the platform services. The opener is replaced by small shell scripts
 * that run as real processes and leave their arguments in a file, which the tests poll for. The
 * application state is static, so the fixture resets it around each test, and environment changes
 * are undone when their scope ends. Links that could not be opened are collected and handed back
 * to the caller once.
 */
#include "platform/io/application.hpp"

#include "scratch_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tolva {
namespace {

using test::LogCapture;
using test::ScratchFolder;
using test::Slurp;
using test::Spit;

// Sets an environment variable for one test and puts the old value back.
class EnvOverride {
public:
    EnvOverride(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the pointer from getenv may stop being valid once the
            // variable is changed below.
            m_old = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A variable that was not set before is removed again and not left empty, which is why the old
    // value is optional.
    ~EnvOverride() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    // A copy would put the old value back a second time, perhaps over a later change.
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object. The tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Application::ResetForTests(); }
    void TearDown() override { Application::ResetForTests(); }

    // A stand-in for the desktop opener that records its argument count and arguments, one a line.
    std::filesystem::path WriteRecordingOpener(const std::string& name) {
        auto script = folder / name;
        const auto out = folder / "opened.txt";
        // The script writes to a .part file and then renames it. A waiting test looks only for the
        // final name, so it can't read a half-written record.
        Spit(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '" +
                         out.string() + ".part'\nmv '" + out.string() + ".part' '" + out.string() + "'\n");
        ::chmod(script.c_str(), 0755);
        return script;
    }

    // The one place a test waits for something outside the engine: the opener is a real process.
    std::string WaitForOpened() {
        const auto out = folder / "opened.txt";
        // Gives up after about 500 * 10 ms = 5 seconds, so an opener that never runs fails the
        // test and doesn't hang it.
        for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Slurp(out);
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own
    // ScratchFolder.
    ScratchFolder folder;
};

TEST_F(ApplicationTest, OnlyWebAndStoreLinksAreOpenable) {
    // Scheme and host may be in capitals, and user names, ports and bracketed addresses are
    // allowed. Shell characters are no reason to refuse a link, since it isn't meant to pass
    // through a shell.
    const char* accepted[] = {
        "https://example.com",
        "http://example.com/path?q=1&r=2#top",
        "market://details?id=com.tolva.stunts",
        "itms-apps://apps.example.com/app/id123456",
        "HTTPS://EXAMPLE.COM/",
        "https://user@example.com:8443/x",
        "http://[::1]:8080/",
        "https://example.com/?q=$(id);`x`|'y'",
    };
    // These fail in different ways: no scheme or one that isn't allowed, no host even where a
    // user, port or brackets are present, a space or control character inside, or something in
    // front of the scheme.
    const char* refused[] = {
        "",
        "example.com",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/",
        "mailto:someone@example.com",
        "http:/example.com",
        "https://",
        "https:///path",
        "https://@/x",
        "https://:443/",
        "http://[]/",
        "https://exa mple.com",
        "https://example.com/\n",
        "https://example.com/\tx",
        "https://example.com/\x7f",
        " https://example.com",
        "-https://example.com",
    };
    for (const char* url : accepted) {
        EXPECT_TRUE(Application::IsOpenableUrl(url)) << url;
    }
    // Installed before the refused links are tried, so that no real desktop opener can be started
    // by this test.
    Application::SetUrlOpenerForTests(WriteRecordingOpener("opener").string());
    LogCapture log;
    for (const char* url : refused) {
        EXPECT_FALSE(Application::OpenURL(url)) << url;
    }
    // Exactly one warning for each refused link.
    EXPECT_EQ(log.Count(LogLevel::Warning), std::size(refused));
    // Only the one accepted link after them reaches the opener.
    ASSERT_TRUE(Application::OpenURL(accepted[0]));
    EXPECT_EQ(WaitForOpened(), std::string("1\n") + accepted[0] + "\n");
}

TEST_F(ApplicationTest, OpenerGetsTheUrlAsItsOneArgument) {
    Application::SetUrlOpenerForTests(WriteRecordingOpener("opener").string());
    // A shell would split, expand or run parts of this; the opener must see it whole.
    const std::string url = "https://example.com/?q=$(touch${IFS}pwned);a=`id`&b='c'|d>e";
    ASSERT_TRUE(Application::OpenURL(url));
    // The leading 1 is the argument count, so the link was neither split nor joined by other
    // arguments.
    EXPECT_EQ(WaitForOpened(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
}

TEST_F(ApplicationTest, OpenerIsLookedUpOnPath) {
    WriteRecordingOpener("tolva-open");
    const char* path = std::getenv("PATH");
    // The folder goes first so that the bare name is found there. The old entries are kept because
    // the script itself needs mv.
    EnvOverride env("PATH", folder.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    Application::SetUrlOpenerForTests("tolva-open");
    ASSERT_TRUE(Application::OpenURL("market://details?id=com.tolva.stunts"));
    EXPECT_EQ(WaitForOpened(), "1\nmarket://details?id=com.tolva.stunts\n");
}

TEST_F(ApplicationTest, MissingOpenerIsAWarningNotAStartAndTheLinkIsHandedBackToShow) {
    Application::SetUrlOpenerForTests((folder / "no-such-opener").string());
    LogCapture log;
    EXPECT_FALSE(Application::OpenURL("https://example.com"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"no-such-opener"}));
    // Taking the links also empties the list, which the next check relies on.
    EXPECT_EQ(Application::TakeUnopenedLinks(), std::vector<std::string>{"https://example.com"});
    EXPECT_TRUE(Application::TakeUnopenedLinks().empty()) << "each link is handed back once";
    // A refused link is no address to show.
    EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
    EXPECT_TRUE(Application::TakeUnopenedLinks().empty());
}

TEST_F(ApplicationTest, AnOpenerThatGivesUpHandsTheLinkBackAndOneThatOpensDoesNot) {
    // xdg-open on a system with no browser starts and then exits with a failure.
    const auto giving_up = folder / "gives-up";
    Spit(giving_up, "#!/bin/sh\nexit 3\n");
    ::chmod(giving_up.c_str(), 0755);
    Application::SetUrlOpenerForTests(giving_up.string());
    // True means only that the opener was started. Its failure is known once the process has
    // exited, so the link turns up later.
    ASSERT_TRUE(Application::OpenURL("https://example.com/lost"));
    std::vector<std::string> unopened;
    // Stops at the first result that isn't empty, because another call would replace it with an
    // empty list.
    for (int i = 0; i < 500 && unopened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        unopened = Application::TakeUnopenedLinks();
    }
    EXPECT_EQ(unopened, std::vector<std::string>{"https://example.com/lost"});

    Application::SetUrlOpenerForTests(WriteRecordingOpener("opener").string());
    ASSERT_TRUE(Application::OpenURL("https://example.com/found"));
    EXPECT_EQ(WaitForOpened(), "1\nhttps://example.com/found\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the opener's exit reaches its reaper
    EXPECT_TRUE(Application::TakeUnopenedLinks().empty());
}

TEST_F(ApplicationTest, DataFolderFromSettingOrEnvironment) {
    const auto chosen = folder / "a" / "b" / "data";
    // None of the three nested folders exists yet, so the call has to create the parents as well.
    EXPECT_TRUE(Application::SetPersistentDataPath(chosen));
    EXPECT_EQ(Application::persistentDataPath(), chosen);
    EXPECT_TRUE(std::filesystem::is_directory(chosen));

    {
        EnvOverride xdg("XDG_DATA_HOME", (folder / "xdg").string());
        // Drops the folder chosen above, so that the path is worked out again from the environment
        // just set.
        Application::ResetForTests();
        EXPECT_EQ(Application::persistentDataPath(), folder / "xdg" / "tolva-stunts");
        EXPECT_TRUE(std::filesystem::is_directory(folder / "xdg" / "tolva-stunts"));
    }
    {
        // A relative XDG_DATA_HOME does not count; the home folder's default does.
        EnvOverride xdg("XDG_DATA_HOME", "relative/dir");
        EnvOverride home("HOME", (folder / "home").string());
        Application::ResetForTests();
        EXPECT_EQ(Application::persistentDataPath(), folder / "home" / ".local/share/tolva-stunts");
    }

    Spit(folder / "file", "x");
    LogCapture log;
    // A regular file stands where a parent folder is needed, so the folder can't be created, and
    // the error must name the full path.
    EXPECT_FALSE(Application::SetPersistentDataPath(folder / "file" / "data"));
    EXPECT_TRUE(log.Has(LogLevel::Error, {(folder / "file" / "data").string()}));
}

TEST_F(ApplicationTest, ServicesStartAtTheirDefaultsAndResetToThem) {
    // Run once at the start and once after the reset, so both are held to the same values.
    auto expectDefaults = [] {
        EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
        EXPECT_FALSE(Application::quitRequested());
        EXPECT_EQ(Application::targetFrameRate(), -1);
        EXPECT_EQ(Handheld::vibrationCount(), 0);
        EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
        EXPECT_EQ(Screen::width(), 1920);
        EXPECT_EQ(Screen::height(), 1080);
    };
    expectDefaults();
    // The figure depends on the machine, so it is only checked against a low bound here and
    // compared with itself after the reset.
    const int reported = SystemInfo::systemMemorySize();
    EXPECT_GT(reported, 64);

    int rumbles = 0;
    Handheld::SetVibrateHook([&rumbles] { ++rumbles; });
    Handheld::Vibrate();
    Handheld::Vibrate();
    EXPECT_EQ(Handheld::vibrationCount(), 2);
    EXPECT_EQ(rumbles, 2);
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::SetTargetFrameRate(30);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    Screen::SetSize(1280, 720);
    SystemInfo::SetSystemMemorySizeOverride(1024);
    EXPECT_EQ(SystemInfo::systemMemorySize(), 1024);

    // Every service above has been moved off its default by now, so a setting the reset forgets
    // would show up.
    Application::ResetForTests();
    expectDefaults();
    EXPECT_EQ(SystemInfo::systemMemorySize(), reported);
    // The hook refers to a local variable of this test, so the reset must remove it. The count
    // staying at 2 shows that it did.
    Handheld::Vibrate();
    EXPECT_EQ(rumbles, 2);
}

} // namespace
} // namespace tolva
