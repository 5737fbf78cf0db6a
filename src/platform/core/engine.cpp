// The engine itself: its systems, the delivery of lifecycle calls (Awake, OnEnable, Start, OnDisable)
// and the frame loop. Each other job has a file of its own: component, game_object, transform,
// destruction, instantiate and scene_manager.

#include "platform/core/engine.hpp"

#include "platform/core/input.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <unordered_set>

namespace tolva {

namespace {

// Set by the constructor and cleared at the very end of the destructor, so handlers that run
// during shutdown can still reach the engine through Get.
Engine* g_engine = nullptr;

// Gives null for an owner that is not a component, and for a null owner.
const Component* AsComponent(const SequenceOwner* owner) {
    return dynamic_cast<const Component*>(owner);
}

} // namespace

Engine::Engine() {
    assert(g_engine == nullptr && "one engine at a time");
    g_engine = this;
    // These clocks are statics that outlive an engine, so each new one has to wind them back, or a
    // second run in the same process would start with the first one's time and time scale.
    Time::s_deltaTime = 0.0f;
    Time::s_unscaledDeltaTime = 0.0f;
    Time::s_fixedDeltaTime = kDefaultFixedDeltaTime;
    Time::s_time = 0.0;
    Time::s_realtime = 0.0;
    Time::s_frameCount = 0;
    Time::s_timeScale = 1.0f;
    Input::Reset();
    m_scheduler.SetClock({0.0, 0.0, 0});
    detail::SceneChanged();
}

Engine::~Engine() {
    // Set before any handler can run: objects created from here on are born destroyed.
    m_tearingDown = true;
    m_pendingScene.reset();
    // Everything goes, the persistent scene too, so components can unhook their static handlers.
    for (GameObject* go : objects()) {
        if (go->parentObject() == nullptr) {
            MarkTreeDestroyed(*go);
        }
    }
    // Objects go while the systems still exist, because their OnDisable and OnDestroy handlers may
    // use them. The scheduler and the templates follow, and the systems come last.
    DestroyMarked();
    m_scheduler.Clear();
    m_templates.clear();
    m_systems.clear();
    // Popping from the back deletes the systems in reverse order of creation, so one that was
    // created later can still use an earlier one in its destructor.
    while (!m_ownedSystems.empty()) {
        m_ownedSystems.pop_back();
    }
    g_engine = nullptr;
    detail::SceneChanged();
}

Engine& Engine::Get() {
    assert(g_engine != nullptr && "no engine is running");
    return *g_engine;
}

bool Engine::Exists() {
    return g_engine != nullptr;
}

void Engine::AddSystem(EngineSystem* system) {
    // Adding a system twice has no effect; a second entry would give it every frame call twice.
    if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end()) {
        m_systems.push_back(system);
    }
}

void Engine::RemoveSystem(EngineSystem* system) {
    m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), system), m_systems.end());
}

GameObject& Engine::AdoptObject(std::unique_ptr<GameObject> object) {
    GameObject& adopted = *object;
    auto& list = adopted.m_state == GameObject::State::Template ? m_templates : m_objects;
    // The size before the push is the index the object is about to take, and OwnerOf relies on it.
    adopted.m_slot = list.size();
    list.push_back(std::move(object));
    detail::SceneChanged();
    detail::HookCandidatesChanged();
    if (adopted.m_state == GameObject::State::Pending) {
        m_pendingAwake.push_back(&adopted);
    }
    return adopted;
}

// The state picks the list and m_slot the entry, so both must match where the object really sits.
// The result refers into the vector and is good only until that list grows or is compacted.
std::unique_ptr<GameObject>& Engine::OwnerOf(const GameObject& object) {
    auto& list = object.m_state == GameObject::State::Template ? m_templates : m_objects;
    return list[object.m_slot];
}

void Engine::EndBatch() {
    assert(m_batchDepth > 0);
    // Only the outermost batch wakes anything: with two batches open, the first EndBatch takes the
    // depth from 2 to 1 and the second from 1 to 0.
    if (--m_batchDepth == 0) {
        AwakenPending();
    }
}

void Engine::AwakenPending() {
    std::vector<GameObject*> batch;
    // The swap leaves the member list empty, so objects adopted while Awake handlers run collect
    // there and do not disturb this walk. The whole batch turns Live before the first handler
    // runs.
    batch.swap(m_pendingAwake);
    for (GameObject* go : batch) {
        go->m_state = GameObject::State::Live;
    }
    // Objects torn down by an earlier Awake are gone; test liveness through their handles.
    std::vector<Ref<GameObject>> handles(batch.begin(), batch.end());
    for (const Ref<GameObject>& handle : handles) {
        GameObject* go = handle.get();
        if (go != nullptr && !go->isDestroyed() && go->m_activeInHierarchy) {
            Awaken(*go);
        }
    }
}

