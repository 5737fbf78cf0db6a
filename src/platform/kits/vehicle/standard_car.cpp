/*
 * Assembles a drivable car entirely from code: a root with the rigidbody, a child with the hull
 * collider, four wheel children and the controller. Cars share one hull mesh, built on first use.
 * Mass, top speed and the player flag are copied in during the build, so changing the builder
 * afterwards leaves finished cars as they are.
 */
#include "platform/kits/vehicle/standard_car.hpp"

#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/wheel_collider.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"

namespace tolva {

MeshPtr StandardCar::HullMesh() {
    static const MeshPtr hull = [] {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "StandardCarHull";
        // Around the hull's own centre: 1.8 wide, 0.7 high, 4.4 long; the bottom is flat between the
        // axles (z = +-1.35) and rises 0.22 m to the bumpers.
        const float x = 0.9f, top = 0.35f, bottom = -0.35f, bumperBottom = -0.13f, axle = 1.35f, end = 2.2f;
        // Six points per side, twelve in all. No triangles are filled in, so the mesh only suits a
        // convex collider, which wraps the points itself.
        for (float sx : {-x, x}) {
            for (float sz : {-end, end}) {
                mesh->vertices.push_back({sx, top, sz});
                mesh->vertices.push_back({sx, bumperBottom, sz});
            }
            for (float sz : {-axle, axle}) {
                mesh->vertices.push_back({sx, bottom, sz});
            }
        }
        mesh->RecalculateBounds();
        return mesh;
    }();
    return hull;
}

GameObject* StandardCar::Build() const {
    // The parent is used only for a live car; a template is created without it.
    GameObject* root = asTemplate ? GameObject::CreateTemplate(name) : GameObject::Create(name, parent);
    root->transform()->SetPositionAndRotation(position, rotation);

    auto* body = root->AddComponent<Rigidbody>();
    body->mass = mass;
    body->drag = 0.0f;
    body->angularDrag = 0.05f;
    body->canSleep = false;
    // The root's origin, which lies 0.15 below the middle of the hull.
    body->SetCenterOfMass(Vector3::zero());

    GameObject* hull = GameObject::Create("Body", root->transform());
    // In root space the hull then spans -0.20 to 0.50 in height.
    hull->transform()->SetLocalPosition({0, 0.15f, 0});
    auto* shape = hull->AddComponent<MeshCollider>();
    shape->sharedMesh = HullMesh();
    shape->convex = true;

    struct Corner {
        const char* name;
        float x, z;
    };
    // The z values match the axle points in HullMesh, so move both together.
    for (const Corner& c : {Corner{"Wheel FL", -0.8f, 1.35f}, Corner{"Wheel FR", 0.8f, 1.35f},
                            Corner{"Wheel RL", -0.8f, -1.35f}, Corner{"Wheel RR", 0.8f, -1.35f}}) {
        GameObject* wheelObject = GameObject::Create(c.name, root->transform());
        wheelObject->transform()->SetLocalPosition({c.x, 0.1f, c.z});
        auto* wheel = wheelObject->AddComponent<WheelCollider>();
        // The springs are set per unit of car mass in the reference set (stiffness 100, damping 4 and 6).
        wheel->spring = 100.0f * mass;
        // A mass of 1000 gives spring 100000, damper 4000 and rebound 6000; changing the body's
        // mass later does not rescale them.
        wheel->damper = 4.0f * mass;
        wheel->reboundDamper = 6.0f * mass;
    }

    auto* car = root->AddComponent<CarController>();
    car->topSpeed = topSpeed;
    car->isPlayerVehicle = isPlayerVehicle;
    return root;
}

} // namespace tolva
