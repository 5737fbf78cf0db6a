/*
 * Works out when the next frame should start, by adding one period to the last deadline or to the
 * frame's own start.
 */
#include "render/frame_pacer.hpp"

namespace tolva {

FramePacer::Clock::time_point FramePacer::Deadline(Clock::time_point frameStart, int rate) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    // The rate must be above 0. At 50 a second, a frame 5 ms late gets a deadline 15 ms away; one
    // 25 ms late gets the full 20.
    if (!m_scheduled || rate != m_rate || frameStart - m_deadline > period) {
        m_deadline = frameStart;
    }
    m_deadline += period;
    m_rate = rate;
    m_scheduled = true;
    return m_deadline;
}

} // namespace tolva
