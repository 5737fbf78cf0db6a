#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tolva {

// Frame times of a run and the process's peak memory, for --stats: the headless and the windowed runner
// print the same lines. Memory stays the same however long the run: the percentiles come from a
// histogram of log-spaced bins, each 0.5 % wide, so a figure is within 0.25 % of the true frame time
// (and never outside the fastest and slowest frame seen); the count, mean and max are exact.
class FrameStats {
public:
    // A frame longer than this is one a player sees as a stall: the rate has fallen below 30 per second.
    static constexpr double kSlowFrameMilliseconds = 1000.0 / 30.0;

    void Add(double frameMilliseconds);
    std::uint64_t frames() const { return m_count; }
    std::uint64_t slowFrames() const { return m_slow; }
    double mean() const;
    double max() const { return m_count == 0 ? 0.0 : m_max; }
    // Nearest-rank percentile, p in 0..100.
    double Percentile(double p) const;

    // "stats: frames F, frame ms mean A p50 B p99 C max D, peak rss M MB"
    std::string Summary() const;
    // "stats: slow frames S of F longer than 33.3 ms"
    std::string SlowFramesLine() const;
    static double PeakRssMegabytes();
    // Wall seconds since the process began (the kernel's start time, so loading the program counts).
    static double SecondsSinceProcessStart();

private:
    static constexpr double kFirstBinMs = 0.001;
    static constexpr double kBinRatio = 1.005;
    // 0.001 ms up to about 100 s; anything slower lands in the last bin.
    static constexpr std::size_t kBins = 3700;

    static std::size_t BinOf(double frameMilliseconds);

    std::array<std::uint32_t, kBins> m_bins{};
    std::uint64_t m_count = 0;
    std::uint64_t m_slow = 0;
    double m_sum = 0.0;
    double m_min = 0.0;
    double m_max = 0.0;
};

} // namespace tolva
