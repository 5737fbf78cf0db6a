#pragma once

// Autoplay through the screens before play, as a player goes through them: a profile on the first
// visit of the menu, then Play; in the garage the next car is bought once the coins are there, else the
// best owned car is driven; in the level selection a new mode each visit, its highest open level and
// the best open sky. After a few levels of a mode it leaves through the level's Menu button.
// Choices given on the command line (--mode, --level, --vehicle, --sky) are what this player makes
// wherever the screens allow them: the mode on every visit, the vehicle once owned, the level and the
// sky once open.

#include <optional>
#include <string>
#include <string_view>

namespace tolva {

// The command line's presets, 0-based.
struct FrontEndChoices {
    std::optional<int> mode, level, vehicle, sky;
};

class FrontEndAutoplay {
public:
    explicit FrontEndAutoplay(FrontEndChoices choices = {}) : m_choices(choices) {}

    // Tells what the screen shows when it opens.
    void OnSceneStarted(std::string_view scene);
    // Presses one button of a front-end screen; false when the scene is none of them.
    bool PressButtons(std::string_view scene);
    // In a stunt level or the endless run: presses its Menu button once enough levels or runs of the
    // mode were played.
    bool LeaveLevel(std::string_view scene);
    void TakeDailyRunFirst() { m_dailyFirst = true; }

private:
    bool MainMenu();
    bool Garage();
    bool LevelSelection();
    // The mode to pick at this visit of the mode panel.
    int NextMode();

    FrontEndChoices m_choices;

    int m_menuVisits = 0;
    bool m_profileDone = false;
    int m_tour = 0; // steps of the first look round the store and the settings
    int m_modeVisits = 0;
    bool m_dailyFirst = false;
    int m_levelsThisVisit = 0;
    // The price of the next car to buy, as the garage showed it; 0 once every car is owned.
    int m_nextCarPrice = 0;
    std::string m_lastNarration;
};

} // namespace tolva
