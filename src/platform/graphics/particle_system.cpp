/*
 * Simulates particles on the CPU. Enabled systems register with ParticleSimulation, which calls
 * Advance on them once a frame with the scaled time step. Advance ages and moves the living
 * particles, then walks the emission cycle through EmitOver, which hands each new particle to
 * Spawn with the age it has already reached by the end of the frame. The playback calls mostly set
 * flags in m_run, which the next Advance obeys. Positions, velocities and gravity are all held in
 * the simulation space, and WorldPosition converts when asked.
 */
#include "platform/graphics/particle_system.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/random.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tolva {

namespace {

constexpr float kGravity = 9.81f;
// Advance consumes at most one cycle per pass, so a cycle of zero length would never use up the
// frame.
constexpr float kMinDuration = 0.01f;
// Cycle times are sums of frame steps; a cycle counts as ended within this of its duration.
constexpr float kTimeTolerance = 1e-5f;

} // namespace

namespace detail {

// Advances every enabled particle system once a frame, in the order they were enabled.
class ParticleSimulation final : public EngineSystem {
public:
    // Adding a system twice has no effect; a second entry would advance it twice a frame.
    void Add(ParticleSystem* system) {
        for (const Ref<ParticleSystem>& entry : m_systems) {
            if (entry.get() == system) {
                return;
            }
        }
        m_systems.emplace_back(system);
    }
    void Remove(ParticleSystem* system) {
        for (Ref<ParticleSystem>& entry : m_systems) {
            if (entry.get() == system) {
                // Blank the entry instead of erasing it, so indices stay valid if this happens
                // during AfterSequences, which sweeps out the empty ones at its end.
                entry = nullptr;
            }
        }
    }

    void AfterSequences(float scaledDt, float /*unscaledDt*/) override {
        if (scaledDt > 0.0f) {
            // The count is fixed before the loop, so a system added during the pass waits for the
            // next frame.
            const std::size_t count = m_systems.size();
            for (std::size_t i = 0; i < count; ++i) {
                ParticleSystem* system = m_systems[i].get();
                // A stopped system is still advanced while it has particles, so they can finish
                // their lives.
                if (system != nullptr && system->isActiveAndEnabled() && !system->m_run.paused &&
                    (system->m_run.playing || !system->m_run.particles.empty())) {
                    system->Advance(scaledDt);
                }
            }
        }
        std::erase_if(m_systems, [](const Ref<ParticleSystem>& entry) { return !entry; });
    }

private:
    std::vector<Ref<ParticleSystem>> m_systems;
};

} // namespace detail

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::OnEnable() {
    Engine::Get().System<detail::ParticleSimulation>().Add(this);
    if (playOnAwake) {
        PlaySelf();
    }
}

void ParticleSystem::OnDisable() {
    if (auto* simulation = Engine::Get().FindSystem<detail::ParticleSimulation>()) {
        simulation->Remove(this);
    }
    // Clearing here means a system that is enabled again starts without old particles.
    StopSelf(ParticleStopBehavior::StopEmittingAndClear);
}

// Applies one action for Play, Stop, Pause and Clear. Without a game object it acts on this system
// alone, even if children were asked for.
template <class Action>
void ParticleSystem::ForSelfAndChildren(bool withChildren, Action action) {
    if (!withChildren || gameObject() == nullptr) {
        action(*this);
        return;
    }
    // Self first, then the active descendants depth first.
    for (ParticleSystem* system : gameObject()->GetComponentsInChildren<ParticleSystem>()) {
        action(*system);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& s) { s.StopSelf(behavior); });
}

void ParticleSystem::Pause(bool withChildren) {
    // AfterSequences skips a paused system, which freezes both particles and emission; the cycle
    // time is kept for PlaySelf to resume.
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.m_run.paused = true; });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.m_run.particles.clear(); });
}

void ParticleSystem::PlaySelf() {
    if (!isActiveAndEnabled()) {
        return;
    }
    // Resuming a run keeps its time, emission debt and random state. A system paused while not
    // playing falls through and starts a new run.
    if (m_run.paused) {
        m_run.paused = false;
        if (m_run.playing) {
            return;
        }
    }
    if (m_run.playing) {
        return;
    }
    m_run.playing = true;
    m_run.emitting = true;
    m_run.time = 0.0f;
    m_run.emissionDebt = 0.0f;
    // The seed starts at 1 because the generator in NextFloat can never leave a state of 0.
    m_run.rng = static_cast<std::uint32_t>(Random::Range(1, INT_MAX));
}

