/*
 * Checks how an animator plays clips, fires their events and moves between states. Small helpers
 * build clips and a rig with a child named "Arm"; a test adds them as states, steps the world and
 * reads transforms, the current state or the recorded calls. The world runs 60 steps a second, so
 * step counts translate directly into clip times: 30 steps are 0.5 s.
 */
#include "platform/animation/animator.hpp"

#include "platform/ui/rect_transform.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Outlives the components that write to it, so calls can still be read after EndScene has
// destroyed its object. The fixture clears it before each test.
std::vector<std::string> g_calls;

// The operations a clip calls at set times, as a cut scene's controller has them.
class CutScene : public Component {
public:
    // Tells apart the calls made on a template from those made on its copy.
    std::string label = "scene";
    void SwitchCamera() { g_calls.push_back(label + ".SwitchCamera"); }
    void EndScene() {
        g_calls.push_back(label + ".EndScene");
        // Destroys the object in the middle of its own animation, while later events of the clip
        // may still be waiting.
        Destroy(gameObject());
    }
};

// A clip that slides the child "Arm" from x 0 to x 10 over one second.
AnimationClipPtr SlideClip(bool loop = false) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Slide";
    clip->loop = loop;
    clip->AddCurve("Arm", AnimatedProperty::LocalPosition, {{0.0f, {0, 0, 0}}, {1.0f, {10, 0, 0}}});
    return clip;
}

// A clip that holds still for `seconds`.
AnimationClipPtr HoldClip(const char* name, float seconds, bool loop = true) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    // There are no curves whose last key could give a length, so it is set by hand.
    clip->length = seconds;
    clip->loop = loop;
    return clip;
}

// A rig with an arm child and an animator on the root.
Animator* MakeRig(GameObject*& arm) {
    GameObject* rig = GameObject::Create("Rig");
    // The name must match the "Arm" path in SlideClip, or the curve finds nothing to move.
    arm = GameObject::Create("Arm", rig->transform());
    return rig->AddComponent<Animator>();
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    TestWorld world;
};

TEST_F(AnimatorTest, AClipMovesAChildTransformAndHoldsItsLastPose) {
    GameObject* arm = nullptr;
    Animator* animator = MakeRig(arm);
    animator->AddState("Slide", SlideClip());
    world.Step(30);
    EXPECT_NEAR(arm->transform()->localPosition().x, 5.0f, 1e-3f);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
    world.Step(30);
    EXPECT_NEAR(arm->transform()->localPosition().x, 10.0f, 1e-3f);
    world.Step(30);
    EXPECT_NEAR(arm->transform()->localPosition().x, 10.0f, 1e-3f);
    // The pose stops at the last key, but the time of a clip that does not loop counts on: 90
    // steps of a 1 s clip make 1.5.
    EXPECT_NEAR(animator->normalizedTime(), 1.5f, 1e-4f);

    // Rotation and scale curves, and a looping clip that starts over.
    auto clip = SlideClip(true);
    clip->AddCurve("", AnimatedProperty::LocalScale, {{0.0f, {1, 1, 1}}, {1.0f, {3, 3, 3}}});
    clip->AddCurve("Arm", AnimatedProperty::LocalEulerAngles, {{0.0f, {0, 0, 0}}, {1.0f, {0, 90, 0}}});
    animator->AddState("Loop", clip);
    animator->Play("Loop");
    // 75 steps are 1.25 s, a quarter into the second pass: x is 2.5, the scale 1 + 2 * 0.25 = 1.5
    // and the angle 22.5.
    world.Step(75);
    EXPECT_NEAR(arm->transform()->localPosition().x, 2.5f, 1e-3f);
    EXPECT_NEAR(animator->transform()->localScale().x, 1.5f, 1e-3f);
    EXPECT_NEAR(arm->transform()->localEulerAngles().y, 22.5f, 1e-2f);
}

