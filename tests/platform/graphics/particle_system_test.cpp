/*
 * Plays particle effects in a stepped test world and checks when they emit, end, freeze, reach
 * their children, restart and repeat. Effects are configured while the scene is built, started
 * with Play, Emit or by activation, and then advanced by stepping the world, after which the tests
 * read the state flags, the clock and the particle list. Playing, emitting and having live
 * particles are separate states, and much of the checking is about how they part from each other.
 * Expected counts come from rate times lifetime.
 */
#include "platform/graphics/particle_system.hpp"

#include "platform/io/random.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Turns off playing on awake so that each test picks the moment of the start. A rate of 20 with a
// lifetime of 0.5 s keeps about 10 particles alive once it has settled. Looping stays at its
// default, which the looping test relies on.
ParticleSystem* MakeEffect(const char* name, Transform* parent = nullptr) {
    auto* effect = GameObject::Create(name, parent)->AddComponent<ParticleSystem>();
    effect->playOnAwake = false;
    effect->emissionRate = 20.0f;
    effect->startLifetime = 0.5f;
    return effect;
}

TEST(ParticleSystem, AOneShotEffectStopsByItselfOnceItsLastParticleDies) {
    TestWorld world;
    ParticleSystem* effect = nullptr;
    world.BuildScene("Fx", [&] {
        effect = MakeEffect("puff");
        effect->loop = false;
        effect->duration = 1.0f;
    });
    effect->Play();
    EXPECT_TRUE(effect->isPlaying());
    world.StepSeconds(0.5);
    EXPECT_TRUE(effect->isEmitting());
    // Half a second at 20 per second emits about 10, and none has had time to die much earlier
    // than this, so more than 5 leaves a wide margin.
    EXPECT_GT(effect->particleCount(), 5);

    // The cycle is over, but its particles are still alive: still playing, no longer emitting.
    world.StepSeconds(0.6);
    EXPECT_FALSE(effect->isEmitting());
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_GT(effect->particleCount(), 0);

    // The limit makes an effect that never ends fail here instead of stepping on forever.
    EXPECT_TRUE(world.StepUntil([&] { return !effect->isPlaying(); }, 60));
    EXPECT_EQ(effect->particleCount(), 0);
    EXPECT_TRUE(effect->isStopped());
    EXPECT_FALSE(effect->IsAlive());
    // Particles come 0.05 s apart, so the last may be born as early as 0.95 s; adding its 0.5 s of
    // life gives 1.45.
    EXPECT_GE(Time::time(), 1.45f) << "it ends when the last particle, emitted at about 1 s, dies";
}

TEST(ParticleSystem, ALoopingEffectPlaysUntilStoppedThenItsParticlesRunOut) {
    TestWorld world;
    ParticleSystem* effect = nullptr;
    world.BuildScene("Fx", [&] {
        effect = MakeEffect("flame");
        effect->duration = 1.0f;
        // Three extra particles at time 0 of every cycle, on top of the steady rate.
        effect->bursts = {{0.0f, 3}};
    });
    effect->Play();
    world.StepSeconds(10.0);
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_TRUE(effect->isEmitting());
    // About rate x lifetime alive at any time, plus the burst of the last cycle start while it lives.
    EXPECT_GE(effect->particleCount(), 9);
    // The rate alone gives 10 and a living burst makes it 13. The bounds leave one particle of
    // slack on each side, because a step can end just before or after a birth or death.
    EXPECT_LE(effect->particleCount(), 14);

    effect->Stop();
    // After an explicit Stop the effect no longer counts as playing even though particles remain,
    // unlike a one-shot effect, which still plays until its last particle dies.
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_GT(effect->particleCount(), 0);
    // Slightly longer than the 0.5 s lifetime, so even a particle born just before the stop is
    // gone.
    world.StepSeconds(0.55);
    EXPECT_EQ(effect->particleCount(), 0);
    EXPECT_TRUE(effect->isStopped());

    effect->Play();
    world.Step(5);
    // No step follows: clearing must empty the list within the call.
    effect->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(effect->particleCount(), 0);
}

