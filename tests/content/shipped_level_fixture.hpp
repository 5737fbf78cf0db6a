#pragma once

// A shipped level, built by the game's own scene builder and played headless in the test: its opening
// panels answered as a player would, until the car is in the player's hands.

#include "content/game_scenes.hpp"
#include "core/ad_services.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/scenes.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/io/application.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/ui_raycast.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tolva::test {

class ShippedLevelFixture {
public:
    TestWorld world;

    // Offline, so no ad comes up over the drive and no revive video is offered: the level plays as
    // it would without advertising.
    ShippedLevelFixture() {
        Reset();
        Application::SetInternetReachability(NetworkReachability::NotReachable);
    }
    ~ShippedLevelFixture() { Reset(); }
    ShippedLevelFixture(const ShippedLevelFixture&) = delete;
    ShippedLevelFixture& operator=(const ShippedLevelFixture&) = delete;

    static void Reset() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        VehicleKitSettings::ResetForTests();
        VehicleRegistry::ResetForTests();
        VirtualButtons::ResetForTests();
        AdManagerApi::Register(nullptr);
        AdPlacementSwitches::Register(nullptr);
        Tolva_GameController::instance = nullptr;
    }

    Tolva_GameController* level() const { return Tolva_GameController::instance.get(); }
    GameObject* car() const { return level() != nullptr ? level()->activeCar.get() : nullptr; }

    // The car is in the player's hands: driven, with its controls (and so the rescue button) shown.
    bool InPlay() const {
        Button* rescue = FindButton("RescueButton");
        return car() != nullptr && car()->activeInHierarchy() && !GameManager::Instance().isFinished &&
               Time::timeScale() > 0.0f && rescue != nullptr && IsPressable(*rescue);
    }

    // Starts a level of the mode (its first unless told) and answers its opening panels as a player would.
    void StartLevel(int mode, int levelIndex = 0) {
        GameManager::Instance().currentMode = mode;
        GameManager::Instance().selectedLevel = levelIndex;
        RegisterGameScenes();
        world.engine().StartScene(std::string(SceneName(SceneForMode(mode))));
        const bool playing = world.StepUntil(
            [this] {
                for (const char* name : {"ChooseButtonsLayout", "GoButton"}) {
                    Button* button = FindButton(name);
                    if (button != nullptr && IsPressable(*button)) {
                        button->Press();
                    }
                }
                return InPlay();
            },
            60 * 30);
        ASSERT_TRUE(playing) << "the level never handed the car over";
        world.StepSeconds(1.0);
        ASSERT_TRUE(InPlay());
    }

    // Steps until the car is back in play at its respawn point, at most `seconds`; the time it took.
    double SecondsUntilBack(const Vector3& home, double seconds) {
        double waited = 0.0;
        bool left = false;
        while (waited < seconds) {
            world.Step();
            waited += TestWorld::kFrame;
            left = left || !InPlay();
            if (left && InPlay() && Vector3::Distance(car()->transform()->position(), home) < 3.0f) {
                return waited;
            }
        }
        return -1.0;
    }
};

} // namespace tolva::test
