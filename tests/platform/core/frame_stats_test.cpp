/*
 * Checks the frame-time statistics against figures worked out from the samples themselves. The
 * first test feeds the same stream to the collector and to a plain vector, sorts the vector for
 * exact percentiles and compares the two. The others use a handful of hand-picked samples to pin
 * the edges: one sample, unusable or huge values, no samples, and the slow-frame limit with its
 * report lines.
 */
#include "platform/core/frame_stats.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <vector>

namespace tolva::test {
namespace {

double ExactPercentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // Nearest-rank percentile, counted from one: p50 of 20000 values is the 10000th smallest, at
    // index 9999.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    // The clamp lifts rank 0, which p = 0 gives, to the first value. The list must not be empty,
    // or the upper bound would fall below the lower.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

TEST(FrameStats, PercentilesStayWithinABinOfTheExactFigure) {
    // Headless frames of a few hundredths of a millisecond, windowed ones of tens, and a rare stall.
    std::mt19937 random(7);
    std::lognormal_distribution<double> headless(std::log(0.05), 0.4);
    std::lognormal_distribution<double> windowed(std::log(16.0), 0.2);
    for (auto* distribution : {&headless, &windowed}) {
        FrameStats stats;
        std::vector<double> values;
        for (int i = 0; i < 20000; ++i) {
            // Puts 21 stalls among 20000 samples, about 0.1%, so p99 still describes ordinary
            // frames while p100 lands on 250.
            const double ms = i % 997 == 0 ? 250.0 : (*distribution)(random);
            stats.Add(ms);
            values.push_back(ms);
        }
        for (double p : {1.0, 50.0, 90.0, 99.0, 100.0}) {
            const double exact = ExactPercentile(values, p);
            EXPECT_NEAR(stats.Percentile(p), exact, exact * 0.0026) << "p" << p;
        }
        double sum = 0.0;
        for (double v : values) {
            sum += v;
        }
        EXPECT_DOUBLE_EQ(stats.mean(), sum / static_cast<double>(values.size()));
        EXPECT_DOUBLE_EQ(stats.max(), *std::max_element(values.begin(), values.end()));
    }
}

TEST(FrameStats, FiguresNeverLeaveTheRangeSeen) {
    FrameStats one;
    one.Add(16.6667);
    EXPECT_DOUBLE_EQ(one.Percentile(50), 16.6667);
    EXPECT_DOUBLE_EQ(one.Percentile(99), 16.6667);

    FrameStats odd;
    odd.Add(0.0);
    odd.Add(-3.0);                                 // a clock that stepped back counts as an instant frame
    odd.Add(std::numeric_limits<double>::quiet_NaN());
    odd.Add(1e9);                                  // beyond the last bin: still the exact max
    EXPECT_EQ(odd.frames(), 4u);
    EXPECT_LT(odd.Percentile(50), 0.0011) << "the first bin holds everything near nothing";
    EXPECT_DOUBLE_EQ(odd.max(), 1e9);
    EXPECT_DOUBLE_EQ(odd.Percentile(100), 1e9);

    const FrameStats empty;
    EXPECT_EQ(empty.Percentile(99), 0.0);
    EXPECT_EQ(empty.mean(), 0.0);
}

TEST(FrameStats, SlowFramesAreThoseBelowThirtyPerSecond) {
    FrameStats stats;
    // The limit itself does not count as slow, which leaves 33.4 and 120.
    for (double ms : {16.7, 33.3, FrameStats::kSlowFrameMilliseconds, 33.4, 120.0, 8.0}) {
        stats.Add(ms);
    }
    EXPECT_EQ(stats.slowFrames(), 2u);
    EXPECT_EQ(stats.SlowFramesLine(), "stats: slow frames 2 of 6 longer than 33.3 ms");
    // With six samples p99 has rank ceil(5.94) = 6, the largest, so p99 and max both read 120.000.
    EXPECT_TRUE(std::regex_match(stats.Summary(), std::regex(R"(stats: frames 6, frame ms mean [0-9.]+ p50 [0-9.]+ )"
                                                             R"(p99 120\.000 max 120\.000, peak rss [0-9.]+ MB)")))
        << stats.Summary();
}

} // namespace
} // namespace tolva::test
