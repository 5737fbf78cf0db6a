#pragma once

#include "platform/core/object.hpp"

namespace tolva {

class TweenPath;

// Flies a plane or a flock of birds along this object's path, round and round.
class AnimationManager : public Component {
public:
    enum class AnimType : int { FlyPlane = 0, FlyBirds = 1, FlyBalloon = 2 };

    AnimType animType = AnimType::FlyPlane;
    Ref<GameObject> _Target; // what flies
    float moveSpeed = 15.0f; // seconds for one run along the path
    Ref<TweenPath> _Path;    // found at start, in this object or its children

    void Start() override;
    void Refs(RefVisitor& visitor) override { visitor(_Target, _Path); }
};

} // namespace tolva
