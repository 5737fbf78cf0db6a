// Handlers that reach back into the engine while it is tearing objects down, switching activity or
// loading a scene. Each case here broke the engine's contract once; run them under AddressSanitizer.

#include "platform/core/engine.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Runs a handler from one lifecycle hook, once.
class Hook : public Component {
public:
    // One-shot handlers, set by a test before the teardown it wants to disturb. They may capture
    // the test's locals by reference because the teardown happens while those are in scope.
    std::function<void(Hook&)> onDisable;
    std::function<void(Hook&)> onDestroy;
    // Shared between hooks so that one list holds the order across objects; a null pointer turns
    // the recording off.
    std::vector<std::string>* events = nullptr;

    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override {
        Note("OnDisable");
        // The member is emptied before the call, so a handler that brings about the same hook
        // again does not run itself a second time. The local copy keeps the closure alive while it
        // runs, even if the handler changes the member.
        if (auto action = std::exchange(onDisable, nullptr)) {
            action(*this);
        }
    }
    void OnDestroy() override {
        Note("OnDestroy");
        if (auto action = std::exchange(onDestroy, nullptr)) {
            action(*this);
        }
    }

private:
    // Entries read "first.OnDisable", which is the form the balance count in the reactivation test
    // compares against.
    void Note(const char* hook) {
        if (events != nullptr) {
            events->push_back(gameObject()->name + "." + hook);
        }
    }
};

// Counts its updates, so a test can see whether an object still takes part in the frame.
class Ticker : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

// The handler runs in the middle of the car's teardown and tries both ways of changing the tree:
// taking a child out and putting a new one in. Both must be refused, since either would leave a
// live object linked to one that is about to be freed.
TEST(ReentryTest, AChildOfADyingObjectCannotBeMovedOutOrGivenNewChildrenByItsHandlers) {
    TestWorld world;
    Ref<GameObject> keeper;
    Ref<GameObject> trail;
    Ref<GameObject> dying;
    world.BuildScene("Reentry", [&] {
        keeper = GameObject::Create("keeper");
        dying = GameObject::Create("car");
        trail = GameObject::Create("trail", dying->transform());
        dying->AddComponent<Hook>()->onDestroy = [&](Hook& self) {
            // Detach the trail so it outlives the car, and leave a wreck marker under the car.
            trail->transform()->SetParent(keeper->transform());
            // Creating under a dying parent still returns an object, so a caller that uses the
            // result at once does not hit a null pointer. That object already counts as destroyed.
            GameObject* late = GameObject::Create("wreck", self.transform());
            ASSERT_NE(late, nullptr) << "a refused object is still a usable one for the caller";
            // Adding a component to the refused object has to work as well, because ordinary
            // spawning code does so right after Create.
            late->AddComponent<Ticker>();
            EXPECT_TRUE(late->isDestroyed());
        };
    });
    Destroy(dying.get());
    world.Step();
    EXPECT_FALSE(dying);
    EXPECT_FALSE(trail) << "a child counted as destroyed goes with its parent";
    // The refused SetParent must leave no trace on the new parent's side either: a stale entry in
    // the child list would point at the freed trail.
    EXPECT_EQ(keeper->transform()->childCount(), 0) << "the live parent holds nothing freed";
    EXPECT_EQ(keeper->transform()->root(), keeper->transform());
    EXPECT_EQ(GameObject::Find("wreck"), nullptr);
    // The refusal is reported as an error, so the handler's mistake does not pass silently.
    EXPECT_TRUE(world.LogContains("destroyed", LogLevel::Error));

    // The next scene change walks every object; nothing of the car is left to read.
    SceneManager::Register("Next", [] { GameObject::Create("next"); });
    SceneManager::LoadScene("Next");
    world.Step(2);
    EXPECT_NE(GameObject::Find("next"), nullptr);
}

TEST(ReentryTest, AnObjectCreatedWhileAParentIsDyingIsNeverHungUnderIt) {
    TestWorld world;
    Ref<GameObject> parent;
    Ref<GameObject> child;
    Ref<GameObject> late;
    world.BuildScene("Reentry", [&] {
        parent = GameObject::Create("parent");
        child = GameObject::Create("child", parent->transform());
        // Here the request comes from a child's OnDisable and names the root of the dying tree as
        // parent, unlike the case above, where the dying object's own OnDestroy asks.
        child->AddComponent<Hook>()->onDisable = [&](Hook&) {
            late = GameObject::Create("late", parent->transform());
            late->AddComponent<Ticker>();
        };
    });
    Destroy(parent.get());
    world.Step();
    EXPECT_FALSE(late) << "it is deleted with the tree it was refused from";
    // A search by type would still find the Ticker if the refused object had stayed registered as
    // a loose root.
    EXPECT_EQ(FindObjectOfType<Ticker>(), nullptr);
    // The incoming scene is empty on purpose: the object count must then be exactly zero, and a
    // single leftover would show.
    SceneManager::Register("Next", [] {});
    SceneManager::LoadScene("Next");
    world.Step(2);
    EXPECT_EQ(world.engine().objectCount(), 0u);
}

