/*
 * Checks the engine's object model by running small scenes frame by frame and comparing what
 * happened with exact expected orders. Recording components append their lifecycle calls to one
 * global list, which tests clear before the part they want to look at. The first tests cover hook
 * order, deferred deletion, references, activation, searches and the fixed step. Later ones cover
 * coroutines and delayed calls, then copying from templates, then scene loading. Frames last 1/60
 * s unless a test passes its own length, and objects are deleted at the end of a frame, so many
 * checks differ before and after a step.
 */
#include "platform/core/engine.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Shared by the Recorders in all tests and not tied to a world, so entries of an earlier test stay
// until someone clears them. The EngineTest fixture does so in SetUp; tests without it must do it
// themselves.
std::vector<std::string> g_events;

// Writes every lifecycle call it gets into g_events as "<object>.<hook>".
class Recorder : public Component {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Off by default, because the number of fixed steps differs from frame to frame and would
    // disturb the exact lists that most tests compare.
    void FixedUpdate() override {
        if (recordFixed) {
            Note("FixedUpdate");
        }
    }
    // The entry is written before the action runs, so anything the action causes appears after
    // this object's own Update in the list. The action is moved out of the member first: it runs
    // once, and it may set a new one for the next frame without destroying itself while running.
    void Update() override {
        Note("Update");
        if (onUpdate) {
            auto action = onUpdate;
            onUpdate = nullptr;
            action(*this);
        }
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    bool recordFixed = false;
    std::function<void(Recorder&)> onUpdate;

private:
    // Reads the name at the moment of the call, so renaming an object changes its later entries.
    // The tests use this to tell a copy from its original.
    void Note(const char* hook) { g_events.push_back(gameObject()->name + "." + hook); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    TestWorld world;
};

TEST_F(EngineTest, BuilderConfiguresTheWholeTreeBeforeAwakeAndStartComesBeforeTheFirstUpdate) {
    world.BuildScene("Lifecycle", [] {
        GameObject* a = GameObject::Create("a");
        a->AddComponent<Recorder>();
        GameObject* b = GameObject::Create("b", a->transform());
        b->AddComponent<Recorder>();
        // Nothing has woken up while the builder is still configuring.
        EXPECT_TRUE(g_events.empty());
    });
    // Waking goes object by object, with Awake and OnEnable together, parent before child. The
    // frame below goes hook by hook instead: all Starts, then all Updates, then all LateUpdates.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    g_events.clear();
    world.Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate",
                                                  "b.LateUpdate"}));
}

TEST_F(EngineTest, ObjectsCreatedDuringUpdateStartNextFrameAndDestroyedOnesStopAtOnce) {
    Recorder* spawner = nullptr;
    world.BuildScene("MidFrame", [&] {
        spawner = GameObject::Create("spawner")->AddComponent<Recorder>();
        GameObject::Create("victim")->AddComponent<Recorder>();
    });
    // Uses up the Starts, so the next frame's list holds only what the spawner's action changes.
    world.Step();
    g_events.clear();
    spawner->onUpdate = [](Recorder&) {
        GameObject::Create("child")->AddComponent<Recorder>();
        // The victim was created after the spawner, so its Update would still have come in this
        // same walk. Destroy must take it out at once although the deletion waits.
        Destroy(GameObject::Find("victim"));
    };
    world.Step();
    // The new object woke at once but neither started nor updated this frame; the victim got no
    // further updates and was torn down at the end of the frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"spawner.Update", "child.Awake", "child.OnEnable",
                                                  "spawner.LateUpdate", "victim.OnDisable", "victim.OnDestroy"}));
    g_events.clear();
    world.Step();
    // The child's Start comes ahead of all Updates, even that of the older spawner, and its own
    // first Update follows in the same frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"child.Start", "spawner.Update", "child.Update",
                                                  "spawner.LateUpdate", "child.LateUpdate"}));
}

