#pragma once

#include <string>

namespace tolva {

// The in-memory session state: the front end's choices for the next scene and what the components of
// a level tell each other. Never saved.
class GameManager {
public:
    bool Initialized = false;      // the saved progress has been loaded in this process
    bool isFinished = false;       // the player's vehicle is out of play
    int objectivesAchieved = 0;
    int SessionStatus = 0;
    int selectedPlayer = 0;        // vehicle index, garage order
    int selectedLevel = 0;         // level index within its mode
    int totalKills = 0;
    int selectedTexture = 0;
    int currentMode = 0;           // 0 GT, 1 Mega ramp, 2 Impossible, 3 Multiplayer, 4 Endless
    bool stopPlaying = false;
    bool showStats = false;        // the countdown ended the level
    int selectedSky = 0;
    int playerRank = 0;            // vehicles that crossed the finish so far
    bool isStunt = false;          // a stunt camera sequence is running
    int collectedCoins = 0;
    int selectedSpecialLevel = -1; // a bought special event level plays instead of the mode's level; -1 none
    std::string dailyRunDate;      // the endless run is that day's daily run ("2026-12-25"); empty for a free run

    static GameManager& Instance();
    static void ResetForTests();
};

} // namespace tolva
