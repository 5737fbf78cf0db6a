// Cost of one physics step: 60 boxes, and six cars on a triangle-mesh road, each in the engine (a 0.02 s
// frame: FixedUpdate of every component, the Bullet step, write-back and notices) and with the same
// bodies in a bare Bullet world. Both sides do the same work: every car is held at the same cruising
// speed by the same rule (full engine force below it, none above), the engine's through its car
// controller, the bare one straight on the vehicle, so the ratio is the engine's own cost and no driver
// logic. The overhead benchmarks step both side by side in one run and report the engine-to-Bullet ratio
// of the medians. Times are per step, in microseconds.

#include "kits/vehicle/track_fixture.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/standard_car.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace tolva;
using Clock = std::chrono::steady_clock;

// Simulated seconds per step, used by both the engine and the bare world. Fifty warm-up steps
// therefore cover 1 s, and 1500 measured steps cover 30 s.
constexpr float kStep = 0.02f;
constexpr int kBoxes = 60;
constexpr int kCars = 6;
constexpr float kRoadLength = 2000.0f;
constexpr float kRoadWidth = 16.0f;
// Compared against speeds converted from km/h, so the cut-off is 20 * 3.6 = 72 km/h on both sides.
constexpr float kCruise = 20.0f;        // m/s
constexpr float kEngineForce = 7000.0f; // N over the driven wheels

class Samples {
public:
    void Add(Clock::duration d) { m_us.push_back(std::chrono::duration<double, std::micro>(d).count()); }
    // Sorts the stored times in place and picks the sample at p * (n - 1), rounded down, without
    // interpolating. With 1500 samples p = 0.5 gives index 749 and p = 0.99 gives index 1484. The
    // order in which the steps were measured is lost after the first call. No samples yields 0.
    double Percentile(double p) {
        if (m_us.empty()) {
            return 0.0;
        }
        std::sort(m_us.begin(), m_us.end());
        const auto index = static_cast<std::size_t>(p * static_cast<double>(m_us.size() - 1));
        return m_us[index];
    }

private:
    std::vector<double> m_us;
};

// Runs the callable once and returns the wall time it took on a monotonic clock. Whatever must
// stay out of the measurement has to happen outside the callable.
template <class F>
Clock::duration Time(F&& f) {
    const auto start = Clock::now();
    f();
    return Clock::now() - start;
}

// The prefix keeps two sample sets apart in one result row: an empty prefix gives p50_us, while
// "engine_" gives engine_p50_us. Samples is taken by non-const reference because reading a
// percentile sorts it.
void Report(benchmark::State& state, const char* prefix, Samples& samples) {
    state.counters[std::string(prefix) + "p50_us"] = samples.Percentile(0.50);
    state.counters[std::string(prefix) + "p99_us"] = samples.Percentile(0.99);
}

// Both sides build their road from this one mesh, so the wheels and hulls meet the same triangles.
// The road begins at z = -50, 38 m behind the rear row of cars at z = -12.
MeshPtr StraightRoad() {
    test::TrackBuilder road({0, 0, -50});
    road.width = kRoadWidth;
    road.Straight(kRoadLength);
    return road.BuildMesh();
}

// Ten boxes to a row, 2 m apart. Box 0 lies at (-9, 0.5, -5) and box 59 at (9, 0.5, 5). A centre
// height of 0.5 puts the underside of a 1 m box exactly on the ground's top face at y = 0, so
// nothing falls at the start.
Vector3 BoxPosition(int i) {
    return {static_cast<float>(i % 10) * 2.0f - 9.0f, 0.5f, static_cast<float>(i / 10) * 2.0f - 5.0f};
}

// Three cars to a row at x = -5, 0 and 5, with the second row 12 m behind the first. Car 4 has
// column 1 and row 1, so it starts at x = 0, z = -12.
Vector3 CarStart(int i) {
    return {static_cast<float>(i % 3) * 5.0f - 5.0f, StandardCar::kRestHeight, static_cast<float>(i / 3) * -12.0f};
}

// ---------------------------------------------------------------------------------------------------------------
// The engine side

