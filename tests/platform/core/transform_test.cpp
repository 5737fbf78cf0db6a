#include "platform/core/transform.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// The world pose worked out from the local poses up the chain, with the arithmetic of walking the parents.
Vector3 WalkedPosition(const Transform& t) {
    Vector3 p = t.localPosition();
    for (const Transform* up = t.parent(); up != nullptr; up = up->parent()) {
        p = up->localPosition() + up->localRotation() * Vector3::Scale(up->localScale(), p);
    }
    return p;
}

Quaternion WalkedRotation(const Transform& t) {
    std::vector<const Transform*> chain;
    for (const Transform* up = &t; up != nullptr; up = up->parent()) {
        chain.insert(chain.begin(), up);
    }
    Quaternion r = chain.front()->localRotation();
    for (std::size_t i = 1; i < chain.size(); ++i) {
        r = r * chain[i]->localRotation();
    }
    return r;
}

// Tells what the watched transform's world position was when the physics world would have been told.
class PositionReader : public TransformObserver {
public:
    const Transform* watched = nullptr;
    std::vector<Vector3> seen;
    void OnTransformChanged(Transform& /*transform*/) override { seen.push_back(watched->position()); }
};

// The world pose is remembered between reads; every way a pose above can change must show at once,
// to the bit, in the pose below.
TEST(Transform, AWorldPoseReadOnceFollowsEveryChangeAboveIt) {
    TestWorld world;
    Transform* top = nullptr;
    Transform* middle = nullptr;
    Transform* leaf = nullptr;
    Transform* elsewhere = nullptr;
    world.BuildScene("Chain", [&] {
        top = GameObject::Create("top")->transform();
        middle = GameObject::Create("middle", top)->transform();
        leaf = GameObject::Create("leaf", middle)->transform();
        elsewhere = GameObject::Create("elsewhere")->transform();
        top->SetLocalPosition({1, 2, 3});
        middle->SetLocalPosition({0, 1, 4});
        middle->SetLocalRotation(Quaternion::Euler(0, 30, 0));
        leaf->SetLocalPosition({2, 0, 0});
        leaf->SetLocalRotation(Quaternion::Euler(10, 0, 0));
        elsewhere->SetPositionAndRotation({-5, 0, 7}, Quaternion::Euler(0, 0, 45));
    });
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"top moves", [&] { top->SetLocalPosition({4, 0, -2}); }},
        {"top turns", [&] { top->SetLocalRotation(Quaternion::Euler(0, 75, 5)); }},
        {"top grows", [&] { top->SetLocalScale({2, 1, 3}); }},
        {"middle is placed in the world", [&] { middle->SetPosition({9, 9, 9}); }},
        {"middle is turned in the world", [&] { middle->SetRotation(Quaternion::Euler(20, 0, 0)); }},
        {"middle is posed", [&] { middle->SetPositionAndRotation({1, 1, 1}, Quaternion::Euler(0, 0, 90)); }},
        {"physics writes the top back", [&] { top->SetWorldPoseSilently({3, 3, 3}, Quaternion::Euler(0, 45, 0)); }},
        {"middle moves under another parent", [&] { middle->SetParent(elsewhere, true); }},
        {"middle moves back, keeping its local pose", [&] { middle->SetParent(top, false); }},
        {"leaf goes to the root", [&] { leaf->SetParent(nullptr, false); }},
        {"leaf goes under elsewhere", [&] { leaf->SetParent(elsewhere, true); }},
        {"elsewhere turns", [&] { elsewhere->Rotate({0, 15, 0}); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Read first, so there is something remembered to go stale.
        (void)leaf->position();
        (void)leaf->rotation();
        (void)middle->position();
        change();
        for (const Transform* t : {top, middle, leaf}) {
            SCOPED_TRACE(t->gameObject()->name);
            const Vector3 p = t->position();
            const Vector3 walked = WalkedPosition(*t);
            EXPECT_EQ(p.x, walked.x);
            EXPECT_EQ(p.y, walked.y);
            EXPECT_EQ(p.z, walked.z);
            EXPECT_EQ(t->rotation(), WalkedRotation(*t));
        }
    }

    // The physics world is told of a move after the whole subtree has forgotten its old pose.
    leaf->SetParent(middle, false);
    PositionReader reader;
    reader.watched = leaf;
    middle->SetObserver(&reader);
    (void)leaf->position();
    top->SetLocalPosition({-8, 0, 0});
    middle->SetObserver(nullptr);
    ASSERT_EQ(reader.seen.size(), 1u);
    EXPECT_EQ(reader.seen[0].x, WalkedPosition(*leaf).x);
}

} // namespace
} // namespace tolva