TEST_F(EngineTest, RefTestsFalseFromTheFrameAfterDestroyAndDelayedDestroyWaitsScaledTime) {
    Ref<GameObject> now;
    Ref<Recorder> later;
    world.BuildScene("Refs", [&] {
        now = GameObject::Create("now");
        later = GameObject::Create("later")->AddComponent<Recorder>();
    });
    // Destroy only marks the object. Until the frame ends the reference still leads to it, which
    // is why isDestroyed can be asked through it.
    Destroy(now);
    EXPECT_TRUE(now) << "the object is deleted at the end of the frame, not at once";
    EXPECT_TRUE(now->isDestroyed());
    world.Step();
    EXPECT_FALSE(now);

    // Half a second is 30 frames of scaled time: 29 now, none during the 120 frames at scale zero,
    // and the last one after the scale is restored.
    Destroy(later->gameObject(), 0.5f);
    world.Step(29);
    EXPECT_TRUE(later);
    Time::SetTimeScale(0.0f);
    world.Step(120);
    EXPECT_TRUE(later) << "a delayed destroy counts scaled time";
    Time::SetTimeScale(1.0f);
    world.Step(1);
    EXPECT_FALSE(later);
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "later.OnDestroy"), g_events.end());
}

TEST_F(EngineTest, ARefToADeletedObjectStaysFalseWhenNewObjectsTakeItsPlace) {
    Ref<GameObject> wreck;
    Ref<Recorder> wreckPart;
    Ref<GameObject> unset;
    world.BuildScene("Refs", [&] {
        wreck = GameObject::Create("wreck");
        wreckPart = wreck->AddComponent<Recorder>();
    });
    // Copied while the object is alive, to show that a copied reference goes stale together with
    // the one it came from.
    const Ref<GameObject> copy = wreck;
    Destroy(wreck);
    world.Step();
    // The freed handles are handed out again at once; the new objects must not answer for the old ones.
    std::vector<Ref<GameObject>> fresh;
    // Both an object and a component are made in each round, so that old handles of both kinds
    // have takers.
    for (int i = 0; i < 8; ++i) {
        fresh.emplace_back(GameObject::Create("fresh"));
        fresh.back()->AddComponent<Recorder>();
    }
    EXPECT_FALSE(wreck);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(wreckPart);
    // Converting a stale reference to one of a base type must give null too, and not revive the
    // handle.
    EXPECT_EQ(Ref<Component>(wreckPart).get(), nullptr);
    EXPECT_TRUE(wreck.isSet()) << "set to something now gone is not the same as never set";
    EXPECT_FALSE(unset.isSet());
    for (const Ref<GameObject>& r : fresh) {
        EXPECT_TRUE(r);
        EXPECT_EQ(r->name, "fresh");
    }
}

TEST_F(EngineTest, DeactivationDisablesTheSubtreeAndActivationAwakensObjectsThatNeverRan) {
    GameObject* root = nullptr;
    GameObject* hidden = nullptr;
    world.BuildScene("Active", [&] {
        root = GameObject::Create("root");
        root->AddComponent<Recorder>();
        hidden = GameObject::Create("hidden", root->transform());
        hidden->AddComponent<Recorder>();
        // Switched off inside the builder, before anything wakes, so this Recorder gets no Awake
        // until its first activation.
        hidden->SetActive(false);
    });
    EXPECT_EQ(g_events, (std::vector<std::string>{"root.Awake", "root.OnEnable"}));
    g_events.clear();
    hidden->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"hidden.Awake", "hidden.OnEnable"}));
    g_events.clear();
    // Only the root's own flag changes. The child keeps activeSelf true but is no longer active in
    // the hierarchy, so it gets OnDisable as well.
    root->SetActive(false);
    EXPECT_FALSE(hidden->activeInHierarchy());
    EXPECT_TRUE(hidden->activeSelf());
    EXPECT_EQ(g_events, (std::vector<std::string>{"root.OnDisable", "hidden.OnDisable"}));
    g_events.clear();
    world.Step();
    EXPECT_TRUE(g_events.empty()) << "inactive objects get no Start or updates";
}

// A type of its own, so a search for it finds only what this test adds. Having no hooks, it cannot
// affect the result in other ways.
class Beacon : public Component {};