void ParticleSystem::StopSelf(ParticleStopBehavior behavior) {
    m_run.playing = false;
    m_run.emitting = false;
    // Unpause as well, or particles left alive by a plain stop would stay frozen.
    m_run.paused = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) {
        m_run.particles.clear();
    }
}

// Works whether or not the system is playing, and leaves cycle time and emission debt alone. The
// limit in Spawn still applies.
void ParticleSystem::Emit(int count) {
    const Vector3 gravity = Gravity();
    for (int i = 0; i < count; ++i) {
        Spawn(0.0f, gravity);
    }
}

bool ParticleSystem::isPlaying() const {
    return m_run.playing && !m_run.paused;
}

bool ParticleSystem::isPaused() const {
    return m_run.paused;
}

bool ParticleSystem::isEmitting() const {
    return m_run.playing && m_run.emitting && !m_run.paused;
}

bool ParticleSystem::isStopped() const {
    return !m_run.playing && !m_run.paused && m_run.particles.empty();
}

// The exact opposite of isStopped: a system counts as alive until its last particle is gone.
bool ParticleSystem::AliveSelf() const {
    return m_run.playing || m_run.paused || !m_run.particles.empty();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (!withChildren || gameObject() == nullptr) {
        return AliveSelf();
    }
    const auto systems = gameObject()->GetComponentsInChildren<ParticleSystem>();
    return std::any_of(systems.begin(), systems.end(), [](const ParticleSystem* s) { return s->AliveSelf(); });
}

float ParticleSystem::time() const {
    return m_run.time;
}

int ParticleSystem::particleCount() const {
    return static_cast<int>(m_run.particles.size());
}

const std::vector<Particle>& ParticleSystem::particles() const {
    return m_run.particles;
}

Vector3 ParticleSystem::WorldPosition(const Particle& particle) const {
    if (simulationSpace == ParticleSimulationSpace::Local && transform() != nullptr) {
        return transform()->TransformPoint(particle.position);
    }
    return particle.position;
}

Vector3 ParticleSystem::Gravity() const {
    const Vector3 world = Vector3::down() * (kGravity * gravityModifier);
    if (simulationSpace == ParticleSimulationSpace::Local && transform() != nullptr) {
        // Turned into local space so that particles still fall towards world down when the emitter
        // is rotated.
        return transform()->InverseTransformDirection(world);
    }
    return world;
}

// Existing particles move before new ones are emitted, because Spawn already moves a newcomer to
// the end of the frame and it must not be moved twice.
void ParticleSystem::Advance(float dt) {
    const Vector3 gravity = Gravity();

    // Age and move what is alive; a particle that reaches its lifetime is gone.
    auto& live = m_run.particles;
    std::erase_if(live, [dt](Particle& p) {
        p.age += dt;
        return p.age >= p.lifetime;
    });
    for (Particle& p : live) {
        // Position uses the velocity from before this step; with constant gravity the path is then
        // the same for long and short frames.
        p.position += p.velocity * dt + gravity * (0.5f * dt * dt);
        p.velocity += gravity * dt;
        // The removal above left only particles with age below lifetime, so t stays under 1 and
        // the division is by a positive number.
        const float t = p.age / p.lifetime;
        p.size = p.startSize * Mathf::Lerp(1.0f, endSize, t);
        p.color = p.startColor * Color::Lerp(Color::white(), endColor, t);
    }

    if (m_run.playing && m_run.emitting) {
        const float cycle = std::max(duration, kMinDuration);
        float remaining = dt;
        // Splits the frame at cycle ends. With a cycle of 1, time 0.9 and dt 0.3, it emits over
        // 0.9 to 1.0 with 0.2 remaining, wraps, then emits over 0 to 0.2.
        while (remaining > 0.0f) {
            const float step = std::min(remaining, cycle - m_run.time);
            remaining -= step;
            EmitOver(m_run.time, m_run.time + step, remaining, gravity);
            m_run.time += step;
            if (m_run.time + kTimeTolerance < cycle) {
                continue;
            }
            if (!loop) {
                m_run.time = cycle;
                // Only emission ends here; playing stays set until the last particle dies, and the
                // rest of the frame emits nothing.
                m_run.emitting = false;
                break;
            }
            m_run.time = 0.0f;
        }
    }

    // A one-shot effect is over once its cycle has ended and its last particle has died.
    if (m_run.playing && !m_run.emitting && live.empty()) {
        m_run.playing = false;
    }
}