TEST(ParticleSystem, TimeScaleZeroAndPauseFreezeTheEffect) {
    TestWorld world;
    ParticleSystem* effect = nullptr;
    world.BuildScene("Fx", [&] {
        effect = MakeEffect("sparks");
        // Speed and gravity keep the particles moving, so a position that stays the same really
        // shows that the simulation stood still.
        effect->startSpeed = 3.0f;
        effect->gravityModifier = 1.0f;
    });
    effect->Play();
    world.StepSeconds(0.3);
    const float time = effect->time();
    const int count = effect->particleCount();
    // Copied by value to compare later. After 0.3 s about 6 particles exist and the oldest is
    // still within its 0.5 s life, so the front one is there to read.
    const Vector3 first = effect->particles().front().position;

    auto expectFrozen = [&] {
        EXPECT_FLOAT_EQ(effect->time(), time);
        EXPECT_EQ(effect->particleCount(), count);
        EXPECT_EQ(effect->particles().front().position, first);
    };
    Time::SetTimeScale(0.0f);
    // Two seconds is four lifetimes; if ageing went on, the remembered particle would be long
    // dead.
    world.StepSeconds(2.0);
    expectFrozen();
    EXPECT_TRUE(effect->isPlaying()) << "a frozen clock does not stop the effect";

    // The clock runs again before the pause, so the second freeze can only come from Pause.
    Time::SetTimeScale(1.0f);
    effect->Pause();
    world.StepSeconds(2.0);
    expectFrozen();
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_TRUE(effect->isPaused());

    // Play resumes where it was instead of starting a new cycle.
    effect->Play();
    world.Step();
    // One frame of 1/60 s on top of the remembered time; a new cycle would read about 1/60 alone.
    EXPECT_NEAR(effect->time(), time + 1.0f / 60.0f, 1e-4f);
}

TEST(ParticleSystem, PlayStopAndClearReachTheActiveChildSystems) {
    TestWorld world;
    ParticleSystem* parent = nullptr;
    ParticleSystem* child = nullptr;
    ParticleSystem* grandchild = nullptr;
    ParticleSystem* hidden = nullptr;
    world.BuildScene("Fx", [&] {
        parent = MakeEffect("boost");
        child = MakeEffect("flame", parent->transform());
        // Hangs below the child, not the parent, so Play has to go down more than one level.
        grandchild = MakeEffect("smoke", child->transform());
        hidden = MakeEffect("hidden", parent->transform());
        hidden->gameObject()->SetActive(false);
    });
    parent->Play();
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_TRUE(child->isPlaying());
    EXPECT_TRUE(grandchild->isPlaying());
    EXPECT_FALSE(hidden->isPlaying());

    world.StepSeconds(0.2);
    parent->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(child->isPlaying());
    EXPECT_FALSE(grandchild->IsAlive());

    // Passing false keeps the call to this one system. The children were cleared above, so any
    // life in them would come from this call.
    parent->Play(false);
    EXPECT_TRUE(parent->isPlaying());
    EXPECT_FALSE(child->isPlaying());
    EXPECT_TRUE(parent->IsAlive());
    EXPECT_FALSE(child->IsAlive());
}

TEST(ParticleSystem, PlayOnAwakeRestartsOnActivationAndCopiesStartFresh) {
    TestWorld world;
    GameObject* explosion = nullptr;
    world.BuildScene("Fx", [&] {
        explosion = GameObject::CreateTemplate("Explosion");
        // Built without the helper, so playing on awake keeps its default, which the restarts
        // below depend on.
        auto* fx = explosion->AddComponent<ParticleSystem>();
        fx->loop = false;
        fx->duration = 0.5f;
        // With no steady rate the burst is the only source: 40 are asked for and the maximum lets
        // 25 through.
        fx->emissionRate = 0.0f;
        fx->bursts = {{0.0f, 40}};
        fx->maxParticles = 25;
        fx->startLifetime = 0.4f;
    });
    auto* fx = Instantiate(explosion)->GetComponent<ParticleSystem>();
    // Checked before any step, since the copy must start playing during Instantiate itself.
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_EQ(explosion->GetComponent<ParticleSystem>()->particleCount(), 0) << "templates never simulate";
    world.Step();
    EXPECT_EQ(fx->particleCount(), 25) << "the burst is capped at the maximum";

    // Hiding the object clears the effect; showing it again plays a new cycle.
    fx->gameObject()->SetActive(false);
    EXPECT_EQ(fx->particleCount(), 0);
    EXPECT_FALSE(fx->isPlaying());
    fx->gameObject()->SetActive(true);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_FLOAT_EQ(fx->time(), 0.0f);

    // A copy of a playing effect is a fresh one.
    world.Step();
    auto* copy = Instantiate(fx->gameObject())->GetComponent<ParticleSystem>();
    EXPECT_FLOAT_EQ(copy->time(), 0.0f);
    // The source holds particles from its burst by now, and none of them may be carried over.
    EXPECT_EQ(copy->particleCount(), 0);
}

