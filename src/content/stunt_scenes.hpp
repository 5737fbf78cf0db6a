#pragma once

namespace tolva {

// MyGamePlayGT, MyGamePlayMega, MyGamePlayImpossible and MyGamePlayMultiPlayer.
void RegisterStuntScenes();

// The skies a stunt level can be played under (the session's selectedSky is 0 to this - 1).
int StuntSkyCount();

} // namespace tolva
