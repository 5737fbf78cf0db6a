/*
 * Plays keyframed clips on transforms through a state machine. AnimatorSystem calls Advance on
 * each tracked animator, which takes a triggered transition, moves the clock, writes the pose,
 * fires the events passed, and last takes a timed transition. Events run foreign code that may
 * switch, disable or destroy the animator, so Enter and OnDisable raise m_generation, and
 * FireEvents compares it to know when to stop. States are found by name each time, because the
 * public list may change between steps.
 */
#include "platform/animation/animator.hpp"

#include "platform/io/log.hpp"
#include "platform/ui/rect_transform.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tolva {

namespace {

// A loop shorter than this has no time for events; it only holds its pose.
constexpr double kShortestLoop = 1e-6;
// State clocks are sums of frame steps; an event this close to the clock has been reached.
constexpr double kTimeTolerance = 1e-7;

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Clips

Vector3 TransformCurve::Evaluate(float time) const {
    if (keys.empty()) {
        return {};
    }
    if (time <= keys.front().time) {
        return keys.front().value;
    }
    // Finds the first key later than the given time and blends from the one before it: keys of 10
    // at 1 s and 20 at 3 s give 12.5 at 1.5 s. Where two inner keys share a time, the value jumps
    // to the later one at that time.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Keyframe& a = keys[i - 1];
        const Keyframe& b = keys[i];
        if (time < b.time) {
            const float span = b.time - a.time;
            const float t = span > 0.0f ? (time - a.time) / span : 1.0f;
            return Vector3::LerpUnclamped(a.value, b.value, t);
        }
    }
    return keys.back().value;
}

float AnimationClip::duration() const {
    // A set length wins even if keys or events lie beyond it. Otherwise the latest one counts: a
    // last key at 1.5 s and an event at 2 s give 2 s, and an empty clip gives 0.
    if (length > 0.0f) {
        return length;
    }
    float last = 0.0f;
    for (const TransformCurve& curve : curves) {
        if (!curve.keys.empty()) {
            last = std::max(last, curve.keys.back().time);
        }
    }
    for (const AnimationEvent& event : events) {
        last = std::max(last, event.time);
    }
    return last;
}

void AnimationClip::AddCurve(std::string path, AnimatedProperty property, std::vector<Keyframe> keys) {
    // Evaluate and duration rely on keys in time order, so curves put straight into the public
    // list must be sorted already. The stable sort keeps keys with equal times as written, which
    // decides the direction of a jump.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curves.push_back({std::move(path), property, std::move(keys)});
}

void AnimationClip::AddEvent(float time, std::string functionName, std::function<void(GameObject&)> call) {
    // Events may be added in any order; FireEvents sorts those that are due.
    events.push_back({time, std::move(functionName), std::move(call)});
}

void AnimationClip::ReportMissingReceiver(const GameObject& object, const std::string& functionName) {
    Debug::LogWarning("AnimationEvent '" + functionName + "' on '" + object.name + "' has no receiver");
}

// ---------------------------------------------------------------------------------------------------------------
// Animator

Animator::Animator(const Animator& other)
    : Component(other), states(other.states), transitions(other.transitions), updateMode(other.updateMode),
      speed(other.speed) {}

void Animator::AddState(std::string stateName, AnimationClipPtr clip, float stateSpeed) {
    states.push_back({std::move(stateName), std::move(clip), stateSpeed});
}

void Animator::AddTransition(std::string from, std::string trigger, std::string to) {
    // The exit time of 1 matters only with an empty trigger, where the transition is taken at the
    // end of the clip.
    transitions.push_back({std::move(from), std::move(trigger), std::move(to), 1.0f});
}

bool Animator::HasState(std::string_view stateName) const {
    return FindState(stateName) != nullptr;
}

// The first state wins when names repeat. The pointer leads into the states vector, so it must not
// be kept across code that can change that list, such as an event call.
const AnimatorState* Animator::FindState(std::string_view stateName) const {
    for (const AnimatorState& state : states) {
        if (state.name == stateName) {
            return &state;
        }
    }
    return nullptr;
}

void Animator::Awake() {
    AnimatorSystem::Get().Track(*this);
}

void Animator::OnEnable() {
    // A state chosen with Play while the animator was off is kept; the default is entered only
    // when there is none.
    if (m_state.empty() && !states.empty()) {
        Enter(states.front(), 0.0f);
    }
}

