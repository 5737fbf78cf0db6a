/*
 * Checks how StartCutSceneManager opens a level: it shows the figure, turns the main camera off,
 * runs its own animator and later hands over to StartAnimation. BuildCutScene() leaves the figure
 * and both the cut scene and fly-over animators off and then runs one frame, so the tests see what
 * the manager changed. The objects belong to the world inside CutScene, and the raw pointers are
 * good only while that world lives.
 */
#include "core/game_manager.hpp"
#include "platform/animation/animator.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "stunt/start_animation.hpp"
#include "stunt/start_cut_scene_manager.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tolva {
namespace {

using test::TestWorld;

AnimationClipPtr Clip(const char* name, float length, bool loop) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->loop = loop;
    return clip;
}

// The cut scene object with its own animator, the figure (its animator one level down), the level's
// main camera and the fly-over it hands over to.
struct CutScene {
    std::unique_ptr<TestWorld> world;
    StartCutSceneManager* manager = nullptr;
    Animator* cutSceneAnimator = nullptr;
    GameObject* stickMan = nullptr;
    Animator* figure = nullptr;
    Camera* mainCamera = nullptr;
    Animator* flyOver = nullptr;
};

CutScene BuildCutScene() {
    CutScene s;
    s.world = std::make_unique<TestWorld>();
    GameManager::ResetForTests();
    // StartAnimation, which is part of this scene, loads the saved progress when this flag is
    // false; setting it keeps the save out of the test.
    GameManager::Instance().Initialized = true;
    s.world->BuildScene("CutScene", [&s] {
        GameObject* camera = GameObject::Create("MainCamera");
        camera->tag = "MainCamera";
        s.mainCamera = camera->AddComponent<Camera>();

        s.stickMan = GameObject::Create("StickMan");
        s.figure = GameObject::Create("Rig", s.stickMan->transform())->AddComponent<Animator>();
        s.figure->AddState("Wave", Clip("Wave", 2.0f, true));
        s.figure->AddState("Idle", Clip("Idle", 1.0f, true));
        s.stickMan->SetActive(false);

        GameObject* introObject = GameObject::Create("FlyOver");
        s.flyOver = introObject->AddComponent<Animator>();
        s.flyOver->SetEnabled(false);
        auto* intro = introObject->AddComponent<StartAnimation>();
        intro->startAnimator = s.flyOver;

        GameObject* cutScene = GameObject::Create("CutScene");
        s.cutSceneAnimator = cutScene->AddComponent<Animator>();
        s.cutSceneAnimator->AddState("Walk", Clip("Walk", 6.0f, false));
        // Switched off so that finding it enabled later proves the manager did it.
        s.cutSceneAnimator->SetEnabled(false);
        s.manager = cutScene->AddComponent<StartCutSceneManager>();
        s.manager->stickMan = s.stickMan;
        s.manager->_MainCam = s.mainCamera;
        s.manager->startAnimation = intro;
    });
    s.world->Step();
    return s;
}

TEST(StartCutSceneManager, StartsTheCutSceneWithTheFigureShownAndTheMainCameraOff) {
    CutScene s = BuildCutScene();
    // The builder does not assign m_Animator; the manager finds the animator on its own object.
    EXPECT_EQ(s.manager->m_Animator.get(), s.cutSceneAnimator);
    EXPECT_FALSE(s.mainCamera->enabled());
    EXPECT_TRUE(s.stickMan->activeSelf());
    EXPECT_TRUE(s.cutSceneAnimator->enabled());
    EXPECT_TRUE(s.figure->IsInState("Wave"));
}

TEST(StartCutSceneManager, TheFigureFallsIntoItsIdlePoseAfterFiveSecondsOfGameTime) {
    CutScene s = BuildCutScene();
    Time::SetTimeScale(0.5f);
    // At half speed 9.8 s of stepping is about 4.9 s of game time, still short of five; the next
    // 0.4 s brings it to about 5.1.
    s.world->StepSeconds(9.8);
    EXPECT_TRUE(s.figure->IsInState("Wave"));
    s.world->StepSeconds(0.4);
    EXPECT_TRUE(s.figure->IsInState("Idle"));
}

TEST(StartCutSceneManager, StartCountDownStartsTheFlyOver) {
    CutScene s = BuildCutScene();
    EXPECT_FALSE(s.flyOver->enabled());
    s.manager->StartCountDown();
    EXPECT_TRUE(s.flyOver->enabled());
}

TEST(StartCutSceneManager, WithNothingAssignedItStillRunsItsAnimator) {
    TestWorld world;
    StartCutSceneManager* manager = nullptr;
    world.BuildScene("Bare", [&manager] {
        GameObject* cutScene = GameObject::Create("CutScene");
        cutScene->AddComponent<Animator>()->SetEnabled(false);
        manager = cutScene->AddComponent<StartCutSceneManager>();
    });
    // Six seconds carry the run past the five-second change to the idle pose, which here has no
    // figure to act on.
    world.StepSeconds(6.0);
    manager->StartCountDown();
    EXPECT_TRUE(manager->m_Animator->enabled());
}

} // namespace
} // namespace tolva
