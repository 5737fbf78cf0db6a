#pragma once

// Small builders shared by the physics tests: boxes and spheres with or without a body, a component that
// runs a function every physics step, and one that writes every trigger and contact notice to a log.

#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tolva::test {

inline GameObject* MakeBox(const std::string& name, const Vector3& position, const Vector3& size,
                           bool withBody = false, float mass = 1.0f) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->AddComponent<BoxCollider>()->size = size;
    if (withBody) {
        go->AddComponent<Rigidbody>()->mass = mass;
    }
    return go;
}

inline GameObject* MakeSphere(const std::string& name, const Vector3& position, float radius, bool withBody = true,
                              float mass = 1.0f) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->AddComponent<SphereCollider>()->radius = radius;
    if (withBody) {
        go->AddComponent<Rigidbody>()->mass = mass;
    }
    return go;
}

// Runs `step` in every FixedUpdate.
struct StepProbe : Component {
    std::function<void()> step;
    void FixedUpdate() override {
        if (step) {
            step();
        }
    }
};

struct Notice {
    std::string receiver; // object of the component that heard it
    std::string kind;     // "TriggerEnter", "CollisionStay", ...
    std::string other;    // object of the other collider
    Vector3 normal;       // first contact normal (collisions with contacts)
    std::string thisCollider;
};

// Appends every notice to a shared list.
struct NoticeLog : Component {
    std::vector<Notice>* out = nullptr;

    void OnTriggerEnter(Collider& other) override { Add("TriggerEnter", other); }
    void OnTriggerStay(Collider& other) override { Add("TriggerStay", other); }
    void OnTriggerExit(Collider& other) override { Add("TriggerExit", other); }
    void OnCollisionEnter(const Collision& c) override { Add("CollisionEnter", c); }
    void OnCollisionStay(const Collision& c) override { Add("CollisionStay", c); }
    void OnCollisionExit(const Collision& c) override { Add("CollisionExit", c); }

private:
    void Add(const char* kind, Collider& other) {
        out->push_back({gameObject()->name, kind, other.gameObject()->name, {}, {}});
    }
    void Add(const char* kind, const Collision& c) {
        Notice n{gameObject()->name, kind, c.collider->gameObject()->name, {}, {}};
        if (!c.contacts.empty()) {
            n.normal = c.contacts.front().normal;
            n.thisCollider = c.contacts.front().thisCollider->gameObject()->name;
        }
        out->push_back(n);
    }
};

inline int CountNotices(const std::vector<Notice>& log, const std::string& receiver, const std::string& kind,
                        const std::string& other) {
    int n = 0;
    for (const Notice& e : log) {
        if (e.receiver == receiver && e.kind == kind && e.other == other) {
            ++n;
        }
    }
    return n;
}

} // namespace tolva::test
