/*
 * Builds a visual double of a vehicle and poses it from a recorded run. Create walks the vehicle's
 * transform tree, copying meshes and materials, and keeps a map from each source transform to its
 * double. Through that map it finds the copied model of each wheel collider and stores its rest
 * rotation before ShowAt first turns it. ShowAt works from the given time alone, so playback can
 * start over or jump.
 */
#include "stunt/ghost_car.hpp"

#include "platform/graphics/renderer.hpp"
#include "platform/kits/vehicle/wheel_collider.hpp"

#include <map>

namespace tolva {

namespace {

// The nitro flame and other effects draw as particles: a ghost that never boosts shows none of them.
bool IsEffect(const Renderer& renderer) {
    for (const Material& material : renderer.materials) {
        if (material.shader == "Particle") {
            return true;
        }
    }
    return false;
}

void CopyLooks(const Transform& from, Transform* to, std::map<const Transform*, Transform*>& copies) {
    copies[&from] = to;
    const GameObject* source = from.gameObject();
    const auto* filter = source->GetComponent<MeshFilter>();
    const auto* renderer = source->GetComponent<MeshRenderer>();
    // An object that fails this test still gets a bare transform, since its children may have
    // meshes and need the right parent.
    if (filter != nullptr && renderer != nullptr && filter->sharedMesh && !IsEffect(*renderer)) {
        GameObject* target = to->gameObject();
        target->AddComponent<MeshFilter>()->sharedMesh = filter->sharedMesh;
        auto* look = target->AddComponent<MeshRenderer>();
        look->materials = renderer->materials;
        // These are the ghost's own list entries, so fading them leaves the vehicle's colours
        // alone.
        for (Material& material : look->materials) {
            material.color.a = GhostCar::kOpacity;
            material.transparent = true;
            material.name += " (ghost)";
        }
    }
    for (int i = 0; i < from.childCount(); ++i) {
        const Transform* child = from.GetChild(i);
        // Parts switched off on the vehicle are left out with everything below them, and so never
        // enter the map.
        if (!child->gameObject()->activeSelf()) {
            continue;
        }
        GameObject* copy = GameObject::Create(child->gameObject()->name, to);
        copy->layer = child->gameObject()->layer;
        copy->transform()->SetLocalPosition(child->localPosition());
        copy->transform()->SetLocalRotation(child->localRotation());
        copy->transform()->SetLocalScale(child->localScale());
        CopyLooks(*child, copy->transform(), copies);
    }
}

} // namespace

void GhostCar::Refs(RefVisitor& v) {
    for (Wheel& wheel : wheels) {
        v(wheel.model);
    }
}

GhostCar* GhostCar::Create(const GameObject& vehicle, std::shared_ptr<const GhostRun> run) {
    GameObject* root = GameObject::Create("Ghost");
    root->layer = vehicle.layer;
    root->transform()->SetLocalScale(vehicle.transform()->localScale());
    std::map<const Transform*, Transform*> copies;
    CopyLooks(*vehicle.transform(), root->transform(), copies);
    auto* ghost = root->AddComponent<GhostCar>();
    ghost->run = std::move(run);
    for (const WheelCollider* wheel : vehicle.GetComponentsInChildren<WheelCollider>(true)) {
        // A wheel without a model, or whose model was not copied, has nothing to turn and is
        // skipped.
        const auto copy = wheel->wheelModel ? copies.find(wheel->wheelModel.get()) : copies.end();
        if (copy == copies.end()) {
            continue;
        }
        // Front wheels steer; where a wheel sits is all a template says about that.
        const bool front = vehicle.transform()->InverseTransformPoint(wheel->transform()->position()).z > 0.0f;
        ghost->wheels.push_back({copy->second, copy->second->localRotation(), front});
    }
    // Puts the ghost at the run's start at once, so it does not wait at the origin for its first
    // update.
    ghost->ShowAt(0.0f);
    return ghost;
}

void GhostCar::ShowAt(float t) {
    if (!run || run->poses.empty()) {
        return;
    }
    const GhostPose pose = run->PoseAt(t);
    transform()->SetPositionAndRotation(pose.position, pose.rotation);
    for (const Wheel& wheel : wheels) {
        if (!wheel.model) {
            continue;
        }
        // The roll is applied innermost, about the wheel's own axle, and the steering then turns
        // that axle. Starting from the rest rotation each time keeps errors from building up over
        // frames.
        const Quaternion steer = Quaternion::Euler(0.0f, wheel.steers ? pose.steer : 0.0f, 0.0f);
        wheel.model->SetLocalRotation(wheel.rest * steer * Quaternion::Euler(pose.wheelSpin, 0.0f, 0.0f));
    }
}

} // namespace tolva