// Gives each component Awake once and then OnEnable, in component order. The loop goes by index
// and reads the size again on each pass because a handler may add components, which are then
// reached in the same walk.
void Engine::Awaken(GameObject& go) {
    for (std::size_t i = 0; i < go.m_components.size(); ++i) {
        Component* c = go.m_components[i].get();
        if (go.isDestroyed() || !go.m_activeInHierarchy) {
            return;
        }
        if (c->isDestroyed()) {
            continue;
        }
        if (!c->m_awoken) {
            // Flags are set before the handler is called, here and for OnEnable, so a handler that
            // leads back into this method cannot trigger the same call twice.
            c->m_awoken = true;
            c->Awake();
        }
        // Awake may have destroyed or deactivated its own object; without this second look
        // OnEnable would reach a component that is no longer active.
        if (go.isDestroyed() || !go.m_activeInHierarchy) {
            return;
        }
        // A disabled component has had its Awake by now but gets neither OnEnable nor a place in
        // the start queue.
        if (c->m_enabled && !c->m_enableDelivered && !c->isDestroyed()) {
            c->m_enableDelivered = true;
            c->OnEnable();
            QueueStart(*c);
        }
    }
}

void Engine::Deliver(GameObject& go, bool nowActive) {
    if (nowActive) {
        Awaken(go);
        return;
    }
    for (std::size_t i = 0; i < go.m_components.size(); ++i) {
        if (go.m_activeInHierarchy) {
            return; // switched back on by an earlier handler
        }
        Component* c = go.m_components[i].get();
        // OnDisable goes only to components that received OnEnable, which keeps the two calls in
        // pairs even when activity flips back and forth inside handlers.
        if (c->m_enableDelivered) {
            c->m_enableDelivered = false;
            c->OnDisable();
        }
    }
}

// A component that has started never queues again, and one already waiting is not queued twice.
// The queue holds handles because a component may be deleted before its turn.
void Engine::QueueStart(Component& component) {
    if (!component.m_started && !component.m_startQueued) {
        component.m_startQueued = true;
        m_startQueue.emplace_back(&component);
    }
}

void Engine::StopSequencesOf(const std::vector<GameObject*>& objects) {
    if (m_scheduler.TaskCount() == 0 || objects.empty()) {
        return;
    }
    // The set makes each task's check a single lookup however many objects stop at once. Sequences
    // whose owner is not a component carry on.
    std::unordered_set<const GameObject*> set(objects.begin(), objects.end());
    m_scheduler.StopWhere([&set](const SequenceOwner* owner) {
        const Component* c = AsComponent(owner);
        return c != nullptr && set.count(c->gameObject()) != 0;
    });
}

void Engine::RunStarts() {
    std::vector<Ref<Component>> queue;
    // A component queued by a Start handler lands in the emptied member queue and so waits for the
    // next frame.
    queue.swap(m_startQueue);
    for (const Ref<Component>& handle : queue) {
        Component* c = handle.get();
        if (c == nullptr) {
            continue;
        }
        // Cleared before the checks, so a component passed over because it is disabled or inactive
        // can be queued again at its next OnEnable.
        c->m_startQueued = false;
        if (c->m_started || c->isDestroyed() || !c->m_enabled || !c->gameObject()->m_activeInHierarchy) {
            continue;
        }
        c->m_started = true;
        c->Start();
    }
}

const std::vector<Engine::HookCandidate>& Engine::CandidatesFor(std::uint8_t hookBit) {
    // The hook bit must be a single one of the lowest three: 1, 2 and 4 give entries 0, 1 and 2. A
    // fresh entry has version 0 while the global count starts at 1, so the first call always
    // gathers.
    HookCandidates& candidates = m_hookCandidates[std::countr_zero(hookBit)];
    if (candidates.version != detail::g_hookCandidatesVersion) {
        candidates.version = detail::g_hookCandidatesVersion;
        candidates.components.clear();
        for (const auto& owned : m_objects) {
            if (owned == nullptr || (owned->m_emptyHooks & hookBit) != 0) {
                continue;
            }
            // The cast selects the handle slot in the Object base, which indexes g_activeBySlot.
            // GameObject's own m_slot is its place in the engine's list, a different number.
            const std::uint32_t slot = static_cast<const Object&>(*owned).m_slot;
            const std::size_t first = candidates.components.size();
            for (const auto& c : owned->m_components) {
                if ((c->m_emptyHooks & hookBit) == 0) {
                    candidates.components.push_back({c.get(), slot, 0});
                }
            }
            // An object whose candidates sit at 4, 5 and 6 gets 7 in each. When it is inactive,
            // the walk sets its index to 6 and the loop's increment moves on to 7.
            const auto end = static_cast<std::uint32_t>(candidates.components.size());
            for (std::size_t i = first; i < end; ++i) {
                candidates.components[i].objectEnd = end;
            }
        }
    }
    return candidates.components;
}

