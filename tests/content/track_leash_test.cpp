#include "content/track_leash.hpp"
#include "platform/core/input.hpp"
#include "platform/physics/rigidbody.hpp"

#include "shipped_level_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tolva {
namespace {

using test::TestWorld;

class LostCarTest : public ::testing::TestWithParam<int>, public test::ShippedLevelFixture {};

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

TEST_P(LostCarTest, ACarLeftOnItsRoofOnTheRoadIsPutBackAtTheCostOfAChance) {
    StartLevel(GetParam());
    const Vector3 home = level()->resetPosition;
    // Ten metres down the road, upside down and at rest, as after a landing on the roof.
    Transform* body = car()->transform();
    body->SetPosition(body->position() + body->forward() * 10.0f + Vector3::up() * 0.5f);
    body->SetRotation(Quaternion::AngleAxis(180.0f, body->forward()) * body->rotation());
    car()->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
    const double back = SecondsUntilBack(home, 8.0);
    ASSERT_GT(back, 0.0) << "the car was left on its roof";
    EXPECT_GT(back, 2.0) << "a car that may still roll back onto its wheels gets a moment first";
    EXPECT_EQ(level()->deadCount, 1);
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
