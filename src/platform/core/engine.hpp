#pragma once

// The frame loop, time, scenes, and the hooks through which physics, animation, audio and the renderer
// join the frame.
//
// Handlers run user code while the engine is in the middle of its own work (tearing a tree down,
// switching activity, replacing a scene). The rules that keep that safe, each pinned by a test:
//   - An object counted as destroyed stays in the tree it is deleted with: SetParent refuses to move it,
//     and nothing can be created under it or moved under it (logged). A refused GameObject::Create still
//     returns an object, already destroyed, which never joins the frame and goes with this frame's
//     destruction. While the engine itself shuts down every new object is created that way.
//   - A tree is deleted as it stands after its OnDisable and OnDestroy handlers ran, not as it was
//     collected before them.
//   - While a scene is replaced the incoming scene is already current: objects the old scene's handlers
//     create belong to the incoming scene and go with its own replacement.
//   - SetActive ends the sequences of what went inactive first, then delivers OnDisable or OnEnable in
//     tree order, each object according to the state it is in when its turn comes; a handler that switches
//     the tree back leaves every component enabled or disabled as its object now is.
//   - A load requested while another is pending replaces it; the replaced request's AsyncOperation
//     finishes (progress 1, isDone) when the replacing load is done, and the new operation reports its
//     own progress from 0.

#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// Game time. The engine writes it; game code reads it and sets the time scale.
class Time {
public:
    // Scaled seconds of this frame; inside FixedUpdate it is fixedDeltaTime.
    static float deltaTime() { return s_deltaTime; }
    static float unscaledDeltaTime() { return s_unscaledDeltaTime; }
    static float fixedDeltaTime() { return s_fixedDeltaTime; }
    // Scaled seconds since the engine started.
    static float time() { return static_cast<float>(s_time); }
    static double timeAsDouble() { return s_time; }
    static float realtimeSinceStartup() { return static_cast<float>(s_realtime); }
    static double realtimeAsDouble() { return s_realtime; }
    static std::uint64_t frameCount() { return s_frameCount; }
    static float timeScale() { return s_timeScale; }
    // 0 pauses physics and scaled waits; takes effect from the next frame.
    static void SetTimeScale(float scale) { s_timeScale = scale < 0.0f ? 0.0f : scale; }
    // A frame longer than this is counted as this long in scaled time, so a hitch is not a leap.
    static constexpr float maximumDeltaTime = 1.0f / 3.0f;
    static constexpr int maximumFixedStepsPerFrame = 5;

private:
    friend class Engine;
    static inline float s_deltaTime = 0.0f;
    static inline float s_unscaledDeltaTime = 0.0f;
    static inline float s_fixedDeltaTime = 0.02f;
    static inline double s_time = 0.0;
    static inline double s_realtime = 0.0;
    static inline std::uint64_t s_frameCount = 0;
    static inline float s_timeScale = 1.0f;
};

// A part of the engine that joins the frame at fixed points (physics, animation, audio, rendering).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // One physics step of fixedDeltaTime, after every FixedUpdate: step the world, then deliver notices.
    virtual void PhysicsStep(float /*dt*/) {}
    // After sequences and delayed calls resumed: animators advance here in scaled time.
    virtual void AfterSequences(float /*scaledDt*/, float /*unscaledDt*/) {}
    // After LateUpdate.
    virtual void Render() {}
    // Last thing in the frame, after destruction and scene changes.
    virtual void EndOfFrame() {}
};

struct AsyncOperation {
    float progress = 0.0f; // 0..1
    bool isDone = false;
};

struct Scene {
    std::string name;
    int buildIndex = -1;
    bool isLoaded = false;
};

class SceneManager {
public:
    using Builder = std::function<void()>;

    // Scene builders are registered once per process, by name; the order of registration is the build order.
    static void Register(std::string name, Builder builder);
    static bool IsRegistered(std::string_view name);
    static std::vector<std::string> RegisteredNames();

    // Replaces the active scene at the end of this frame. An unknown name is logged and ignored.
    static void LoadScene(std::string_view name);
    // Loads over at least two frames; progress moves from 0 to 1 and isDone turns true when the new
    // scene has replaced the old one.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static Scene GetActiveScene();
};

class Engine {
public:
    static constexpr float kDefaultFixedDeltaTime = 0.02f;
    static constexpr std::string_view kPersistentSceneName = "DontDestroyOnLoad";

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static bool Exists();

    // Builds the named scene now, as the first scene of the run. False if no such scene is registered.
    bool StartScene(std::string_view name);

