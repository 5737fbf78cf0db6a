/*
 * Checks what pickups give, when they vanish and how they come back. Tests place them through Add
 * inside extra, keep a Ref and mostly call OnTriggerEnter by hand with the car's collider; two let
 * the moving car or the magnet do the work. The effect is read from the controller, and the
 * pickup's own state from its active flag, consumed and its transform.
 */
#include "endless_fixture.hpp"

#include "endless/pickup.hpp"
#include "support/expect.hpp"

#include <cmath>

namespace tolva::test {
namespace {

class Pickups : public EndlessTest {
protected:
    // One pickup of each configuration the test asks for, under a patch-like parent, off the car's lane.
    Pickup* Add(PickupType type, float value, const Vector3& position) {
        GameObject* parent = GameObject::Create("Patch");
        parent->transform()->SetPosition({0.0f, 0.0f, 50.0f});
        GameObject* go = GameObject::Create("Pickup", parent->transform());
        // Set in world space after parenting, so the local position is relative to the patch at z
        // 50: a pickup at z 60 gets local z 10. The respawn test depends on this difference.
        go->transform()->SetPosition(position);
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 1.0f;
        auto* pickup = go->AddComponent<Pickup>();
        pickup->pickupType = type;
        pickup->pickupValue = value;
        return pickup;
    }
    Collider& CarCollider() const { return *controller->player->GetComponent<BoxCollider>(); }
};

TEST_F(Pickups, ACoinAddsItsValueWithoutTheFraction) {
    struct Case {
        float value;
        int coins;
    };
    // The fraction is cut, not rounded: 2.9 gives 2 and 0.5 gives 0, so the running total goes 2,
    // 3, 3. The last coin is still used up although it adds nothing.
    const Case cases[] = {{2.9f, 2}, {1.0f, 1}, {0.5f, 0}};
    Ref<Pickup> coins[3];
    extra = [&] {
        for (int i = 0; i < 3; ++i) {
            // At x 20 the pickups are out of the car's path, so the calls below are the only
            // collections.
            coins[i] = Add(PickupType::COIN, cases[i].value, {20.0f, 1.0f, 60.0f + 5.0f * static_cast<float>(i)});
        }
    };
    BuildAndStart();
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        coins[i]->OnTriggerEnter(CarCollider());
        total += cases[i].coins;
        EXPECT_EQ(controller->coinsCollected, total) << cases[i].value;
        EXPECT_EQ(controller->collectedCoinsGP->text, std::to_string(total));
        EXPECT_FALSE(coins[i]->gameObject()->activeSelf());
    }
}

TEST_F(Pickups, TheThirdBoltFillsTheBoosterAndClearsTheIcons) {
    Ref<Pickup> bolts[3];
    extra = [&] {
        for (int i = 0; i < 3; ++i) {
            bolts[i] = Add(PickupType::BOLT, 4.0f, {20.0f, 1.0f, 60.0f + 5.0f * static_cast<float>(i)});
        }
    };
    BuildAndStart();
    bolts[0]->OnTriggerEnter(CarCollider());
    bolts[1]->OnTriggerEnter(CarCollider());
    world.Step();
    EXPECT_EQ(controller->boltsCollected, 2);
    EXPECT_TRUE(controller->boltsCollectedIndicators[1]->gameObject()->activeSelf());
    // Read right before the third bolt, because the booster time runs down by frames. The gain is
    // then exactly 1.75 * 4 = 7.
    const float before = controller->boosterLifeTime;
    bolts[2]->OnTriggerEnter(CarCollider());
    EXPECT_EQ(controller->boltsCollected, 0);
    EXPECT_FLOAT_EQ(controller->boosterLifeTime, before + 1.75f * 4.0f);
    world.Step();
    for (const Ref<Image>& icon : controller->boltsCollectedIndicators) {
        EXPECT_FALSE(icon->gameObject()->activeSelf()) << "three bolts never show three icons";
    }
}

TEST_F(Pickups, ARespawningPickupComesBackAtItsFirstPlaceUnderItsFirstParent) {
    Ref<Pickup> coin;
    extra = [&] {
        coin = Add(PickupType::COIN, 1.0f, {20.0f, 1.0f, 60.0f});
        coin->respawn = true;
        coin->respawnAfter = 5.0f;
        coin->attractableWithMagnet = true;
    };
    BuildAndStart();
    Transform* parent = coin->transform()->parent();
    // Taken before the pickup leaves its parent, as the reference for the place it must return to.
    const Vector3 local = coin->transform()->localPosition();
    controller->AddMagnetLifeTime(10.0f);
    coin->transform()->SetParent(nullptr, true); // as the magnet pull does
    coin->OnTriggerEnter(CarCollider());
    // With respawnAfter at 5 s, 4.9 s is just short of the return and the further 0.2 s brings the
    // total to 5.1, just past it.
    world.StepSeconds(4.9);
    EXPECT_FALSE(coin->gameObject()->activeSelf());
    world.StepSeconds(0.2);
    EXPECT_TRUE(coin->gameObject()->activeSelf());
    EXPECT_EQ(coin->transform()->parent(), parent);
    ExpectNear(coin->transform()->localPosition(), local);
    EXPECT_FALSE(coin->consumed);
    // The first pass gave one coin. A second is counted only if the respawn has cleared consumed.
    coin->OnTriggerEnter(CarCollider());
    EXPECT_EQ(controller->coinsCollected, 2) << "collectable again";
}

TEST_F(Pickups, ACarWithTwoCollidersCollectsOncePerPass) {
    secondCollider = true;
    Ref<Pickup> coin;
    extra = [&] {
        coin = Add(PickupType::COIN, 1.0f, {0.0f, 0.6f, 40.0f});
        // The pickup is not destroyed on use, so the second collider could still meet it. The
        // count of 1 then rests on the pickup taking a single collection per pass.
        coin->destroyUponUse = false;
    };
    BuildAndStart();
    // The car drives through it on its own.
    ASSERT_TRUE(world.StepUntil([&] { return controller->player->transform()->position().z > 50.0f; }, 600));
    EXPECT_EQ(controller->coinsCollected, 1);
}

TEST_F(Pickups, NothingIsCollectedOnceTheRunIsOver) {
    Ref<Pickup> magnet;
    extra = [&] { magnet = Add(PickupType::MAGNET, 5.0f, {20.0f, 1.0f, 60.0f}); };
    BuildAndStart();
    // With no hits left, one more takes the counter to -1 and ends the run.
    controller->allowedHits = 0;
    controller->ConsumeHit();
    magnet->OnTriggerEnter(CarCollider());
    EXPECT_FALSE(controller->IsMagnetActive());
    // A refused pickup is not used up either: it stays active.
    EXPECT_TRUE(magnet->gameObject()->activeSelf());
}

TEST_F(Pickups, AMagnetPullSpeedsUpOnceTheCarHasPassedAndWaitsWhilePaused) {
    Ref<Pickup> coin;
    extra = [&] {
        // From the car's start at (0, 0.6, 0) the distance is the root of 9 + 0.16 + 64, about
        // 8.6, inside the radius of 12. The pull can therefore begin in the first frame.
        coin = Add(PickupType::COIN, 1.0f, {3.0f, 1.0f, 8.0f});
        coin->attractableWithMagnet = true;
        coin->attractableRadius = 12.0f;
    };
    BuildAndStart();
    controller->AddMagnetLifeTime(20.0f);
    Car()->currentSpeed = 60.0f;
    world.Step();
    ASSERT_TRUE(coin->isMoving);

    // Paused: no time step, so the pull neither moves nor grows.
    Time::SetTimeScale(0.0f);
    // Taken once the pull is under way, so that sixty frames at scale 0 can be compared with it.
    const Vector3 held = coin->transform()->position();
    world.Step(60);
    ExpectNear(coin->transform()->position(), held);
    EXPECT_TRUE(std::isfinite(held.x));

    Time::SetTimeScale(1.0f);
    // The car passes it: the pull grows tenfold a frame and the pickup reaches the car within a few.
    controller->player->transform()->SetPosition({0.0f, 0.6f, held.z + 6.0f});
    const bool reached = world.StepUntil([&] { return coin->consumed; }, 8);
    EXPECT_TRUE(reached);
    // Growth of tenfold a frame could overflow if the pull ran on without arriving, so the final
    // position must still be a finite number.
    EXPECT_TRUE(std::isfinite(coin->transform()->position().x));
}

} // namespace
} // namespace tolva::test
