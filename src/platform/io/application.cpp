/*
 * Holds the process-wide application, screen and device settings, and opens links in an outside
 * program. The settings sit in one AppState behind State(), which has no lock, so calls that use
 * it belong on one thread. OpenURL checks a link, starts the opener and leaves a detached thread
 * waiting for it; if no thread can be started, the process goes on a list that later OpenURL and
 * TakeUnopenedLinks calls poll. Links whose opener failed gather under a mutex until
 * TakeUnopenedLinks hands them over.
 */
#include "platform/io/application.hpp"

#include "platform/io/log.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <mutex>
#include <system_error>
#include <utility>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tolva {
namespace {

// The initial values double as the reset values, because ResetForTests assigns a fresh AppState. A
// memoryOverrideMb of 0 means no override.
struct AppState {
    std::filesystem::path dataPath; // empty until set or first asked for
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string urlOpener = "xdg-open";
    bool quitRequested = false;
    int targetFrameRate = -1;
    int memoryOverrideMb = 0;
    int vibrations = 0;
    std::function<void()> vibrateHook;
    int sleepTimeout = SleepTimeout::SystemSetting;
    int width = 1920;
    int height = 1080;
};

AppState& State() {
    static AppState state;
    return state;
}

// Keeps the link beside its process id, so that a failure found later can still name what did not
// open.
struct StartedOpener {
    pid_t pid;
    std::string url;
};

// Openers whose reaper thread could not be started; reaped without blocking on a later OpenURL.
std::vector<StartedOpener>& Unreaped() {
    static std::vector<StartedOpener> openers;
    return openers;
}

// Links the system could not open, for the game to show instead. Reaper threads add to it, so it is
// locked, and never destroyed: a detached reaper may finish while the process exits.
struct UnopenedLinks {
    std::mutex mutex;
    std::vector<std::string> urls;
};

UnopenedLinks& Unopened() {
    static auto* links = new UnopenedLinks;
    return *links;
}

void NoteUnopened(std::string url) {
    UnopenedLinks& links = Unopened();
    const std::lock_guard lock(links.mutex);
    links.urls.push_back(std::move(url));
}

// An opener that exits with a failure (xdg-open with no browser behind it) opened nothing.
bool OpenerFailed(int status) {
    // WEXITSTATUS has a meaning only when WIFEXITED holds, hence the order. An opener killed by a
    // signal counts as failed too.
    return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

// Tries XDG_DATA_HOME, then HOME, then the user database, and last a folder relative to the
// working directory. It only picks the path; persistentDataPath creates the folder.
std::filesystem::path DefaultDataPath() {
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "tolva-stunts";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".local/share/tolva-stunts";
    }
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        return std::filesystem::path(user->pw_dir) / ".local/share/tolva-stunts";
    }
    Debug::LogWarning("no home folder; keeping data in ./tolva-stunts");
    return std::filesystem::path("tolva-stunts");
}

bool CreateFolder(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        Debug::LogError("could not create the data folder " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool IsLinkScheme(std::string scheme) {
    // tolower is undefined for negative values, so each character goes through unsigned char
    // first.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https" || scheme == "market" || scheme == "itms-apps";
}

// With WNOHANG, waitpid returns 0 for an opener still running, which stays listed. A finished one
// is dropped, after its link is noted if it failed; an error (-1) drops the entry without noting
// the link, as its status is unknown.
void ReapFinished() {
    std::erase_if(Unreaped(), [](const StartedOpener& opener) {
        int status = 0;
        const pid_t done = ::waitpid(opener.pid, &status, WNOHANG);
        if (done == opener.pid && OpenerFailed(status)) {
            NoteUnopened(opener.url);
        }
        return done != 0;
    });
}

// The opener may live as long as the browser it starts, so a thread of its own waits for it; that
// reaps exactly this child and leaves SIGCHLD and every other child alone.
void ReapWhenDone(pid_t pid, const std::string& url) {
    try {
        // The captures are copies because the detached thread can outlive this call and the
        // caller's string.
        std::thread([pid, url] {
            int status = 0;
            pid_t done = 0;
            while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            if (done == pid && OpenerFailed(status)) {
                NoteUnopened(url);
            }
        }).detach();
    } catch (const std::system_error&) {
        Unreaped().push_back({pid, url});
    }
}

} // namespace

// The default is chosen and its folder created on the first call only. If creation fails, that is
// logged and the path is returned all the same.
std::filesystem::path Application::persistentDataPath() {
    AppState& state = State();
    if (state.dataPath.empty()) {
        state.dataPath = DefaultDataPath();
        CreateFolder(state.dataPath);
    }
    return state.dataPath;
}

// The path is kept even when its folder cannot be created; an empty one makes persistentDataPath
// choose the default again.
bool Application::SetPersistentDataPath(const std::filesystem::path& path) {
    State().dataPath = path;
    return CreateFolder(path);
}

NetworkReachability Application::internetReachability() {
    return State().reachability;
}

void Application::SetInternetReachability(NetworkReachability reachability) {
    State().reachability = reachability;
}

bool Application::IsOpenableUrl(std::string_view url) {
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        // Unsigned, so that bytes from 0x80 up are not taken for negative values and refused as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
    const std::size_t schemeEnd = url.find("://");
    if (!clean || schemeEnd == std::string_view::npos || !IsLinkScheme(std::string(url.substr(0, schemeEnd)))) {
        return false;
    }
    std::string_view host = url.substr(schemeEnd + 3);
    // The path is cut off before the search for '@', so an '@' in the path is not taken for the
    // end of a user name. From "user@host:80/x" this leaves "user@host:80", then "host:80", and
    // the last test sees "host"; a bare ":80" leaves nothing and is refused.
    host = host.substr(0, host.find_first_of("/?#"));
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
        host.remove_prefix(at + 1);
    }
    if (host.starts_with('[')) {
        // The colons inside brackets belong to the host, so it is not cut at a colon: "[::1]"
        // passes with close at 4, while "[]" fails with close at 1.
        const std::size_t close = host.find(']');
        return close != std::string_view::npos && close > 1;
    }
    return !host.substr(0, host.find(':')).empty();
}

