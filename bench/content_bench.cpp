// Building a level's track from its description: meshes, racing line and markers.

#include "content/stunt_levels.hpp"
#include "content/track_builder.hpp"

#include <benchmark/benchmark.h>

namespace tolva {
namespace {

void BM_BuildLevel(benchmark::State& state) {
    // Looked up outside the loop, so that the timing covers building the track and freeing it at
    // the end of each iteration.
    const StuntLevelData& level = StuntLevel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t triangles = 0;
    for (auto _ : state) {
        const BuiltTrack track = BuildTrack(level.track);
        triangles = track.collisionMesh->triangleCount();
        // Keeps the compiler from dropping work whose result nobody reads.
        benchmark::DoNotOptimize(track.renderMesh.get());
    }
    state.counters["collision_triangles"] = static_cast<double>(triangles);
}
// Four modes times three levels make 12 benchmarks; each pair has to name an existing level.
BENCHMARK(BM_BuildLevel)
    ->ArgNames({"mode", "level"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tolva
