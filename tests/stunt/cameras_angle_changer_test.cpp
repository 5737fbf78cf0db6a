/*
 * Checks the trigger volume that slows the game when the player's car enters, swings or switches
 * the camera, shows a caption with a voice clip, and later puts everything back. BuildJump clears
 * the shared singletons, builds one scene and steps it once; a test then sets the volume off
 * through Enter or by moving the car, lets time pass and reads the time scale, stunt flag and
 * cameras. StepSeconds counts real time while the reset waits on game time, so ten seconds at a
 * fifth of the speed make two seconds of game time.
 */
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/text.hpp"
#include "stunt/camera_angle_changer.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

constexpr float kScaleTolerance = 1e-6f;

// Long enough to still be sounding when a test looks, half a minute later.
AudioClipPtr MakeClip(const std::string& name) {
    // One channel of silence, 30000 samples at 1000 a second: 30 s.
    return std::make_shared<AudioClip>(name, 1000, 1, std::vector<float>(30000, 0.0f));
}

// A jump volume with two prepared angles, the player's car below its root, a chase camera on the car,
// a side camera, and a level controller whose caption carries its own audio source.
struct JumpScene {
    // Owns the world in which the objects below live; the raw pointers are good only as long as it
    // is. Being a unique_ptr, it lets the scene be returned by value.
    std::unique_ptr<TestWorld> world;
    CameraAngleChanger* changer = nullptr;
    Tolva_GameController* controller = nullptr;
    FollowCamera* chase = nullptr;
    Camera* chaseCamera = nullptr;
    GameObject* sideCamera = nullptr;
    GameObject* car = nullptr;
    Collider* carBody = nullptr;
    Collider* stranger = nullptr;
    Text* caption = nullptr;
    AudioSource* captionAudio = nullptr;
    std::vector<Transform*> angles;

    float timeScale() const { return Time::timeScale(); }
    // Calls the trigger handler directly, so most tests need no physics contact and know the exact
    // moment of entry.
    void Enter() { changer->OnTriggerEnter(*carBody); }
};

struct JumpOptions {
    bool stopFollowing = false;
    bool withSideCamera = true;
    std::vector<AudioClipPtr> voiceOvers{MakeClip("vo0"), MakeClip("vo1"), MakeClip("vo2")};
};

JumpScene BuildJump(const JumpOptions& options = {}) {
    JumpScene s;
    s.world = std::make_unique<TestWorld>();
    // These singletons and the static controller pointer outlive a single test, so state left by
    // an earlier one would leak into this scene. They are cleared before any component is created.
    SaveData::ResetForTests();
    Tolva_SaveLoad::ResetForTests();
    GameManager::ResetForTests();
    VehicleKitSettings::ResetForTests();
    Tolva_GameController::instance = nullptr;
    GameManager::Instance().Initialized = true;

    s.world->BuildScene("Jump", [&s, &options] {
        GameObject* captionObject = GameObject::Create("Caption");
        s.caption = captionObject->AddComponent<Text>();
        s.captionAudio = captionObject->AddComponent<AudioSource>();
        s.captionAudio->playOnAwake = false;
        s.controller = GameObject::Create("GameController")->AddComponent<Tolva_GameController>();
        s.controller->gameplay_UI.voiceOverText = s.caption;

        s.car = GameObject::Create("Car");
        s.car->tag = "Player";
        GameObject* body = GameObject::Create("Body", s.car->transform());
        // The collider sits on a child while the tag is on the root, so the volume has to look up
        // the hierarchy to recognise the car.
        s.carBody = body->AddComponent<BoxCollider>();

        GameObject* other = GameObject::Create("Crate");
        s.stranger = GameObject::Create("Lid", other->transform())->AddComponent<BoxCollider>();
        // Tagged like the player, but below a root that is not: only the root's tag counts.
        s.stranger->gameObject()->tag = "Player";

        GameObject* rig = GameObject::Create("CameraRig");
        s.chase = rig->AddComponent<FollowCamera>();
        s.chase->target = s.car;
        GameObject* cameraObject = GameObject::Create("Camera", rig->transform());
        cameraObject->tag = "MainCamera";
        s.chaseCamera = cameraObject->AddComponent<Camera>();

        s.sideCamera = GameObject::Create("SideCamera");
        s.sideCamera->AddComponent<Camera>();
        s.sideCamera->transform()->SetPosition({20.0f, 5.0f, 0.0f});
        // Starts switched off, so finding it active later shows that the volume turned it on.
        s.sideCamera->SetActive(false);

        GameObject* volume = GameObject::Create("JumpVolume");
        volume->AddComponent<BoxCollider>()->isTrigger = true;
        volume->AddComponent<AudioSource>()->playOnAwake = false;
        s.changer = volume->AddComponent<CameraAngleChanger>();
        // The two angles differ in position, x 3 and 4, and in yaw, 30 and 60 degrees, so each can
        // be told from the other and from the chase camera's resting pivot at zero.
        for (int i = 0; i < 2; ++i) {
            Transform* angle = GameObject::Create("Angle" + std::to_string(i), volume->transform())->transform();
            angle->SetLocalPosition({3.0f + static_cast<float>(i), 1.0f, -2.0f});
            angle->SetLocalEulerAngles({10.0f, 30.0f * static_cast<float>(i + 1), 0.0f});
            s.changer->cameraPositionsToReach.emplace_back(angle);
            s.angles.push_back(angle);
        }
        s.changer->stopFollowing = options.stopFollowing;
        if (options.withSideCamera) {
            s.changer->sideCamera = s.sideCamera;
        }
        s.changer->voiceOvers = options.voiceOvers;
    });
    // One step lets the components start and do their lookups before a test reads them.
    s.world->Step();
    return s;
}

