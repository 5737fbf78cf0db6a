/*
 * Counts the played frames in which the car is out of sight, keeps the longest unbroken stretch of
 * them, and logs where each stretch begins.
 */
#include "autoplay_view.hpp"

#include "content/view_sight.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "autoplay_stunt.hpp"

#include <algorithm>
#include <cstdio>

namespace tolva {

void ViewWatch::Frame() {
    const ViewSight sight = CurrentSight();
    if (!sight.playing) {
        m_hiddenSince = -1.0;
        return;
    }
    ++m_watched;
    const double now = Time::realtimeAsDouble();
    if (sight.carSeen) {
        m_hiddenSince = -1.0;
        return;
    }
    ++m_hidden;
    // A negative value means no stretch is running, so just its first hidden frame is logged.
    if (m_hiddenSince < 0.0) {
        m_hiddenSince = now;
        const Tolva_GameController* level = Tolva_GameController::instance.get();
        Debug::Log("view: the car is out of sight at " + FormatFixed(Time::realtimeSinceStartup(), 1) + " s" +
                   (level != nullptr ? WhereOnTheLine(*level) : std::string()));
    }
    // The frame's own length is added so that a stretch of one frame does not count as zero
    // seconds.
    m_longest = std::max(m_longest, now - m_hiddenSince + Time::unscaledDeltaTime());
}

void ViewWatch::Print() const {
    std::printf("view: the car was out of sight in %d of %d frames played (longest %.2f s)\n", m_hidden, m_watched,
                m_longest);
}

} // namespace tolva
