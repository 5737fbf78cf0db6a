/*
 * Runs lists of small scenery tweens (endless rotation, movement between two points, scale pulses
 * and path following) and checks the poses they give after a counted number of 1/60 s frames. The
 * fixture puts a spin and a bob on one windmill, and the tests read the turn and the height back
 * from the transforms. One test switches the animator off and on, one replaces its list with
 * delayed and scaled tweens, and one adds further animators at a later time to compare their
 * phases.
 */
#include "platform/kits/tweens/scenery_tween_animator.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolva {
namespace {

using test::TestWorld;

// The windmill's animator drives two transforms: the child blades turn at 90 degrees a second,
// while the windmill itself rises and sinks 4 units, one second each way.
class SceneryTweenAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.BuildScene("Scenery", [this] {
            GameObject* windmill = GameObject::Create("Windmill");
            animator = windmill->AddComponent<SceneryTweenAnimator>();
            SceneryTweenAnimator::SceneryTween spin;
            spin.kind = SceneryTweenAnimator::TweenKind::RotateForever;
            spin.degreesPerSecond = {0, 90, 0};
            blades = GameObject::Create("Blades", windmill->transform())->transform();
            spin.target = blades;
            // No target is set here, and Height() reads the animator's own transform, so a tween
            // without a target moves the object that carries the animator.
            SceneryTweenAnimator::SceneryTween bob;
            bob.kind = SceneryTweenAnimator::TweenKind::MoveBetween;
            bob.from = {0, 0, 0};
            bob.to = {0, 4, 0};
            bob.duration = 1.0f;
            bob.ease = TweenEase::Linear;
            bob.loopType = TweenLoop::PingPong;
            animator->tweens = {spin, bob};
        });
    }
    // Angles read back within one turn: a blade at -135 degrees would show as 225.
    float BladeYaw() const { return blades->localEulerAngles().y; }
    float Height() const { return animator->transform()->localPosition().y; }

    TestWorld world;
    SceneryTweenAnimator* animator = nullptr;
    Transform* blades = nullptr;
};

TEST_F(SceneryTweenAnimatorTest, TweensRunWhileEnabledAndHoldWhileDisabledOrInactive) {
    // Half a second: 90 * 0.5 = 45 degrees, and half of the 4 units.
    world.Step(30);
    EXPECT_NEAR(BladeYaw(), 45.0f, 0.01f);
    EXPECT_NEAR(Height(), 2.0f, 1e-4f);

    animator->SetEnabled(false);
    world.Step(30);
    EXPECT_NEAR(BladeYaw(), 45.0f, 0.01f);
    EXPECT_NEAR(Height(), 2.0f, 1e-4f);

    animator->SetEnabled(true);
    // The 30 disabled frames do not count, so this is one second of running time: a quarter turn
    // and the top of the bob.
    world.Step(30);
    EXPECT_NEAR(BladeYaw(), 90.0f, 0.01f);
    EXPECT_NEAR(Height(), 4.0f, 1e-4f);

    animator->gameObject()->SetActive(false);
    // Had these 60 frames counted, the clock would stand at 2.5 s after the next step. The height
    // would be 2 even so, on the way up again, but the yaw would be 225 instead of 135, so it is
    // the yaw that proves the hold.
    world.Step(60);
    animator->gameObject()->SetActive(true);
    world.Step(30); // on the way back down
    EXPECT_NEAR(BladeYaw(), 135.0f, 0.01f);
    EXPECT_NEAR(Height(), 2.0f, 1e-4f);
}

