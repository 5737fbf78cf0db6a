/*
 * Checks tweens that carry an object along a path by stepping a test world a counted number of
 * frames and comparing the pose with the one worked out by hand. Most tests start from a shared
 * fixture tween that covers 10 m in one second, so the x position reads directly as ten times the
 * fraction of the run. They then vary looping, pausing, time scale, target and completion
 * callback. The last test builds its tweens through the static helper instead, from a point list
 * and from a path component.
 */
#include "platform/kits/tweens/path_tween.hpp"

#include "platform/core/engine.hpp"

#include "support/test_world.hpp"

#include "support/expect.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

using test::ExpectNear;

using test::TestWorld;

class PathTweenTest : public ::testing::Test {
protected:
    // A plane flying a straight 10 m route in 1 s; frames are 1/60 s, so 15 frames are a quarter run.
    PathTween* Build(TweenLoop loop, int loops = -1) {
        // Filled in by the scene callback, which captures it by reference. The settings are made
        // in that same callback, so they are in place before a test steps its first frame.
        PathTween* tween = nullptr;
        world.BuildScene("Tween", [&] {
            GameObject* plane = GameObject::Create("Plane");
            tween = plane->AddComponent<PathTween>();
            tween->points = {{0, 0, 0}, {10, 0, 0}};
            tween->pathType = PathType::Linear;
            tween->duration = 1.0f;
            tween->loopType = loop;
            tween->loops = loops;
            // Without this the Facing checks would say nothing about the direction of travel.
            tween->orientToPath = true;
        });
        return tween;
    }
    Vector3 Position(const PathTween* tween) const { return tween->transform()->position(); }
    Vector3 Facing(const PathTween* tween) const { return tween->transform()->forward(); }

    TestWorld world;
};

TEST_F(PathTweenTest, RestartLoopsFromTheStartOfThePath) {
    PathTween* tween = Build(TweenLoop::Restart);
    world.Step(15);
    ExpectNear(Position(tween), {2.5f, 0, 0});
    ExpectNear(Facing(tween), {1, 0, 0});
    // 45 frames in all, 0.75 s, so three quarters of the 10 m.
    world.Step(30);
    ExpectNear(Position(tween), {7.5f, 0, 0});
    world.Step(30); // 1.25 s: a quarter into the second run
    ExpectNear(Position(tween), {2.5f, 0, 0});
    ExpectNear(Facing(tween), {1, 0, 0});
    EXPECT_TRUE(tween->isPlaying());
}

TEST_F(PathTweenTest, PingPongComesBackAlongThePathFacingTheWayItGoes) {
    PathTween* tween = Build(TweenLoop::PingPong);
    world.Step(45);
    ExpectNear(Position(tween), {7.5f, 0, 0});
    ExpectNear(Facing(tween), {1, 0, 0});
    world.Step(30); // 1.25 s: a quarter of the way back
    ExpectNear(Position(tween), {7.5f, 0, 0});
    ExpectNear(Facing(tween), {-1, 0, 0});
    // 135 frames in all: runs one and two are over and the third is a quarter done, so both
    // position and facing match the first run again.
    world.Step(60); // 2.25 s: out again
    ExpectNear(Position(tween), {2.5f, 0, 0});
    ExpectNear(Facing(tween), {1, 0, 0});
}

