/*
 * Moves a Transform along a curve by sampling elapsed scaled time. Update adds the frame's delta
 * to m_elapsed, timing() turns that into a fraction and a direction of travel, and Apply writes
 * position and, if asked, rotation. Play, Pause and Kill only change flags and the clock that
 * Update reads, so a stopped tween leaves its object where it was.
 */
#include "platform/kits/tweens/path_tween.hpp"

#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

namespace tolva {

PathTween* PathTween::MoveAlongPath(Transform* target, std::vector<Vector3> points, float duration, PathType type) {
    if (target == nullptr) {
        Debug::LogWarning("PathTween::MoveAlongPath: no object to move");
        return nullptr;
    }
    auto* tween = target->gameObject()->AddComponent<PathTween>();
    tween->target = target;
    tween->points = std::move(points);
    tween->pathType = type;
    tween->duration = duration;
    // Playing here sets m_everPlayed, so a tween paused or killed before its Start is not set
    // going again by playOnStart.
    tween->Play();
    return tween;
}

PathTween* PathTween::MoveAlongPath(Transform* target, TweenPath* route, float duration) {
    if (target == nullptr || route == nullptr) {
        Debug::LogWarning("PathTween::MoveAlongPath: no object to move or no path");
        return nullptr;
    }
    auto* tween = target->gameObject()->AddComponent<PathTween>();
    tween->target = target;
    tween->path = route;
    tween->duration = duration;
    tween->Play();
    return tween;
}

void PathTween::Start() {
    if (playOnStart && !m_everPlayed) {
        Play();
    }
}

void PathTween::Update() {
    if (!m_playing) {
        return;
    }
    m_elapsed += Time::deltaTime();
    const TweenTiming::Sample sample = timing().At(m_elapsed);
    Apply(sample);
    if (sample.finished) {
        // Both flags change before the callback, so an onComplete that calls Play restarts from
        // zero and keeps running.
        m_playing = false;
        m_complete = true;
        onComplete();
    }
}

void PathTween::Play() {
    // A 2-second tween paused at 0.5 resumes at 0.5; killed at 0.5, it restarts at 0.
    if (m_complete || m_killed) {
        m_elapsed = 0.0;
        m_complete = false;
        m_killed = false;
    }
    if (duration <= 0.0f) {
        Debug::LogWarning("PathTween on '" + gameObject()->name + "' has no duration");
    }
    m_playing = true;
    m_everPlayed = true;
    // Put the object on the path at once, so it is never seen where it stood before.
    Apply(timing().At(m_elapsed));
}

void PathTween::Pause() {
    m_playing = false;
}

void PathTween::Kill() {
    m_playing = false;
    m_killed = true;
}

Transform* PathTween::Moved() const {
    // A target that was set and is gone moves nothing; only an unset one means this object.
    return target.isSet() ? target.get() : transform();
}

void PathTween::Apply(const TweenTiming::Sample& sample) {
    Transform* moved = Moved();
    if (moved == nullptr) {
        return;
    }
    const PathCurve* curve = nullptr;
    if (path) {
        curve = &path->curve();
    } else {
        // Comparing on each call picks up edits to the public `points` or `pathType` mid-run.
        if (m_pointsCurve.type() != pathType || m_pointsCurve.points() != points) {
            m_pointsCurve = PathCurve(points, pathType);
        }
        curve = &m_pointsCurve;
    }
    // With no points the object stays put, yet Update still counts time and completes.
    if (curve->points().empty()) {
        return;
    }
    moved->SetPosition(curve->PointAt(sample.fraction));
    if (orientToPath) {
        Vector3 direction = curve->DirectionAt(sample.fraction);
        if (sample.backwards) {
            direction = -direction;
        }
        // Directions no longer than 0.0001 keep the previous rotation, as they give no usable
        // heading.
        if (direction.sqrMagnitude() > 1e-8f) {
            moved->SetRotation(Quaternion::LookRotation(direction, Vector3::up()));
        }
    }
}

} // namespace tolva
