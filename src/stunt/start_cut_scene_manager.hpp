#pragma once

#include "platform/animation/animator.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/graphics/camera.hpp"

namespace tolva {

class StartAnimation;

// The character cut scene before the fly-over: the figure animates in front of its own camera, falls
// into its idle pose after a while, and the clip hands over to the fly-over when the race should start.
class StartCutSceneManager : public Component {
public:
    Ref<GameObject> stickMan;           // the figure, with an animator that has an "Idle" state; optional
    Ref<Camera> _MainCam;               // off during the cut scene; optional
    Ref<StartAnimation> startAnimation; // optional
    Ref<Animator> m_Animator;           // on this object; plays the cut scene

    void Awake() override;
    void Start() override;
    void Refs(RefVisitor& visitor) override { visitor(stickMan, _MainCam, startAnimation, m_Animator); }

    void PlayAnimation();
    void StartCountDown();

private:
    Sequence IdleAfterIntro();
};

} // namespace tolva