TEST(CameraAngleChanger, FindsTheChaseCameraControllerAndItsAudioSourceAtStart) {
    JumpScene s = BuildJump();
    // BuildJump never assigns these fields, so what they hold was found by the component itself.
    EXPECT_EQ(s.changer->playerCamera.get(), s.chase);
    EXPECT_EQ(s.changer->gameController.get(), s.controller);
    ASSERT_TRUE(s.changer->audioSource);
    EXPECT_EQ(s.changer->audioSource->gameObject(), s.changer->gameObject());
}

TEST(CameraAngleChanger, TheDefaultsSlowTheGameToAFifthForTenSecondsOfRealTime) {
    JumpScene s = BuildJump();
    s.Enter();

    EXPECT_NEAR(s.timeScale(), 0.2f, kScaleTolerance);
    EXPECT_TRUE(GameManager::Instance().isStunt);
    EXPECT_FALSE(s.changer->canDetect);
    // The chase camera swings to one of the prepared angles.
    bool onAnAngle = false;
    // The angle is picked at random, so matching either one counts.
    for (Transform* angle : s.angles) {
        onAnAngle = onAnAngle || Vector3::Distance(s.chase->pivotPosition(), angle->localPosition()) < 1e-5f;
    }
    EXPECT_TRUE(onAnAngle);

    // The two waits, 9.8 s and then 0.4 s more, bracket the ten-second mark from both sides
    // without depending on the exact frame of the reset.
    s.world->StepSeconds(9.8);
    EXPECT_NEAR(s.timeScale(), 0.2f, kScaleTolerance);
    EXPECT_TRUE(GameManager::Instance().isStunt);

    s.world->StepSeconds(0.4);
    EXPECT_NEAR(s.timeScale(), 1.0f, kScaleTolerance);
    EXPECT_FALSE(GameManager::Instance().isStunt);
    EXPECT_TRUE(s.changer->canDetect);
    // The pivot is back at its resting place.
    EXPECT_LT(s.chase->pivotPosition().magnitude(), 1e-6f);
}

