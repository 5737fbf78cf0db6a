/*
 * Checks which click listeners a button runs, in what order, and when it refuses a click.
 * Listeners append text to the shared g_calls log, the tests fire them through Invoke, Press or
 * OnPointerClick, and the log is then compared whole, so order and missing calls both count.
 * Persistent listeners are bound to a target object and a member function or active flag, while
 * runtime listeners are plain callables. The fixture empties the log before each test and supplies
 * the world and a shared canvas.
 */
#include "platform/ui/button.hpp"

#include "platform/ui/canvas.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/rect_transform.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Kept at namespace scope so that listeners without captures and Receiver methods can write to the
// same log. A test that fires more than once has to clear it between rounds, or earlier calls show
// up in the next comparison.
std::vector<std::string> g_calls;

// A scene component with operations a button can be bound to.
class Receiver : public Component {
public:
    // Prefixes each log entry; tests with several receivers change it to tell them apart, as in
    // "gone.Hit" against "receiver.Hit".
    std::string label = "receiver";
    void Hit() { g_calls.push_back(label + ".Hit"); }
    void Select(int index) { g_calls.push_back(label + ".Select(" + std::to_string(index) + ")"); }
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }

    // A canvas with one button on it; everything is live at once.
    Button* MakeButton(const char* name = "Button") {
        // The canvas is made on the first call and reused, so buttons from later calls become its
        // siblings and share its active state.
        if (m_canvas == nullptr) {
            m_canvas = GameObject::Create<RectTransform>("Canvas");
            m_canvas->AddComponent<Canvas>();
        }
        GameObject* go = GameObject::Create<RectTransform>(name, m_canvas->transform());
        return go->AddComponent<Button>();
    }

    TestWorld world;
    // Starts null for each test because googletest constructs a new fixture object every time.
    GameObject* m_canvas = nullptr;
};

TEST_F(ButtonTest, BoundListenersStayThroughRemoveAllListenersAndRunBeforeCodeListeners) {
    Button* button = MakeButton();
    Receiver* receiver = GameObject::Create("Menu")->AddComponent<Receiver>();
    button->onClick.AddListener([] { g_calls.push_back("code.first"); });
    button->onClick.AddPersistentListener(receiver, &Receiver::Hit);
    const UIEvent::ListenerId second = button->onClick.AddListener([] { g_calls.push_back("code.second"); });
    // The argument 3 is stored with the binding, since Invoke passes none; it comes back in the
    // log as "receiver.Select(3)".
    button->onClick.AddPersistentListener(receiver, &Receiver::Select, 3);

    button->onClick.Invoke();
    // Bound listeners come first although "code.first" was added before them; within each group
    // the order of adding holds.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"receiver.Hit", "receiver.Select(3)", "code.first", "code.second"}));

    g_calls.clear();
    EXPECT_TRUE(button->onClick.RemoveListener(second));
    // An id works once: removing it again reports false and leaves the rest of the list alone.
    EXPECT_FALSE(button->onClick.RemoveListener(second));
    button->onClick.Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"receiver.Hit", "receiver.Select(3)", "code.first"}));

    g_calls.clear();
    button->onClick.RemoveAllListeners();
    EXPECT_EQ(button->onClick.GetRuntimeListenerCount(), 0);
    EXPECT_EQ(button->onClick.GetPersistentEventCount(), 2);
    button->onClick.Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"receiver.Hit", "receiver.Select(3)"}));
}

TEST_F(ButtonTest, AListenerBoundToADestroyedTargetDoesNothing) {
    Button* button = MakeButton();
    Receiver* gone = GameObject::Create("Gone")->AddComponent<Receiver>();
    gone->label = "gone";
    GameObject* panel = GameObject::Create("Panel");
    Receiver* stays = GameObject::Create("Stays")->AddComponent<Receiver>();
    button->onClick.AddPersistentListener(gone, &Receiver::Hit);
    button->onClick.AddPersistentSetActive(panel, false);
    // Added last, so its call proves that the entries with destroyed targets ahead of it don't end
    // the run.
    button->onClick.AddPersistentListener(stays, &Receiver::Hit);

    // Destroyed counts at once, before the object is deleted at the end of the frame...
    Destroy(gone->gameObject());
    button->onClick.Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"receiver.Hit"}));
    EXPECT_FALSE(panel->activeSelf());

    // ...and after it.
    panel->SetActive(true);
    // The panel was alive in the first round and its binding took effect; now it is destroyed too,
    // and the step lets both deletions happen before the next Invoke.
    Destroy(panel);
    world.Step();
    g_calls.clear();
    button->onClick.Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"receiver.Hit"}));
}

TEST_F(ButtonTest, ListenersRunOnTheListTakenWhenTheClickBegan) {
    Button* button = MakeButton();
    // Declared ahead of the listener that removes it and captured by reference, so the click sees
    // the id assigned further down, not this 0.
    UIEvent::ListenerId later = 0;
    button->onClick.AddListener([&] {
        g_calls.push_back("first");
        button->onClick.RemoveListener(later);
        button->onClick.AddListener([] { g_calls.push_back("added during the click"); });
        Destroy(button->gameObject());
    });
    later = button->onClick.AddListener([] { g_calls.push_back("later"); });

    EXPECT_TRUE(button->Press());
    // "later" still runs although the first listener removed it, and the listener added during the
    // click doesn't. Destroying the button from inside its own click doesn't cut the run short
    // either.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "later"}));
    // Taken before the step, while the destroyed button is not yet deleted; afterwards the handle
    // must test false instead of dangling.
    Ref<Button> handle(button);
    world.Step();
    EXPECT_FALSE(handle);
}