TEST(ReentryTest, ObjectsCreatedWhileASceneIsTornDownBelongToTheIncomingScene) {
    TestWorld world;
    SceneManager::Register("Second", [] { GameObject::Create("second"); });
    SceneManager::Register("Third", [] { GameObject::Create("third"); });
    world.BuildScene("First", [] {
        auto* hook = GameObject::Create("first")->AddComponent<Hook>();
        // Both objects are created without a parent, so there is no dying tree to refuse them. The
        // open question is which scene they belong to, the one going out or the one coming in.
        hook->onDestroy = [](Hook&) { GameObject::Create("made in OnDestroy")->AddComponent<Ticker>(); };
        hook->onDisable = [](Hook&) { GameObject::Create("made in OnDisable")->AddComponent<Ticker>(); };
    });
    SceneManager::LoadScene("Second");
    world.Step(2);
    ASSERT_NE(GameObject::Find("made in OnDestroy"), nullptr);
    ASSERT_NE(GameObject::Find("made in OnDisable"), nullptr);
    EXPECT_EQ(GameObject::Find("made in OnDestroy")->sceneName(), "Second");
    // Taken while the object is alive, so that after the next load the reference can show the
    // component was really deleted and not merely hidden from Find.
    Ref<Ticker> ticker = GameObject::Find("made in OnDestroy")->GetComponent<Ticker>();
    // The next load removes them with the rest of the scene they joined.
    SceneManager::LoadScene("Third");
    world.Step(2);
    EXPECT_EQ(GameObject::Find("made in OnDestroy"), nullptr);
    EXPECT_EQ(GameObject::Find("made in OnDisable"), nullptr);
    EXPECT_FALSE(ticker);
    EXPECT_NE(GameObject::Find("third"), nullptr);
    // Leaves just "third": the object that "Second" built and the two that joined it are gone.
    EXPECT_EQ(world.engine().objectCount(), 1u);
}

TEST(ReentryTest, ReactivatingFromOnDisableLeavesEveryObjectInTheStateItEndsIn) {
    // The handler sits on the parent, on a child delivered before the others, or on the last child.
    for (const char* holder : {"parent", "first", "second"}) {
        // Names the handler's place in the failure output, since the three runs share the same
        // assertions.
        SCOPED_TRACE(holder);
        std::vector<std::string> events; // outlives the world, whose teardown still reports
        TestWorld world;
        Ref<GameObject> parent;
        world.BuildScene("Reentry", [&] {
            parent = GameObject::Create("parent");
            for (const char* name : {"first", "second"}) {
                GameObject* child = GameObject::Create(name, parent->transform());
                child->AddComponent<Hook>()->events = &events;
                child->AddComponent<Ticker>();
            }
            parent->AddComponent<Hook>()->events = &events;
            // Looks the holder up among the children. "parent" is not one of them, so that name
            // falls through to the parent object itself.
            GameObject* owner = parent->transform()->Find(holder) != nullptr
                                    ? parent->transform()->Find(holder)->gameObject()
                                    : parent.get();
            // Calls SetActive(true) while the outer SetActive(false) is still delivering its
            // OnDisable calls, so the inner change overtakes the outer one half way.
            owner->GetComponent<Hook>()->onDisable = [&](Hook&) { parent->SetActive(true); };
        });
        world.Step();
        // Drops the OnEnable entries of the scene's start, so the counts below cover the
        // deactivation alone.
        events.clear();
        parent->SetActive(false);
        EXPECT_TRUE(parent->activeInHierarchy());
        // Every component that heard OnDisable heard OnEnable after it, so each ends enabled.
        for (const char* name : {"parent", "first", "second"}) {
            int balance = 0;
            for (const std::string& e : events) {
                // Adds one for OnEnable and takes one away for OnDisable. A disable followed by an
                // enable sums to 0, and so does a component that heard neither; one left disabled
                // would give -1.
                balance += e == std::string(name) + ".OnEnable" ? 1 : e == std::string(name) + ".OnDisable" ? -1 : 0;
            }
            EXPECT_EQ(balance, 0) << name;
        }
        const int before = parent->transform()->Find("second")->gameObject()->GetComponent<Ticker>()->updates;
        world.Step();
        // Exactly one more update: none would mean the object dropped out of the frame loop, two
        // that it was entered twice.
        EXPECT_EQ(parent->transform()->Find("second")->gameObject()->GetComponent<Ticker>()->updates, before + 1);
    }
}

