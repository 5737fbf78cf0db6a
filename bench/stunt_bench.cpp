// Whole stunt levels: building each level's scene, and the cost of a frame of the Multiplayer race
// with every rival on the road.

#include "content/game_scenes.hpp"
#include "content/stunt_levels.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "platform/io/log.hpp"
#include "platform/io/player_prefs.hpp"
#include "platform/io/random.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "stunt/start_animation.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tolva {
namespace {

// Indexed by game mode, so the order must match the modes 0 to 3 that LevelArguments and
// BM_MultiplayerFrame use.
const char* const kScenes[] = {"MyGamePlayGT", "MyGamePlayMega", "MyGamePlayImpossible", "MyGamePlayMultiPlayer"};

// Puts the process in the same starting state before each run. The folder, preferences, silent log
// sink and scene registration are set up once, by the initialiser of the static; the random seed
// and the session are reset on every call.
void Prepare(int mode, int level) {
    static bool once = [] {
        const auto data = std::filesystem::temp_directory_path() / "tolva-bench-data";
        std::filesystem::create_directories(data);
        Application::SetPersistentDataPath(data);
        PlayerPrefs::Load(data / "prefs.json");
        Debug::SetSink([](LogLevel, std::string_view) {});
        RegisterGameScenes();
        return true;
    }();
    (void)once;
    Random::InitState(7);
    GameManager& session = GameManager::Instance();
    // Replaces the whole session, so that nothing a previous benchmark left in the singleton
    // carries over. The mode and level have to be set after this.
    session = GameManager();
    session.Initialized = true;
    session.currentMode = mode;
    session.selectedLevel = level;
}

// Times only the scene start and its first frame. Preparing the session, constructing the engine
// and destroying it are done with the clock paused, and each engine is gone before the next is
// made.
void BM_BuildLevelScene(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        Prepare(mode, level);
        auto engine = std::make_unique<Engine>();
        state.ResumeTiming();
        engine->StartScene(kScenes[mode]);
        // The first frame spawns the car and copies the level.
        engine->Frame(1.0 / 60.0);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

// Registers one run for each level of each mode. The pair arrives in the benchmark as range(0) for
// the mode and range(1) for the level.
void LevelArguments(benchmark::internal::Benchmark* b) {
    for (int mode = 0; mode < 4; ++mode) {
        for (int level = 0; level < StuntLevelCount(mode); ++level) {
            b->Args({mode, level});
        }
    }
}
BENCHMARK(BM_BuildLevelScene)->Apply(LevelArguments)->Unit(benchmark::kMillisecond);

// Frame time of the race's last level (the most rivals) once every car is driving.
void BM_MultiplayerFrame(benchmark::State& state) {
    Prepare(3, StuntLevelCount(3) - 1);
    Engine engine;
    engine.StartScene(kScenes[3]);
    // Past the intro: release the rivals and the player's autopilot as autoplay would.
    for (int frame = 0; frame < 60 * 12 && FindObjectOfType<StartAnimation>() != nullptr; ++frame) {
        engine.Frame(1.0 / 60.0);
    }
    int drivers = 0;
    for (AIDriver* driver : FindObjectsOfType<AIDriver>()) {
        driver->SetEnabled(true);
        ++drivers;
    }
    std::vector<double> frameMs;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        engine.Frame(1.0 / 60.0);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    std::sort(frameMs.begin(), frameMs.end());
    auto percentile = [&](double p) {
        // With 3000 frames p = 0.99 gives index 2970. The min keeps p = 1 from reading one past
        // the end.
        return frameMs.empty() ? 0.0 : frameMs[std::min(frameMs.size() - 1, static_cast<std::size_t>(p * frameMs.size()))];
    };
    state.counters["cars"] = drivers;
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
}
BENCHMARK(BM_MultiplayerFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tolva
