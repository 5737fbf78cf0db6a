#include "platform/kits/tweens/scenery_tween_animator.hpp"

#include "platform/core/engine.hpp"

#include <cmath>

namespace tolva {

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
        const auto wrap = [clock](float speed) {
            return static_cast<float>(std::fmod(static_cast<double>(speed) * clock, 360.0));
        };
        const Vector3 angles{wrap(tween.degreesPerSecond.x), wrap(tween.degreesPerSecond.y),
                             wrap(tween.degreesPerSecond.z)};
        animated->SetLocalRotation(progress.baseRotation * Quaternion::Euler(angles));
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