// Calls the hook on each started, enabled component of active objects. A set bit in m_emptyHooks
// means that hook is known to do nothing, which is learned by calling it once and looking at the
// bit afterwards.
template <class Hook>
void Engine::ForEachRunning(std::uint8_t hookBit, Hook hook) {
    // The candidates are gathered only here, before the walk: objects and components a hook creates wait
    // for the next frame (they have not started), and nothing is deleted before the frame ends. A
    // destroyed object's components are marked destroyed with it.
    const std::vector<HookCandidate>& candidates = CandidatesFor(hookBit);
    const std::size_t count = candidates.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (detail::g_activeBySlot[candidates[i].objectSlot] == 0) {
            // No hook runs while an inactive object's components are passed by, so none of them can
            // wake it: all of them are passed by together.
            i = candidates[i].objectEnd - 1;
            continue;
        }
        Component* c = candidates[i].component;
        GameObject* go = c->m_gameObject;
        // The masks are read again here because they may have changed since the candidates were
        // gathered.
        if (((go->m_emptyHooks | c->m_emptyHooks) & hookBit) != 0) {
            continue;
        }
        if (c->m_started && c->m_enabled && !c->m_destroyed) {
            hook(*c);
            if ((c->m_emptyHooks & hookBit) != 0) {
                // The base hook ran: once every component of the object has shown its hook empty, the
                // object drops out of the candidates when they are next gathered.
                std::uint8_t empty = 0xff;
                // Only bits set in every component survive: masks 011 and 110 leave 010, so just
                // the middle hook counts as empty for the whole object.
                for (const auto& other : go->m_components) {
                    empty &= other->m_emptyHooks;
                }
                go->m_emptyHooks = empty;
                detail::HookCandidatesChanged();
            }
        }
    }
}

void Engine::FixedStep() {
    const float fixed = Time::s_fixedDeltaTime;
    const float frameDelta = Time::s_deltaTime;
    // FixedUpdate and the physics systems see the fixed step as deltaTime; the frame's own value
    // is put back below for Update and what follows.
    Time::s_deltaTime = fixed;
    ForEachRunning(Component::kFixedUpdateHook, [](Component& c) { c.FixedUpdate(); });
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->PhysicsStep(fixed);
    }
    Time::s_deltaTime = frameDelta;
}

void Engine::Frame(double realDeltaSeconds) {
    realDeltaSeconds = std::max(0.0, realDeltaSeconds);
    // At time scale 1, a hitch of 1 s counts as 1/3 s of scaled time, and at scale 0.5 as 1/6 s.
    // The unscaled delta and the real clock still take the full second.
    const double scaled = std::min(realDeltaSeconds, static_cast<double>(Time::maximumDeltaTime)) * Time::s_timeScale;
    Time::s_unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
    Time::s_deltaTime = static_cast<float>(scaled);
    Time::s_realtime += realDeltaSeconds;
    Time::s_time += scaled;
    ++Time::s_frameCount;
    m_scheduler.SetClock({Time::s_time, Time::s_realtime, Time::s_frameCount});

    // 1. input
    Input::BeginFrame();
    // 2. Start
    RunStarts();
    // 3. physics
    m_fixedAccumulator += scaled;
    const double fixed = Time::s_fixedDeltaTime;
    int steps = 0;
    // With frames of 1/60 s and steps of 0.02 s, the first frame runs no step and the next five
    // run one each. The sixth arrives at 0.02 only up to rounding, which the tolerance absorbs.
    while (m_fixedAccumulator + kTimeTolerance >= fixed && steps < Time::maximumFixedStepsPerFrame) {
        FixedStep();
        m_fixedAccumulator -= fixed;
        ++steps;
    }
    if (m_fixedAccumulator + kTimeTolerance >= fixed) {
        // Whole steps beyond the limit are dropped and the fraction is kept: from 1/3 s, five
        // steps leave about 0.233, which becomes about 0.013.
        m_fixedAccumulator = std::fmod(m_fixedAccumulator, fixed);
    }
    // 4. Update
    ForEachRunning(Component::kUpdateHook, [](Component& c) { c.Update(); });
    // 5. sequences, delayed calls, animators
    m_scheduler.Tick();
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->AfterSequences(Time::s_deltaTime, Time::s_unscaledDeltaTime);
    }
    // 6. LateUpdate
    ForEachRunning(Component::kLateUpdateHook, [](Component& c) { c.LateUpdate(); });
    // 7. render
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->Render();
    }
    // 8. destruction, scene change, end of frame
    DestroyMarked();
    if (m_pendingScene) {
        // Starting at 2, the count reaches 1 at the first frame end (progress 0.45) and 0 at the
        // second (0.9); the third changes the scene.
        if (m_pendingScene->framesLeft > 0) {
            --m_pendingScene->framesLeft;
            if (m_pendingScene->operation) {
                m_pendingScene->operation->progress = m_pendingScene->framesLeft == 1 ? 0.45f : 0.9f;
            }
        } else {
            // Moved out and cleared first, so a load requested by handlers during ChangeScene is
            // kept as a new pending one instead of being wiped afterwards.
            PendingScene pending = std::move(*m_pendingScene);
            m_pendingScene.reset();
            ChangeScene(pending.name);
            if (pending.operation) {
                pending.replaced.push_back(std::move(pending.operation));
            }
            for (const auto& operation : pending.replaced) {
                operation->progress = 1.0f;
                operation->isDone = true;
            }
        }
    }
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->EndOfFrame();
    }
}

namespace detail {

// Needs a running engine, since Get asserts one.
ObjectRange LoadedObjects() {
    return Engine::Get().objects();
}

} // namespace detail

} // namespace tolva
