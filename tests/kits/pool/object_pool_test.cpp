/*
 * Checks that an object pool hands out copies of templates, takes them back switched off and
 * reuses them instead of creating new ones. Each test calls Build first, which makes a scene with
 * one pool holding a single "spark" entry, then spawns and despawns through that pool. Reuse is
 * proved by comparing pointers and the engine's object count, and timed despawns by stepping the
 * world just short of the deadline and then past it.
 */
#include "platform/kits/pool/object_pool.hpp"

#include "platform/core/engine.hpp"

#include "support/test_world.hpp"

#include "support/expect.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

using test::ExpectNear;

using test::TestWorld;

// Counts how often its object is switched on, as an effect that plays on enable would.
class EnableCounter : public Component {
public:
    int enables = 0;
    void OnEnable() override { ++enables; }
};

class ObjectPoolTest : public ::testing::Test {
protected:
    // Must run before a test touches spark, explosion or pool, which are null until then.
    // Explosion is deliberately given no entry, so that spawning it takes the path for templates
    // the pool does not know.
    void Build(int prewarm = 0, float lifetime = 0.0f) {
        world.BuildScene("Pool", [&] {
            // Templates belong to the scene that makes them.
            spark = GameObject::CreateTemplate("Spark");
            spark->AddComponent<EnableCounter>();
            explosion = GameObject::CreateTemplate("Explosion");
            pool = GameObject::Create("Pool")->AddComponent<ObjectPoolComponent>();
            pool->entries.push_back({"spark", spark, prewarm, lifetime});
        });
    }

    TestWorld world;
    GameObject* spark = nullptr;
    GameObject* explosion = nullptr;
    ObjectPoolComponent* pool = nullptr;
};

TEST_F(ObjectPoolTest, PoolsAreFoundByNameWhileTheyLive) {
    Build();
    // The object is called "Pool" and Build sets no pool name, so the lookup goes by the
    // component's own default name, not by the object's.
    EXPECT_EQ(ObjectPool::Get("Effects"), pool);
    EXPECT_EQ(ObjectPool::Get("Traffic"), nullptr);
    Destroy(pool->gameObject());
    EXPECT_EQ(ObjectPool::Get("Effects"), nullptr) << "gone as soon as it is destroyed";
    world.Step();
    EXPECT_EQ(ObjectPool::Get("Effects"), nullptr);
}

TEST_F(ObjectPoolTest, SpawnsTheTemplateWhereAskedAndReusesADespawnedCopy) {
    Build();
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    GameObject* first = pool->Spawn("spark", {1, 2, 3}, turned);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isTemplate());
    EXPECT_TRUE(first->activeInHierarchy());
    ExpectNear(first->transform()->position(), {1, 2, 3}, 1e-4f);
    EXPECT_LT(Quaternion::Angle(first->transform()->rotation(), turned), 0.01f);

    GameObject* second = pool->Spawn("spark", {0, 0, 0}, Quaternion::identity());
    EXPECT_NE(second, first) << "a copy in use is not handed out twice";
    EXPECT_EQ(pool->activeCount("spark"), 2);

    pool->Despawn(first);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(pool->inactiveCount("spark"), 1);
    // Counted while the first copy waits in the pool; an unchanged count after the spawn shows
    // that nothing was created.
    const std::size_t objects = world.engine().objectCount();
    GameObject* reused = pool->Spawn("spark", {5, 0, -5}, Quaternion::identity());
    EXPECT_EQ(reused, first);
    EXPECT_EQ(world.engine().objectCount(), objects);
    EXPECT_TRUE(reused->activeSelf());
    ExpectNear(reused->transform()->position(), {5, 0, -5}, 1e-4f);
    // One enable came from the first spawn and one from the reuse.
    EXPECT_EQ(reused->GetComponent<EnableCounter>()->enables, 2) << "switched on again, so it plays again";

    // A copy the game destroyed is never handed out again.
    pool->Despawn(second);
    Destroy(second);
    world.Step();
    GameObject* fresh = pool->Spawn("spark", {0, 0, 0}, Quaternion::identity());
    EXPECT_NE(fresh, nullptr);
    // The reused first copy and the fresh one; the destroyed copy no longer counts.
    EXPECT_EQ(pool->activeCount("spark"), 2);
}

