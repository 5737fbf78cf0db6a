#pragma once

#include "platform/core/bound_action.hpp"
#include "platform/core/object.hpp"
#include "platform/kits/tweens/tween_path.hpp"

#include <vector>

namespace tolva {

// Moves an object along a path over a set time, in scaled time: once, or looping from the start, or
// back and forth. It also serves as the handle of the tween: Play, Pause, Kill.
class PathTween : public Component {
public:
    Ref<Transform> target;                    // what moves; this object when unset
    Ref<TweenPath> path;                      // the route; `points` when unset
    std::vector<Vector3> points;              // world positions of the route when there is no path
    PathType pathType = PathType::CatmullRom; // how `points` are joined
    float duration = 1.0f;                    // seconds of one run
    TweenEase ease = TweenEase::Linear;
    TweenLoop loopType = TweenLoop::None;
    int loops = -1;            // runs in all when looping (a ping-pong leg counts as one); -1 forever
    bool orientToPath = false; // turn the object to face its direction of travel
    bool playOnStart = true;
    BoundAction onComplete; // after the last run; never for a tween that loops for ever

    // Adds a playing tween to the target's object that moves it through `points` in `duration` seconds.
    static PathTween* MoveAlongPath(Transform* target, std::vector<Vector3> points, float duration,
                                    PathType type = PathType::CatmullRom);
    // The same along a path in the scene, which it keeps following if its nodes move.
    static PathTween* MoveAlongPath(Transform* target, TweenPath* path, float duration);

    void Start() override;
    void Update() override;
    void Refs(RefVisitor& visitor) override { visitor(target, path); }

    // Starts, or resumes after Pause; a finished or killed tween starts over.
    void Play();
    void Pause();
    // Stops the tween where it is, without its completion call.
    void Kill();

    bool isPlaying() const { return m_playing; }
    bool isComplete() const { return m_complete; }
    double elapsed() const { return m_elapsed; }
    TweenTiming timing() const { return {duration, ease, loopType, loops}; }

private:
    void Apply(const TweenTiming::Sample& sample);
    Transform* Moved() const;

    double m_elapsed = 0.0;
    bool m_playing = false;
    bool m_complete = false;
    bool m_killed = false;
    bool m_everPlayed = false;
    // The curve through `points`, rebuilt when they change.
    PathCurve m_pointsCurve;
};

} // namespace tolva
