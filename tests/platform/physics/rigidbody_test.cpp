/*
 * Moves rigid bodies through a simulated world and checks the result against values or bounds
 * worked out by hand. Each scene is built in a BuildScene callback that hands Rigidbody pointers
 * out to the test, which then advances the TestWorld and reads the bodies back. Where a body has
 * to be pushed, moved or sampled on every step, a StepProbe callback does so from inside the
 * stepping, sharing locals with the test by reference. Those pointers stay null until BuildScene
 * has run its callback.
 */
#include "platform/physics/rigidbody.hpp"

#include "platform/physics/physics_fixture.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolva::test {
namespace {

// Step length in seconds used for the expected values, so one simulated second is 50 steps. It has
// to equal the step the world runs with, or the landing, drag and travel checks drift apart from
// the simulation.
constexpr float kDt = 0.02f;

TEST(Rigidbody, DroppedBodyLandsWhenFreeFallSaysSo) {
    TestWorld world;
    Rigidbody* body = nullptr;
    int landingStep = -1;
    int steps = 0;
    float lastVy = 0.0f;
    const float drop = 10.0f; // gap between the sphere's bottom and the floor
    world.BuildScene("drop", [&] {
        MakeBox("floor", {0, -0.5f, 0}, {20, 1, 20});
        GameObject* ball = MakeSphere("ball", {0, drop + 0.5f, 0}, 0.5f);
        body = ball->GetComponent<Rigidbody>();
        body->angularDrag = 0.0f;
        auto* probe = ball->AddComponent<StepProbe>();
        probe->step = [&] {
            // Runs before each step: the velocity seen here is the one the previous step left.
            const float vy = body->velocity().y;
            // Free fall lowers vy by 9.81 * 0.02, about 0.196, per step, so a rise of more than
            // half that means contact. The first call has no earlier velocity to compare with, and
            // once landingStep is set a later bounce can't overwrite it.
            if (landingStep < 0 && steps > 0 && vy > lastVy + 0.5f * 9.81f * kDt) {
                landingStep = steps;
            }
            lastVy = vy;
            ++steps;
        };
    });
    world.StepUntil([&] { return landingStep >= 0; }, 600);
    ASSERT_GE(landingStep, 0);
    // From h = g * t * t / 2: sqrt(20 / 9.81) is about 1.43 s, or 71.4 steps. Contact shows up
    // only on whole steps, so the check below allows one and a half of them, 0.03 s.
    const float expected = std::sqrt(2.0f * drop / 9.81f);
    EXPECT_NEAR(landingStep * kDt, expected, kDt * 1.5f);
    world.StepSeconds(2.0);
    EXPECT_NEAR(body->position().y, 0.5f, 0.05f) << "comes to rest on the floor";
}

TEST(Rigidbody, DragDampsEachStepByOneOverOnePlusDragDt) {
    TestWorld world;
    Rigidbody* body = nullptr;
    world.BuildScene("drag", [&] {
        body = MakeSphere("ball", {0, 0, 0}, 0.5f)->GetComponent<Rigidbody>();
        body->useGravity = false;
        body->drag = 2.0f;
        body->SetVelocity({10, 0, 0});
    });
    std::uint64_t startSteps = PhysicsWorld::Get().stepCount();
    world.StepSeconds(1.0);
    // The steps are counted rather than assumed to be 50, because the exponent below must match
    // exactly. The lower bound guards against an empty pass: with n at 0 the formula gives back
    // the starting speed of 10.
    const auto n = static_cast<int>(PhysicsWorld::Get().stepCount() - startSteps);
    ASSERT_GT(n, 40);
    // Each step divides the speed by 1 + 2 * 0.02 = 1.04, so 50 steps leave about 10 / 7.11 =
    // 1.41.
    const float expected = 10.0f * std::pow(1.0f / (1.0f + 2.0f * kDt), static_cast<float>(n));
    EXPECT_NEAR(body->velocity().x, expected, expected * 1e-3f);
}

TEST(Rigidbody, ForceModesScaleByMassOrNot) {
    struct Case {
        ForceMode mode;
        float mass;
        float expectedVx;
    };
    // Every case pushes with 2 along x. VelocityChange and Acceleration ignore the mass, while
    // Impulse and Force divide by it: an impulse on mass 4 gives 2 / 4 = 0.5, a force gives 0.5 *
    // 0.02 = 0.01.
    const Case cases[] = {
        {ForceMode::VelocityChange, 1.0f, 2.0f},
        {ForceMode::VelocityChange, 4.0f, 2.0f},
        {ForceMode::Impulse, 1.0f, 2.0f},
        {ForceMode::Impulse, 4.0f, 0.5f},
        // Over one 0.02 s step: force / mass * dt, acceleration * dt.
        {ForceMode::Force, 4.0f, 2.0f / 4.0f * kDt},
        {ForceMode::Acceleration, 4.0f, 2.0f * kDt},
    };
    for (const Case& c : cases) {
        TestWorld world;
        Rigidbody* body = nullptr;
        world.BuildScene("modes", [&] {
            body = MakeSphere("ball", {0, 0, 0}, 0.5f, true, c.mass)->GetComponent<Rigidbody>();
            body->useGravity = false;
        });
        world.Step(); // let the body join the world
        bool pushed = false;
        auto* probe = body->gameObject()->AddComponent<StepProbe>();
        probe->step = [&] {
            // Pushes once only. Without the flag Force and Acceleration would add up again on each
            // of the extra steps run below.
            if (!pushed) {
                body->AddForce({2, 0, 0}, c.mode);
                pushed = true;
            }
        };
        world.StepUntil([&] { return pushed; });
        // The probe runs ahead of the step, so the push needs further stepping before it shows in
        // the velocity.
        world.Step(3);
        EXPECT_NEAR(body->velocity().x, c.expectedVx, 1e-4f) << "mode " << static_cast<int>(c.mode) << " mass " << c.mass;
    }
}

TEST(Rigidbody, FrozenAxesStayPut) {
    TestWorld world;
    Rigidbody* body = nullptr;
    world.BuildScene("frozen", [&] {
        GameObject* box = MakeBox("box", {0, 3, 0}, {1, 1, 1}, true, 2.0f);
        body = box->GetComponent<Rigidbody>();
        body->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
        auto* probe = box->AddComponent<StepProbe>();
        probe->step = [&] {
            // Loads the locked axes on purpose: y gets an upward force besides gravity, and
            // rotation gets a torque plus an off-centre force, whose own torque is (1, 1, 0) x (0,
            // 0, 10) = (10, -10, 0).
            body->AddForce({10, 10, 0});
            body->AddTorque({0, 5, 5});
            body->AddForceAtPosition({0, 0, 10}, body->position() + Vector3{1, 1, 0});
        };
    });
    world.StepSeconds(1.0);
    EXPECT_NEAR(body->position().y, 3.0f, 1e-4f) << "gravity and the upward push leave y alone";
    // With mass 2 a force of 10 accelerates by 5, which carries the box about 2.5 units in one
    // second, well past the bound.
    EXPECT_GT(body->position().x, 1.0f) << "x is free";
    EXPECT_GT(body->position().z, 1.0f) << "z is free";
    EXPECT_LT(Quaternion::Angle(body->rotation(), Quaternion::identity()), 0.01f);
    EXPECT_EQ(body->angularVelocity(), Vector3::zero());

    // Read back with no step in between, so the locked component has to be dropped by the time the
    // velocity is read.
    body->SetVelocity({1, 5, 1});
    EXPECT_EQ(body->velocity().y, 0.0f) << "a written velocity keeps locked axes at zero";
}

TEST(Rigidbody, SettingsWrittenBeforeAwakeAreHonoured) {
    TestWorld world;
    Rigidbody* body = nullptr;
    world.BuildScene("config", [&] {
        body = MakeSphere("ball", {0, 10, 0}, 0.5f)->GetComponent<Rigidbody>();
        body->useGravity = false;
        body->SetVelocity({0, 0, 5});
        body->SetCenterOfMass({0, -0.2f, 0});
    });
    world.StepSeconds(1.0);
    EXPECT_NEAR(body->position().y, 10.0f, 1e-4f);
    // 50 steps of 0.02 s at speed 5 cover 5 units; the tolerance of 0.2 is two steps of travel.
    EXPECT_NEAR(body->position().z, 5.0f * 50 * kDt, 0.2f);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(body->centerOfMass(), (Vector3{0, -0.2f, 0}));
    EXPECT_NEAR(body->worldCenterOfMass().y, 9.8f, 1e-4f);
}

TEST(Rigidbody, RuntimeSettingChangesTakeEffect) {
    TestWorld world;
    Rigidbody* body = nullptr;
    world.BuildScene("runtime", [&] { body = MakeSphere("ball", {0, 10, 0}, 0.5f)->GetComponent<Rigidbody>(); });
    world.StepSeconds(0.5);
    EXPECT_LT(body->velocity().y, -3.0f);
    body->useGravity = false;
    // Half a second of falling leaves about -4.9 in vy, and without this reset the body would
    // coast on downwards even with gravity off.
    body->SetVelocity(Vector3::zero());
    const float y = body->position().y;
    world.StepSeconds(0.5);
    EXPECT_NEAR(body->position().y, y, 1e-4f) << "gravity switched off at run time";

    body->isKinematic = true;
    // Gravity is switched back on while the body is kinematic, so the hold below can't be
    // explained by the gravity flag. Once dynamic, half a second of fall covers about 1.2 units,
    // more than the 0.5 asked for.
    body->useGravity = true;
    world.StepSeconds(0.5);
    EXPECT_NEAR(body->position().y, y, 1e-4f) << "a kinematic body does not fall";
    body->isKinematic = false;
    world.StepSeconds(0.5);
    EXPECT_LT(body->position().y, y - 0.5f) << "dynamic again";
}

TEST(Rigidbody, KinematicBodyPushesDynamicOnes) {
    TestWorld world;
    Rigidbody* pusher = nullptr;
    Rigidbody* crate = nullptr;
    world.BuildScene("push", [&] {
        MakeBox("floor", {0, -0.5f, 0}, {40, 1, 40});
        GameObject* p = MakeBox("pusher", {-3, 0.5f, 0}, {1, 1, 3}, true);
        pusher = p->GetComponent<Rigidbody>();
        pusher->isKinematic = true;
        crate = MakeBox("crate", {0, 0.5f, 0}, {1, 1, 1}, true)->GetComponent<Rigidbody>();
        auto* probe = p->AddComponent<StepProbe>();
        // Moves 4 * 0.02 = 0.08 per step, so 100 steps cover 8 units and end at x = 5. The front
        // face, starting at -2.5, reaches the crate's side at -0.5 after about half a second.
        probe->step = [&] { pusher->MovePosition(pusher->position() + Vector3{4.0f * kDt, 0, 0}); };
    });
    world.StepSeconds(2.0);
    EXPECT_NEAR(pusher->position().x, -3.0f + 4.0f * 100 * kDt, 0.1f) << "moves where it was sent";
    EXPECT_GT(crate->position().x, 3.0f) << "the crate is shoved ahead";
}

TEST(Rigidbody, TransformWriteTeleportsAndWakes) {
    TestWorld world;
    Rigidbody* body = nullptr;
    world.BuildScene("teleport", [&] {
        MakeBox("floor", {0, -0.5f, 0}, {20, 1, 20});
        body = MakeBox("crate", {0, 0.5f, 0}, {1, 1, 1}, true)->GetComponent<Rigidbody>();
    });
    world.StepSeconds(4.0);
    EXPECT_TRUE(body->IsSleeping()) << "a resting body falls asleep";
    // Written through the transform, not the body. The next two checks run before any step, so
    // both the waking and the new position must be visible at once.
    body->transform()->SetPosition({5, 6, 0});
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_EQ(body->position(), (Vector3{5, 6, 0}));
    // Dropping 5.5 units takes about 1.06 s, which leaves time to settle; x = 5 is still over the
    // floor, which ends at 10.
    world.StepSeconds(2.0);
    EXPECT_NEAR(body->position().y, 0.5f, 0.05f) << "falls back to the floor from its new place";
    EXPECT_NEAR(body->position().x, 5.0f, 0.05f);
}

TEST(Rigidbody, PointVelocityAddsTheSpin) {
    TestWorld world;
    Rigidbody* body = nullptr;
    world.BuildScene("spin", [&] {
        body = MakeSphere("ball", {0, 0, 0}, 0.5f)->GetComponent<Rigidbody>();
        body->useGravity = false;
        body->angularDrag = 0.0f;
        body->SetVelocity({1, 0, 0});
        body->SetAngularVelocity({0, 2, 0});
    });
    world.Step();
    // Samples one unit along z from the centre of mass, where the spin adds 2 to the linear x
    // velocity of 1. A cross product taken in the wrong order would give 1 - 2 = -1.
    const Vector3 v = body->GetPointVelocity(body->worldCenterOfMass() + Vector3{0, 0, 1});
    // w x r = (0, 2, 0) x (0, 0, 1) = (2, 0, 0)
    EXPECT_NEAR(v.x, 3.0f, 0.05f);
    EXPECT_NEAR(v.z, 0.0f, 0.05f);
}

} // namespace
} // namespace tolva::test