TEST_F(ObjectPoolTest, PrewarmedCopiesWaitSwitchedOffWithoutHavingWoken) {
    Build(3);
    EXPECT_EQ(pool->inactiveCount("spark"), 3);
    EXPECT_EQ(pool->activeCount("spark"), 0);
    const std::size_t objects = world.engine().objectCount();
    GameObject* copy = pool->Spawn("spark", {0, 1, 0}, Quaternion::identity());
    // The three waiting copies were already part of the count, so taking one adds no object.
    EXPECT_EQ(world.engine().objectCount(), objects);
    EXPECT_EQ(copy->GetComponent<EnableCounter>()->enables, 1) << "its first switch-on is the spawn";
}

TEST_F(ObjectPoolTest, CopiesDespawnThemselvesAfterTheirLifetime) {
    Build(0, 1.0f);
    GameObject* copy = pool->Spawn("spark", {0, 0, 0}, Quaternion::identity());
    // The lifetime is 1.0 s: 0.9 s is still inside it, and the further 0.2 s brings the total to
    // 1.1 s.
    world.StepSeconds(0.9);
    EXPECT_TRUE(copy->activeSelf());
    world.StepSeconds(0.2);
    EXPECT_FALSE(copy->activeSelf());

    // Respawned, the copy gets a full lifetime again, not the rest of the old one.
    EXPECT_EQ(pool->Spawn("spark", {0, 0, 0}, Quaternion::identity()), copy);
    world.StepSeconds(0.5);
    // The new delay counts from this call. One second later the copy is 1.5 s old, past its
    // lifetime of 1.0 s but still up; after 1.1 s more, 2.1 s have passed since the call and it is
    // gone.
    pool->Despawn(copy, 2.0f);
    world.StepSeconds(1.0);
    EXPECT_TRUE(copy->activeSelf()) << "a later despawn time replaces the lifetime";
    world.StepSeconds(1.1);
    EXPECT_FALSE(copy->activeSelf());
}

TEST_F(ObjectPoolTest, TemplatesWithoutAnEntryGetOneThatCleansUpAfterItself) {
    Build();
    pool->defaultLifetime = 2.0f;
    GameObject* boom = pool->Spawn(explosion, {0, 0, 10}, Quaternion::identity());
    ASSERT_NE(boom, nullptr);
    EXPECT_NE(boom->name.find("Explosion"), std::string::npos);
    ExpectNear(boom->transform()->position(), {0, 0, 10}, 1e-4f);
    world.StepSeconds(2.1);
    EXPECT_FALSE(boom->activeSelf());
    // The copy that timed out went back to the entry made for it, so the next spawn of the same
    // template gets it again.
    EXPECT_EQ(pool->Spawn(explosion, {0, 0, 20}, Quaternion::identity()), boom);
}

TEST_F(ObjectPoolTest, UnknownKeysAndForeignObjectsAreLoggedAndLeftAlone) {
    Build();
    EXPECT_EQ(pool->Spawn("smoke", {0, 0, 0}, Quaternion::identity()), nullptr);
    EXPECT_TRUE(world.LogContains("no entry 'smoke'", LogLevel::Warning));
    GameObject* stranger = GameObject::Create("Stranger");
    pool->Despawn(stranger);
    EXPECT_TRUE(stranger->activeSelf());
    EXPECT_TRUE(world.LogContains("not one of its copies", LogLevel::Warning));
    // The cast picks the overload that takes a template; a bare nullptr could match the one that
    // takes a key as well.
    EXPECT_EQ(pool->Spawn(static_cast<GameObject*>(nullptr), {0, 0, 0}, Quaternion::identity()), nullptr);
}

} // namespace
} // namespace tolva