TEST_F(PathTweenTest, CompletionIsCalledOnceAfterTheLastRunWhileItsOwnerLives) {
    PathTween* tween = Build(TweenLoop::Restart, 2);
    GameObject* listener = GameObject::Create("Listener");
    int calls = 0;
    tween->onComplete = BoundAction(listener, [&calls] { ++calls; });
    // Two runs of one second end at frame 120. Stopping at 119 and then going on to 121 keeps both
    // checks clear of the boundary frame, where summed frame times may round either way.
    world.Step(119);
    EXPECT_EQ(calls, 0);
    world.Step(2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(tween->isComplete());
    EXPECT_FALSE(tween->isPlaying());
    // A finished Restart tween rests at the end of the path and does not jump back to the start.
    ExpectNear(Position(tween), {10, 0, 0});
    world.Step(60);
    EXPECT_EQ(calls, 1);

    // Played again, it starts over; with its owner gone, the call is dropped.
    tween->Play();
    // Checked before another step: Play on a completed tween puts the object back at the start at
    // once.
    ExpectNear(Position(tween), {0, 0, 0});
    Destroy(listener);
    // 130 frames outlast the 120 of both runs, so the tween does complete and the unchanged count
    // comes from the destroyed owner.
    world.Step(130);
    EXPECT_TRUE(tween->isComplete());
    EXPECT_EQ(calls, 1);
}

TEST_F(PathTweenTest, PauseHoldsKillStopsWithoutCompletingAndScaledTimeDrivesIt) {
    PathTween* tween = Build(TweenLoop::None);
    bool completed = false;
    tween->onComplete = BoundAction(tween, [&completed] { completed = true; });
    world.Step(15);
    tween->Pause();
    world.Step(30);
    ExpectNear(Position(tween), {2.5f, 0, 0});
    // Play after Pause carries on from 2.5 m, unlike Play after completion, which starts over: 15
    // more frames give 5 m.
    tween->Play();
    world.Step(15);
    ExpectNear(Position(tween), {5.0f, 0, 0});

    Time::SetTimeScale(0.0f);
    world.Step(30);
    ExpectNear(Position(tween), {5.0f, 0, 0});
    Time::SetTimeScale(0.5f);
    world.Step(30); // 0.25 s of game time
    ExpectNear(Position(tween), {7.5f, 0, 0});

    tween->Kill();
    // At full speed 60 frames would be ample for the last quarter of the run, so standing still at
    // 7.5 m is due to Kill and not to slow time.
    Time::SetTimeScale(1.0f);
    world.Step(60);
    ExpectNear(Position(tween), {7.5f, 0, 0});
    EXPECT_FALSE(completed);
    EXPECT_FALSE(tween->isComplete());
}

TEST_F(PathTweenTest, ATweenWhoseTargetIsGoneLeavesItsOwnObjectAlone) {
    PathTween* tween = Build(TweenLoop::Restart);
    GameObject* balloon = GameObject::Create("Balloon");
    tween->target = balloon->transform();
    // Parks the tween's own object off the route, whose points have y = 0, so that any movement of
    // it by the tween would show.
    tween->transform()->SetPosition({0, -3, 0});
    world.Step(15);
    ExpectNear(balloon->transform()->position(), {2.5f, 0, 0});
    Destroy(balloon);
    world.Step(15);
    // With its target destroyed, the tween must not fall back to moving the object it sits on.
    ExpectNear(Position(tween), {0, -3, 0});
}

TEST_F(PathTweenTest, MoveAlongPathFollowsAScenePathAddedAtRunTime) {
    world.BuildScene("Tween", [] {});
    GameObject* bird = GameObject::Create("Bird");
    PathTween* tween = PathTween::MoveAlongPath(bird->transform(), {{0, 0, 0}, {0, 0, 20}}, 2.0f, PathType::Linear);
    ASSERT_NE(tween, nullptr);
    tween->loopType = TweenLoop::Restart;
    ExpectNear(bird->transform()->position(), {0, 0, 0});
    // Half a second of a two-second run along 20 m gives 5 m.
    world.Step(30);
    ExpectNear(bird->transform()->position(), {0, 0, 5});
    // A null target yields no tween. The vector type is spelled out to pick the point-list
    // overload, since a bare {} could also initialise the path pointer.
    EXPECT_EQ(PathTween::MoveAlongPath(nullptr, std::vector<Vector3>{}, 1.0f), nullptr);

    // Along a scene path whose nodes are its children: moving the path moves the route.
    GameObject* route = GameObject::Create("Route");
    auto* path = route->AddComponent<TweenPath>();
    path->pathType = PathType::Linear;
    path->nodesFromChildren = true;
    GameObject::Create("n0", route->transform())->transform()->SetLocalPosition({0, 0, 0});
    GameObject::Create("n1", route->transform())->transform()->SetLocalPosition({10, 0, 0});
    GameObject* plane = GameObject::Create("Plane");
    ASSERT_NE(PathTween::MoveAlongPath(plane->transform(), path, 1.0f), nullptr);
    world.Step(30);
    ExpectNear(plane->transform()->position(), {5, 0, 0});
    route->transform()->SetPosition({0, 50, 0});
    // 45 frames in all give x = 7.5, and y = 50 shows that the running tween follows the moved
    // nodes and not positions taken when it began.
    world.Step(15);
    ExpectNear(plane->transform()->position(), {7.5f, 50, 0});
}

} // namespace
} // namespace tolva