void Animator::OnDisable() {
    // Switching an animator off resets it: it starts again from its default state when switched on.
    m_state.clear();
    m_triggers.clear();
    m_time = 0.0;
    // Lets a running FireEvents notice the reset even if the same event switches the animator off
    // and on again.
    ++m_generation;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    const AnimatorState* state = FindState(stateName);
    if (state == nullptr) {
        Debug::LogWarning("Animator on '" + (gameObject() != nullptr ? gameObject()->name : name) + "' has no state '" +
                          std::string(stateName) + "'");
        return;
    }
    // Negative fractions start at 0. Starting a 2 s clip at 0.5 sets the clock to 1 s, and events
    // at or before that point do not fire in the first pass. The pose is written by the next
    // Advance.
    Enter(*state, std::max(0.0f, normalizedTime));
}

void Animator::SetTrigger(std::string_view triggerName) {
    // Setting a trigger again before it is taken has no further effect, so it causes one
    // transition, not two.
    if (!IsTriggerSet(triggerName)) {
        m_triggers.emplace_back(triggerName);
    }
}

void Animator::ResetTrigger(std::string_view triggerName) {
    std::erase(m_triggers, triggerName);
}

bool Animator::IsTriggerSet(std::string_view triggerName) const {
    return std::find(m_triggers.begin(), m_triggers.end(), triggerName) != m_triggers.end();
}

float Animator::normalizedTime() const {
    const AnimatorState* state = FindState(m_state);
    if (state == nullptr) {
        return 0.0f;
    }
    const float length = state->clip != nullptr ? state->clip->duration() : 0.0f;
    // Five seconds into a 2 s clip gives 2.5. A state with no clip or no length counts as finished
    // at once, which lets a timed transition with exit time 1 leave it.
    return length > 0.0f ? static_cast<float>(m_time / length) : 1.0f;
}

void Animator::Enter(const AnimatorState& state, float normalizedTime) {
    const float length = state.clip != nullptr ? state.clip->duration() : 0.0f;
    m_state = state.name;
    m_time = static_cast<double>(normalizedTime) * length;
    // Marks that events at time 0 have not fired yet; Advance uses this for the first step.
    m_freshState = m_time <= 0.0;
    ++m_generation;
}

void Animator::TakeTransitions() {
    for (const AnimatorTransition& transition : transitions) {
        if (transition.trigger.empty() || !(transition.from.empty() || transition.from == m_state) ||
            !IsTriggerSet(transition.trigger)) {
            continue;
        }
        // The trigger is used up even if the target state is unknown. At most one transition is
        // taken per step, and a trigger that matches none stays set for a later state.
        ResetTrigger(transition.trigger);
        if (const AnimatorState* next = FindState(transition.to)) {
            Enter(*next, 0.0f);
        } else {
            Debug::LogWarning("Animator on '" + gameObject()->name + "' has no state '" + transition.to + "'");
        }
        return;
    }
}

void Animator::ApplyPose() const {
    const AnimatorState* state = FindState(m_state);
    if (state == nullptr || state->clip == nullptr) {
        return;
    }
    const AnimationClip& clip = *state->clip;
    const double length = clip.duration();
    double at = m_time;
    // A loop wraps the clock, so 5 s in a 2 s clip shows the pose at 1 s. Other clips stop at
    // their end and hold the last pose.
    if (clip.loop && length > kShortestLoop) {
        at = std::fmod(m_time, length);
    } else {
        at = std::min(m_time, length);
    }
    for (const TransformCurve& curve : clip.curves) {
        // Looked up at each step, so a child that is absent now is skipped and animates once it
        // exists.
        Transform* target = curve.path.empty() ? transform() : transform()->Find(curve.path);
        if (target == nullptr || curve.keys.empty()) {
            continue;
        }
        const Vector3 value = curve.Evaluate(static_cast<float>(at));
        switch (curve.property) {
        case AnimatedProperty::LocalPosition:
            if (auto* rect = dynamic_cast<RectTransform*>(target)) {
                rect->anchoredPosition = {value.x, value.y};
            } else {
                target->SetLocalPosition(value);
            }
            break;
        case AnimatedProperty::LocalEulerAngles:
            target->SetLocalEulerAngles(value);
            break;
        case AnimatedProperty::LocalScale:
            target->SetLocalScale(value);
            break;
        }
    }
}

