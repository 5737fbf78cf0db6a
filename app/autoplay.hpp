#pragma once

#include "autoplay_ads.hpp"
#include "autoplay_endless.hpp"
#include "autoplay_front_end.hpp"
#include "autoplay_stunt.hpp"
#include "autoplay_view.hpp"
#include "platform/core/engine.hpp"

#include <string>
#include <vector>

namespace tolva {

class AIDriver;

// The game playing itself: it presses the buttons a player would press, through the real UI, and
// lets the autopilot drive the player's car. It also tells, scene by scene, what happens, and sums up
// what the session earned and unlocked.
class Autoplay : public EngineSystem {
public:
    explicit Autoplay(bool play, FrontEndChoices choices = {}) : m_play(play), m_frontEnd(choices) {}

    void EndOfFrame() override;
    void PrintSummary() const;
    // At the first mode panel the daily endless run is chosen before the stunt modes.
    void TakeDailyRunFirst() { m_frontEnd.TakeDailyRunFirst(); }

private:
    struct Progress {
        int coins = 0;
        int levels[4] = {};
        int unlockedVehicles = 0;
    };
    static Progress ReadProgress();
    void OnSceneStarted(const std::string& scene);
    // Presses the first button of the scene's list that a player could press now.
    void PressButtons();
    // In a stunt level: hands the player's car to the autopilot when play starts.
    void Drive();
    void UseNitro(const AIDriver& driver);

    bool m_play;
    AutoplayAds m_ads;
    EndlessAutopilot m_endless;
    std::string m_scene;
    int m_sceneId = -1;
    double m_nextLook = 0.0;
    std::vector<std::string> m_scenesSeen;
    bool m_haveBaseline = false;
    Progress m_baseline;
    ViewWatch m_view;
    StuntLevelNarrator m_stuntNarrator;
    FrontEndAutoplay m_frontEnd;
};

} // namespace tolva
