#pragma once

#include "platform/core/object.hpp"
#include "platform/kits/tweens/tween_path.hpp"

#include <vector>

namespace tolva {

// Animates a piece of scenery with a list of tweens that run while the animator is enabled and its
// object active, and hold where they are while it is not.
class SceneryTweenAnimator : public Component {
public:
    enum class TweenKind { MoveAlongPath, RotateForever, ScalePulse, MoveBetween };

    struct SceneryTween {
        TweenKind kind = TweenKind::RotateForever;
        Ref<Transform> target;   // what is animated; the animator's object when unset
        float startDelay = 0.0f; // seconds before this tween begins
        // MoveAlongPath, ScalePulse and MoveBetween run on this clock.
        float duration = 1.0f;
        TweenEase ease = TweenEase::InOutSine;
        TweenLoop loopType = TweenLoop::PingPong;
        int loops = -1;
        // MoveAlongPath
        Ref<TweenPath> path;
        bool orientToPath = false;
        // RotateForever: degrees per second about the target's own axes
        Vector3 degreesPerSecond{0.0f, 90.0f, 0.0f};
        // ScalePulse: the peak scale as a factor of the target's own scale
        Vector3 pulseScale{1.2f, 1.2f, 1.2f};
        // MoveBetween: local positions of the two ends
        Vector3 from;
        Vector3 to;

        void VisitRefs(RefVisitor& visitor) { visitor(target, path); }
    };

    std::vector<SceneryTween> tweens;

    void Update() override;
    void Refs(RefVisitor& visitor) override { visitor(tweens); }

    // Sends every tween back to its beginning (the objects move there at the next update).
    void Rewind();

private:
    struct Progress {
        double elapsed = 0.0;
        bool captured = false; // the target's own rotation and scale were taken
        Quaternion baseRotation;
        Vector3 baseScale = Vector3::one();
    };

    void Run(const SceneryTween& tween, Progress& progress);

    std::vector<Progress> m_progress;
};

} // namespace tolva