// The scene-wide searches keep their answer between changes; each change that can alter it must be seen.
TEST_F(EngineTest, SceneWideSearchesSeeEveryChangeThatAltersTheirAnswer) {
    GameObject* holder = nullptr;
    GameObject* shelf = nullptr;
    world.BuildScene("Search", [&] {
        holder = GameObject::Create("holder");
        holder->AddComponent<Beacon>();
        shelf = GameObject::Create("shelf");
    });
    const auto names = [] {
        std::vector<std::string> out;
        for (const Beacon* beacon : FindObjectsOfType<Beacon>()) {
            out.push_back(beacon->gameObject()->name);
        }
        return out;
    };
    using Names = std::vector<std::string>;
    // Searching once before any change gives the engine an answer to keep; the checks below would
    // mean little without an earlier answer that could go out of date.
    EXPECT_EQ(FindObjectOfType<Beacon>(), holder->GetComponent<Beacon>());
    EXPECT_EQ(names(), Names{"holder"});

    Beacon* second = shelf->AddComponent<Beacon>();
    EXPECT_EQ(names(), (Names{"holder", "shelf"})) << "a component added";
    holder->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Beacon>(), second) << "its object deactivated";
    EXPECT_EQ(names(), Names{"shelf"});
    holder->SetActive(true);
    // Done while both objects are active, so the move alone changes nothing. It sets up the next
    // line, where switching off the shelf hides the holder without touching the holder's own flag.
    holder->transform()->SetParent(shelf->transform());
    shelf->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Beacon>(), nullptr) << "a parent deactivated";
    // Back at the top level, the holder's own flag, still true, decides again.
    holder->transform()->SetParent(nullptr);
    EXPECT_EQ(names(), Names{"holder"}) << "moved out from under the inactive parent";
    shelf->SetActive(true);
    // No frame runs between this and the check: a destroyed component must leave the results at
    // once, before it is deleted.
    Destroy(second);
    EXPECT_EQ(names(), Names{"holder"}) << "a component destroyed";
    Destroy(holder);
    EXPECT_EQ(FindObjectOfType<Beacon>(), nullptr) << "its object destroyed";
    // Deletes what was destroyed above, so the next object may be given the same memory or handle.
    world.Step();
    GameObject* late = GameObject::Create("late");
    late->AddComponent<Beacon>();
    EXPECT_EQ(FindObjectOfType<Beacon>(), late->GetComponent<Beacon>()) << "a new object, perhaps at a freed address";
    GameObject* copy = Instantiate(late);
    EXPECT_EQ(names(), (Names{"late", "late(Clone)"})) << "a copy";
    Destroy(copy);
    world.Step();
    EXPECT_EQ(names(), Names{"late"});
}

TEST_F(EngineTest, FixedUpdateRunsPerPhysicsStepAndTheFrameClampsToFiveSteps) {
    Recorder* r = nullptr;
    world.BuildScene("Fixed", [&] {
        r = GameObject::Create("r")->AddComponent<Recorder>();
        r->recordFixed = true;
    });
    // 60 frames are one second, and 1 / 0.02 gives 50 fixed steps, so some frames run none.
    world.Step(60);
    const auto fixedCount = std::count(g_events.begin(), g_events.end(), "r.FixedUpdate");
    EXPECT_EQ(fixedCount, 50) << "one second of 1/60 s frames holds fifty 0.02 s steps";
    g_events.clear();
    // One second would need 50 steps, but a single frame runs at most five, which keeps a long
    // hitch from causing even more work.
    world.engine().Frame(1.0); // a one-second hitch
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "r.FixedUpdate"), 5);
    g_events.clear();
    Time::SetTimeScale(0.0f);
    world.Step(10);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "r.FixedUpdate"), 0);
}

// The frame loop stops visiting hooks a class leaves empty; what it learnt must never hide a hook that
// is there: one added later to the object, one switched off and on again, or one on a copy.
class Inert : public Component {};

