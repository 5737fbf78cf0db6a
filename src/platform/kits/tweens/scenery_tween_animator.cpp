#include "platform/kits/tweens/scenery_tween_animator.hpp"

#include "platform/core/engine.hpp"

#include <cmath>
#include <cstring>

namespace tolva {

namespace {

// Degrees turned after `clock` seconds at `speed`, wrapped into one turn. The wrap gives back anything
// already inside a turn unchanged, so it is only called past one.
float Wrapped(float speed, double clock) {
    const double turned = static_cast<double>(speed) * clock;
    return static_cast<float>(std::fabs(turned) < 360.0 ? turned : Mathf::WrapTurn(turned));
}

// The rows of pickups on a road spin in step, so most animators in a frame ask for the turn the last one
// did; it is worked out once. Compared bit for bit, so a signed zero or a NaN never takes another's turn.
Quaternion SpinTurn(const Vector3& angles) {
    thread_local bool known = false;
    thread_local Vector3 lastAngles;
    thread_local Quaternion lastTurn;
    if (!known || std::memcmp(&angles, &lastAngles, sizeof(Vector3)) != 0) {
        lastAngles = angles;
        lastTurn = Quaternion::Euler(angles);
        known = true;
    }
    return lastTurn;
}

} // namespace

void SceneryTweenAnimator::Update() {
    if (m_progress.size() != tweens.size()) {
        m_progress.resize(tweens.size());
    }
    const float dt = Time::deltaTime();
    for (std::size_t i = 0; i < tweens.size(); ++i) {
        m_progress[i].elapsed += dt;
        Run(tweens[i], m_progress[i]);
    }
}

void SceneryTweenAnimator::Rewind() {
    for (Progress& progress : m_progress) {
        progress.elapsed = 0.0;
    }
}

void SceneryTweenAnimator::Run(const SceneryTween& tween, Progress& progress) {
    // A target that was set and is gone animates nothing; only an unset one means this object.
    Transform* animated = tween.target.isSet() ? tween.target.get() : transform();
    if (animated == nullptr) {
        return;
    }
    if (!progress.captured) {
        progress.captured = true;
        progress.baseRotation = animated->localRotation();
        progress.baseScale = animated->localScale();
    }
    const double clock = progress.elapsed - tween.startDelay;
    if (clock < 0.0) {
        return;
    }
    const TweenTiming timing{tween.duration, tween.ease, tween.loopType, tween.loops};
    switch (tween.kind) {
    case TweenKind::RotateForever: {
        // Wrapped per axis, so a scene left running for hours keeps its precision.
        const Vector3 angles{Wrapped(tween.degreesPerSecond.x, clock), Wrapped(tween.degreesPerSecond.y, clock),
                             Wrapped(tween.degreesPerSecond.z, clock)};
        animated->SetLocalRotation(progress.baseRotation * SpinTurn(angles));
        break;
    }
    case TweenKind::ScalePulse: {
        const float t = timing.At(clock).fraction;
        animated->SetLocalScale(
            Vector3::LerpUnclamped(progress.baseScale, Vector3::Scale(progress.baseScale, tween.pulseScale), t));
        break;
    }
    case TweenKind::MoveBetween:
        animated->SetLocalPosition(Vector3::LerpUnclamped(tween.from, tween.to, timing.At(clock).fraction));
        break;
    case TweenKind::MoveAlongPath: {
        if (!tween.path) {
            break;
        }
        const PathCurve& curve = tween.path->curve();
        if (curve.points().empty()) {
            break;
        }
        const TweenTiming::Sample sample = timing.At(clock);
        animated->SetPosition(curve.PointAt(sample.fraction));
        if (tween.orientToPath) {
            const Vector3 direction = curve.DirectionAt(sample.fraction) * (sample.backwards ? -1.0f : 1.0f);
            if (direction.sqrMagnitude() > 1e-8f) {
                animated->SetRotation(Quaternion::LookRotation(direction, Vector3::up()));
            }
        }
        break;
    }
    }
}

} // namespace tolva
