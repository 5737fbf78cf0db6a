#pragma once

#include <string_view>

namespace tolva {

// The scenes of the build; a scene is loaded by the name of its value.
enum class Scenes {
    MySplashScreen = 0,
    MyMainMenu = 1,
    MyLevelSelection = 2,
    MyPlayerSelection = 3,
    MyGamePlay = 4,
    MyGamePlayGT = 5,
    MyGamePlayMega = 6,
    MyGamePlayImpossible = 7,
    MyGamePlayMultiPlayer = 8,
};

// The endless run has no value of its own.
inline constexpr std::string_view kEndlessSceneName = "Endless";

constexpr std::string_view SceneName(Scenes scene) {
    switch (scene) {
    case Scenes::MySplashScreen:
        return "MySplashScreen";
    case Scenes::MyMainMenu:
        return "MyMainMenu";
    case Scenes::MyLevelSelection:
        return "MyLevelSelection";
    case Scenes::MyPlayerSelection:
        return "MyPlayerSelection";
    case Scenes::MyGamePlay:
        return "MyGamePlay";
    case Scenes::MyGamePlayGT:
        return "MyGamePlayGT";
    case Scenes::MyGamePlayMega:
        return "MyGamePlayMega";
    case Scenes::MyGamePlayImpossible:
        return "MyGamePlayImpossible";
    case Scenes::MyGamePlayMultiPlayer:
        return "MyGamePlayMultiPlayer";
    }
    return {};
}

// The scene of stunt mode m (0..3).
constexpr Scenes SceneForMode(int mode) {
    return static_cast<Scenes>(mode + 5);
}

} // namespace tolva
