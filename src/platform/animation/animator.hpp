#pragma once

// Keyframed animation of an object's transforms, with a small state machine of named states and
// triggers. Animators advance once a frame right after the timed sequences, in scaled time (or real
// time for menus that animate while the game is paused), and fire their clips' events then.

#include "platform/core/engine.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/ref.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

struct Keyframe {
    float time = 0.0f;
    Vector3 value;
};

enum class AnimatedProperty {
    LocalPosition,    // on a UI object: its anchoredPosition (x, y)
    LocalEulerAngles, // degrees, interpolated as written (350 to 10 turns the long way)
    LocalScale,
};

// One property of one transform over time, interpolated linearly between keys and held past the ends.
struct TransformCurve {
    // The animator's own object when empty, else a child path as Transform::Find takes it ("Body/Door").
    std::string path;
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    std::vector<Keyframe> keys;

    Vector3 Evaluate(float time) const;
};

// An operation that a clip calls at a set time. It receives the animator's object, so every copy of an
// animated object calls into its own components.
struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    std::function<void(GameObject&)> call;
};

// Shared by every animator that plays it, like other assets: it holds no references into a scene.
class AnimationClip {
public:
    std::string name;
    // Seconds; 0 takes the time of the last key or event.
    float length = 0.0f;
    bool loop = false;
    std::vector<TransformCurve> curves;
    std::vector<AnimationEvent> events;

    float duration() const;
    void AddCurve(std::string path, AnimatedProperty property, std::vector<Keyframe> keys);
    void AddEvent(float time, std::string functionName, std::function<void(GameObject&)> call);
    // An event that calls an operation of the first T on the animator's object; without one the event
    // is logged as having no receiver.
    template <class T, class M>
        requires std::derived_from<T, M> && std::derived_from<T, Component>
    void AddEvent(float time, std::string functionName, void (M::*method)()) {
        std::string label = functionName;
        AddEvent(time, std::move(functionName), [method, label](GameObject& go) {
            if (T* receiver = go.GetComponent<T>()) {
                (receiver->*method)();
            } else {
                ReportMissingReceiver(go, label);
            }
        });
    }

    static void ReportMissingReceiver(const GameObject& object, const std::string& functionName);
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

struct AnimatorState {
    std::string name;
    AnimationClipPtr clip;
    float speed = 1.0f;
};

// Moves from `from` (empty: from any state) to `to` when `trigger` is set; a transition without a
// trigger is taken when the state's normalised time reaches `exitTime`.
struct AnimatorTransition {
    std::string from;
    std::string trigger;
    std::string to;
    float exitTime = 1.0f;
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator : public Component {
public:
    Animator() = default;
    // A copy has the states and transitions; it starts afresh in its default state.
    Animator(const Animator& other);

    // The first state is the default one, entered whenever the animator is enabled.
    std::vector<AnimatorState> states;
    // Checked in this order; the first that applies is taken.
    std::vector<AnimatorTransition> transitions;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    float speed = 1.0f;

    void AddState(std::string stateName, AnimationClipPtr clip, float stateSpeed = 1.0f);
    void AddTransition(std::string from, std::string trigger, std::string to);
    bool HasState(std::string_view stateName) const;

    // Switches to the state at once and starts it at this fraction of its clip. An unknown state is logged.
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    // Set until a transition takes it or it is reset.
    void SetTrigger(std::string_view triggerName);
    void ResetTrigger(std::string_view triggerName);
    bool IsTriggerSet(std::string_view triggerName) const;

    // Empty before the first state is entered.
    const std::string& currentState() const { return m_state; }
    bool IsInState(std::string_view stateName) const { return m_state == stateName; }
    // Time in the current state in clip lengths: a looping state counts up through its cycles, a finished
    // one passes 1 and holds its last pose.
    float normalizedTime() const;

    // One step of `deltaTime` seconds: transitions, time, pose, events. The animator system calls it.
    void Advance(float deltaTime);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    const AnimatorState* FindState(std::string_view stateName) const;
    void Enter(const AnimatorState& state, float normalizedTime);
    void TakeTransitions();
    void ApplyPose() const;
    // Fires the events between two state times; false when an event ended this step (the animator
    // changed state, was switched off or destroyed).
    bool FireEvents(double from, double to);

    std::string m_state;
    double m_time = 0.0;       // seconds since the state began, not wrapped
    bool m_freshState = false; // events at the state's very start are still due
    std::uint64_t m_generation = 0;
    std::vector<std::string> m_triggers;
};

// Advances every animator after the timed sequences.
class AnimatorSystem : public EngineSystem {
public:
    static AnimatorSystem& Get();
    void Track(Animator& animator);
    void AfterSequences(float scaledDt, float unscaledDt) override;

private:
    std::vector<Ref<Animator>> m_animators;
};

} // namespace tolva
