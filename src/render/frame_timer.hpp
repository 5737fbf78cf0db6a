#pragma once

// Frame times of a windowed run, summed up for --stats in the same line the headless runner prints.

#include <string>
#include <vector>

namespace tolva {

class FrameTimer {
public:
    void Add(double frameMilliseconds) { m_frameMs.push_back(frameMilliseconds); }
    std::size_t frames() const { return m_frameMs.size(); }
    // "stats: frames F, frame ms mean A p50 B p99 C max D, peak rss M MB"
    std::string Summary() const;

private:
    std::vector<double> m_frameMs;
};

} // namespace tolva