    // Runs one frame, in this order:
    //   1. input is sampled (down this frame, up this frame, held);
    //   2. Start of every component that has not started yet;
    //   3. physics: the scaled frame time goes into an accumulator; for each whole fixedDeltaTime (at most
    //      Time::maximumFixedStepsPerFrame, the rest is dropped so a slow frame slows the game instead of
    //      spiralling): FixedUpdate of every component, then the physics systems step and deliver notices;
    //   4. Update;
    //   5. timed sequences and delayed calls that are due resume, then animators advance;
    //   6. LateUpdate;
    //   7. render;
    //   8. deferred destruction, then a pending scene change; end-of-frame work (preferences reach the disk).
    // `realDeltaSeconds` is the real time since the last frame (exactly 1/60 s in headless runs).
    void Frame(double realDeltaSeconds);

    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    // The engine-owned system of type T, created and joined to the frame on first use (the physics world,
    // the animators, the audio backend). Owned systems are deleted after the last object is torn down.
    template <class T>
    T& System() {
        for (const auto& owned : m_ownedSystems) {
            if (auto* t = dynamic_cast<T*>(owned.get())) {
                return *t;
            }
        }
        auto created = std::make_unique<T>();
        T& ref = *created;
        m_ownedSystems.push_back(std::move(created));
        AddSystem(&ref);
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        for (const auto& owned : m_ownedSystems) {
            if (auto* t = dynamic_cast<T*>(owned.get())) {
                return t;
            }
        }
        return nullptr;
    }

    Scheduler& scheduler() { return m_scheduler; }
    const std::string& activeSceneName() const { return m_activeSceneName; }
    int activeSceneId() const { return m_activeSceneId; }
    std::uint64_t frameCount() const { return Time::frameCount(); }
    bool scenePending() const { return m_pendingScene.has_value(); }
    std::size_t objectCount() const { return m_objects.size(); }
    // Scene objects in creation order, marked-destroyed ones included; templates are not among them.
    detail::ObjectRange objects() const { return detail::ObjectRange(m_objects); }

    // Extra consistency checks (a fresh copy pointing into its template): on in debug builds and in tests.
    bool debugChecks() const { return m_debugChecks; }
    void SetDebugChecks(bool on) { m_debugChecks = on; }

    // Construction batches: objects created inside one are configured first and get Awake and OnEnable
    // together when the outermost batch closes, in creation order.
    void BeginBatch() { ++m_batchDepth; }
    void EndBatch();

private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;
    friend void Destroy(Object*, float);

    // Waits and deadlines compare against clocks that are sums of 1/60 s steps.
    static constexpr double kTimeTolerance = 1e-9;

    struct TimedDestroy {
        RefBase target;
        double deadline;
    };
    struct PendingScene {
        std::string name;
        std::shared_ptr<AsyncOperation> operation;
        int framesLeft;
        // Operations of the loads this one replaced; they finish with it.
        std::vector<std::shared_ptr<AsyncOperation>> replaced;
    };

    GameObject& AdoptObject(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject>& OwnerOf(const GameObject& object);
    void AwakenPending();
    void Awaken(GameObject& object);
    void Deliver(GameObject& object, bool nowActive);
    void QueueStart(Component& component);
    void MarkTreeDestroyed(GameObject& object);
    void StopSequencesOf(const std::vector<GameObject*>& objects);
    void TearDown(GameObject& root);
    void TearDownComponent(Component& component);
    void DestroyMarked();
    void ChangeScene(const std::string& name);
    void QueueScene(std::string name, std::shared_ptr<AsyncOperation> operation, int frames);
    void RunStarts();
    template <class Hook>
    void ForEachRunning(std::uint8_t hookBit, Hook hook);
    void FixedStep();

    // Per hook, the components not known to leave it empty, of objects in creation order: most of a scene
    // is scenery that never runs one, and the frame loop walked past all of it three times a frame.
    // A component that may run a hook, and the handle slot of its object (its entry in
    // detail::g_activeBySlot).
    struct HookCandidate {
        Component* component;
        std::uint32_t objectSlot;
        // One past the last candidate of the same object: an inactive object's are passed by at once.
        std::uint32_t objectEnd;
    };
    struct HookCandidates {
        std::vector<HookCandidate> components;
        std::uint64_t version = 0;
    };
    const std::vector<HookCandidate>& CandidatesFor(std::uint8_t hookBit);

    Scheduler m_scheduler;
    std::vector<EngineSystem*> m_systems;
    std::vector<std::unique_ptr<EngineSystem>> m_ownedSystems;
    // Scene objects in creation order; templates are kept apart and never updated. Each object knows
    // its slot in its list; a slot is empty between a teardown and the compaction that follows it.
    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<std::unique_ptr<GameObject>> m_templates;
    HookCandidates m_hookCandidates[3];
    std::vector<GameObject*> m_pendingAwake;
    std::vector<Ref<Component>> m_startQueue;
    std::vector<TimedDestroy> m_timedDestroys;
    std::vector<Ref<GameObject>> m_destroyedObjects;
    std::vector<Ref<Component>> m_destroyedComponents;
    std::optional<PendingScene> m_pendingScene;
    std::string m_activeSceneName;
    int m_activeSceneId = 1;
    int m_nextSceneId = 2;
    int m_batchDepth = 0;
    double m_fixedAccumulator = 0.0;
    bool m_tearingDown = false;
#ifdef NDEBUG
    bool m_debugChecks = false;
#else
    bool m_debugChecks = true;
#endif
};

// The scene id of objects kept across loads (DontDestroyOnLoad); loaded scenes count up from 1.
inline constexpr int kPersistentSceneId = 0;

} // namespace tolva
