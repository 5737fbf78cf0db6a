#pragma once

// Camera shake: a shaker on a camera sums the shakes added to it into a small offset of the camera's
// pose, on top of wherever the camera's own code put it, and takes the offset away again next frame.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

enum class ShakeType {
    OneShot,   // fades in, then straight out again
    Sustained, // fades in and holds until it is stopped
};

struct CameraShakeParameters {
    ShakeType shakeType = ShakeType::OneShot;
    float strength = 1.0f;   // overall size of the shake
    float roughness = 10.0f; // how fast it jitters: noise cycles per second
    float fadeInTime = 0.1f;
    float fadeOutTime = 0.5f;
    Vector3 positionInfluence{0.15f, 0.15f, 0.15f}; // offset in units per unit of strength, per axis
    Vector3 rotationInfluence{1.0f, 1.0f, 1.0f};    // offset in degrees per unit of strength, per axis
};

// One shake. The shaker that owns it advances it; the game keeps the handle to start and stop it.
class CameraShakeInstance {
public:
    enum class State { Inactive, FadingIn, Sustained, FadingOut };

    CameraShakeInstance(const CameraShakeParameters& parameters, std::uint32_t seed);

    // Adjustable while it runs.
    ShakeType shakeType;
    float strength;
    float roughness;
    float fadeInTime;
    float fadeOutTime;
    Vector3 positionInfluence;
    Vector3 rotationInfluence;
    // The shaker forgets the shake once it has come to rest after running or being stopped.
    bool removeWhenStopped;

    // Fades in over `fadeTime` seconds (0: at full strength at once). A one-shot then fades out over
    // its fadeOutTime by itself.
    void Start(float fadeTime);
    void StartFadeIn(float fadeTime) { Start(fadeTime); }
    void StartFadeIn() { Start(fadeInTime); }
    // Fades out over `fadeTime` seconds (0: stops at once); `remove` says whether the shaker forgets it then.
    void Stop(float fadeTime, bool remove);
    void StartFadeOut(float fadeTime) { Stop(fadeTime, removeWhenStopped); }
    void StartFadeOut() { Stop(fadeOutTime, removeWhenStopped); }

    State state() const;
    bool isShaking() const { return state() != State::Inactive; }
    bool isFadingIn() const { return m_fadingIn; }
    bool isFadingOut() const { return m_fadingOut; }
    // 0..1: how much of its strength the shake has now.
    float fade() const { return m_fade; }
    float currentMagnitude() const { return strength * m_fade; }
    // The shake ran (or was stopped) and is now at rest with removeWhenStopped set.
    bool isFinished() const;

    // Advances the envelope and the noise by dt seconds; the offsets of this moment.
    void Advance(float dt);
    Vector3 positionOffset() const { return m_position; }
    Vector3 rotationOffset() const { return m_rotation; } // Euler degrees

private:
    float m_fade = 0.0f;
    bool m_fadingIn = false;
    bool m_fadingOut = false;
    float m_fadeInSeconds = 0.0f;
    float m_fadeOutSeconds = 0.0f;
    bool m_holding = false; // a sustained shake at full strength stays there
    bool m_ran = false;     // started or stopped at least once
    double m_tick;          // where it reads the noise
    std::uint32_t m_seed;
    Vector3 m_position;
    Vector3 m_rotation;
};

using CameraShakeHandle = std::shared_ptr<CameraShakeInstance>;

// Shakes the pose of its own object (the camera). Place it on the camera, below the component that
// moves the camera (a follow camera on the rig above it, or earlier on the same object), so its offset
// comes last in the frame.
class CameraShaker : public Component {
public:
    CameraShaker() = default;
    // A copy starts with no shakes.
    CameraShaker(const CameraShaker& other);

    Vector3 defaultPositionInfluence{0.15f, 0.15f, 0.15f};
    Vector3 defaultRotationInfluence{1.0f, 1.0f, 1.0f};
    bool useUnscaledTime = false; // shake on while the game is paused

    void LateUpdate() override;
    void OnDisable() override;

    // Adds a shake with these parameters, not yet started. Without a seed it takes one from the engine's
    // random generator, so shakes differ from each other and a seeded run repeats.
    CameraShakeHandle Shake(const CameraShakeParameters& parameters, std::optional<std::uint32_t> seed = {});
    // A one-shot, started at once with its fade-in time.
    CameraShakeHandle ShakeOnce(float strength, float roughness, float fadeInTime, float fadeOutTime);
    CameraShakeHandle ShakeOnce(float strength, float roughness, float fadeInTime, float fadeOutTime,
                                const Vector3& positionInfluence, const Vector3& rotationInfluence);
    // A sustained shake, fading in now; it holds until stopped.
    CameraShakeHandle StartShake(float strength, float roughness, float fadeInTime);
    CameraShakeHandle StartShake(float strength, float roughness, float fadeInTime, const Vector3& positionInfluence,
                                 const Vector3& rotationInfluence);

    const std::vector<CameraShakeHandle>& shakes() const { return m_shakes; }
    // The offset applied this frame, in the camera's own axes (position) and Euler degrees (rotation).
    Vector3 positionOffset() const { return m_positionOffset; }
    Vector3 rotationOffset() const { return m_rotationOffset; }

private:
    void RestoreBasePose();

    std::vector<CameraShakeHandle> m_shakes;
    Vector3 m_positionOffset;
    Vector3 m_rotationOffset;
    // The pose the camera had before this shaker moved it, and the pose it left it in.
    bool m_applied = false;
    Vector3 m_basePosition;
    Quaternion m_baseRotation;
    Vector3 m_writtenPosition;
    Quaternion m_writtenRotation;
};

} // namespace tolva