TEST(ParticleSystem, WorldParticlesStayWhereEmittedLocalOnesMoveWithTheObjectAndGravityPulls) {
    TestWorld world;
    ParticleSystem* local = nullptr;
    ParticleSystem* inWorld = nullptr;
    world.BuildScene("Fx", [&] {
        for (auto space : {ParticleSimulationSpace::Local, ParticleSimulationSpace::World}) {
            ParticleSystem* fx = MakeEffect("fx");
            fx->simulationSpace = space;
            fx->emissionRate = 0.0f;
            fx->startSpeed = 0.0f;
            fx->startLifetime = 5.0f;
            // With no radius and no speed a particle starts exactly at the object, so gravity is
            // the only thing that moves it.
            fx->shape.radius = 0.0f;
            fx->gravityModifier = 1.0f;
            fx->transform()->SetPosition({0, 10, 0});
            (space == ParticleSimulationSpace::Local ? local : inWorld) = fx;
        }
    });
    // Emit works without Play, and the particle must still be simulated by the steps that follow.
    local->Emit(1);
    inWorld->Emit(1);
    world.StepSeconds(1.0);
    // Dropped from rest for one second: 0.5 g t^2.
    EXPECT_NEAR(inWorld->WorldPosition(inWorld->particles().front()).y, 10.0f - 0.5f * 9.81f, 1e-2f);
    // The fall is 4.905, which leaves y at 5.095. Adding speed once per frame at 60 frames a
    // second in a plain Euler step would be off by about 0.08, so the 0.01 tolerance calls for a
    // more exact integration.
    EXPECT_NEAR(local->WorldPosition(local->particles().front()).y, 10.0f - 0.5f * 9.81f, 1e-2f);

    local->transform()->SetPosition({5, 10, 0});
    inWorld->transform()->SetPosition({5, 10, 0});
    // No step runs between the move and this read, so the local particle must follow through the
    // transform at the time of asking, while the world one stays at x = 0.
    EXPECT_NEAR(local->WorldPosition(local->particles().front()).x, 5.0f, 1e-4f);
    EXPECT_NEAR(inWorld->WorldPosition(inWorld->particles().front()).x, 0.0f, 1e-4f);
}

// The positions of every particle after a second of a cone effect, from a fresh engine with this seed.
std::vector<Vector3> RunSeeded(std::uint32_t seed) {
    TestWorld world;
    // Seeding comes before the effect is built and played, so the speeds, sizes and cone
    // directions it draws all follow from the seed.
    Random::InitState(seed);
    ParticleSystem* effect = nullptr;
    world.BuildScene("Fx", [&] {
        effect = MakeEffect("cone");
        effect->startSpeed = ParticleRange(2.0f, 6.0f);
        effect->startSize = ParticleRange(0.5f, 1.5f);
        effect->shape.angle = 30.0f;
    });
    effect->Play();
    world.StepSeconds(1.0);
    std::vector<Vector3> positions;
    for (const Particle& p : effect->particles()) {
        positions.push_back(p.position);
    }
    return positions;
}

TEST(ParticleSystem, ASeedRepeatsTheEffectExactly) {
    const auto first = RunSeeded(7);
    // Two empty lists would compare equal and prove nothing, so the test stops if there are no
    // particles.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(RunSeeded(7), first);
    // Another seed must give other positions, which shows that the seed is really used. Both
    // comparisons are exact and depend on particle order too.
    EXPECT_NE(RunSeeded(8), first);
}

} // namespace
} // namespace tolva
