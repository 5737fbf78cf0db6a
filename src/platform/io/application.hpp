#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Process-wide application services. Main thread only.
class Application {
public:
    // The folder every data file lives in: --data-dir, else $XDG_DATA_HOME/tolva-stunts, else
    // $HOME/.local/share/tolva-stunts. The default folder is created on first use.
    static std::filesystem::path persistentDataPath();
    // Creates the folder with its parents; false (and an error log) when it cannot be created, but the
    // path is taken all the same so files fail loudly instead of landing elsewhere.
    static bool SetPersistentDataPath(const std::filesystem::path& path);

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // Opens an http, https or store link (market://, itms-apps://) with the desktop's opener, as a
    // separate process given the URL as its one argument. Refuses anything else with a warning.
    // Returns whether the opener was started; it is not waited for.
    static bool OpenURL(std::string_view url);
    // Links that were to be opened but were not: no opener could be started, or it gave up (exited
    // with a failure). Oldest first, each handed out once, so the game can show the address instead.
    static std::vector<std::string> TakeUnopenedLinks();
    // Whether OpenURL would accept url.
    static bool IsOpenableUrl(std::string_view url);
    // The program OpenURL starts, looked up on PATH unless it holds a '/'. Default "xdg-open".
    static void SetUrlOpenerForTests(std::string program);

    // Asks the runner to end the process after this frame.
    static void Quit();
    static bool quitRequested();

    // Frames per second the windowed runner aims at; -1 lets it choose.
    static int targetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    // Restores every default of Application, SystemInfo, Handheld and Screen.
    static void ResetForTests();
};

class SystemInfo {
public:
    // Physical memory in MB: the override when set (--memory-mb), else what the system reports.
    static int systemMemorySize();
    // A value <= 0 removes the override.
    static void SetSystemMemorySizeOverride(int megabytes);
};

class Handheld {
public:
    // Counts the vibration and calls the hook the windowed build sets (gamepad rumble), if any.
    static void Vibrate();
    static int vibrationCount();
    static void SetVibrateHook(std::function<void()> hook);
};

namespace SleepTimeout {
inline constexpr int NeverSleep = -1;
inline constexpr int SystemSetting = -2;
} // namespace SleepTimeout

class Screen {
public:
    // Seconds of no input before the screen may dim, or a SleepTimeout constant.
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);
    // The window's size in pixels, set by the runner (1920 x 1080 headless).
    static int width();
    static int height();
    static void SetSize(int width, int height);
};

} // namespace tolva
