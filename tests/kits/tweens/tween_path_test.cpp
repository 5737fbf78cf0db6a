/*
 * Checks the arithmetic under the path tweens, mostly without a running world. The curve tests ask
 * for points by fraction of length, on straight and on curved paths. The timing test maps elapsed
 * seconds to a fraction of the run, a direction and a finished flag, and also checks the easing
 * function. The last test builds a scene to show that a path taking its nodes from child objects
 * moves with its parent.
 */
#include "platform/kits/tweens/tween_path.hpp"

#include "support/test_world.hpp"

#include "support/expect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tolva {
namespace {

using test::ExpectNear;

using test::TestWorld;

TEST(PathCurveTest, LinearPathsAreEvaluatedByTheFractionOfTheirLength) {
    struct Case {
        std::vector<Vector3> points;
        float fraction;
        Vector3 expected;
    };
    // Two legs of 10, so 20 long: fraction 0.25 is 5 along the first leg, and 0.75 is 5 along the
    // second.
    const std::vector<Vector3> corner{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    // Unevenly spaced nodes: half the length is not half the nodes.
    const std::vector<Vector3> uneven{{0, 0, 0}, {1, 0, 0}, {10, 0, 0}};
    // Fractions outside 0 to 1 are held at the ends, a single point is returned for any fraction
    // asked, and an empty path gives the origin. On the uneven path 0.5 must give x = 5, where
    // counting nodes would give the middle node at x = 1.
    const Case cases[] = {
        {corner, 0.0f, {0, 0, 0}},      {corner, 0.25f, {5, 0, 0}},  {corner, 0.5f, {10, 0, 0}},
        {corner, 0.75f, {10, 0, 5}},    {corner, 1.0f, {10, 0, 10}}, {corner, -1.0f, {0, 0, 0}},
        {corner, 2.0f, {10, 0, 10}},    {uneven, 0.5f, {5, 0, 0}},   {uneven, 0.05f, {0.5f, 0, 0}},
        {{{3, 4, 5}}, 0.5f, {3, 4, 5}}, {{}, 0.5f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fraction " << c.fraction << " of " << c.points.size() << " points");
        const PathCurve curve(c.points, PathType::Linear);
        ExpectNear(curve.PointAt(c.fraction), c.expected, 1e-4f);
    }
    EXPECT_FLOAT_EQ(PathCurve(corner, PathType::Linear).length(), 20.0f);
    // Each direction is taken in the middle of a leg, away from the corner where it changes.
    ExpectNear(PathCurve(corner, PathType::Linear).DirectionAt(0.25f), {1, 0, 0}, 1e-4f);
    ExpectNear(PathCurve(corner, PathType::Linear).DirectionAt(0.75f), {0, 0, 1}, 1e-4f);
}

TEST(PathCurveTest, CurvedPathsPassThroughTheirNodesAndMoveEvenlyWithoutOvershoot) {
    // On a straight line, unevenly spaced, a curve must neither bulge past the ends nor bunch up.
    const PathCurve straight({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {10, 0, 0}}, PathType::CatmullRom);
    EXPECT_NEAR(straight.length(), 10.0f, 1e-3f);
    for (float f = 0.0f; f <= 1.0f; f += 0.1f) {
        // Even motion despite the long last gap: fraction 0.5 must be at x = 5, although three of
        // the four nodes lie at x = 2 or less.
        ExpectNear(straight.PointAt(f), {10.0f * f, 0, 0}, 0.02f);
    }

    const std::vector<Vector3> nodes{{0, 0, 0}, {10, 0, 0}, {10, 5, 10}, {0, 0, 10}};
    const PathCurve curve(nodes, PathType::CatmullRom);
    ExpectNear(curve.PointAt(0.0f), nodes.front(), 1e-4f);
    ExpectNear(curve.PointAt(1.0f), nodes.back(), 1e-4f);
    // Every node lies on the curve.
    for (const Vector3& node : nodes) {
        // Fractions go by length, so the fraction at which the curve meets an inner node is not
        // known beforehand. The loop therefore samples the whole curve and keeps the closest
        // approach. The curve is a little over 32 units long, so 2000 steps lie about 0.016 apart,
        // well within the 0.05 allowed.
        float nearest = INFINITY;
        for (int i = 0; i <= 2000; ++i) {
            nearest = std::min(nearest, Vector3::Distance(curve.PointAt(static_cast<float>(i) / 2000.0f), node));
        }
        EXPECT_LT(nearest, 0.05f) << "node " << node.x << " " << node.y << " " << node.z;
    }
    // Equal fractions are equal distances along the curve.
    const float step = Vector3::Distance(curve.PointAt(0.10f), curve.PointAt(0.11f));
    // The two short steps lie on different parts of the curve. Comparing them within 5 percent
    // leaves room for the sampling and for the chord being slightly shorter than the arc.
    EXPECT_NEAR(Vector3::Distance(curve.PointAt(0.60f), curve.PointAt(0.61f)), step, step * 0.05f);
    // Through every node, it is at least as long as the straight lines between them.
    float chords = 0.0f;
    // The three chords are 10, 11.18 and 11.18, about 32.36 together. The nodes do not lie on one
    // line, so a smooth curve through them must be longer.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        chords += Vector3::Distance(nodes[i - 1], nodes[i]);
    }
    EXPECT_GT(curve.length(), chords);
}

TEST(TweenTimingTest, LoopTypesMapTheClockOntoTheRun) {
    struct Case {
        TweenLoop loop;
        int loops;
        double elapsed;
        float fraction;
        bool backwards;
        bool finished;
    };
    // A run lasts 2 s here. Restart at 41 s is 20.5 runs, so 0.5; PingPong at 2.5 s is a quarter
    // into the way back, so 0.75 and backwards. A finished tween stays where its last run ended:
    // two PingPong runs end at 0 still marked backwards, three end at 1 going forwards. With loops
    // at -1, Restart and PingPong go on without end, while None stops after one run.
    const Case cases[] = {
        {TweenLoop::None, -1, 1.0, 0.5f, false, false},     {TweenLoop::None, -1, 2.5, 1.0f, false, true},
        {TweenLoop::Restart, -1, 2.5, 0.25f, false, false}, {TweenLoop::Restart, -1, 41.0, 0.5f, false, false},
        {TweenLoop::Restart, 2, 3.0, 0.5f, false, false},   {TweenLoop::Restart, 2, 4.5, 1.0f, false, true},
        {TweenLoop::PingPong, -1, 2.5, 0.75f, true, false}, {TweenLoop::PingPong, -1, 4.5, 0.25f, false, false},
        {TweenLoop::PingPong, 2, 4.5, 0.0f, true, true},    {TweenLoop::PingPong, 3, 9.0, 1.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << static_cast<int>(c.loop) << " x" << c.loops << " at "
                                        << c.elapsed);
        const TweenTiming timing{2.0f, TweenEase::Linear, c.loop, c.loops};
        const TweenTiming::Sample sample = timing.At(c.elapsed);
        EXPECT_NEAR(sample.fraction, c.fraction, 1e-5f);
        EXPECT_EQ(sample.backwards, c.backwards);
        EXPECT_EQ(sample.finished, c.finished);
    }
    // A run of no length is finished at time zero already.
    EXPECT_TRUE((TweenTiming{0.0f, TweenEase::Linear, TweenLoop::None, -1}.At(0.0).finished));
    // The sine ease is (1 - cos(pi * t)) / 2, so a quarter of the time gives (1 - 0.70711) / 2 =
    // 0.14645.
    EXPECT_NEAR(ApplyEase(TweenEase::InOutSine, 0.25f), 0.1464466f, 1e-5f);
    EXPECT_NEAR(ApplyEase(TweenEase::InOutSine, 0.5f), 0.5f, 1e-6f);
}

TEST(TweenPathTest, NodesTakenFromChildrenFollowThePathObject) {
    TestWorld world;
    TweenPath* path = nullptr;
    world.BuildScene("Path", [&] {
        GameObject* root = GameObject::Create("Path");
        path = root->AddComponent<TweenPath>();
        path->pathType = PathType::Linear;
        path->nodesFromChildren = true;
        GameObject::Create("a", root->transform())->transform()->SetLocalPosition({0, 0, 0});
        GameObject::Create("b", root->transform())->transform()->SetLocalPosition({0, 0, 8});
    });
    ExpectNear(path->PointAt(0.5f), {0, 0, 4}, 1e-4f);
    // No frame is stepped between the move and the next query, so PointAt has to take the
    // children's current world positions into account by itself.
    path->transform()->SetPosition({100, 0, 0});
    ExpectNear(path->PointAt(0.5f), {100, 0, 4}, 1e-4f);
    EXPECT_EQ(path->nodePoints().size(), 2u);
}

} // namespace
} // namespace tolva
