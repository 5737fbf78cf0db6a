/*
 * Checks the scenery that changes as the car drives: patches that move to the front once passed,
 * and fog that fades to the colour of the coming zone. Both tests add their objects through extra
 * and then call the trigger handlers by hand with the car's own collider, so the order of entries
 * and exits is exact and does not depend on driving.
 */
#include "endless_fixture.hpp"

#include "endless/environment_regenerator.hpp"
#include "endless/fog_changer.hpp"
#include "platform/graphics/render_settings.hpp"

namespace tolva::test {
namespace {

class Environment : public EndlessTest {
protected:
    void AddPatches() {
        extra = [this] {
            GameObject* root = GameObject::Create("Environment");
            regenerator = root->AddComponent<EnvironmentRegenerator>();
            regenerator->patchLengthZ = 100.0f;
            for (int i = 0; i < 3; ++i) {
                GameObject* patch = GameObject::Create("Patch" + std::to_string(i), root->transform());
                // Patches start at z 0, 100 and 200, one patch length apart, with each end trigger
                // 99 into its patch.
                patch->transform()->SetPosition({0.0f, 0.0f, 100.0f * static_cast<float>(i)});
                GameObject* end = GameObject::Create("End", patch->transform());
                end->transform()->SetLocalPosition({0.0f, 0.0f, 99.0f});
                ends[i] = end->AddComponent<PatchEndTrigger>();
                regenerator->patches.push_back(patch);
            }
        };
    }
    // Gives 0 when the regenerator has no patches. Otherwise the patch is found by name, so the
    // result does not depend on the order of the list after a move.
    float PatchZ(int i) const { return regenerator->patches.empty() ? 0.0f : Patch(i)->transform()->position().z; }
    GameObject* Patch(int i) const { return GameObject::Find("Patch" + std::to_string(i)); }
    Collider& CarCollider() const { return *controller->player->GetComponent<BoxCollider>(); }

    Ref<EnvironmentRegenerator> regenerator;
    Ref<PatchEndTrigger> ends[3];
};

TEST_F(Environment, PatchesLeapfrogAndTheSecondExitOfOneCarMovesNothing) {
    AddPatches();
    BuildAndStart();
    ends[0]->OnTriggerExit(CarCollider());
    // The front patch lies at 200, so the one left behind goes to 200 + 100 = 300. The later moves
    // follow the same sum: 400, 500 and, after the new entry, 600.
    EXPECT_FLOAT_EQ(PatchZ(0), 300.0f);
    // The car's second collider leaves the same end: the patch it is on must stay.
    ends[0]->OnTriggerExit(CarCollider());
    EXPECT_FLOAT_EQ(PatchZ(1), 100.0f);
    ends[1]->OnTriggerExit(CarCollider());
    EXPECT_FLOAT_EQ(PatchZ(1), 400.0f);
    ends[2]->OnTriggerExit(CarCollider());
    EXPECT_FLOAT_EQ(PatchZ(2), 500.0f);
    // Patch 0 has come round to the front again: the car's next entry arms its end once more.
    EXPECT_FALSE(ends[0]->armed());
    ends[0]->OnTriggerEnter(CarCollider());
    ends[0]->OnTriggerExit(CarCollider());
    EXPECT_FLOAT_EQ(PatchZ(0), 600.0f);
}

TEST_F(Environment, TheFogEndsAtTheTargetOfTheFadeThatFinishesLast) {
    Ref<FogChanger> autumn;
    Ref<FogChanger> snow;
    extra = [&] {
        std::vector<GameplayLight> lights = {{Color::gray()}, {Color::FromBytes(236, 176, 120)},
                                             {Color::FromBytes(244, 214, 160)}, {Color::FromBytes(222, 232, 246)},
                                             {Color::FromBytes(120, 176, 226)}};
        for (auto [slot, zone] : {std::pair{&autumn, EnvPatchType::Autumn}, std::pair{&snow, EnvPatchType::Snow}}) {
            GameObject* volume = GameObject::Create("Fog");
            // At x 30 the volumes are far from the car's lane, so the calls below are what starts
            // the fades.
            volume->transform()->SetPosition({30.0f, 0.0f, 0.0f});
            auto* changer = volume->AddComponent<FogChanger>();
            changer->Citylights = lights;
            changer->NextPatch = zone;
            *slot = changer;
        }
    };
    BuildAndStart();
    autumn->OnTriggerEnter(CarCollider());
    // Three frames apart, the two fades overlap and the snow one, started later, is the last to
    // finish. Six seconds then leave time for both.
    world.Step(3);
    snow->OnTriggerEnter(CarCollider());
    world.StepSeconds(6.0);
    // This is the fourth entry of the lights, the colour expected for Snow. The camera background
    // must match it too, or the horizon would show a seam.
    EXPECT_TRUE(RenderSettings::fogColor == Color::FromBytes(222, 232, 246));
    EXPECT_TRUE(Camera::main()->backgroundColor == RenderSettings::fogColor);
}

} // namespace
} // namespace tolva::test
