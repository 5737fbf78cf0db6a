// tolva-stunts: the game's program. Parses the command line, sets up the process services, and runs
// the frame loop headless (fixed 1/60 s frames, as fast as the CPU allows) or in a window.

#include "autoplay.hpp"
#include "command_line.hpp"
#include "platform/core/frame_stats.hpp"

#include "content/game_scenes.hpp"
#include "content/stunt_levels.hpp"
#include "content/stunt_scenes.hpp"
#include "content/vehicles.hpp"
#include "content/view_sight.hpp"
#include "content/sound_bank.hpp"
#include "content/textures.hpp"
#include "core/daily_run.hpp"
#include "core/game_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/log.hpp"
#include "platform/io/player_prefs.hpp"
#include "platform/io/random.hpp"
#include "platform/kits/services/remote_config_client.hpp"

#ifdef TOLVA_HAVE_WINDOW
#include "render/window_runner.hpp"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace tolva {
namespace {

// The front end's choices, as if the player had made them, so any level can be played directly.
void PresetSession(const RunOptions& options) {
    GameManager& session = GameManager::Instance();
    if (options.mode) {
        session.currentMode = *options.mode;
    }
    if (options.level) {
        session.selectedLevel = *options.level - 1;
    }
    if (options.vehicle) {
        session.selectedPlayer = *options.vehicle - 1;
        session.selectedTexture = *options.vehicle - 1;
    }
    if (options.sky) {
        session.selectedSky = *options.sky - 1;
    }
}

std::string KnownScenes() {
    std::string list;
    for (const std::string& name : SceneManager::RegisteredNames()) {
        list += "  " + name + "\n";
    }
    return list;
}

int RunHeadless(Engine& engine, const RunOptions& options) {
    constexpr double kFrame = 1.0 / 60.0;
    long frameLimit = -1;
    if (options.frames) {
        frameLimit = *options.frames;
    } else if (options.seconds) {
        frameLimit = static_cast<long>(*options.seconds * 60.0 + 0.5);
    }
    FrameStats stats;
    for (long frame = 0; frameLimit < 0 || frame < frameLimit; ++frame) {
        const auto begin = std::chrono::steady_clock::now();
        engine.Frame(kFrame);
        const auto end = std::chrono::steady_clock::now();
        stats.Add(std::chrono::duration<double, std::milli>(end - begin).count());
        if (Application::quitRequested()) {
            break;
        }
    }
    if (options.stats) {
        std::printf("%s\n%s\n", stats.Summary().c_str(), stats.SlowFramesLine().c_str());
    }
    return 0;
}

int Run(int argc, char** argv) {
    PresetLimits limits;
    limits.vehicles = static_cast<int>(Vehicles().size());
    limits.skies = StuntSkyCount();
    limits.levels = StuntLevelCount;
    limits.defaultMode = GameManager::Instance().currentMode;
    RunOptions options;
    if (const auto status = ParseCommandLine(argc, argv, limits, options, std::cout, std::cerr)) {
        return *status;
    }

    if (!options.logFile.empty() && !Debug::SetLogFile(options.logFile)) {
        std::fprintf(stderr, "cannot open log file %s\n", options.logFile.c_str());
        return kExitBadArguments;
    }
    const bool hasDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!options.headless && !hasDisplay) {
        std::fprintf(stderr, "no display found: run with --headless, or start a desktop session\n");
        return 1;
    }
#ifndef TOLVA_HAVE_WINDOW
    if (!options.headless) {
        std::fprintf(stderr, "this build has no window: run with --headless\n");
        return 1;
    }
#endif

    RegisterGameScenes();
    const std::string firstScene = options.scene.empty() ? std::string(kFirstSceneName) : options.scene;
    if (!SceneManager::IsRegistered(firstScene)) {
        std::fprintf(stderr, "unknown scene '%s'; the known scenes are:\n%s", firstScene.c_str(),
                     KnownScenes().c_str());
        return kExitBadArguments;
    }

    if (!options.dataDir.empty()) {
        Application::SetPersistentDataPath(options.dataDir);
    }
    if (options.offline) {
        Application::SetInternetReachability(NetworkReachability::NotReachable);
    }
    if (options.memoryMb) {
        SystemInfo::SetSystemMemorySizeOverride(*options.memoryMb);
    }
    RemoteConfigClient::SetUrl(options.remoteConfig.empty() ? RemoteConfigClient::ShippedDefaultUrl()
                                                             : options.remoteConfig);
    // A window never stalls for the answer; a headless run waits for it so that it repeats.
    RemoteConfigClient::SetWaitForAnswers(options.headless);
    Random::InitState(options.seed ? *options.seed
                                   : static_cast<std::uint32_t>(
                                         std::chrono::steady_clock::now().time_since_epoch().count()));
    // Temporaries of saves that a kill interrupted in an earlier run would otherwise pile up.
    RemoveInterruptedWriteLeftovers(Application::persistentDataPath(), ProcessStartTime());
    PlayerPrefs::Load(Application::persistentDataPath() / "prefs.json");
    PresetSession(options);
    if (!options.date.empty()) {
        DailyRun::SetDate(options.date);
    }

    Engine engine;
    // Started from the front end, the presets are what the autoplay player chooses there.
    FrontEndChoices choices;
    const auto zeroBased = [](std::optional<int> v) { return v ? std::optional<int>(*v - 1) : std::nullopt; };
    choices.mode = options.mode;
    choices.level = zeroBased(options.level);
    choices.vehicle = zeroBased(options.vehicle);
    choices.sky = zeroBased(options.sky);
    Autoplay autoplay(options.autoplay, choices);
    if (!options.date.empty()) {
        // Asked for a day: the session plays that day's run first, reached through the mode panel's button.
        autoplay.TakeDailyRunFirst();
    }
    engine.AddSystem(&autoplay);
    engine.StartScene(firstScene);

    int status = 0;
    if (options.headless) {
        Screen::SetSize(1920, 1080);
        status = RunHeadless(engine, options);
    } else {
#ifdef TOLVA_HAVE_WINDOW
        // A windowed game will be heard: the sounds are made beside the game once it is on the screen; a
        // sound wanted sooner joins the mix when its clip is ready.
        std::jthread sounds;
        Textures::PaintAll();
        WindowOptions window;
        window.afterFirstFrame = [&sounds] { sounds = SoundBank::PrepareInBackground(); };
        window.size = options.window;
        window.fullscreen = options.fullscreen;
        window.renderScale = options.renderScale;
        window.screenshotDir = options.screenshotDir;
        window.screenshotEvery = options.screenshotEvery;
        window.screenshotNote = SightNote;
        window.frames = options.frames.value_or(-1);
        window.seconds = options.seconds.value_or(-1.0);
        window.stats = options.stats;
        status = RunWindowed(engine, window);
#endif
    }
    PlayerPrefs::Save();
    // The last save reaches the disk before the program ends.
    BackgroundWriter::Shared().Flush();
    autoplay.PrintSummary();
    return status;
}

} // namespace
} // namespace tolva

int main(int argc, char** argv) {
    return tolva::Run(argc, argv);
}
