/*
 * Turns any number of timed shakes into one small offset of the camera's local pose. Each shake
 * keeps a fade level and a place in smooth noise, from which Advance makes its position and
 * rotation offsets. LateUpdate works out the pose without last frame's offset, advances and sums
 * the shakes, drops the finished ones and writes the pose with the new offset. It remembers both
 * the base pose and the pose it wrote, so the next frame or OnDisable can take the offset off
 * again.
 */
#include "platform/kits/cameras/camera_shake.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/random.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolva {
namespace {

// Frame times do not add up to fade times exactly; a fade this close to its end has reached it.
constexpr float kFadeTolerance = 1e-4f;

std::uint32_t Hash(std::uint32_t x) {
    // A 32-bit integer mix (the finaliser of a well-known hash): every input bit moves every output bit.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The gradient (slope) of the noise at a whole-numbered point, in -1..1.
float Gradient(std::int64_t point, std::uint32_t seed) {
    // Both halves of the cell number go into the hash, so cells that differ only above 32 bits
    // still get gradients of their own.
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(point));
    const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(point) >> 32);
    const std::uint32_t h = Hash(low ^ Hash(high ^ Hash(seed)));
    return static_cast<float>(h) / static_cast<float>(std::numeric_limits<std::uint32_t>::max()) * 2.0f - 1.0f;
}

// One-dimensional gradient noise in -1..1: smooth, zero at whole numbers, wandering in between.
float SmoothNoise(double x, std::uint32_t seed) {
    // floor rather than a cast, so the fraction stays in 0..1 for negative x too. It is taken in
    // double before narrowing, which keeps it precise when x is large.
    const double cell = std::floor(x);
    const auto f = static_cast<float>(x - cell);
    const auto i = static_cast<std::int64_t>(cell);
    // Each term is a line through zero at its own end of the cell: a at f = 0, b at f = 1.
    const float a = Gradient(i, seed) * f;
    const float b = Gradient(i + 1, seed) * (f - 1.0f);
    // Quintic fade: the noise's slope and curvature are continuous across cells.
    const float s = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
    // Unscaled, the blend peaks at 0.5: with gradients 1 and -1 and f = 0.5, a and b are both 0.5.
    // Doubling brings the range to -1..1.
    return (a + (b - a) * s) * 2.0f;
}

// Takes three channels in a row, one per axis, each with its own hashed seed so the axes move
// independently. Callers must space firstChannel by at least 3 to avoid sharing noise.
Vector3 Noise3(double tick, std::uint32_t seed, std::uint32_t firstChannel) {
    return {SmoothNoise(tick, Hash(seed + firstChannel)), SmoothNoise(tick, Hash(seed + firstChannel + 1)),
            SmoothNoise(tick, Hash(seed + firstChannel + 2))};
}

} // namespace

CameraShakeInstance::CameraShakeInstance(const CameraShakeParameters& parameters, std::uint32_t seed)
    : shakeType(parameters.shakeType), strength(parameters.strength), roughness(parameters.roughness),
      fadeInTime(parameters.fadeInTime), fadeOutTime(parameters.fadeOutTime),
      positionInfluence(parameters.positionInfluence), rotationInfluence(parameters.rotationInfluence),
      removeWhenStopped(true), m_tick(static_cast<double>(Hash(seed) % 1000u) + 0.5), m_seed(seed) {}

// The fade level is not reset, so restarting during a fade-out rises from the current level
// without a jump. fadeTime is the time for the full 0 to 1, so from 0.5 it takes half as long. The
// shake type is read here; changing it later counts from the next Start.
void CameraShakeInstance::Start(float fadeTime) {
    m_ran = true;
    m_holding = shakeType == ShakeType::Sustained;
    m_fadingOut = false;
    m_fadingIn = true;
    m_fadeInSeconds = fadeTime;
}

