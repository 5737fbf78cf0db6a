/*
 * Places a car inside trigger volumes in a small physics scene and checks what is counted, shown,
 * played and switched off when a coin is taken. The fixture's Build makes the scene and runs it
 * for two steps, DriveTo moves the car and steps the world so that the contact is noticed, and the
 * tests then read the counter, the text and the coin's parts. The counter and the controller
 * instance are global, so they are reset before and after each test.
 */
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tags.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/audio/audio.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/text.hpp"
#include "stunt/coins_pickup.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Raw handles that nothing here deletes. The model is kept apart from the coin object because a
// pickup hides the model and leaves the object itself active.
struct Coin {
    GameObject* object = nullptr;
    GameObject* model = nullptr;
};

enum class CoinShape { Box, Sphere };

// A coin: a trigger box or sphere (the shipped coins carry a sphere), and the visible model as its first
// child.
Coin MakeCoin(const Vector3& position, CoinShape shape) {
    Coin coin;
    coin.object = GameObject::Create("Coin");
    coin.object->transform()->SetPosition(position);
    if (shape == CoinShape::Box) {
        auto* box = coin.object->AddComponent<BoxCollider>();
        box->size = {1, 1, 1};
        box->isTrigger = true;
    } else {
        auto* sphere = coin.object->AddComponent<SphereCollider>();
        sphere->radius = 1.2f;
        sphere->isTrigger = true;
    }
    coin.object->AddComponent<CoinsPickup>();
    coin.model = GameObject::Create("Model", coin.object->transform());
    return coin;
}

class CoinsPickupTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        // TearDown runs while the world member still exists. Clearing the static pointer here
        // keeps the test without a controller from finding one that belonged to an earlier scene.
        Tolva_GameController::instance = nullptr;
    }

    // The player's car: a body whose chassis collider sits on the tagged root or on an untagged part.
    void Build(const std::string& scene, bool withController, bool chassisOnTaggedRoot,
               CoinShape shape = CoinShape::Box) {
        world.BuildScene(scene, [&] {
            // Without a controller there is no sound and no text either, and the controller member
            // stays null, so a test that passes false must not read it.
            if (withController) {
                controller = GameObject::Create("LevelController")->AddComponent<Tolva_GameController>();
                auto* sound = GameObject::Create("CoinSound")->AddComponent<AudioSource>();
                sound->playOnAwake = false;
                sound->clip = std::make_shared<AudioClip>("coin", 8000, 1, std::vector<float>(4000, 0.0f));
                controller->soundProps.coinSound = sound;
                controller->coinsText = GameObject::Create("CoinsText")->AddComponent<Text>();
            }
            car = GameObject::Create("PlayerCar");
            car->tag = std::string(Tags::playerTag);
            // The chassis is 4.4 long, so here it covers z from -22.2 to -17.8. That is clear of
            // the coins at 0 and 10, and the first steps collect nothing.
            car->transform()->SetPosition({0, 0, -20});
            car->AddComponent<Rigidbody>()->useGravity = false;
            GameObject* holder = car;
            if (!chassisOnTaggedRoot) {
                // The collider moves to an untagged child while the tag and the rigidbody stay on
                // the root, so the tag of the touching collider's object and that of the body
                // differ.
                holder = GameObject::Create("Bumper", car->transform());
            }
            holder->AddComponent<BoxCollider>()->size = {1.8f, 0.7f, 4.4f};
            coins = {MakeCoin({0, 0, 0}, shape), MakeCoin({0, 0, 10}, shape)};
        });
        world.Step(2);
    }

    void DriveTo(float z) {
        // The car jumps to z without passing the places between, so a coin counts when the chassis
        // overlaps it at z itself. At 0 the chassis ends at 2.2, well short of the coin at 10.
        car->transform()->SetPosition({0, 0, z});
        world.Step(3);
    }

    TestWorld world;
    Tolva_GameController* controller = nullptr;
    GameObject* car = nullptr;
    std::vector<Coin> coins;
};

class CoinsPickupShapeTest : public CoinsPickupTest, public ::testing::WithParamInterface<CoinShape> {};

TEST_P(CoinsPickupShapeTest, ThePlayersCarCollectsEachCoinOnceWithItsSound) {
    Build(GetParam() == CoinShape::Box ? "CoinsCollectBox" : "CoinsCollectSphere", true, true, GetParam());
    DriveTo(0);
    EXPECT_EQ(GameManager::Instance().collectedCoins, 1);
    EXPECT_EQ(controller->coinsText->text, "1");
    EXPECT_TRUE(controller->soundProps.coinSound->isPlaying());
    EXPECT_FALSE(coins[0].model->activeSelf());
    EXPECT_FALSE(coins[0].object->GetComponent<Collider>()->enabled());
    EXPECT_TRUE(coins[0].object->activeSelf()) << "only the model goes";

    // Back through the same coin, as after a respawn at an earlier checkpoint, then on to the next one.
    DriveTo(-20);
    DriveTo(0);
    EXPECT_EQ(GameManager::Instance().collectedCoins, 1);
    DriveTo(10);
    EXPECT_EQ(GameManager::Instance().collectedCoins, 2);
    EXPECT_EQ(controller->coinsText->text, "2");
    EXPECT_FALSE(coins[1].model->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Shapes, CoinsPickupShapeTest, ::testing::Values(CoinShape::Box, CoinShape::Sphere),
                         [](const auto& p) { return std::string(p.param == CoinShape::Box ? "Box" : "Sphere"); });

TEST_F(CoinsPickupTest, OnlyAColliderTaggedAsThePlayerCollects) {
    Build("CoinsUntaggedPart", true, false);
    DriveTo(0);
    // The car stands exactly where the collecting test picks up its first coin, so the zero comes
    // from the missing tag and not from a missed contact.
    EXPECT_EQ(GameManager::Instance().collectedCoins, 0);
    EXPECT_TRUE(coins[0].model->activeSelf());
    EXPECT_TRUE(coins[0].object->GetComponent<BoxCollider>()->enabled());
}

TEST_F(CoinsPickupTest, WithoutALevelControllerTheCoinIsStillCounted) {
    Build("CoinsNoController", false, true);
    DriveTo(0);
    // The count lives in GameManager, so it goes up even though there is no text to show it and no
    // sound to play.
    EXPECT_EQ(GameManager::Instance().collectedCoins, 1);
    EXPECT_FALSE(coins[0].model->activeSelf());
}

} // namespace
} // namespace tolva