TEST_F(EngineTest, HooksLearntEmptyNeverHideOnesThatArriveLater) {
    GameObject* plain = nullptr;
    GameObject* mixed = nullptr;
    Recorder* switched = nullptr;
    world.BuildScene("Hooks", [&] {
        plain = GameObject::Create("plain");
        plain->AddComponent<Inert>();
        mixed = GameObject::Create("mixed");
        mixed->AddComponent<Inert>();
        switched = mixed->AddComponent<Recorder>();
        switched->recordFixed = true;
    });
    // Gives the loop frames in which to learn that Inert has nothing to call, before hooks turn up
    // on the same objects.
    world.Step(5);
    g_events.clear();

    auto* late = plain->AddComponent<Recorder>();
    late->recordFixed = true;
    switched->SetEnabled(false);
    world.Step(3);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "plain.Update"), 3);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "plain.LateUpdate"), 3);
    // Three frames are 0.05 s, which hold two or three steps of 0.02 s depending on the time left
    // over from earlier frames. Hence a lower bound and no exact count.
    EXPECT_GE(std::count(g_events.begin(), g_events.end(), "plain.FixedUpdate"), 2);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "mixed.Update"), 0);

    g_events.clear();
    switched->SetEnabled(true);
    // The copy is made from an object that has been switched off and on and carries both an empty
    // and a recording component, so it must not inherit a wrong idea of which hooks to skip.
    GameObject* copy = Instantiate(mixed);
    copy->name = "copy";
    world.Step(3);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "mixed.Update"), 3);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "copy.Update"), 3);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "copy.LateUpdate"), 3);

    // The frame loop keeps its list of objects with hooks across activation flips and gathers it again when
    // objects go: one switched on after sitting out runs at once, and those after a deleted one keep their
    // creation order.
    GameObject* sleeper = GameObject::Create("sleeper");
    sleeper->AddComponent<Recorder>();
    sleeper->SetActive(false);
    // The sleeper sits out these frames, so the loop has every chance to pass it over before it is
    // switched on.
    world.Step(3);
    Destroy(plain);
    world.Step(2); // deleted at the end of the first, the list gathered again in the second
    g_events.clear();
    sleeper->SetActive(true);
    world.Step(1);
    std::vector<std::string> updates;
    // The dot in ".Update" matters: it leaves out LateUpdate and FixedUpdate, whose names also end
    // in "Update".
    std::copy_if(g_events.begin(), g_events.end(), std::back_inserter(updates),
                 [](const std::string& e) { return e.ends_with(".Update"); });
    // Plain was the oldest object. With it gone, the remaining ones must still run in the order
    // they were created.
    EXPECT_EQ(updates, (std::vector<std::string>{"mixed.Update", "copy.Update", "sleeper.Update"}));
}

