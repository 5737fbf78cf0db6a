#include "autoplay_ads.hpp"

#include "core/tolva_ads_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"
#include "platform/kits/services/simulated_ad_networks.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/ui_raycast.hpp"

namespace tolva {

namespace {

std::string Describe(const ShownAd& ad) {
    return std::string(AdFormatName(ad.format)) + " from the " + std::string(AdNetworkName(ad.network)) +
           " network (" + ad.unitId + ")";
}

// A video offer asks whether a video is there a second after it opens.
constexpr double kOfferSettles = 1.5;

bool IsStuntLevel(std::string_view scene) {
    return scene.rfind("MyGamePlay", 0) == 0;
}

} // namespace

void AutoplayAds::Narrate() {
    const SimulatedAdNetworks& networks = SimulatedAdNetworks::Get();
    if (const ShownAd* ad = networks.fullScreenAd(); ad != nullptr && ad->show != m_shownTold) {
        m_shownTold = ad->show;
        Debug::Log("autoplay: ad on screen: " + Describe(*ad));
    }
    const auto& ended = networks.endedAds();
    for (; m_endedTold < ended.size(); ++m_endedTold) {
        const EndedAd& end = ended[m_endedTold];
        std::string how = end.watched ? "watched" : "closed early";
        if (end.ad.rewarded) {
            how += end.rewardPaid ? ", reward paid" : ", no reward";
        }
        Debug::Log("autoplay: ad closed: " + Describe(end.ad) + ", " + how);
    }
}

bool AutoplayAds::PressNamed(std::string_view name) {
    Button* button = FindButton(name);
    if (button == nullptr || !IsPressable(*button)) {
        return false;
    }
    Debug::Log("autoplay: pressed " + std::string(name));
    button->Press();
    return true;
}

bool AutoplayAds::Press(std::string_view scene) {
    const SimulatedAdNetworks& networks = SimulatedAdNetworks::Get();
    if (networks.fullScreenAd() != nullptr) {
        // A player watches to the end, for the reward, then closes the ad; nothing else can be pressed.
        if (networks.secondsLeft() <= 0.0) {
            PressNamed("AdCloseButton");
        }
        return true;
    }
    if (IsStuntLevel(scene)) {
        if (!m_revived && PressNamed("ReviveButton")) {
            m_revived = true;
            return true;
        }
        // The doubling video of a result panel, once, after the panel has been up long enough for its
        // offer to know whether a video is there. The first win of a run is taken plain.
        const double now = Time::realtimeAsDouble();
        if (FindButton("DoubleRewardButton") == nullptr) {
            m_offerSeenAt = -1.0;
        } else if (!m_tookDoubleReward) {
            if (m_offerSeenAt < 0.0) {
                m_offerSeenAt = now;
                ++m_offerPanels;
            }
            if (m_offerPanels >= 2) {
                if (now - m_offerSeenAt >= kOfferSettles && PressNamed("DoubleRewardButton")) {
                    m_tookDoubleReward = true;
                }
                return true;
            }
        }
        // The "GET 2X REWARD" countdown ends in its ad unless declined: every other offer, from the
        // second on, is let run.
        if (FindButton("NoThanksButton") != nullptr) {
            if (!m_countdownOpen) {
                m_countdownOpen = true;
                m_takeCountdown = m_doubleOffers++ % 2 == 1;
                m_endedAtCountdown = networks.endedAds().size();
                if (m_takeCountdown) {
                    Debug::Log("autoplay: lets the double-reward countdown run");
                }
            }
            if (m_takeCountdown) {
                // Once its ad has been on, the doubled win goes on as the success pop-up says; the
                // declining button would finish the level a second time.
                if (networks.endedAds().size() > m_endedAtCountdown) {
                    for (const char* name : {"CloseSuccessButton", "NextButton", "MenuButton"}) {
                        if (PressNamed(name)) {
                            break;
                        }
                    }
                }
                return true;
            }
        } else {
            m_countdownOpen = false;
        }
    }
    // A locked vehicle in the garage is unlocked by a video once, when one is there to watch.
    if (scene == "MyPlayerSelection" && !m_tookGarageVideo && Tolva_AdsManager::IsVideoAvailable() &&
        PressNamed("WatchVideoButton")) {
        m_tookGarageVideo = true;
        return true;
    }
    return false;
}

} // namespace tolva
