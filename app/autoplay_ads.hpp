#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolva {

// Autoplay's part in advertising: it tells every ad it sees (format, network, and whether it paid),
// closes full-screen ads through their close button once they have played, and takes the rewarded
// offers where a player would: the revive video once, the double reward now and then, a garage video.
class AutoplayAds {
public:
    // Every frame: tells what came on and went off the screen.
    void Narrate();
    // At each look: true when it pressed something, or chose to let an offer run, so the scene's own
    // buttons wait for the next look.
    bool Press(std::string_view scene);

private:
    bool PressNamed(std::string_view name);

    std::uint64_t m_shownTold = 0;
    std::size_t m_endedTold = 0;
    bool m_revived = false;
    int m_doubleOffers = 0;
    bool m_countdownOpen = false;
    bool m_takeCountdown = false;
    std::size_t m_endedAtCountdown = 0;
    bool m_tookDoubleReward = false;
    double m_offerSeenAt = -1.0;
    int m_offerPanels = 0;
    bool m_tookGarageVideo = false;
};

} // namespace tolva