// Starts a new loop on every OnEnable and counts its rounds. If a deactivation did not end the old
// loop, a reactivated object would count twice per frame.
class Looper : public Component {
public:
    int ticks = 0;
    void OnEnable() override { StartCoroutine("loop", Loop()); }
    void OnDisable() override {
        // The flag is cleared before the parent is switched back on, so a further OnDisable does
        // not reactivate it again.
        if (reactivate) {
            reactivate = false;
            gameObject()->transform()->parent()->gameObject()->SetActive(true);
        }
    }
    bool reactivate = false;

private:
    // Counts once on starting and then once after each frame's wait.
    Sequence Loop() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }
};

TEST(ReentryTest, AChildReactivatedFromOnDisableKeepsItsSequences) {
    TestWorld world;
    Ref<GameObject> parent;
    Ref<Looper> first;
    Ref<Looper> second;
    world.BuildScene("Reentry", [&] {
        parent = GameObject::Create("parent");
        first = GameObject::Create("first", parent->transform())->AddComponent<Looper>();
        second = GameObject::Create("second", parent->transform())->AddComponent<Looper>();
    });
    world.Step();
    second->reactivate = true;
    parent->SetActive(false);
    EXPECT_TRUE(parent->activeInHierarchy());
    // Read after the reactivation, so what the restarted loops counted on starting is left out and
    // the difference covers the three steps alone.
    const int firstBefore = first->ticks;
    const int secondBefore = second->ticks;
    world.Step(3);
    // A surviving old loop beside the new one would give +6, and a lost loop +0.
    EXPECT_EQ(first->ticks, firstBefore + 3) << "one loop again, the old one ended with the deactivation";
    EXPECT_EQ(second->ticks, secondBefore + 3);
}

TEST(ReentryTest, AReplacedLoadFinishesWhenTheSceneThatReplacedItIsIn) {
    TestWorld world;
    SceneManager::Register("Garage", [] { GameObject::Create("garage"); });
    SceneManager::Register("Level", [] { GameObject::Create("level"); });
    SceneManager::Register("Menu", [] { GameObject::Create("menu"); });
    world.BuildScene("Start", [] {});

    struct Case {
        const char* name;
        bool secondAsync;
    };
    // Both cases run in one world, so each ends by loading "Menu". Otherwise the second would find
    // "Level" already active from the first and prove nothing.
    for (const Case& c : {Case{"async after async", true}, Case{"sync after async", false}}) {
        SCOPED_TRACE(c.name);
        auto first = SceneManager::LoadSceneAsync("Garage");
        // Lets the first load get under way before it is replaced; the progress reached here is
        // the floor for what it may report later.
        world.Step();
        const float heldAt = first->progress;
        std::shared_ptr<AsyncOperation> second;
        if (c.secondAsync) {
            second = SceneManager::LoadSceneAsync("Level");
        } else {
            // The synchronous call gives no operation to watch, so second stays null and its
            // checks are skipped.
            SceneManager::LoadScene("Level");
        }
        std::vector<float> firstProgress;
        std::vector<float> secondProgress;
        // The limit of ten frames turns a load that never finishes into a failed check instead of
        // a hang. Progress is sampled before each step, so the first sample shows the state right
        // after the replacement.
        for (int frames = 0; frames < 10 && !first->isDone; ++frames) {
            firstProgress.push_back(first->progress);
            if (second) {
                secondProgress.push_back(second->progress);
            }
            world.Step();
        }
        EXPECT_TRUE(first->isDone) << "a loading bar watching the replaced load gets to close";
        EXPECT_FLOAT_EQ(first->progress, 1.0f);
        EXPECT_TRUE(std::is_sorted(firstProgress.begin(), firstProgress.end()));
        // The sorted check covers the samples among themselves; this one joins them to the value
        // from before the replacement. front() needs at least one sample, so the first load must
        // not be done the moment it is replaced.
        EXPECT_GE(firstProgress.front(), heldAt) << "progress never runs backwards";
        EXPECT_EQ(SceneManager::GetActiveScene().name, "Level");
        EXPECT_EQ(GameObject::Find("garage"), nullptr);
        if (second) {
            EXPECT_TRUE(second->isDone);
            EXPECT_EQ(secondProgress.front(), 0.0f) << "the new load reports its own progress from the start";
            // Two samples mean the asynchronous load was still open after a whole step.
            EXPECT_GE(secondProgress.size(), 2u);
        }
        SceneManager::LoadScene("Menu");
        world.Step();
    }
}

} // namespace
} // namespace tolva
