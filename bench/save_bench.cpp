// What a save costs the frame that asks for it, against what the disk work costs: the frame serialises
// the record and hands the bytes to the background writer; the writer's temporary file, sync and rename
// happen off the frame. Times in microseconds.

#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/io/application.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace tolva {
namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path& DataFolder() {
    static const std::filesystem::path folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("tolva-save-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        Application::SetPersistentDataPath(path);
        Debug::SetSink([](LogLevel, std::string_view) {});
        SaveData::Instance().Coins = 1234;
        return path;
    }();
    return folder;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_Save(benchmark::State& state) {
    DataFolder();
    std::vector<double> inFrame;
    std::vector<double> disk;
    for (auto _ : state) {
        const auto start = Clock::now();
        Tolva_SaveLoad::SaveProgress();
        const auto queued = Clock::now();
        BackgroundWriter::Shared().Flush();
        inFrame.push_back(std::chrono::duration<double, std::micro>(queued - start).count());
        // The same bytes written in the frame, as a save used to be.
        const std::string bytes = DumpJson(SaveData::Instance().ToJson());
        const auto before = Clock::now();
        WriteFileAtomic(Tolva_SaveLoad::filePath(), bytes);
        disk.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        state.SetIterationTime(std::chrono::duration<double>(queued - start).count());
    }
    state.counters["frame_p50_us"] = Median(inFrame);
    state.counters["disk_p50_us"] = Median(disk);
    state.counters["frame_share"] = Median(disk) > 0.0 ? Median(inFrame) / Median(disk) : 0.0;
}

BENCHMARK(BM_Save)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tolva
