#pragma once

// Autoplay through the screens before play, as a player goes through them: a profile on the first
// visit of the menu, then Play; in the garage the next car is bought once the coins are there, else the
// best owned car is driven; in the level selection a new mode each visit, its highest open level and
// the best open sky. After a few levels of a mode it leaves through the level's Menu button.

#include <string>
#include <string_view>

namespace tolva {

class FrontEndAutoplay {
public:
    // Tells what the screen shows when it opens.
    void OnSceneStarted(std::string_view scene);
    // Presses one button of a front-end screen; false when the scene is none of them.
    bool PressButtons(std::string_view scene);
    // In a stunt level or the endless run: presses its Menu button once enough levels or runs of the
    // mode were played.
    bool LeaveLevel(std::string_view scene);

private:
    bool MainMenu();
    bool Garage();
    bool LevelSelection();

    int m_menuVisits = 0;
    bool m_profileDone = false;
    int m_tour = 0; // steps of the first look round the store and the settings
    int m_modeVisits = 0;
    int m_levelsThisVisit = 0;
    // The price of the next car to buy, as the garage showed it; 0 once every car is owned.
    int m_nextCarPrice = 0;
    std::string m_lastNarration;
};

} // namespace tolva