// True means only that the opener was started; if it fails afterwards, the link turns up in
// TakeUnopenedLinks. A link refused by the check is logged but not noted there, while one whose
// opener could not start is.
bool Application::OpenURL(std::string_view url) {
    ReapFinished();
    if (!IsOpenableUrl(url)) {
        Debug::LogWarning("refused to open \"" + std::string(url) + "\": only http, https and store links are opened");
        return false;
    }
    std::string opener = State().urlOpener;
    std::string argument(url);
    char* argv[] = {opener.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // An argument vector and no shell: nothing in the URL can reach a command line.
    const int error = ::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Debug::LogWarning("could not open " + argument + ": starting " + opener +
                          " failed: " + std::generic_category().message(error));
        NoteUnopened(argument);
        return false;
    }
    ReapWhenDone(pid, argument);
    return true;
}

std::vector<std::string> Application::TakeUnopenedLinks() {
    // Has to run before the lock is taken: it may call NoteUnopened, which locks the same
    // non-recursive mutex.
    ReapFinished();
    UnopenedLinks& links = Unopened();
    const std::lock_guard lock(links.mutex);
    return std::exchange(links.urls, {});
}

void Application::SetUrlOpenerForTests(std::string program) {
    State().urlOpener = std::move(program);
}

void Application::Quit() {
    State().quitRequested = true;
}

bool Application::quitRequested() {
    return State().quitRequested;
}

int Application::targetFrameRate() {
    return State().targetFrameRate;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    State().targetFrameRate = framesPerSecond;
}

// Drops the links noted so far; an opener still running can add its own after this.
void Application::ResetForTests() {
    State() = AppState{};
    TakeUnopenedLinks();
}

// A positive override wins on each call. Otherwise the size is worked out once and kept, even when
// it is 0 for unknown. MemTotal is in kilobytes, so 16384000 gives 16000 megabytes.
int SystemInfo::systemMemorySize() {
    if (const int forced = State().memoryOverrideMb; forced > 0) {
        return forced;
    }
    static const int reported = [] {
        std::ifstream meminfo("/proc/meminfo");
        std::string label;
        long long kilobytes = 0;
        while (meminfo >> label) {
            if (label == "MemTotal:" && meminfo >> kilobytes && kilobytes > 0) {
                return static_cast<int>(kilobytes / 1024);
            }
            meminfo.ignore(1 << 12, '\n');
        }
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        if (pages > 0 && pageSize > 0) {
            // Widened before multiplying, since the byte count can exceed a 32-bit long: 4194304
            // pages of 4096 bytes come to 16384 megabytes.
            return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024LL * 1024));
        }
        Debug::LogWarning("could not tell the system memory size");
        return 0;
    }();
    return reported;
}

void SystemInfo::SetSystemMemorySizeOverride(int megabytes) {
    State().memoryOverrideMb = std::max(megabytes, 0);
}

void Handheld::Vibrate() {
    AppState& state = State();
    // Counted before the hook runs, so the hook already sees the new count.
    ++state.vibrations;
    if (state.vibrateHook) {
        state.vibrateHook();
    }
}

int Handheld::vibrationCount() {
    return State().vibrations;
}

void Handheld::SetVibrateHook(std::function<void()> hook) {
    State().vibrateHook = std::move(hook);
}

int Screen::sleepTimeout() {
    return State().sleepTimeout;
}

void Screen::SetSleepTimeout(int timeout) {
    State().sleepTimeout = timeout;
}

int Screen::width() {
    return State().width;
}

int Screen::height() {
    return State().height;
}

void Screen::SetSize(int w, int h) {
    AppState& state = State();
    state.width = w;
    state.height = h;
}

} // namespace tolva
