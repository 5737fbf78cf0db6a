#pragma once

// Particle effects simulated on the CPU, so they behave the same headless and windowed: the renderer
// only draws the live particles as camera-facing quads. Effects advance in scaled time once a frame,
// after the timed sequences, so a time scale of 0 freezes them. Each play is seeded from the engine's
// random generator, so a seeded run repeats its effects exactly.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <cstdint>
#include <vector>

namespace tolva {

namespace detail {
class ParticleSimulation;
} // namespace detail

// A value drawn per particle, uniformly from min to max; a single number means exactly that.
struct ParticleRange {
    float min = 0.0f;
    float max = 0.0f;

    constexpr ParticleRange() = default;
    constexpr ParticleRange(float value) : min(value), max(value) {}
    constexpr ParticleRange(float lo, float hi) : min(lo), max(hi) {}
};

enum class ParticleShapeType {
    Cone,   // from a disc of `radius` across the local z axis, within `angle` degrees of local +z
    Sphere, // from inside a ball of `radius`, straight outwards
};

struct ParticleShape {
    ParticleShapeType type = ParticleShapeType::Cone;
    float angle = 25.0f;
    float radius = 1.0f;
};

// Local: particles move with the object (a flame on a car). World: they stay where they were emitted.
enum class ParticleSimulationSpace { Local, World };

enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

// `count` particles at once when the cycle reaches `time` seconds (every cycle of a looping effect).
struct ParticleBurst {
    float time = 0.0f;
    int count = 0;
};

struct Particle {
    Vector3 position; // in the simulation space: local to the object, or world
    Vector3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float startSize = 1.0f;
    float size = 1.0f;
    Color startColor;
    Color color;
};

class ParticleSystem : public Component {
public:
    // Length of one emission cycle in seconds (at least 0.01).
    float duration = 5.0f;
    bool loop = true;
    // Plays whenever the object becomes active.
    bool playOnAwake = true;
    ParticleRange startLifetime = 5.0f;
    ParticleRange startSpeed = 5.0f;
    ParticleRange startSize = 1.0f;
    Color startColor = Color::white();
    // At the end of its life a particle has startColor times endColor and startSize times endSize,
    // reached linearly over its life.
    Color endColor = Color::white();
    float endSize = 1.0f;
    // Times the world's gravity (9.81 m/s² down).
    float gravityModifier = 0.0f;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    // Emission pauses while this many particles are alive.
    int maxParticles = 1000;
    // Particles per second while the cycle runs.
    float emissionRate = 10.0f;
    std::vector<ParticleBurst> bursts;
    ParticleShape shape;

    ~ParticleSystem() override;
    void OnEnable() override;
    // The effect goes with its object: particles are cleared.
    void OnDisable() override;

    // Starts a new cycle (or resumes a paused one). With children: also every particle system on the
    // active descendants. A system on an inactive object does not play.
    void Play(bool withChildren = true);
    // Ends emission; the live particles run out their lives unless they are cleared.
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Freezes the cycle and the particles until Play.
    void Pause(bool withChildren = true);
    // Removes the live particles.
    void Clear(bool withChildren = true);
    // Emits `count` particles now, playing or not.
    void Emit(int count);

    // Running its cycle, or a finished one-shot cycle whose particles are still alive; false while paused.
    bool isPlaying() const;
    bool isPaused() const;
    bool isEmitting() const;
    // Not playing, not paused and no particle left.
    bool isStopped() const;
    // Playing, paused or with particles left, counting the children by default.
    bool IsAlive(bool withChildren = true) const;
    // Seconds into the current cycle.
    float time() const;

    int particleCount() const;
    const std::vector<Particle>& particles() const;
    // Where a particle is in the world, whatever the simulation space.
    Vector3 WorldPosition(const Particle& particle) const;

private:
    friend class detail::ParticleSimulation;

    // Runtime state; a copy of the component starts fresh (stopped, no particles).
    struct Runtime {
        bool playing = false;
        bool emitting = false;
        bool paused = false;
        float time = 0.0f;
        float emissionDebt = 0.0f; // fractions of a particle owed by the rate
        std::uint32_t rng = 0x9E3779B9u;
        std::vector<Particle> particles;

        Runtime() = default;
        Runtime(const Runtime& /*other*/) {}
        Runtime& operator=(const Runtime&) = delete;
    };

    template <class Action>
    void ForSelfAndChildren(bool withChildren, Action action);
    void PlaySelf();
    void StopSelf(ParticleStopBehavior behavior);
    bool AliveSelf() const;
    // Advances the cycle and the particles by `dt` seconds of scaled time.
    void Advance(float dt);
    void EmitOver(float from, float to, float ageAfter, const Vector3& gravity);
    void Spawn(float age, const Vector3& gravity);
    Vector3 Gravity() const;
    float NextFloat();
    float Draw(const ParticleRange& range);

    Runtime m_run;
};

} // namespace tolva