TEST(CameraAngleChanger, TheCarDrivingIntoTheVolumeSetsItOff) {
    JumpScene s = BuildJump();
    // A kinematic body so the trigger pair has a body; it starts well clear of the volume.
    auto* body = s.car->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    s.car->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    // The steps let physics see the car outside first. The assertion after them proves that the
    // volume is still armed, so only the move below can set it off.
    s.world->Step(3);
    ASSERT_TRUE(s.changer->canDetect);

    s.car->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    // Allows up to ten steps for the contact to be reported instead of relying on an exact one.
    ASSERT_TRUE(s.world->StepUntil([&] { return !s.changer->canDetect; }, 10));
    EXPECT_NEAR(s.timeScale(), 0.2f, kScaleTolerance);
}

TEST(CameraAngleChanger, OnlyAColliderBelowTheTaggedRootSetsItOff) {
    JumpScene s = BuildJump();
    s.changer->OnTriggerEnter(*s.stranger);
    EXPECT_TRUE(s.changer->canDetect);
    EXPECT_NEAR(s.timeScale(), 1.0f, kScaleTolerance);
    EXPECT_FALSE(GameManager::Instance().isStunt);
}

TEST(CameraAngleChanger, EnteringWhileSlowedChangesNothingAndTheVolumeFiresAgainAfterTheReset) {
    JumpScene s = BuildJump();
    s.Enter();
    const int firstIndex = s.changer->randomIndex;
    ASSERT_EQ(s.captionAudio->oneShotCount(), 1);

    s.world->StepSeconds(2.0);
    // Emptied so that a second caption would show; an unchanged text could otherwise just be the
    // same line written again.
    s.caption->text.clear();
    s.Enter();
    // No second caption, no second clip, and the reset still counts from the first entry.
    EXPECT_TRUE(s.caption->text.empty());
    EXPECT_EQ(s.changer->randomIndex, firstIndex);
    EXPECT_EQ(s.captionAudio->oneShotCount(), 1);
    // 2.0 + 8.2 = 10.2 s after the first entry but only 8.2 s after the second, so a timer
    // restarted by the second entry would still be running here.
    s.world->StepSeconds(8.2);
    EXPECT_TRUE(s.changer->canDetect);
    EXPECT_NEAR(s.timeScale(), 1.0f, kScaleTolerance);

    s.Enter();
    EXPECT_FALSE(s.changer->canDetect);
    EXPECT_NEAR(s.timeScale(), 0.2f, kScaleTolerance);
    EXPECT_FALSE(s.caption->text.empty());
}

TEST(CameraAngleChanger, APauseHoldsTheResetAndResumingEndsTheSlowMotionFirst) {
    JumpScene s = BuildJump();
    s.Enter();
    s.world->StepSeconds(2.0); // 0.4 s of game time gone

    s.controller->PauseGame();
    EXPECT_NEAR(s.timeScale(), 0.0f, kScaleTolerance);
    // Twice the usual real-time wait, yet at a scale of zero no game time passes and the reset
    // does not come due.
    s.world->StepSeconds(20.0);
    EXPECT_FALSE(s.changer->canDetect);
    EXPECT_TRUE(GameManager::Instance().isStunt);

    s.controller->ResumeGame();
    // Normal speed before the reset: the rest of the 2 s of game time now passes in 1.6 s.
    EXPECT_NEAR(s.timeScale(), 1.0f, kScaleTolerance);
    // 0.4 + 1.5 = 1.9 s of game time, just short of the 2 s; the 0.2 s further down takes it to
    // 2.1.
    s.world->StepSeconds(1.5);
    EXPECT_FALSE(s.changer->canDetect);
    EXPECT_TRUE(GameManager::Instance().isStunt);
    s.world->StepSeconds(0.2);
    EXPECT_TRUE(s.changer->canDetect);
    EXPECT_FALSE(GameManager::Instance().isStunt);
    EXPECT_NEAR(s.timeScale(), 1.0f, kScaleTolerance);
}

