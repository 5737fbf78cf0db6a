/*
 * Gathers frame times into a histogram whose bins widen by a constant ratio, so storage does not
 * grow with the length of a run. Add files each time under the bin BinOf picks and keeps the
 * count, sum, smallest, largest and number of slow frames beside it. Percentile walks the bins and
 * answers with an estimate, held between the exact extremes. The process's age and peak memory
 * come from Linux itself, and two methods put the figures into lines of text.
 */
#include "platform/core/frame_stats.hpp"

#include "platform/core/math.hpp"

#include <algorithm>
#include <cmath>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace tolva {

std::size_t FrameStats::BinOf(double frameMilliseconds) {
    // Written as a negation so that NaN also lands in bin 0, along with everything up to the first
    // bound. Above it, bin i starts at kFirstBinMs times kBinRatio to the power i, so a power of
    // 2.5 falls in bin 2.
    if (!(frameMilliseconds > kFirstBinMs)) {
        return 0;
    }
    const double index = std::floor(std::log(frameMilliseconds / kFirstBinMs) / std::log(kBinRatio));
    return std::min(static_cast<std::size_t>(index), kBins - 1);
}

void FrameStats::Add(double frameMilliseconds) {
    // An invalid time is counted as a frame of 0 ms, so it still raises the count. It also keeps
    // infinity away from BinOf, where it could not be converted to an index.
    if (!std::isfinite(frameMilliseconds) || frameMilliseconds < 0.0) {
        frameMilliseconds = 0.0;
    }
    // A bin cannot overflow in any real run (2^32 frames is over two years at 60 per second); saturate anyway.
    std::uint32_t& bin = m_bins[BinOf(frameMilliseconds)];
    if (bin != UINT32_MAX) {
        ++bin;
    }
    // The first frame sets both extremes; comparing with their initial values could leave a bound
    // no frame ever had.
    if (m_count == 0) {
        m_min = m_max = frameMilliseconds;
    } else {
        m_min = std::min(m_min, frameMilliseconds);
        m_max = std::max(m_max, frameMilliseconds);
    }
    ++m_count;
    m_sum += frameMilliseconds;
    if (frameMilliseconds > kSlowFrameMilliseconds) {
        ++m_slow;
    }
}

double FrameStats::mean() const {
    return m_count == 0 ? 0.0 : m_sum / static_cast<double>(m_count);
}

double FrameStats::Percentile(double p) const {
    if (m_count == 0) {
        return 0.0;
    }
    // Nearest rank, counted from 1: of 200 frames, p99 asks for the 198th shortest. With p at 0
    // the rank would be 0 and is raised to 1, the minimum.
    const auto wanted = static_cast<std::uint64_t>(std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 *
                                                             static_cast<double>(m_count)));
    const std::uint64_t rank = std::clamp<std::uint64_t>(wanted, 1, m_count);
    // The ends are known exactly; so is everything past the last bin.
    if (rank == 1) {
        return m_min;
    }
    if (rank == m_count) {
        return m_max;
    }
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kBins; ++i) {
        // With counts 3, 5 and 2, rank 4 is not within the first 3 but is within the first 8, so
        // it lies in bin 1.
        seen += m_bins[i];
        if (seen >= rank) {
            if (i == kBins - 1) {
                return m_max;
            }
            // The bin's geometric middle; the ends of the range are known exactly.
            const double middle = kFirstBinMs * std::pow(kBinRatio, static_cast<double>(i) + 0.5);
            return std::clamp(middle, m_min, m_max);
        }
    }
    // Reached only when a saturated bin makes the bins add up to less than m_count.
    return m_max;
}

double FrameStats::SecondsSinceProcessStart() {
    // Field 22 of /proc/self/stat is the start time in clock ticks after boot; the name in field 2 may
    // hold spaces, so fields are counted from its closing parenthesis.
    std::ifstream in("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    // An unreadable file gives an empty string, which ends here with 0.
    if (close == std::string::npos) {
        return 0.0;
    }
    // Skips the parenthesis and the space after it, so the first word read is field 3, where the
    // loop starts counting.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) {
            startTicks = std::stoull(field);
        }
    }
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const double boot = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    // At 100 ticks per second, a start at tick 12345 is 123.45 s after boot; with the clock at
    // 130.45 the process is 7 s old.
    return ticks > 0.0 ? std::max(0.0, boot - static_cast<double>(startTicks) / ticks) : 0.0;
}

double FrameStats::PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // Linux reports kilobytes
}

std::string FrameStats::Summary() const {
    // The mean is exact, while p50 and p99 are generally bin estimates.
    return "stats: frames " + std::to_string(m_count) + ", frame ms mean " + FormatFixed(mean(), 3) + " p50 " +
           FormatFixed(Percentile(50), 3) + " p99 " + FormatFixed(Percentile(99), 3) + " max " +
           FormatFixed(max(), 3) + ", peak rss " + FormatFixed(PeakRssMegabytes(), 1) + " MB";
}

std::string FrameStats::SlowFramesLine() const {
    // The limit printed is the same constant Add compares with; a frame of exactly that length is
    // not counted as slow.
    return "stats: slow frames " + std::to_string(m_slow) + " of " + std::to_string(m_count) + " longer than " +
           FormatFixed(kSlowFrameMilliseconds, 1) + " ms";
}

} // namespace tolva