TEST_F(SceneryTweenAnimatorTest, ScalePulseAndPathTweensStartFromTheTargetsOwnPoseAfterTheirDelay) {
    GameObject* balloon = GameObject::Create("Balloon");
    balloon->transform()->SetLocalScale({2, 2, 2});
    GameObject* route = GameObject::Create("Route");
    auto* path = route->AddComponent<TweenPath>();
    path->pathType = PathType::Linear;
    path->nodes = {{0, 0, 0}, {0, 0, 30}};

    SceneryTweenAnimator::SceneryTween pulse;
    pulse.kind = SceneryTweenAnimator::TweenKind::ScalePulse;
    pulse.target = balloon->transform();
    // A factor on the target's own scale, not an absolute size: 2 * 1.5 = 3 at the end of the
    // pulse and 2.5 halfway.
    pulse.pulseScale = {1.5f, 1.5f, 1.5f};
    pulse.duration = 1.0f;
    pulse.ease = TweenEase::Linear;
    SceneryTweenAnimator::SceneryTween fly;
    fly.kind = SceneryTweenAnimator::TweenKind::MoveAlongPath;
    fly.target = balloon->transform();
    fly.path = path;
    fly.duration = 3.0f;
    fly.ease = TweenEase::Linear;
    fly.loopType = TweenLoop::Restart;
    fly.startDelay = 0.5f;
    // Replaces the windmill's spin and bob before any frame has been stepped.
    animator->tweens = {pulse, fly};

    world.Step(30);
    EXPECT_NEAR(balloon->transform()->localScale().x, 2.5f, 1e-4f);
    EXPECT_NEAR(balloon->transform()->position().z, 0.0f, 1e-4f) << "still waiting for its delay";
    // One second in all, of which the flight has used half a second after its delay: 0.5 / 3 of 30
    // units is 5.
    world.Step(30);
    EXPECT_NEAR(balloon->transform()->localScale().x, 3.0f, 1e-4f);
    EXPECT_NEAR(balloon->transform()->position().z, 5.0f, 1e-3f);
}

// Many spinners run in one frame, most in step with each other: each still keeps its own speed, phase and
// starting turn, past a whole turn and backwards too.
TEST_F(SceneryTweenAnimatorTest, SpinnersInOneFrameEachKeepTheirOwnTurn) {
    // Makes an object that turns itself. The starting yaw is set before the animator is added, so
    // the spin finds it as the pose to build on.
    const auto spinner = [](const char* name, float degreesPerSecond, float startYaw) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetLocalRotation(Quaternion::Euler(0, startYaw, 0));
        SceneryTweenAnimator::SceneryTween spin;
        spin.kind = SceneryTweenAnimator::TweenKind::RotateForever;
        spin.degreesPerSecond = {0, degreesPerSecond, 0};
        go->AddComponent<SceneryTweenAnimator>()->tweens = {spin};
        return go->transform();
    };
    world.Step(30); // the windmill's blades are at 45 degrees when the others arrive
    Transform* forward = spinner("Forward", 90, 0);
    Transform* backward = spinner("Backward", -90, 0);
    Transform* turned = spinner("Turned", 90, 30);
    Transform* fast = spinner("Fast", 450, 0);
    world.Step(90);
    // The spinners have run for about 1.5 s, near 135 degrees. The wide bounds below leave the
    // exact starting frame open, and the others are measured against this reading and not against
    // a fixed angle.
    const float yaw = forward->localEulerAngles().y;
    EXPECT_NEAR(BladeYaw(), 180.0f, 0.01f);
    EXPECT_GT(yaw, 100.0f);
    EXPECT_LT(yaw, 180.0f);
    // Turning backwards wraps round: -135 reads as 225, which is 360 - 135.
    EXPECT_NEAR(backward->localEulerAngles().y, 360.0f - yaw, 0.01f);
    EXPECT_NEAR(turned->localEulerAngles().y, yaw + 30.0f, 0.01f);
    // Five times the speed gives 675 degrees, read back as 315 after a whole turn is taken off.
    // The tolerance is wider because any error in yaw is multiplied by five too.
    EXPECT_NEAR(fast->localEulerAngles().y, std::fmod(yaw * 5.0f, 360.0f), 0.05f);
}

} // namespace
} // namespace tolva