void CameraShakeInstance::Stop(float fadeTime, bool remove) {
    m_ran = true;
    removeWhenStopped = remove;
    m_holding = false;
    m_fadingIn = false;
    // With nothing faded in yet there is nothing to fade out, and the shake is at rest at once.
    // Otherwise it falls from its current level, again at the rate of a full fade.
    m_fadingOut = m_fade > 0.0f;
    m_fadeOutSeconds = fadeTime;
}

CameraShakeInstance::State CameraShakeInstance::state() const {
    // The flags go before the level because a shake just started still has level 0 and must not
    // pass for inactive, or the shaker would drop it.
    if (m_fadingIn) {
        return State::FadingIn;
    }
    if (m_fadingOut) {
        return State::FadingOut;
    }
    return m_fade > 0.0f ? State::Sustained : State::Inactive;
}

bool CameraShakeInstance::isFinished() const {
    // m_ran protects a shake that was added but not yet started: it is inactive too, but must stay
    // in the list.
    return m_ran && removeWhenStopped && state() == State::Inactive;
}

void CameraShakeInstance::Advance(float dt) {
    dt = std::max(dt, 0.0f);
    if (m_fadingIn) {
        // A 0.1 s fade with dt = 0.025 adds 0.25 per call and is full after four.
        m_fade = m_fadeInSeconds > 0.0f ? m_fade + dt / m_fadeInSeconds : 1.0f;
        if (m_fade >= 1.0f - kFadeTolerance) {
            m_fade = 1.0f;
            m_fadingIn = false;
            // The fade-out begins with the next call and time left over from this one is dropped,
            // so even a one-shot with both fade times 0 spends one call at full strength.
            if (!m_holding) {
                m_fadingOut = true;
                m_fadeOutSeconds = fadeOutTime;
            }
        }
    } else if (m_fadingOut) {
        m_fade = m_fadeOutSeconds > 0.0f ? m_fade - dt / m_fadeOutSeconds : 0.0f;
        if (m_fade <= kFadeTolerance) {
            m_fade = 0.0f;
            m_fadingOut = false;
        }
    }
    // Summed step by step instead of computed from the elapsed time, so changing roughness midway
    // alters the speed without making the noise jump.
    m_tick += static_cast<double>(dt) * static_cast<double>(roughness);
    const float magnitude = currentMagnitude();
    if (magnitude == 0.0f) {
        m_position = Vector3::zero();
        m_rotation = Vector3::zero();
        return;
    }
    // Position reads channels 0 to 2 and rotation 3 to 5, so the two do not move in step.
    m_position = Vector3::Scale(Noise3(m_tick, m_seed, 0), positionInfluence) * magnitude;
    m_rotation = Vector3::Scale(Noise3(m_tick, m_seed, 3), rotationInfluence) * magnitude;
}

// The handles are shared pointers: if they were copied, both shakers would advance the same
// shakes, and these would run at double speed.
CameraShaker::CameraShaker(const CameraShaker& other)
    : Component(other), defaultPositionInfluence(other.defaultPositionInfluence),
      defaultRotationInfluence(other.defaultRotationInfluence), useUnscaledTime(other.useUnscaledTime) {}

