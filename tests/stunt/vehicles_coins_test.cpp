#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tags.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/audio.hpp"
#include "platform/collider.hpp"
#include "platform/rigidbody.hpp"
#include "platform/text.hpp"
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

struct Coin {
    GameObject* object = nullptr;
    GameObject* model = nullptr;
};

// A coin as levels place it: a trigger box, and the visible model as its first child.
Coin MakeCoin(const Vector3& position) {
    Coin coin;
    coin.object = GameObject::Create("Coin");
    coin.object->transform()->SetPosition(position);
    auto* box = coin.object->AddComponent<BoxCollider>();
    box->size = {1, 1, 1};
    box->isTrigger = true;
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
        Tolva_GameController::instance = nullptr;
    }

    // The player's car: a body whose chassis collider sits on the tagged root or on an untagged part.
    void Build(const std::string& scene, bool withController, bool chassisOnTaggedRoot) {
        world.BuildScene(scene, [&] {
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
            car->transform()->SetPosition({0, 0, -20});
            car->AddComponent<Rigidbody>()->useGravity = false;
            GameObject* holder = car;
            if (!chassisOnTaggedRoot) {
                holder = GameObject::Create("Bumper", car->transform());
            }
            holder->AddComponent<BoxCollider>()->size = {1.8f, 0.7f, 4.4f};
            coins = {MakeCoin({0, 0, 0}), MakeCoin({0, 0, 10})};
        });
        world.Step(2);
    }

    void DriveTo(float z) {
        car->transform()->SetPosition({0, 0, z});
        world.Step(3);
    }

    TestWorld world;
    Tolva_GameController* controller = nullptr;
    GameObject* car = nullptr;
    std::vector<Coin> coins;
};

TEST_F(CoinsPickupTest, ThePlayersCarCollectsEachCoinOnceWithItsSound) {
    Build("CoinsCollect", true, true);
    DriveTo(0);
    EXPECT_EQ(GameManager::Instance().collectedCoins, 1);
    EXPECT_EQ(controller->coinsText->text, "1");
    EXPECT_TRUE(controller->soundProps.coinSound->isPlaying());
    EXPECT_FALSE(coins[0].model->activeSelf());
    EXPECT_FALSE(coins[0].object->GetComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(coins[0].object->activeSelf()) << "only the model goes";

    // Back through the same coin, then on to the next one.
    DriveTo(-20);
    DriveTo(0);
    EXPECT_EQ(GameManager::Instance().collectedCoins, 1);
    DriveTo(10);
    EXPECT_EQ(GameManager::Instance().collectedCoins, 2);
    EXPECT_EQ(controller->coinsText->text, "2");
    EXPECT_FALSE(coins[1].model->activeSelf());
}

TEST_F(CoinsPickupTest, OnlyAColliderTaggedAsThePlayerCollects) {
    Build("CoinsUntaggedPart", true, false);
    DriveTo(0);
    EXPECT_EQ(GameManager::Instance().collectedCoins, 0);
    EXPECT_TRUE(coins[0].model->activeSelf());
    EXPECT_TRUE(coins[0].object->GetComponent<BoxCollider>()->enabled());
}

TEST_F(CoinsPickupTest, WithoutALevelControllerTheCoinIsStillCounted) {
    Build("CoinsNoController", false, true);
    DriveTo(0);
    EXPECT_EQ(GameManager::Instance().collectedCoins, 1);
    EXPECT_FALSE(coins[0].model->activeSelf());
}

} // namespace
} // namespace tolva