TEST(CameraAngleChanger, TheCaptionShownIsTheOneOfTheVoiceOverPicked) {
    // The middle entry has no clip: when it is picked no caption shows.
    JumpOptions options;
    options.voiceOvers = {MakeClip("vo0"), nullptr, MakeClip("vo2")};
    JumpScene s = BuildJump(options);

    std::set<int> picked;
    int played = 0;
    // With three evenly likely picks, 24 rounds miss at least one of them about once in 5600 runs,
    // which is what the final check on the set relies on.
    for (int round = 0; round < 24; ++round) {
        s.caption->text.clear();
        s.Enter();
        const int index = s.changer->randomIndex;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 3);
        picked.insert(index);
        if (index == 1) {
            EXPECT_TRUE(s.caption->text.empty()) << "round " << round;
        } else {
            // Caption and clip share one index, so the text has to come from the same slot as the
            // voice-over.
            EXPECT_EQ(s.caption->text, s.controller->voiceOverTexts[static_cast<std::size_t>(index)])
                << "round " << round;
            ++played;
        }
        // The count adds up over all rounds, so it is compared with a running total that leaves
        // out the picks without a clip.
        EXPECT_EQ(s.captionAudio->oneShotCount(), played) << "round " << round;
        // Resets by hand to arm the volume again at once instead of waiting ten seconds in every
        // round.
        s.changer->ResetCamera();
        s.world->Step();
    }
    EXPECT_EQ(picked.size(), 3u);
}

// The last two fields are what is expected while the slow motion lasts; afterwards every case must
// end with the chase camera on and the side camera off.
struct FollowCase {
    const char* name;
    bool stopFollowing;
    bool withSideCamera;
    bool chaseCameraDuring;
    bool sideCameraDuring;
};

class CameraAngleChangerFollow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(CameraAngleChangerFollow, SwitchesBetweenTheChaseAndTheSideCamera) {
    const FollowCase& c = GetParam();
    JumpOptions options;
    options.stopFollowing = c.stopFollowing;
    options.withSideCamera = c.withSideCamera;
    JumpScene s = BuildJump(options);
    // Seen from the side camera at (20, 5, 0), the car now lies along (-20, -5, 15), a slanted
    // direction. A camera looking straight down an axis would reach a dot product of at most 20 /
    // 25.5 = 0.78, so passing 0.999, within about 2.6 degrees, takes real aiming.
    s.car->transform()->SetPosition({0.0f, 0.0f, 15.0f});

    s.Enter();
    // Gives the volume frames in which to turn the side camera after the switch.
    s.world->Step(2);
    EXPECT_EQ(s.chaseCamera->enabled(), c.chaseCameraDuring);
    EXPECT_EQ(s.sideCamera->activeSelf(), c.sideCameraDuring);
    if (c.withSideCamera) {
        // While the volume is disarmed the side camera keeps the car in view.
        const Vector3 toCar = (s.car->transform()->position() - s.sideCamera->transform()->position()).normalized();
        EXPECT_GT(Vector3::Dot(s.sideCamera->transform()->forward(), toCar), 0.999f);
    }

    s.world->StepSeconds(10.2);
    EXPECT_TRUE(s.chaseCamera->enabled());
    EXPECT_FALSE(s.sideCamera->activeSelf());
}

// Without a side camera, stopping the chase leaves both cameras off until the reset. The names end
// up in the test names, where GoogleTest accepts no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, CameraAngleChangerFollow,
                         ::testing::Values(FollowCase{"KeepsFollowing", false, true, true, false},
                                           FollowCase{"StopsFollowing", true, true, false, true},
                                           FollowCase{"StopsFollowingWithoutSideCamera", true, false, false, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(CameraAngleChanger, WithoutAChaseCameraTheResetStillRestoresTimeAndArmsTheVolume) {
    JumpScene s = BuildJump();
    // The step lets the destruction take effect. From here on s.chase and s.chaseCamera must not
    // be used, while the component's own reference reads as empty, which the assertion confirms
    // before the entry.
    Destroy(s.chase->gameObject());
    s.world->Step();
    ASSERT_FALSE(s.changer->playerCamera);

    s.Enter();
    EXPECT_NEAR(s.timeScale(), 0.2f, kScaleTolerance);
    s.world->StepSeconds(10.2);
    EXPECT_TRUE(s.changer->canDetect);
    EXPECT_NEAR(s.timeScale(), 1.0f, kScaleTolerance);
}

} // namespace
} // namespace tolva
