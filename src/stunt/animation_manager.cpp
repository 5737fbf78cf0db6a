/*
 * Start looks up the path and, for a plane or birds, sets one endless tween going that carries the
 * target along it.
 */
#include "stunt/animation_manager.hpp"

#include "platform/kits/tweens/path_tween.hpp"
#include "platform/kits/tweens/tween_path.hpp"

namespace tolva {

void AnimationManager::Start() {
    _Path = GetComponentInChildren<TweenPath>();
    // A balloon still gets its _Path looked up, but no tween is made for it.
    if (animType != AnimType::FlyPlane && animType != AnimType::FlyBirds) {
        return;
    }
    if (!_Target || !_Path) {
        return;
    }
    PathTween* tween = PathTween::MoveAlongPath(_Target->transform(), _Path->nodePoints(), moveSpeed, _Path->pathType);
    if (tween == nullptr) {
        return;
    }
    tween->orientToPath = true;
    tween->ease = TweenEase::Linear;
    tween->loopType = TweenLoop::Restart;
    tween->loops = -1;
}

} // namespace tolva