// The frame loop tells active objects from inactive ones by a table of its own; every way an object's
// activity changes must reach it at once, including changes made by an earlier object's Update in the
// same frame, and an object that takes the handle of a deleted inactive one starts out active.
TEST_F(EngineTest, TheFrameLoopSeesEveryChangeOfActivityTheMomentItHappens) {
    GameObject* shelf = nullptr;
    GameObject* switcher = nullptr;
    GameObject* child = nullptr;
    GameObject* mover = nullptr;
    GameObject* late = nullptr;
    GameObject* doomed = nullptr;
    world.BuildScene("Activity", [&] {
        shelf = GameObject::Create("shelf");
        shelf->SetActive(false);
        switcher = GameObject::Create("switcher");
        switcher->AddComponent<Recorder>();
        child = GameObject::Create("child", shelf->transform()); // born under an inactive parent
        child->AddComponent<Recorder>();
        mover = GameObject::Create("mover");
        mover->AddComponent<Recorder>();
        late = GameObject::Create("late");
        late->AddComponent<Recorder>();
        doomed = GameObject::Create("doomed");
        doomed->AddComponent<Recorder>();
        doomed->SetActive(false);
    });
    // Placed under the inactive shelf from the start, so the copy must begin as inactive as its
    // original although its own flag is on.
    GameObject* copy = Instantiate(child, shelf->transform());
    copy->name = "copy";
    // Clears the list, runs exactly one frame and returns only the Update entries, so that each
    // result describes a single walk over the objects.
    auto updatesOfOneStep = [&] {
        g_events.clear();
        world.Step(1);
        std::vector<std::string> updates;
        std::copy_if(g_events.begin(), g_events.end(), std::back_inserter(updates),
                     [](const std::string& e) { return e.ends_with(".Update"); });
        return updates;
    };
    using Updates = std::vector<std::string>;
    EXPECT_EQ(updatesOfOneStep(), (Updates{"switcher.Update", "mover.Update", "late.Update"}));
    late->SetActive(false);
    EXPECT_EQ(updatesOfOneStep(), (Updates{"switcher.Update", "mover.Update"}));

    // Made from the switcher's Update: the later object runs in the same walk, the moved one stops.
    switcher->GetComponent<Recorder>()->onUpdate = [&](Recorder&) {
        // Both targets come after the switcher in creation order, so the walk has not reached them
        // yet. One must be picked up and the other dropped in the frame already under way.
        late->SetActive(true);
        mover->transform()->SetParent(shelf->transform());
    };
    EXPECT_EQ(updatesOfOneStep(), (Updates{"switcher.Update", "late.Update"}));

    shelf->SetActive(true);
    updatesOfOneStep(); // the woken objects start
    // The order is that of creation and not of the hierarchy: mover now sits under the shelf but
    // keeps its place, and copy, made after the scene was built, comes last.
    EXPECT_EQ(updatesOfOneStep(), (Updates{"switcher.Update", "child.Update", "mover.Update", "late.Update",
                                           "copy.Update"}));

    // Doomed was inactive when destroyed. If its entry in the table outlived it, an object that
    // took over its handle would be skipped as inactive.
    Destroy(doomed);
    world.Step(1);
    GameObject* heir = GameObject::Create("heir");
    heir->AddComponent<Recorder>();
    updatesOfOneStep();
    const Updates updates = updatesOfOneStep();
    // Looks only for the heir, which must update exactly once in a frame; the other objects do not
    // matter here.
    EXPECT_EQ(std::count(updates.begin(), updates.end(), "heir.Update"), 1);
}

} // namespace
} // namespace tolva

namespace tolva {
namespace {

using test::TestWorld;

// Counts how far each of its sequences got.
class Sequencer : public Component {
public:
    int scaledSteps = 0;
    int realSteps = 0;
    int firstWaitReached = 0;

    // Never ends by itself; it runs until stopped or until its object is deactivated or destroyed.
    // The first counter goes up before each wait, so it counts waits begun, while the second
    // counts waits finished.
    Sequence Scaled() {
        for (;;) {
            ++firstWaitReached;
            co_await m_half;
            ++scaledSteps;
        }
    }
    Sequence Real() {
        for (;;) {
            co_await m_halfReal;
            ++realSteps;
        }
    }

private:
    // One wait object serves all rounds of its loop, so awaiting it again has to begin a new half
    // second. The real-time count of 3 after 90 frames depends on that.
    WaitForSeconds m_half{0.5};
    WaitForSecondsRealtime m_halfReal{0.5};
};

class EngineSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from a fresh scene with one Sequencer and no sequence running. The
        // plain pointer is valid only as long as that object lives.
        world.BuildScene("Sequences", [this] { seq = GameObject::Create("seq")->AddComponent<Sequencer>(); });
    }
    TestWorld world;
    Sequencer* seq = nullptr;
};

TEST_F(EngineSequenceTest, StartRunsToTheFirstWaitAndScaledWaitsStandStillAtTimeScaleZero) {
    seq->StartCoroutine(seq->Scaled());
    seq->StartCoroutine(seq->Real());
    EXPECT_EQ(seq->firstWaitReached, 1) << "StartCoroutine runs the body at once";
    world.Step(30);
    EXPECT_EQ(seq->scaledSteps, 1);
    EXPECT_EQ(seq->realSteps, 1);
    Time::SetTimeScale(0.0f);
    // Another second of real time completes two more half-second waits, which takes the real count
    // from 1 to 3.
    world.Step(60);
    EXPECT_EQ(seq->scaledSteps, 1) << "paused: scaled waits do not advance";
    EXPECT_EQ(seq->realSteps, 3) << "real-time waits run while paused";
}

