#pragma once

#include <string>
#include <vector>

namespace tolva {

// Frame times of a run and the process's peak memory, for --stats: the headless and the windowed runner
// print the same line.
class FrameStats {
public:
    void Add(double frameMilliseconds) { m_frameMs.push_back(frameMilliseconds); }
    std::size_t frames() const { return m_frameMs.size(); }
    // "stats: frames F, frame ms mean A p50 B p99 C max D, peak rss M MB"
    std::string Summary() const;
    static double PeakRssMegabytes();

private:
    std::vector<double> m_frameMs;
};

} // namespace tolva