TEST_F(AnimatorTest, AnEventFiresOnceWhenItsTimeIsCrossedAndOnceEveryLoop) {
    GameObject* arm = nullptr;
    Animator* animator = MakeRig(arm);
    animator->gameObject()->AddComponent<CutScene>();
    auto once = SlideClip();
    once->AddEvent<CutScene>(0.5f, "SwitchCamera", &CutScene::SwitchCamera);
    // Added after the event at 0.5 s although it comes earlier, so the order of adding must not
    // decide when events fire.
    once->AddEvent<CutScene>(0.0f, "SwitchCamera", &CutScene::SwitchCamera);
    animator->AddState("Once", once);
    world.Step(); // the event at the very start fires with the first step
    EXPECT_EQ(g_calls.size(), 1u);
    // 29 steps in all, about 0.483 s, just short of the second event.
    world.Step(28);
    EXPECT_EQ(g_calls.size(), 1u);
    world.Step(); // 0.5 s
    EXPECT_EQ(g_calls.size(), 2u);
    world.Step(120);
    EXPECT_EQ(g_calls.size(), 2u);

    g_calls.clear();
    auto loop = HoldClip("Loop", 0.5f);
    loop->AddEvent<CutScene>(0.25f, "SwitchCamera", &CutScene::SwitchCamera);
    loop->AddEvent<CutScene>(0.5f, "SwitchCamera", &CutScene::SwitchCamera); // at the wrap
    animator->AddState("Loop", loop);
    animator->Play("Loop");
    // Two events in each of two passes make 4. The one at the wrap must count once, not at the end
    // of one pass and again at the start of the next.
    world.Step(60); // two cycles
    EXPECT_EQ(g_calls.size(), 4u);
}

TEST_F(AnimatorTest, EventsCallTheComponentsOfTheCopyAndCanEndTheAnimation) {
    GameObject* prefab = GameObject::CreateTemplate("Finish");
    prefab->AddComponent<CutScene>()->label = "template";
    auto clip = HoldClip("Finish", 1.0f, false);
    clip->AddEvent<CutScene>(0.2f, "SwitchCamera", &CutScene::SwitchCamera);
    clip->AddEvent<CutScene>(0.5f, "EndScene", &CutScene::EndScene);
    // Same time as EndScene but added later; by its turn the object has been destroyed, so the
    // expected calls end with EndScene.
    clip->AddEvent<CutScene>(0.5f, "SwitchCamera", &CutScene::SwitchCamera); // after the end: never
    prefab->AddComponent<Animator>()->AddState("Finish", clip);

    GameObject* copy = Instantiate(prefab);
    // Changed only after copying, so the recorded "copy" shows that the event looks up the
    // component on the animated object and not on the template that the clip was set up with.
    copy->GetComponent<CutScene>()->label = "copy";
    Ref<GameObject> handle(copy);
    world.Step(60);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"copy.SwitchCamera", "copy.EndScene"}));
    EXPECT_FALSE(handle);

    // An event with nobody to receive it is reported, and the animation goes on.
    GameObject* bare = GameObject::Create("Bare");
    // The same clip, but without a CutScene on the object to take the calls.
    Animator* animator = bare->AddComponent<Animator>();
    animator->AddState("Finish", clip);
    world.Step(60);
    EXPECT_TRUE(world.LogContains("AnimationEvent 'SwitchCamera' on 'Bare' has no receiver", LogLevel::Warning));
    EXPECT_GE(animator->normalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, TriggersAndExitTimesMoveBetweenStates) {
    GameObject* arm = nullptr;
    Animator* animator = MakeRig(arm);
    animator->AddState("Idle", HoldClip("Idle", 1.0f));
    animator->AddState("Win", HoldClip("Win", 1.0f));
    animator->AddState("Lose", HoldClip("Lose", 1.0f));
    animator->AddState("NoVideoAnim", HoldClip("NoVideoAnim", 0.5f, false));
    animator->AddTransition("", "IsWin", "Win");
    animator->AddTransition("Idle", "IsDefeat", "Lose");
    // The last value is the exit time in clip lengths. This clip lasts 0.5 s, so the animator is
    // still there after 29 steps and moves to Idle with the 30th.
    animator->transitions.push_back({"NoVideoAnim", "", "Idle", 1.0f});
    world.Step();
    EXPECT_EQ(animator->currentState(), "Idle");

    animator->SetTrigger("IsWin");
    world.Step();
    EXPECT_EQ(animator->currentState(), "Win");
    // Taking the transition uses the trigger up.
    EXPECT_FALSE(animator->IsTriggerSet("IsWin"));

    // No transition leaves Win on this trigger: it waits, set, until one does.
    animator->SetTrigger("IsDefeat");
    world.Step(10);
    EXPECT_EQ(animator->currentState(), "Win");
    EXPECT_TRUE(animator->IsTriggerSet("IsDefeat"));
    // Left set, it would send the animator on from Idle to Lose as soon as the exit time below
    // leads back to Idle.
    animator->ResetTrigger("IsDefeat");

    animator->Play("NoVideoAnim");
    world.Step(29);
    EXPECT_EQ(animator->currentState(), "NoVideoAnim");
    world.Step();
    EXPECT_EQ(animator->currentState(), "Idle");

    // Clears earlier messages, so the warning found below comes from this Play. An unknown name
    // leaves the current state alone.
    world.ClearLog();
    animator->Play("Missing");
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_TRUE(world.LogContains("has no state 'Missing'", LogLevel::Warning));
}