// The bare side's driving rule, fed to the car controller each step.
class Cruise : public Component {
public:
    void FixedUpdate() override {
        // speed() is in km/h, hence the division by 3.6. The first input is all or nothing, 1
        // below cruising speed and 0 from there on, which matches the force switch in BareCars.
        if (auto* car = GetComponent<CarController>()) {
            car->SetInputs(car->speed() / 3.6f < kCruise ? 1.0f : 0.0f, 0.0f, 0.0f);
        }
    }
};

// Every benchmark that starts an engine comes through here, so the static flag limits the
// registration to the first call. The lambdas only describe the scenes; their objects are made
// when a scene is started.
void RegisterScenes() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    SceneManager::Register("bench-boxes", [] {
        GameObject* ground = GameObject::Create("ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        // The same slab as the bare side's half extents of 50, 0.5 and 50. Change either one and
        // the two worlds no longer do the same work.
        ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
        for (int i = 0; i < kBoxes; ++i) {
            GameObject* box = GameObject::Create("box");
            box->transform()->SetPosition(BoxPosition(i));
            box->AddComponent<BoxCollider>();
            auto* body = box->AddComponent<Rigidbody>();
            body->canSleep = false; // a steady load, not one that falls asleep
        }
    });
    SceneManager::Register("bench-cars", [] {
        GameObject::Create("road")->AddComponent<MeshCollider>()->sharedMesh = StraightRoad();
        for (int i = 0; i < kCars; ++i) {
            StandardCar spec;
            spec.position = CarStart(i);
            GameObject* car = spec.Build();
            auto* controller = car->GetComponent<CarController>();
            controller->externalInput = true;
            // The bare side splits this same total over its four wheels, so both cars get 7000 N
            // while below cruising speed.
            controller->maxEngineForce = kEngineForce;
            // The bare cars have no steering helper and no anti-roll bars: the kit's assists are driving
            // aids on top of Bullet, like a driver, not the engine's cost.
            controller->steeringHelperLinearVelStrength = 0.0f;
            controller->steeringHelperAngularVelStrength = 0.0f;
            controller->antiRollStiffness = 0.0f;
            car->AddComponent<Cruise>();
        }
    });
}

// Returns an engine that has already run 50 frames, 1 s of simulated time, so that start-up work
// and the first settling of contacts stay out of the samples. BareBoxes and BareCars run the same
// 50 steps, which keeps both sides at the same point in the simulation.
std::unique_ptr<Engine> StartEngine(const char* scene) {
    RegisterScenes();
    auto engine = std::make_unique<Engine>();
    engine->StartScene(scene);
    for (int i = 0; i < 50; ++i) {
        engine->Frame(kStep);
    }
    return engine;
}

// ---------------------------------------------------------------------------------------------------------------
// The bare Bullet side: the same shapes and parameters, no engine

bool SmoothEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                 int partId1, int index1) {
    // The wrappers are passed in swapped order because Bullet's helper expects the triangle first,
    // and here the mesh triangle is the second object. The helper corrects contact normals at
    // edges shared by two triangles, which would otherwise make a hull catch on the seams of a
    // flat road.
    btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
    return true;
}

// Finds the ground under a wheel while ignoring the cars. Bullet puts bodies of zero mass in the
// static filter group when they are added without an explicit group, so masking the ray to that
// group lets it hit the road but no chassis, including the one the wheel hangs from.
class StaticOnlyRaycaster final : public btVehicleRaycaster {
public:
    explicit StaticOnlyRaycaster(btDynamicsWorld& world_) : world(world_) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        btCollisionWorld::ClosestRayResultCallback ray(from, to);
        ray.m_collisionFilterMask = btBroadphaseProxy::StaticFilter;
        world.rayTest(from, to, ray);
        if (!ray.hasHit()) {
            // A null result tells btRaycastVehicle that the wheel is in the air. A non-null one
            // makes it read the three result fields, so they must all be filled before returning.
            return nullptr;
        }
        result.m_hitPointInWorld = ray.m_hitPointWorld;
        result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        result.m_distFraction = ray.m_closestHitFraction;
        return const_cast<btCollisionObject*>(ray.m_collisionObject);
    }
    btDynamicsWorld& world;
};