void ParticleSystem::EmitOver(float from, float to, float ageAfter, const Vector3& gravity) {
    // Bursts in [from, to): consecutive steps cover each cycle time once, and a burst at 0 fires at the start.
    for (const ParticleBurst& burst : bursts) {
        if (burst.time >= from && burst.time < to) {
            for (int i = 0; i < burst.count; ++i) {
                Spawn(to - burst.time + ageAfter, gravity);
            }
        }
    }
    if (emissionRate <= 0.0f || to <= from) {
        return;
    }
    // Carries the fraction of a particle between steps: rate 10 over 0.25 s gives 2.5, so 2 are
    // spawned and 0.5 is kept; the next such step spawns 3.
    m_run.emissionDebt += emissionRate * (to - from);
    const int count = static_cast<int>(m_run.emissionDebt);
    m_run.emissionDebt -= static_cast<float>(count);
    // Spread over the step, so a long frame does not release one clump.
    for (int i = 0; i < count; ++i) {
        // Two particles over 0 to 0.25 are emitted at 0.125 and 0.25, so the last one is born
        // exactly at the step's end.
        const float emittedAt = from + (to - from) * (static_cast<float>(i) + 1.0f) / static_cast<float>(count);
        Spawn(to - emittedAt + ageAfter, gravity);
    }
}

void ParticleSystem::Spawn(float age, const Vector3& gravity) {
    // At the limit new particles are dropped; living ones are not replaced.
    if (static_cast<int>(m_run.particles.size()) >= maxParticles) {
        return;
    }
    Particle p;
    p.lifetime = Draw(startLifetime);
    p.startSize = Draw(startSize);
    p.startColor = startColor;
    const float speed = Draw(startSpeed);

    Vector3 position;
    Vector3 direction;
    const float radius = std::max(0.0f, shape.radius);
    if (shape.type == ParticleShapeType::Cone) {
        // The square root spreads points evenly over the disc; a plain random radius would crowd
        // the centre. A draw of 0.25 lands at half the radius.
        const float r = radius * std::sqrt(NextFloat());
        const float around = 2.0f * Mathf::PI * NextFloat();
        position = {r * std::cos(around), r * std::sin(around), 0.0f};
        // Uniform over the cap of directions within the cone's angle of +z.
        const float cosAngle = std::cos(Mathf::Clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad);
        // Equal slices of z cover equal areas of a sphere, so an even z gives even directions:
        // angle 0 leaves only +z, and 90 covers the half sphere.
        const float z = 1.0f - NextFloat() * (1.0f - cosAngle);
        const float side = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float spin = 2.0f * Mathf::PI * NextFloat();
        direction = {side * std::cos(spin), side * std::sin(spin), z};
    } else {
        const float z = 2.0f * NextFloat() - 1.0f;
        const float side = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float spin = 2.0f * Mathf::PI * NextFloat();
        direction = {side * std::cos(spin), side * std::sin(spin), z};
        // The cube root fills the volume evenly: a draw of 0.125 lands at half the radius. The
        // position lies along the direction, so particles fly outwards.
        position = direction * (radius * std::cbrt(NextFloat()));
    }
    p.velocity = direction * speed;
    // World-space particles take the emitter's transform once, at birth, and do not follow it
    // afterwards.
    if (simulationSpace == ParticleSimulationSpace::World && transform() != nullptr) {
        position = transform()->TransformPoint(position);
        p.velocity = transform()->TransformDirection(p.velocity);
    }

    // Emitted part-way through a step: it has already lived and moved for the rest of it.
    if (age >= p.lifetime) {
        return;
    }
    p.age = age;
    // The same motion formula as in Advance, applied to the whole age at once, so p.velocity must
    // still be the starting velocity here.
    p.position = position + p.velocity * age + gravity * (0.5f * age * age);
    p.velocity += gravity * age;
    const float t = p.lifetime > 0.0f ? p.age / p.lifetime : 0.0f;
    p.size = p.startSize * Mathf::Lerp(1.0f, endSize, t);
    p.color = p.startColor * Color::Lerp(Color::white(), endColor, t);
    m_run.particles.push_back(p);
}

float ParticleSystem::NextFloat() {
    // xorshift32: small, fast and the same on every platform.
    std::uint32_t x = m_run.rng;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_run.rng = x;
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2 to the 24th, so the
    // result is at least 0 and below 1.
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

// A range with equal ends still uses up one random number, so fixing a value does not shift the
// draws that follow.
float ParticleSystem::Draw(const ParticleRange& range) {
    return range.min + (range.max - range.min) * NextFloat();
}

} // namespace tolva