TEST_F(AnimatorTest, SwitchingAnAnimatorOffFreezesItAndOnAgainRestartsTheDefaultState) {
    GameObject* arm = nullptr;
    Animator* animator = MakeRig(arm);
    animator->AddState("Slide", SlideClip());
    animator->AddState("Other", HoldClip("Other", 1.0f));
    animator->SetEnabled(false);
    world.Step(30);
    EXPECT_EQ(arm->transform()->localPosition().x, 0.0f);

    animator->SetEnabled(true);
    world.Step(30);
    // Off and on without a step in between is enough to drop "Other" and return to the first state
    // added.
    animator->Play("Other");
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    EXPECT_EQ(animator->currentState(), "Slide");
    // 15 steps give 2.5 counted from the start of the clip; going on from the earlier 5 would give
    // more.
    world.Step(15);
    EXPECT_NEAR(arm->transform()->localPosition().x, 2.5f, 1e-3f);
}

// Does without the fixture because each mode needs a world of its own.
TEST(AnimatorTimeScale, ScaledTimeZeroFreezesANormalAnimatorButNotAnUnscaledOne) {
    for (const AnimatorUpdateMode mode : {AnimatorUpdateMode::Normal, AnimatorUpdateMode::UnscaledTime}) {
        TestWorld world;
        GameObject* arm = nullptr;
        Animator* animator = MakeRig(arm);
        animator->updateMode = mode;
        animator->AddState("Slide", SlideClip());
        Time::SetTimeScale(0.0f);
        world.Step(30);
        // 30 steps are 0.5 s of unscaled time, half of the slide, while scaled time does not move
        // at all.
        const float expected = mode == AnimatorUpdateMode::Normal ? 0.0f : 5.0f;
        EXPECT_NEAR(arm->transform()->localPosition().x, expected, 1e-3f) << static_cast<int>(mode);
    }
}

TEST_F(AnimatorTest, APositionCurveOnAUIObjectMovesItsAnchoredPosition) {
    GameObject* panel = GameObject::Create<RectTransform>("Panel");
    // Named "Arm" so that the curve of SlideClip finds it.
    GameObject* card = GameObject::Create<RectTransform>("Arm", panel->transform());
    auto clip = SlideClip();
    Animator* animator = panel->AddComponent<Animator>();
    animator->AddState("Slide", clip);
    world.Step(60);
    const auto* rt = static_cast<RectTransform*>(card->transform());
    EXPECT_NEAR(rt->anchoredPosition.x, 10.0f, 1e-3f);
    // The animated value goes to the anchored position alone; the local position must not receive
    // it as well.
    EXPECT_EQ(rt->localPosition().x, 0.0f);
}

} // namespace
} // namespace tolva