TEST_F(EngineSequenceTest, StopCoroutineByNameAndDeactivationEndTheSequencesButNotDelayedCalls) {
    // Started under names, so one of the two can be stopped while the other goes on.
    seq->StartCoroutine("scaled", seq->Scaled());
    seq->StartCoroutine("real", seq->Real());
    seq->StopCoroutine("scaled");
    // One frame more than the 30 that half a second needs. The real sequence gets through one wait
    // and the stopped one through none.
    world.Step(31);
    EXPECT_EQ(seq->scaledSteps, 0);
    EXPECT_EQ(seq->realSteps, 1);

    int calls = 0;
    // The first call is due after 0.5 s and the next at 1.0 s, so the 31 frames below hold exactly
    // one.
    seq->InvokeRepeating("tick", 0.5f, 0.5f, [&calls] { ++calls; });
    seq->gameObject()->SetActive(false);
    world.Step(31);
    EXPECT_EQ(seq->realSteps, 1) << "deactivating the object ends its sequences";
    EXPECT_EQ(calls, 1) << "delayed calls survive deactivation";
    EXPECT_TRUE(seq->IsInvoking("tick"));
    seq->CancelInvoke("tick");
    EXPECT_FALSE(seq->IsInvoking("tick"));
    // Long enough for the calls due at 1.0 s and 1.5 s, had the repeat not been cancelled.
    world.Step(60);
    EXPECT_EQ(calls, 1);
}

TEST_F(EngineSequenceTest, DelayedCallsCountScaledTimeAndEndWithTheObject) {
    int calls = 0;
    seq->Invoke("once", 1.0f, [&calls] { ++calls; });
    EXPECT_TRUE(seq->IsInvoking("once"));
    Time::SetTimeScale(0.0f);
    world.Step(120);
    EXPECT_EQ(calls, 0);
    Time::SetTimeScale(1.0f);
    world.Step(60);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(seq->IsInvoking("once"));

    // Even a delay of zero does not call from inside InvokeRepeating. The call would come in a
    // later frame, and the object is destroyed before one runs, so the count stays at 1.
    seq->InvokeRepeating("again", 0.0f, 0.25f, [&calls] { ++calls; });
    Destroy(seq->gameObject());
    world.Step(60);
    EXPECT_EQ(calls, 1) << "destroying the object cancels its delayed calls";
}

// ---------------------------------------------------------------------------------------------------------------
// Templates and Instantiate

class Linker : public Component {
public:
    Ref<Transform> child;
    Ref<Linker> peer;
    RefList<GameObject> list;
    Ref<GameObject> outside;
    int value = 0;

    // Hands over the members that refer to other objects, so that copying can point them at the
    // copied parts. Plain data such as value is copied without being listed here.
    void Refs(RefVisitor& v) override { v(child, peer, list, outside); }
};

