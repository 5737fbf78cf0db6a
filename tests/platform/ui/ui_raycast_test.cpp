/*
 * Checks which UI object a pointer position reaches and what the pointer then does to buttons and
 * input fields. UIRaycast picks the topmost drawn graphic at a point; the pointer calls start from
 * that hit and look upwards for the control that should react, so a label passes its click to the
 * button around it. Pressed and hovered state outlives a single call, which is why the fixture
 * resets it after each test. The last test covers the lookups by object name and by label, which
 * return only buttons that are visible and interactable. Positions are in pixels of the 1920 x
 * 1080 canvas.
 */
#include "platform/ui/ui_raycast.hpp"

#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tolva {
namespace {

using test::TestWorld;

GameObject* MakeCanvas(const char* name, int sortingOrder = 0) {
    GameObject* go = GameObject::Create<RectTransform>(name);
    go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return go;
}

// An image of `size` centred on `centre` (canvas pixels) under a full-screen parent.
template <class G = Image>
GameObject* MakeGraphic(const char* name, GameObject* parent, Vector2 centre, Vector2 size) {
    GameObject* go = GameObject::Create<RectTransform>(name, parent->transform());
    auto* rt = static_cast<RectTransform*>(go->transform());
    // Passing false leaves the pivot in the middle, so anchoredPosition is the centre of the
    // graphic. With the pivot moved to the corner as well, every position in these tests would
    // mean the lower left corner instead.
    rt->SetAnchor(AnchorPreset::BottomLeft, false);
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    go->AddComponent<G>();
    return go;
}

// Builds a button the way the pointer meets it: an image as the target graphic with a text child
// on top. The label's (100, 40) is the middle of the 200 x 80 button, measured from its lower left
// corner, so a click on the button's centre hits the label first.
Button* MakeLabelledButton(const char* name, GameObject* parent, Vector2 centre, const char* label) {
    GameObject* go = MakeGraphic(name, parent, centre, {200, 80});
    auto* button = go->AddComponent<Button>();
    button->targetGraphic = go->GetComponent<Image>();
    GameObject* text = MakeGraphic<Text>("Label", go, {100, 40}, {180, 60});
    text->GetComponent<Text>()->text = label;
    return button;
}

// The returned pointer refers to the hit object's own name, so use it before that object is
// destroyed or renamed.
const char* NameAt(Vector2 p) {
    GameObject* hit = UIRaycast(p);
    return hit != nullptr ? hit->name.c_str() : "nothing";
}

class UIRaycastTest : public ::testing::Test {
protected:
    // The pointer functions are free functions whose state does not belong to the fixture.
    // TearDown runs before the fixture's members are destroyed, so the reset happens while the
    // world still exists.
    void TearDown() override { ResetPointer(); }
    TestWorld world;
};

TEST_F(UIRaycastTest, TheTopmostGraphicTakesThePoint) {
    GameObject* low = MakeCanvas("Low");
    GameObject* background = MakeGraphic("Background", low, {960, 540}, {1920, 1080});
    // The background covers the canvas from (0, 0), so positions given relative to it are canvas
    // pixels as well.
    MakeGraphic("Card", background, {400, 400}, {300, 300});
    MakeGraphic("Sticker", background, {500, 500}, {100, 100}); // later sibling, overlaps the card
    MakeGraphic("Corner", low, {1800, 1000}, {100, 100});
    // Created first but sorted above everything of the other canvas.
    GameObject* high = MakeCanvas("High", 5);
    MakeGraphic("Popup", high, {1800, 1000}, {50, 50});

    EXPECT_STREQ(NameAt({400, 400}), "Card");    // a child over its parent
    EXPECT_STREQ(NameAt({500, 500}), "Sticker"); // a later sibling over an earlier one
    EXPECT_STREQ(NameAt({100, 1000}), "Background");
    // Inside Corner, which covers 1750..1850 by 950..1050, but outside Popup, which starts at x =
    // 1775.
    EXPECT_STREQ(NameAt({1760, 960}), "Corner");
    EXPECT_STREQ(NameAt({1800, 1000}), "Popup"); // the higher sorting order first
    // Changing the order at run time must take effect on the next raycast: High now sorts below
    // Low's 0, so Corner wins at the same point.
    high->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_STREQ(NameAt({1800, 1000}), "Corner");
    EXPECT_STREQ(NameAt({-10, 500}), "nothing");
}

TEST_F(UIRaycastTest, HiddenAndPassThroughGraphicsAreIgnored) {
    GameObject* canvas = MakeCanvas("Canvas");
    MakeGraphic("Below", canvas, {960, 540}, {400, 400});
    // Each way of hiding is a lambda without captures, which converts to a plain function pointer.
    struct Case {
        const char* label;
        void (*hide)(GameObject&);
    };
    const Case cases[] = {
        {"inactive", [](GameObject& go) { go.SetActive(false); }},
        {"image disabled", [](GameObject& go) { go.GetComponent<Image>()->SetEnabled(false); }},
        {"not a raycast target", [](GameObject& go) { go.GetComponent<Image>()->raycastTarget = false; }},
        {"group lets rays through", [](GameObject& go) { go.AddComponent<CanvasGroup>()->blocksRaycasts = false; }},
        {"under a disabled canvas", [](GameObject& go) { go.AddComponent<Canvas>()->SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        GameObject* above = MakeGraphic(c.label, canvas, {960, 540}, {100, 100});
        // Confirms that the new graphic does take the point before it is hidden; otherwise the
        // check for "Below" could pass without testing anything.
        ASSERT_STREQ(NameAt({960, 540}), c.label);
        c.hide(*above);
        EXPECT_STREQ(NameAt({960, 540}), "Below") << c.label;
        // The graphic goes away before the next case, so the covers do not pile up over the same
        // point.
        Destroy(above);
        world.Step();
    }
    // With a transparent colour an image still takes the pointer: what counts is that it is drawn.
    MakeGraphic("Invisible", canvas, {960, 540}, {100, 100})->GetComponent<Image>()->color = Color::clear();
    EXPECT_STREQ(NameAt({960, 540}), "Invisible");
    // Switching off the root canvas removes everything under it from the raycast, "Below"
    // included.
    canvas->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_STREQ(NameAt({960, 540}), "nothing");
}

// A click counts when press and release reach the same usable button. The button is found by
// walking up from the hit graphic, and the search never continues to graphics lying underneath.
TEST_F(UIRaycastTest, ClicksGoToTheNearestButtonAboveTheHit) {
    GameObject* canvas = MakeCanvas("Canvas");
    Button* play = MakeLabelledButton("Play", canvas, {960, 540}, "PLAY");
    int plays = 0;
    play->onClick.AddListener([&] { ++plays; });

    EXPECT_TRUE(ClickAt({960, 540})); // lands on the label, a child of the button
    EXPECT_EQ(plays, 1);

    // Pressed on the button, released off it: no click.
    PointerDownAt({960, 540});
    EXPECT_EQ(play->state(), SelectionState::Pressed);
    // Releasing elsewhere returns false, fires nothing and also clears the pressed state.
    EXPECT_FALSE(PointerUpAt({100, 100}));
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(play->state(), SelectionState::Normal);

    // A button that cannot be used swallows the click; the one below it gets nothing either.
    Button* cover = MakeLabelledButton("Cover", canvas, {960, 540}, "LOCKED");
    cover->interactable = false;
    int covers = 0;
    cover->onClick.AddListener([&] { ++covers; });
    EXPECT_FALSE(ClickAt({960, 540}));
    // The sum was 1 before the click, so staying at 1 shows that neither button fired.
    EXPECT_EQ(covers + plays, 1);

    PointerMoveAt({960, 540});
    EXPECT_EQ(cover->state(), SelectionState::Disabled);
    cover->gameObject()->SetActive(false);
    // The pointer has not moved, but with the cover hidden a new move event finds the play button,
    // and the highlight goes to it.
    PointerMoveAt({960, 540});
    EXPECT_EQ(play->state(), SelectionState::Highlighted);
    PointerMoveAt({10, 10});
    EXPECT_EQ(play->state(), SelectionState::Normal);
}

TEST_F(UIRaycastTest, ClickingAnInputFieldFocusesItAndClickingElsewhereEndsTheEdit) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* fieldObject = MakeGraphic("NameField", canvas, {960, 700}, {400, 80});
    auto* field = fieldObject->AddComponent<InputField>();
    int ended = 0;
    field->onEndEdit.AddListener([&] { ++ended; });

    EXPECT_TRUE(ClickAt({960, 700}));
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(InputField::focused(), field);
    // Nothing is drawn at this point. A click that hits nothing must still take the focus away and
    // end the edit exactly once.
    ClickAt({10, 10});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, 1);
}

// Sets up one usable button and three that fail for different reasons: not interactable, under an
// inactive panel, and on a disabled canvas.
TEST_F(UIRaycastTest, AutoplayFindsOnlyButtonsAPlayerCouldPress) {
    GameObject* canvas = MakeCanvas("Canvas");
    Button* play = MakeLabelledButton("PlayBtn", canvas, {960, 540}, "PLAY");
    Button* locked = MakeLabelledButton("StoreBtn", canvas, {960, 300}, "STORE");
    locked->interactable = false;
    GameObject* hiddenPanel = GameObject::Create<RectTransform>("Panel", canvas->transform());
    MakeLabelledButton("YesBtn", hiddenPanel, {960, 700}, "YES");
    hiddenPanel->SetActive(false);
    GameObject* offCanvas = MakeCanvas("Off");
    MakeLabelledButton("NoBtn", offCanvas, {960, 800}, "NO");
    offCanvas->GetComponent<Canvas>()->SetEnabled(false);

    EXPECT_EQ(FindButtonByText("PLAY"), play);
    EXPECT_EQ(FindButton("PlayBtn"), play);
    EXPECT_EQ(FindButtonByText("STORE"), nullptr);
    EXPECT_EQ(FindButton("StoreBtn"), nullptr);
    EXPECT_EQ(FindButtonByText("YES"), nullptr);
    EXPECT_EQ(FindButtonByText("NO"), nullptr);
    // Labels must match in full; a prefix does not find the button.
    EXPECT_EQ(FindButtonByText("PLA"), nullptr);

    hiddenPanel->SetActive(true);
    // Stops the test if the button is missing, since the next line calls a method on the result.
    ASSERT_NE(FindButtonByText("YES"), nullptr);
    EXPECT_TRUE(FindButtonByText("YES")->Press());
    // A label switched off no longer names its button.
    play->GetComponentInChildren<Text>()->SetEnabled(false);
    EXPECT_EQ(FindButtonByText("PLAY"), nullptr);

    // Of two buttons with one name, the first a player could press, wherever it comes.
    Button* otherStore = MakeLabelledButton("StoreBtn", canvas, {960, 200}, "STORE");
    // The locked button comes earlier but is passed over, so the search must go on after an
    // unusable match. Once it is unlocked it wins again by its position.
    EXPECT_EQ(FindButton("StoreBtn"), otherStore);
    locked->interactable = true;
    EXPECT_EQ(FindButton("StoreBtn"), locked);
}

} // namespace
} // namespace tolva