void CameraShaker::LateUpdate() {
    Transform* own = transform();
    // Where the pose is still what this shaker left, nothing else moved the camera and the offset comes
    // off first; where it was written since, that is the camera's new pose. Position and rotation are
    // told apart, so a rig that only moves the camera does not collect the rotation offsets.
    const bool samePosition = m_applied && own->localPosition() == m_writtenPosition;
    const bool sameRotation = m_applied && own->localRotation() == m_writtenRotation;
    // If the base was x = 5 and the shaker left 5.1, finding 5.1 again means the base is still 5;
    // finding 6 means the camera was moved and 6 is the new base.
    const Vector3 basePosition = samePosition ? m_basePosition : own->localPosition();
    const Quaternion baseRotation = sameRotation ? m_baseRotation : own->localRotation();

    const float dt = useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    m_positionOffset = Vector3::zero();
    m_rotationOffset = Vector3::zero();
    for (const CameraShakeHandle& shake : m_shakes) {
        shake->Advance(dt);
        m_positionOffset += shake->positionOffset();
        m_rotationOffset += shake->rotationOffset();
    }
    // A finished shake has faded to zero, so dropping it causes no jump. A handle the game still
    // holds stays valid, but starting it again no longer moves this camera.
    std::erase_if(m_shakes, [](const CameraShakeHandle& shake) { return shake->isFinished(); });

    if (m_positionOffset == Vector3::zero() && m_rotationOffset == Vector3::zero()) {
        RestoreBasePose();
        return;
    }
    // The offset is in the camera's own axes, so the base rotation turns it into the space of
    // localPosition.
    own->SetLocalPosition(basePosition + baseRotation * m_positionOffset);
    own->SetLocalRotation(baseRotation * Quaternion::Euler(m_rotationOffset));
    m_basePosition = basePosition;
    m_baseRotation = baseRotation;
    // Read back: the transform normalises what it stores.
    m_writtenPosition = own->localPosition();
    // Compared with the value passed in, the stored one could differ by rounding. The shaken pose
    // would then be taken for a new base, and offsets would pile up frame by frame.
    m_writtenRotation = own->localRotation();
    m_applied = true;
}

// The shakes stay in the list and merely stop advancing, so they go on from the same point when
// LateUpdate runs again.
void CameraShaker::OnDisable() {
    RestoreBasePose();
    m_positionOffset = Vector3::zero();
    m_rotationOffset = Vector3::zero();
}

// Puts back only the part that still holds what this shaker wrote, so a position or rotation set
// by other code since then is not overwritten.
void CameraShaker::RestoreBasePose() {
    Transform* own = transform();
    if (m_applied && own != nullptr) {
        if (own->localPosition() == m_writtenPosition) {
            own->SetLocalPosition(m_basePosition);
        }
        if (own->localRotation() == m_writtenRotation) {
            own->SetLocalRotation(m_baseRotation);
        }
    }
    m_applied = false;
}

CameraShakeHandle CameraShaker::Shake(const CameraShakeParameters& parameters, std::optional<std::uint32_t> seed) {
    // The upper bound is exclusive, so drawn seeds run from 0 to 2147483646. A given seed leaves
    // the shared generator untouched and does not shift other draws.
    const std::uint32_t chosen =
        seed ? *seed : static_cast<std::uint32_t>(Random::Range(0, std::numeric_limits<int>::max()));
    auto shake = std::make_shared<CameraShakeInstance>(parameters, chosen);
    m_shakes.push_back(shake);
    return shake;
}

CameraShakeHandle CameraShaker::ShakeOnce(float strength, float roughness, float fadeInTime, float fadeOutTime) {
    // The default influences are copied into the shake at this point; changing them later affects
    // new shakes only.
    return ShakeOnce(strength, roughness, fadeInTime, fadeOutTime, defaultPositionInfluence, defaultRotationInfluence);
}

CameraShakeHandle CameraShaker::ShakeOnce(float strength, float roughness, float fadeInTime, float fadeOutTime,
                                          const Vector3& positionInfluence, const Vector3& rotationInfluence) {
    CameraShakeHandle shake =
        Shake({ShakeType::OneShot, strength, roughness, fadeInTime, fadeOutTime, positionInfluence, rotationInfluence});
    shake->Start(fadeInTime);
    return shake;
}

CameraShakeHandle CameraShaker::StartShake(float strength, float roughness, float fadeInTime) {
    return StartShake(strength, roughness, fadeInTime, defaultPositionInfluence, defaultRotationInfluence);
}

CameraShakeHandle CameraShaker::StartShake(float strength, float roughness, float fadeInTime,
                                           const Vector3& positionInfluence, const Vector3& rotationInfluence) {
    // There is no fade-out argument here, so the shake takes the 0.5 s default, which
    // StartFadeOut() without a time then uses.
    CameraShakeHandle shake = Shake({ShakeType::Sustained, strength, roughness, fadeInTime,
                                     CameraShakeParameters{}.fadeOutTime, positionInfluence, rotationInfluence});
    shake->Start(fadeInTime);
    return shake;
}

} // namespace tolva