TEST(InstantiateTest, CopiesRemapReferencesIntoTheCopyAndKeepOutsideOnes) {
    TestWorld world;
    GameObject* outside = nullptr;
    GameObject* prefab = nullptr;
    world.BuildScene("Clone", [&] {
        outside = GameObject::Create("outside");
        prefab = GameObject::CreateTemplate("car");
        GameObject* wheel = GameObject::Create("wheel", prefab->transform());
        GameObject* hidden = GameObject::Create("hidden", prefab->transform());
        hidden->SetActive(false);
        auto* a = prefab->AddComponent<Linker>();
        auto* b = wheel->AddComponent<Linker>();
        // These links cover the cases a copy must handle: down to a child, across to a component
        // and back up again, a list with an inactive entry, and one object outside the tree.
        a->child = wheel->transform();
        a->peer = b;
        a->list = {wheel, hidden};
        a->outside = outside;
        a->value = 7;
        b->peer = a;
    });
    g_events.clear();
    GameObject* copy = Instantiate(prefab, Vector3{1, 2, 3}, Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    auto* a = copy->GetComponent<Linker>();
    Transform* wheel = copy->transform()->Find("wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(a->child.get(), wheel);
    EXPECT_EQ(a->peer.get(), wheel->GetComponent<Linker>());
    // Root and wheel refer to each other, so both directions must end up inside the copy.
    EXPECT_EQ(wheel->GetComponent<Linker>()->peer.get(), a);
    ASSERT_EQ(a->list.size(), 2u);
    EXPECT_EQ(a->list[0].get(), wheel->gameObject());
    EXPECT_EQ(a->list[1].get(), copy->transform()->Find("hidden")->gameObject());
    EXPECT_FALSE(a->list[1]->activeSelf()) << "active flags are copied";
    // The target is not part of the copied tree, so the reference is kept as it is.
    EXPECT_EQ(a->outside.get(), outside);
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(copy->transform()->position(), (Vector3{1, 2, 3}));
    EXPECT_FALSE(copy->isTemplate());
    // The template itself is untouched and takes no part in the frame.
    EXPECT_EQ(prefab->GetComponent<Linker>()->child.get(), prefab->transform()->Find("wheel"));
    EXPECT_EQ(prefab->GetComponentInChildren<Linker>(), prefab->GetComponent<Linker>());
    // The copy contributes its root and its wheel. Counting the template's two as well would give
    // four.
    EXPECT_EQ(FindObjectsOfType<Linker>().size(), 2u) << "template components are not scene objects";

    // A changed template changes later copies.
    prefab->GetComponent<Linker>()->value = 9;
    // The new value reaches only copies made after the change; the earlier one keeps its 7.
    EXPECT_EQ(Instantiate(prefab)->GetComponent<Linker>()->value, 9);
    EXPECT_EQ(a->value, 7);
}

TEST(InstantiateTest, ACopyWakesAfterItIsPlacedAndConfigured) {
    TestWorld world;
    world.BuildScene("Clone", [] {});
    GameObject* prefab = GameObject::CreateTemplate("thing");
    prefab->AddComponent<Recorder>();
    g_events.clear();
    GameObject* copy = Instantiate(prefab);
    EXPECT_EQ(copy->name, "thing(Clone)");
    // The entries already carry the "(Clone)" name, so the copy was named before Awake ran.
    EXPECT_EQ(g_events, (std::vector<std::string>{"thing(Clone).Awake", "thing(Clone).OnEnable"}));
}

class Badge : public Component {
public:
    int number = 0;
};

TEST(InstantiateTest, AComponentIsCopiedThroughTheCopysOwnMapEvenWhenAnEarlierOneIsGone) {
    TestWorld world;
    world.BuildScene("Clone", [] {});
    GameObject* prefab = GameObject::CreateTemplate("badges");
    std::vector<Badge*> badges;
    for (int number : {1, 2, 3}) {
        badges.push_back(prefab->AddComponent<Badge>());
        badges.back()->number = number;
    }
    // Destroyed this frame: the copy skips it, so the components after it sit one place earlier.
    Destroy(badges[0]);
    for (Badge* original : {badges[1], badges[2]}) {
        // Given a component, Instantiate copies its whole object and returns the matching
        // component. For badge 2 that is the first one on the copy but the second on the template,
        // so matching by position would return badge 3.
        Badge* copy = Instantiate(original, Vector3{}, Quaternion::identity());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->number, original->number) << "the copy of this very component, not its neighbour";
        EXPECT_EQ(copy->gameObject()->GetComponents<Badge>().size(), 2u);
        EXPECT_FALSE(copy->gameObject()->isTemplate());
    }
    EXPECT_EQ(Instantiate(badges[0], Vector3{}, Quaternion::identity()), nullptr) << "a destroyed one has no copy";
}

TEST(InstantiateTest, ACopyThatStillPointsIntoItsTemplateIsReported) {
    TestWorld world;
    world.BuildScene("Clone", [] {});
    GameObject* other = GameObject::CreateTemplate("effect");
    GameObject* prefab = GameObject::CreateTemplate("car");
    GameObject* wheel = GameObject::Create("wheel", prefab->transform());
    auto* link = wheel->AddComponent<Linker>();
    link->peer = link;
    link->outside = other; // another template, to spawn from: a reference a copy may keep

    // Only the wheel's subtree is copied. The reference to itself moves into the copy, and the one
    // to another template is allowed to stay, so nothing is reported.
    Instantiate(wheel);
    EXPECT_FALSE(world.LogContains("points into its template", LogLevel::Error));

    // Copying the wheel alone leaves its reference to the car's root behind in the template.
    link->list = {prefab};
    GameObject* copy = Instantiate(wheel);
    // The list now names the car's root, which belongs to the same template but was not copied, so
    // the copy would keep pointing into the template.
    EXPECT_TRUE(world.LogContains("points into its template", LogLevel::Error));
    // The report does not stop the copying: references inside the copied part are still
    // redirected.
    EXPECT_EQ(copy->GetComponent<Linker>()->peer.get(), copy->GetComponent<Linker>());
}

TEST(InstantiateTest, AReferenceToADeletedObjectIsNotRemappedToWhatTookItsPlace) {
    TestWorld world;
    world.BuildScene("Clone", [] {});
    GameObject* gone = GameObject::Create("gone");
    GameObject* prefab = GameObject::CreateTemplate("car");
    auto* link = prefab->AddComponent<Linker>();
    link->outside = gone;
    Destroy(gone);
    world.Step();
    // Parts added now reuse the handles the deleted object had.
    GameObject* wheel = GameObject::Create("wheel", prefab->transform());
    wheel->AddComponent<Linker>();
    GameObject* copy = Instantiate(prefab);
    // If copying compared handles alone, this stale reference could match the wheel that reused
    // the handle and come out pointing at the copy's wheel. It must stay empty, in the copy as in
    // the template.
    EXPECT_EQ(copy->GetComponent<Linker>()->outside.get(), nullptr);
    EXPECT_EQ(prefab->GetComponent<Linker>()->outside.get(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Scenes

class Service : public Component {
public:
    // Static, so it outlasts the world of a test; the scene test therefore resets it at its start
    // and its end.
    static inline Ref<Service> instance;
    void Awake() override {
        // The first instance wins. A later one destroys its own object and returns early, so it
        // neither replaces the reference nor is kept across scenes.
        if (instance) {
            Destroy(gameObject());
            return;
        }
        instance = this;
        DontDestroyOnLoad(gameObject());
    }
};

TEST(SceneTest, AsyncLoadReportsProgressOverFramesAndPersistentObjectsSurvive) {
    TestWorld world;
    Service::instance = nullptr;
    // Only registers the builder; its objects are made when the scene is loaded.
    SceneManager::Register("Second", [] {
        GameObject::Create("service copy")->AddComponent<Service>();
        GameObject::Create("second object");
    });
    Ref<GameObject> first;
    world.BuildScene("First", [&] {
        GameObject::Create("service")->AddComponent<Service>();
        first = GameObject::Create("first object");
    });
    EXPECT_EQ(SceneManager::GetActiveScene().name, "First");
    auto operation = SceneManager::LoadSceneAsync("Second");
    std::vector<float> progress;
    int frames = 0;
    // The limit of ten frames turns a load that never finishes into a failed check and not an
    // endless loop.
    while (!operation->isDone && frames < 10) {
        progress.push_back(operation->progress);
        world.Step();
        ++frames;
    }
    EXPECT_GE(frames, 2) << "a loading bar gets to move";
    // Equal neighbours pass as sorted, so progress may stand still but must never go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(operation->progress, 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Second");
    EXPECT_FALSE(first);
    // The second service destroyed itself while waking; one more frame makes sure it has been
    // deleted before the lookups below.
    world.Step();
    // Stops the test here on failure, because the next lines use the reference.
    ASSERT_TRUE(Service::instance);
    EXPECT_EQ(Service::instance->gameObject()->name, "service");
    EXPECT_EQ(Service::instance->gameObject()->sceneName(), "DontDestroyOnLoad");
    EXPECT_EQ(GameObject::Find("service copy"), nullptr) << "the second copy of a service destroys itself";
    EXPECT_NE(GameObject::Find("second object"), nullptr);
    Service::instance = nullptr;
}

TEST(SceneTest, UnknownSceneIsLoggedAndIgnored) {
    TestWorld world;
    world.BuildScene("Only", [] { GameObject::Create("stays"); });
    SceneManager::LoadScene("NoSuchScene");
    // Leaves time for a scene change that would only happen at a later frame, so that the active
    // scene staying "Only" means something.
    world.Step(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Only");
    EXPECT_TRUE(world.LogContains("NoSuchScene", LogLevel::Error));
}

} // namespace
} // namespace tolva
