#include "content/game_scenes.hpp"
#include "content/track_leash.hpp"
#include "core/ad_services.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/scenes.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/ui/button.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/core/input.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/ui_raycast.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tolva {
namespace {

using test::TestWorld;

// A shipped level of each mode, played until the car is in the player's hands.
class LostCarTest : public ::testing::TestWithParam<int> {
protected:
    TestWorld world;

    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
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

    // Starts the mode's first level and answers its opening panels as a player would.
    void StartLevel(int mode) {
        GameManager::Instance().currentMode = mode;
        GameManager::Instance().selectedLevel = 0;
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

TEST_P(LostCarTest, ACarDrivenOffTheTrackIsBackOnItWithinSecondsAtTheCostOfAChance) {
    StartLevel(GetParam());
    const Vector3 home = level()->resetPosition;
    auto* leash = car()->GetComponent<TrackLeash>();
    ASSERT_NE(leash, nullptr);
    EXPECT_EQ(leash->OffRoadBy(), 0.0f) << "on the road at the start";

    // Far off the side of the road, at rest: on the ground of a ground level, falling in the sky.
    Transform* body = car()->transform();
    body->SetPosition(body->position() + body->right() * 45.0f);
    car()->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
    const double back = SecondsUntilBack(home, 8.0);
    ASSERT_GT(back, 0.0) << "the car never came back";
    EXPECT_LT(back, 6.5);
    EXPECT_EQ(level()->deadCount, 1) << "it costs a chance, as a dead zone does";
    EXPECT_EQ(leash->OffRoadBy(), 0.0f);
}

TEST_P(LostCarTest, TheRescueKeyPutsTheCarBackAtItsLastCheckpoint) {
    StartLevel(GetParam());
    const Vector3 home = level()->resetPosition;
    Input::QueueKey(KeyCode::R, true);
    world.Step();
    Input::QueueKey(KeyCode::R, false);
    EXPECT_FALSE(InPlay());
    // A second press while the car is on its way back does not cost another chance.
    Input::QueueKey(KeyCode::JoystickY, true);
    world.Step();
    Input::QueueKey(KeyCode::JoystickY, false);
    ASSERT_GT(SecondsUntilBack(home, 8.0), 0.0);
    EXPECT_EQ(level()->deadCount, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, LostCarTest, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(SceneName(SceneForMode(p.param)));
                         });

} // namespace
} // namespace tolva
