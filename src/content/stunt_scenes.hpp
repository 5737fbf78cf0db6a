#pragma once

namespace tolva {

// MyGamePlayGT, MyGamePlayMega, MyGamePlayImpossible and MyGamePlayMultiPlayer.
void RegisterStuntScenes();

} // namespace tolva