// Owns everything a bare Bullet simulation needs. Bullet keeps raw pointers between these parts,
// so the member order matters: members are destroyed in reverse, which lets vehicles go before
// their raycasters, objects before their shapes, and the world before the solver, broadphase and
// dispatcher it was built on.
struct BareWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<StaticOnlyRaycaster>> raycasters;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btTriangleInfoMap> edges;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::function<void()> beforeStep;

    BareWorld() {
        world.setGravity({0, -9.81f, 0});
        // This hook is a Bullet global, shared by every world in the process. Bullet calls it only
        // for contacts where one of the objects carries CF_CUSTOM_MATERIAL_CALLBACK, so the box
        // world, which never sets that flag, does not pay for it.
        gContactAddedCallback = &SmoothEdges;
    }
    // Objects and vehicles are destroyed before the world, so they are taken out of it first;
    // otherwise the world's own destructor would walk pointers to freed bodies. Rigid bodies need
    // their own removal call, which also drops them from the world's list of non-static bodies.
    ~BareWorld() {
        for (auto& v : vehicles) {
            world.removeAction(v.get());
        }
        for (auto& o : objects) {
            if (auto* body = btRigidBody::upcast(o.get())) {
                world.removeRigidBody(body);
            } else {
                world.removeCollisionObject(o.get());
            }
        }
    }
    void Step() {
        if (beforeStep) {
            beforeStep();
        }
        // Zero for the maximum substeps selects Bullet's variable-step mode: each call advances
        // exactly one step of kStep. With substeps allowed, rounding in the time accumulator could
        // make a call run no step or two, and the times would not be comparable.
        world.stepSimulation(kStep, 0, kStep);
    }
    // Adds a body that this object owns while the world holds only a raw pointer to it. A mass of
    // 0 makes it static and skips the inertia calculation, which Bullet's triangle mesh shape does
    // not support. The shape is not owned here, so it must come from Keep or outlive the body in
    // some other way.
    btRigidBody* AddBody(btCollisionShape* shape, float mass, const btTransform& pose) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) {
            shape->calculateLocalInertia(mass, inertia);
        }
        auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
        // Set before the body is added, so that its first bounding box in the broadphase is
        // already at the right place. There is no motion state to supply the pose.
        body->setWorldTransform(pose);
        btRigidBody* raw = body.get();
        world.addRigidBody(raw);
        objects.push_back(std::move(body));
        return raw;
    }
    // Takes ownership of a shape and returns a plain pointer for sharing. The pointer stays valid
    // when the vector grows, since only the unique_ptr moves and not the shape.
    btCollisionShape* Keep(std::unique_ptr<btCollisionShape> shape) {
        shapes.push_back(std::move(shape));
        return shapes.back().get();
    }
};

std::unique_ptr<BareWorld> BareBoxes() {
    auto bare = std::make_unique<BareWorld>();
    btCollisionShape* ground = bare->Keep(std::make_unique<btBoxShape>(btVector3(50, 0.5f, 50)));
    bare->AddBody(ground, 0.0f, btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}));
    // One shape serves all 60 boxes. Bullet takes half extents, so 0.5 on each axis is a 1 m cube.
    btCollisionShape* box = bare->Keep(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < kBoxes; ++i) {
        const Vector3 p = BoxPosition(i);
        // Keeps the box from falling asleep, as canSleep = false does on the engine side; sleeping
        // bodies would make the later steps cheaper.
        bare->AddBody(box, 1.0f, btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}))
            ->setActivationState(DISABLE_DEACTIVATION);
    }
    for (int i = 0; i < 50; ++i) {
        bare->Step();
    }
    return bare;
}