bool Animator::FireEvents(double from, double to) {
    const AnimatorState* state = FindState(m_state);
    if (state == nullptr || state->clip == nullptr || state->clip->events.empty()) {
        return true;
    }
    // Kept alive here: an event may replace the animator's states.
    const AnimationClipPtr clip = state->clip;
    const double length = clip->duration();

    // Each event is due every time the state's clock crosses it: once for a clip that plays once, at
    // every cycle for a loop. `from` is excluded, `to` included, so nothing fires twice.
    std::vector<std::pair<double, std::size_t>> due;
    if (clip->loop) {
        if (length < kShortestLoop) {
            return true;
        }
        // In the first step of a state `from` is minus infinity, and the maximum turns that into
        // cycle 0. For a 2 s loop moving from 1.9 to 2.6, cycles 0 and 1 are searched, and an
        // event at 0.5 fires once, at 2.5.
        const double firstCycle = std::max(0.0, std::floor(from / length));
        const double lastCycle = std::floor((to + kTimeTolerance) / length);
        for (double cycle = firstCycle; cycle <= lastCycle; cycle += 1.0) {
            for (std::size_t i = 0; i < clip->events.size(); ++i) {
                const double eventTime = clip->events[i].time;
                const double at = cycle * length + eventTime;
                // Both bounds are shifted by the same tolerance, so an event taken slightly early
                // in one step is excluded from the next. Events beyond the clip's length are left
                // out, since they would fall into a later cycle.
                if (eventTime <= length && at > from + kTimeTolerance && at <= to + kTimeTolerance) {
                    due.emplace_back(at, i);
                }
            }
        }
    } else {
        // Capping at the length leaves out events placed after the end, while one exactly at the
        // end still fires in the step that passes it.
        const double end = std::min(to, length);
        for (std::size_t i = 0; i < clip->events.size(); ++i) {
            const double at = clip->events[i].time;
            if (at > from + kTimeTolerance && at <= end + kTimeTolerance) {
                due.emplace_back(at, i);
            }
        }
    }
    // A long step can pass several events, which must fire in clock order. Equal times keep the
    // order in which they were collected, so an event at a loop's end comes before one at the
    // start of the next cycle.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const Ref<Animator> self(this);
    const std::uint64_t generation = m_generation;
    for (const auto& [at, index] : due) {
        const AnimationEvent& event = clip->events[index];
        if (event.call) {
            event.call(*gameObject());
        }
        // The handle is tested first, because members must not be touched once an event has
        // destroyed the animator. Events still due are dropped, not postponed.
        if (!self || isDestroyed() || !isActiveAndEnabled() || m_generation != generation) {
            return false;
        }
    }
    return true;
}

void Animator::Advance(float deltaTime) {
    if (states.empty() || !isActiveAndEnabled()) {
        return;
    }
    // Also covers a states list that was replaced without the current state's name in it.
    if (m_state.empty() || FindState(m_state) == nullptr) {
        Enter(states.front(), 0.0f);
    }
    // Taken before the clock moves, so a state entered by a trigger already receives this step's
    // time.
    TakeTransitions();
    const AnimatorState* state = FindState(m_state);
    if (state == nullptr) {
        return;
    }
    // Minus infinity lets an event at time 0 pass the test that otherwise excludes the starting
    // time.
    const double before = m_freshState ? -std::numeric_limits<double>::infinity() : m_time;
    m_freshState = false;
    // A step of 0.02 s with state speed 2 and animator speed 0.5 adds 0.02 s. A negative product
    // adds nothing, so the clock never runs backwards.
    m_time += std::max(0.0, static_cast<double>(deltaTime) * state->speed * speed);
    // Written before the events fire, so their calls see the transforms of this step.
    ApplyPose();
    if (!FireEvents(before, m_time)) {
        return;
    }
    for (const AnimatorTransition& transition : transitions) {
        // Here `from` has to name the current state; an empty one does not stand for any state as
        // it does with triggers.
        if (transition.trigger.empty() && transition.from == m_state && normalizedTime() >= transition.exitTime) {
            if (const AnimatorState* next = FindState(transition.to)) {
                // The next state begins at 0 and time past the exit point is not carried over. Its
                // pose is written at once, so the old one is not left showing until the next step.
                Enter(*next, 0.0f);
                ApplyPose();
            }
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// AnimatorSystem

AnimatorSystem& AnimatorSystem::Get() {
    return Engine::Get().System<AnimatorSystem>();
}

void AnimatorSystem::Track(Animator& animator) {
    // Keeps an animator from being listed twice, which would advance it twice per frame.
    for (const Ref<Animator>& tracked : m_animators) {
        if (tracked.get() == &animator) {
            return;
        }
    }
    m_animators.emplace_back(&animator);
}

void AnimatorSystem::AfterSequences(float scaledDt, float unscaledDt) {
    // By index over a copy: an animation event may create animators, or destroy them.
    const std::vector<Ref<Animator>> animators = m_animators;
    for (const Ref<Animator>& handle : animators) {
        Animator* animator = handle.get();
        if (animator != nullptr && !animator->isDestroyed()) {
            animator->Advance(animator->updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDt : scaledDt);
        }
    }
    // Runs on the live list after the loop, so animators tracked during the loop are kept and get
    // their first step in the next call.
    std::erase_if(m_animators, [](const Ref<Animator>& handle) { return !handle; });
}

} // namespace tolva