TEST_F(ButtonTest, ACopiedButtonCallsTheCopysTargetAndOutsideTargetsStay) {
    Receiver* outside = GameObject::Create("Outside")->AddComponent<Receiver>();
    outside->label = "outside";

    GameObject* prefab = GameObject::CreateTemplate<RectTransform>("Offer");
    Receiver* inner = prefab->AddComponent<Receiver>();
    inner->label = "template";
    GameObject* popup = GameObject::Create<RectTransform>("Popup", prefab->transform());
    GameObject* buttonObject = GameObject::Create<RectTransform>("Claim", prefab->transform());
    Button* prefabButton = buttonObject->AddComponent<Button>();
    // Covers each kind of target: a component on the template's root, an object outside the
    // template and a child of the template. The runtime listener added after them is there to show
    // that it isn't copied.
    prefabButton->onClick.AddPersistentListener(inner, &Receiver::Hit);
    prefabButton->onClick.AddPersistentListener(outside, &Receiver::Hit);
    prefabButton->onClick.AddPersistentSetActive(popup, false);
    prefabButton->onClick.AddListener([] { g_calls.push_back("code listener of the template"); });

    GameObject* copy = Instantiate(prefab);
    // Renames only the copy's receiver, so a binding still aimed at the template would log
    // "template.Hit" instead of "copy.Hit".
    copy->GetComponent<Receiver>()->label = "copy";
    Button* copiedButton = copy->transform()->Find("Claim")->gameObject()->GetComponent<Button>();
    ASSERT_NE(copiedButton, nullptr);
    EXPECT_EQ(copiedButton->onClick.GetRuntimeListenerCount(), 0);

    copiedButton->onClick.Invoke();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"copy.Hit", "outside.Hit"}));
    EXPECT_FALSE(copy->transform()->Find("Popup")->gameObject()->activeSelf());
    // The template's own popup stays active, which shows that the copied binding was redirected to
    // the copy's child.
    EXPECT_TRUE(popup->activeSelf());
}

TEST_F(ButtonTest, OnlyAButtonAPlayerCouldUseTakesClicks) {
    struct Case {
        const char* label;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*block)(Button&);
    };
    const Case cases[] = {
        {"not interactable", [](Button& b) { b.interactable = false; }},
        {"component disabled", [](Button& b) { b.SetEnabled(false); }},
        {"object inactive", [](Button& b) { b.gameObject()->SetActive(false); }},
        {"parent inactive", [](Button& b) { b.transform()->parent()->gameObject()->SetActive(false); }},
        {"locked by a canvas group",
         [](Button& b) { b.gameObject()->AddComponent<CanvasGroup>()->interactable = false; }},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        Button* button = MakeButton(c.label);
        Receiver* receiver = button->gameObject()->AddComponent<Receiver>();
        button->onClick.AddPersistentListener(receiver, &Receiver::Hit);
        // Confirms that the button was usable before the block is applied, so the refusals below
        // can be put down to that block alone.
        ASSERT_TRUE(button->IsInteractable()) << c.label;
        c.block(*button);
        EXPECT_FALSE(button->Press()) << c.label;
        EXPECT_FALSE(button->OnPointerClick()) << c.label;
        EXPECT_TRUE(g_calls.empty()) << c.label;
        EXPECT_EQ(button->state(), SelectionState::Disabled) << c.label;
        // The "parent inactive" case switches off the canvas that all these buttons share. Without
        // this reset the next case's button would start under an inactive parent and fail the
        // check made before blocking.
        m_canvas->SetActive(true);
    }
}

TEST_F(ButtonTest, StateFollowsThePointerForTheRenderersTint) {
    Button* button = MakeButton();
    EXPECT_EQ(button->state(), SelectionState::Normal);
    button->OnPointerEnter();
    EXPECT_EQ(button->state(), SelectionState::Highlighted);
    EXPECT_EQ(button->tintColor(), button->colors.highlightedColor);
    button->OnPointerDown();
    EXPECT_EQ(button->state(), SelectionState::Pressed);
    button->OnPointerUp();
    // The pointer is still over the button after release, so it returns to Highlighted and not to
    // Normal.
    EXPECT_EQ(button->state(), SelectionState::Highlighted);
    // No pointer event accompanies this change; the state must follow the flag directly and
    // override the hover.
    button->interactable = false;
    EXPECT_EQ(button->state(), SelectionState::Disabled);
    EXPECT_EQ(button->tintColor(), button->colors.disabledColor);
    button->interactable = true;
    button->OnPointerExit();
    EXPECT_EQ(button->state(), SelectionState::Normal);
    // With no transition the tint is plain white instead of a colour picked from the button's set.
    button->transition = ButtonTransition::None;
    EXPECT_EQ(button->tintColor(), Color::white());
}

} // namespace
} // namespace tolva
