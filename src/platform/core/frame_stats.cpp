#include "platform/core/frame_stats.hpp"

#include "platform/core/math.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <sys/resource.h>

namespace tolva {

namespace {

// Nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0.0;
    }
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace

double FrameStats::PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // Linux reports kilobytes
}

std::string FrameStats::Summary() const {
    std::vector<double> sorted = m_frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double mean =
        sorted.empty() ? 0.0 : std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
    const double max = sorted.empty() ? 0.0 : sorted.back();
    return "stats: frames " + std::to_string(sorted.size()) + ", frame ms mean " + FormatFixed(mean, 3) + " p50 " +
           FormatFixed(Percentile(sorted, 50), 3) + " p99 " + FormatFixed(Percentile(sorted, 99), 3) + " max " +
           FormatFixed(max, 3) + ", peak rss " + FormatFixed(PeakRssMegabytes(), 1) + " MB";
}

} // namespace tolva
