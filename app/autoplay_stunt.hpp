#pragma once

#include <string>
#include <vector>

namespace tolva {

class Tolva_GameController;

// Where along the running level's racing line its car is, and what the line does there (" at 412 m,
// piece 9 (flight)"), so a crash or a lost view in an autoplay log names its stunt; empty without a line.
std::string WhereOnTheLine(const Tolva_GameController& level);

// Tells, on standard output, what an autoplay session sees in a stunt level: each voice-over caption of
// a stunt camera, each camera of the finish animation, and the level's outcome with what it paid, the
// clock, the coins really picked up against those placed and the level's own counter, and the deaths;
// the ghost of the best run when one rides along, the gap to it at each checkpoint, and the run's time.
class StuntLevelNarrator {
public:
    // A new level scene: forget the last one and note the coins the player holds now.
    void LevelStarted();
    // Once a frame while a stunt level runs.
    void Watch();

private:
    void WatchStunts();
    void WatchFinishCameras();
    void WatchOutcome();
    void WatchGhost();

    bool m_stunt = false;
    std::vector<std::string> m_finishCamerasSeen;
    int m_coinsAtStart = 0;
    int m_deaths = 0;
    bool m_outcomeTold = false;
    bool m_ghostTold = false;
    std::size_t m_gapsTold = 0;
};

} // namespace tolva