// Builds the road and six ray-wheel vehicles directly on Bullet, installs the driving rule, then
// runs the 50 warm-up steps. The values here have to stay in step with the "bench-cars" scene and
// the car it builds, or the ratio would measure a difference in work.
std::unique_ptr<BareWorld> BareCars() {
    auto bare = std::make_unique<BareWorld>();
    const MeshPtr road = StraightRoad();
    for (const Vector3& v : road->vertices) {
        bare->vertices.insert(bare->vertices.end(), {v.x, v.y, v.z});
    }
    for (std::uint32_t index : road->triangles()) {
        bare->indices.push_back(static_cast<int>(index));
    }
    // Bullet stores the addresses of these buffers and does not copy them. Both vectors must be
    // complete before this line and must not grow afterwards, which is why they are members of
    // BareWorld and not locals.
    bare->mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(bare->indices.size() / 3), bare->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(road->vertices.size()), bare->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    auto bvh = std::make_unique<btBvhTriangleMeshShape>(bare->mesh.get(), true, true);
    bare->edges = std::make_unique<btTriangleInfoMap>();
    // Records for each triangle how it meets its neighbours and attaches the map to the shape.
    // SmoothEdges depends on it, so the map has to live as long as the shape is in use.
    btGenerateInternalEdgeInfo(bvh.get(), bare->edges.get());
    btRigidBody* track = bare->AddBody(bare->Keep(std::move(bvh)), 0.0f, btTransform::getIdentity());
    track->setCollisionFlags(track->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);

    // The reference car: the hull 0.15 m above the centre of mass in a compound, four ray wheels.
    auto hull = std::make_unique<btConvexHullShape>();
    for (const Vector3& v : StandardCar::HullMesh()->vertices) {
        // Passing false puts off the bounding box update, so it is worked out once after the last
        // point and not again for each one.
        hull->addPoint({v.x, v.y, v.z}, false);
    }
    hull->recalcLocalAabb();
    btCollisionShape* hullShape = bare->Keep(std::move(hull));
    auto compound = std::make_unique<btCompoundShape>();
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), {0, 0.15f, 0}), hullShape);
    btCollisionShape* chassisShape = bare->Keep(std::move(compound));
    // In kilograms. The full 7000 N gives at most 7000 / 1200, about 5.8 m/s², before any losses.
    const float mass = 1200.0f;
    for (int i = 0; i < kCars; ++i) {
        const Vector3 p = CarStart(i);
        btRigidBody* chassis = bare->AddBody(chassisShape, mass, btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}));
        chassis->setActivationState(DISABLE_DEACTIVATION);
        auto raycaster = std::make_unique<StaticOnlyRaycaster>(bare->world);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 100.0f;
        tuning.m_suspensionCompression = 4.0f;
        tuning.m_suspensionDamping = 6.0f;
        tuning.m_maxSuspensionTravelCm = 25.0f;
        tuning.m_frictionSlip = 2.0f;
        tuning.m_maxSuspensionForce = 1e5f;
        auto vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster.get());
        // Right is x, up is y and forward is z. The sign of the vehicle's speed and the direction
        // of its engine force follow from this.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (float x : {-0.8f, 0.8f}) {
            for (float z : {1.35f, -1.35f}) {
                // The wheels come out as left front, left rear, right front, right rear if -x is
                // left, and z > 0 marks the front pair. The returned reference points into the
                // vehicle's wheel array, so it is used before the next addWheel can move that
                // array.
                btWheelInfo& wheel = vehicle->addWheel({x, 0.1f, z}, {0, -1, 0}, {-1, 0, 0}, 0.35f, 0.35f, tuning, z > 0);
                wheel.m_rollInfluence = 0.2f;
            }
        }
        // Registers the vehicle so that each world step also updates its suspension, rays and tyre
        // forces.
        bare->world.addAction(vehicle.get());
        bare->raycasters.push_back(std::move(raycaster));
        bare->vehicles.push_back(std::move(vehicle));
    }
    BareWorld* world = bare.get();
    // The capture is a raw pointer to the object that stores this function, so it cannot dangle,
    // and moving the unique_ptr leaves the address unchanged. It is set before the warm-up, so the
    // cars are already driving when measuring begins.
    bare->beforeStep = [world] {
        for (auto& v : world->vehicles) {
            const float speed = v->getCurrentSpeedKmHour() / 3.6f;
            // A quarter of the total for each of four wheels: 7000 / 4 = 1750 N. A wheel keeps its
            // last force until told otherwise, so 0 must be written too, or the car would go on
            // accelerating.
            const float force = speed < kCruise ? kEngineForce / 4.0f : 0.0f;
            for (int w = 0; w < v->getNumWheels(); ++w) {
                v->applyEngineForce(force, w);
            }
        }
    };
    for (int i = 0; i < 50; ++i) {
        bare->Step();
    }
    return bare;
}

// ---------------------------------------------------------------------------------------------------------------
// Benchmarks

void EngineStep(benchmark::State& state, const char* scene) {
    auto engine = StartEngine(scene);
    Samples samples;
    for (auto _ : state) {
        const auto d = Time([&] { engine->Frame(kStep); });
        samples.Add(d);
        // The library uses the seconds given here as the iteration's time, because the benchmark
        // is registered with UseManualTime. Storing the sample is therefore not counted.
        state.SetIterationTime(std::chrono::duration<double>(d).count());
    }
    Report(state, "", samples);
}

void BareStep(benchmark::State& state, std::unique_ptr<BareWorld> (*make)()) {
    auto bare = make();
    Samples samples;
    for (auto _ : state) {
        const auto d = Time([&] { bare->Step(); });
        samples.Add(d);
        state.SetIterationTime(std::chrono::duration<double>(d).count());
    }
    Report(state, "", samples);
}

// Alternates one engine frame and one bare step, so that slow drift of the machine, such as a
// change of clock speed, falls on both sides alike. The iteration time is the sum of the two; the
// result of interest is the ratio_p50 counter.
void Overhead(benchmark::State& state, const char* scene, std::unique_ptr<BareWorld> (*make)()) {
    auto engine = StartEngine(scene);
    auto bare = make();
    Samples engineSamples, bareSamples;
    for (auto _ : state) {
        const auto e = Time([&] { engine->Frame(kStep); });
        const auto b = Time([&] { bare->Step(); });
        engineSamples.Add(e);
        bareSamples.Add(b);
        state.SetIterationTime(std::chrono::duration<double>(e + b).count());
    }
    Report(state, "engine_", engineSamples);
    Report(state, "bullet_", bareSamples);
    const double bullet = bareSamples.Percentile(0.5);
    // Medians of 30 and 20 microseconds would give 1.5, that is, half as much again as bare
    // Bullet. A median of 0 reports 0 and avoids dividing by it.
    state.counters["ratio_p50"] = bullet > 0.0 ? engineSamples.Percentile(0.5) / bullet : 0.0;
}

void BM_Step_60Boxes_Engine(benchmark::State& state) {
    EngineStep(state, "bench-boxes");
}
void BM_Step_60Boxes_Bullet(benchmark::State& state) {
    BareStep(state, &BareBoxes);
}
void BM_Step_6CarsOnMesh_Engine(benchmark::State& state) {
    EngineStep(state, "bench-cars");
}
void BM_Step_6CarsOnMesh_Bullet(benchmark::State& state) {
    BareStep(state, &BareCars);
}
void BM_Overhead_60Boxes(benchmark::State& state) {
    Overhead(state, "bench-boxes", &BareBoxes);
}
void BM_Overhead_6CarsOnMesh(benchmark::State& state) {
    Overhead(state, "bench-cars", &BareCars);
}

// Rays cast by game code (a camera's line of sight, a probe under a car) in a scene of many colliders,
// between steps: what one ray costs, in microseconds.
void BM_Raycast_500Colliders(benchmark::State& state) {
    RegisterScenes();
    SceneManager::Register("bench-ray-field", [] {
        for (int i = 0; i < 500; ++i) {
            GameObject* post = GameObject::Create("post");
            // A grid of 25 by 20 posts, 4 m apart: x runs from 0 to 96 and z from 0 to 76.
            post->transform()->SetPosition({static_cast<float>(i % 25) * 4.0f, 0.5f, static_cast<float>(i / 25) * 4.0f});
            post->AddComponent<BoxCollider>();
        }
    });
    Engine engine;
    engine.StartScene("bench-ray-field");
    engine.Frame(kStep);
    PhysicsWorld& world = PhysicsWorld::Get();
    RaycastHit hit;
    int i = 0;
    for (auto _ : state) {
        const float x = static_cast<float>(i++ % 25) * 4.0f;
        // Each ray starts 10 m up and points straight down at a post of the first row, moving to
        // the next post each time and back to x = 0 after 25 rays. DoNotOptimize keeps the
        // compiler from dropping a query whose result is not used.
        benchmark::DoNotOptimize(world.Raycast({x, 10.0f, 0.0f}, Vector3::down(), 20.0f, Physics::AllLayers, hit));
    }
}
BENCHMARK(BM_Raycast_500Colliders)->Unit(benchmark::kMicrosecond);

// Fixed step counts: the cars must stay on their 2 km road (1500 steps at 20 m/s is 600 m).
BENCHMARK(BM_Step_60Boxes_Engine)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step_60Boxes_Bullet)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step_6CarsOnMesh_Engine)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step_6CarsOnMesh_Bullet)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overhead_60Boxes)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overhead_6CarsOnMesh)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMicrosecond);

} // namespace
