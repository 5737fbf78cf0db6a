// The endless run's frame cost with the whole traffic pool on the road, against the same bodies (the
// road boxes, the player's car, every traffic vehicle with its sensing volume, every pickup trigger)
// stepped in a bare Bullet world in the same run, with the same 60 Hz frames of 0.02 s steps.

#include "content/game_scenes.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/scenes.hpp"
#include "endless/gameplay_controller.hpp"
#include "endless/traffic_car.hpp"
#include "endless/traffic_pooling.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "platform/io/log.hpp"
#include "platform/io/player_prefs.hpp"
#include "platform/io/random.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tolva {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

// Takes the samples by value because it sorts them. The index is p times the count, cut to a whole
// number: of 3000 samples, 0.50 picks index 1500 and 0.99 picks 2970, which leaves 29 slower ones
// above it. The min keeps p = 1 inside the vector.
double Percentile(std::vector<double> ms, double p) {
    if (ms.empty()) {
        return 0.0;
    }
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
}

void Prepare() {
    // The initializer of a static runs once per process, so the scenes are registered a single
    // time even if the benchmark is called again.
    static bool once = [] {
        const auto data = std::filesystem::temp_directory_path() / "tolva-bench-data";
        std::filesystem::create_directories(data);
        Application::SetPersistentDataPath(data);
        PlayerPrefs::Load(data / "prefs.json");
        // Log lines are dropped, as writing them would be timed as part of the frame.
        Debug::SetSink([](LogLevel, std::string_view) {});
        RegisterGameScenes();
        return true;
    }();
    (void)once;
    // Repeated on each call: a fixed seed and a newly built GameManager let repeated runs start
    // alike. Mode 4 is the endless one.
    Random::InitState(7);
    GameManager::Instance() = GameManager();
    GameManager::Instance().Initialized = true;
    GameManager::Instance().currentMode = 4;
}

// The run never ends while it is measured: time and hits are topped up each frame.
void KeepRunning(GameplayController& run) {
    run.gameplayTimeInSeconds = run.totalGameplayTime = 60.0f;
    run.allowedHits = 1000000;
}

// Every pooled vehicle shown and driving, spread over the lanes ahead of the car.
int PutWholePoolOnTheRoad(TrafficPooling& pool, float carZ) {
    int shown = 0;
    for (std::size_t i = 0; i < pool._trafficCars.size(); ++i) {
        TrafficCar* car = pool._trafficCars[i].get();
        if (car == nullptr) {
            continue;
        }
        car->gameObject()->SetActive(true);
        car->currentLine = static_cast<int>(i % pool.lines.size());
        const float x = pool.lines[static_cast<std::size_t>(car->currentLine)]->position().x;
        // Vehicles fill one row across the lanes, then the next row 55 further on. With 4 lanes,
        // vehicle 9 gets lane 9 % 4 = 1 and row 9 / 4 = 2, so it stands 60 + 110 = 170 ahead of
        // the car. The division has to stay in whole numbers, or the vehicles of a row would be
        // staggered.
        car->transform()->SetPosition({x, car->defaultPositionY, carZ + 60.0f + 55.0f * static_cast<float>(i / pool.lines.size())});
        // Called after lane and position are set, so that it sees the new place.
        car->OnReAligned();
        ++shown;
    }
    return shown;
}

// Bullet's collision filter from the game's layer matrix, so the bare world meets the same pairs.
int LayerMaskFor(int layer) {
    // Bit n stands for layer n. Objects join the world with 1 << layer as their group and this as
    // their mask, and Bullet pairs two of them only when each mask holds the other's group. If
    // layer 3 ignores layer 5, bit 5 stays clear in the mask for layer 3.
    int mask = 0;
    for (int other = 0; other < LayerMask::kLayerCount; ++other) {
        if (!Physics::GetIgnoreLayerCollision(layer, other)) {
            mask |= 1 << other;
        }
    }
    return mask;
}

// A Bullet world together with what it uses. The vectors of unique_ptr own the shapes, motion
// states and objects, while drivers and riders merely point at them. The order of the members
// matters: they are destroyed from the last to the first, so objects go before the shapes and
// states they refer to, and the world before its solver, broadphase, dispatcher and configuration.
struct BareWorld {
    // A sensing volume, the body that carries it, and the way from the body's centre to the
    // volume's centre.
    struct Rider {
        btCollisionObject* volume;
        btRigidBody* body;
        btVector3 offset;
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btMotionState>> states;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> drivers;
    std::vector<Rider> riders;

    // The objects are freed before the world, as they are declared after it. Without this removal
    // the world's destructor would walk over freed objects.
    ~BareWorld() {
        for (auto& object : objects) {
            world.removeCollisionObject(object.get());
        }
    }
    btBoxShape* Box(const Vector3& size) {
        // Bullet's box takes half extents: a size of 2 by 1 by 4 becomes 1, 0.5 and 2.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        return static_cast<btBoxShape*>(shapes.back().get());
    }
    btCollisionObject* Static(btCollisionShape* shape, const Vector3& at, bool trigger, int layer) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape);
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
        if (trigger) {
            // The object still takes part in overlap detection, but nothing is pushed away by it.
            object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
        world.addCollisionObject(object.get(), 1 << layer, LayerMaskFor(layer));
        objects.push_back(std::move(object));
        return objects.back().get();
    }
    btRigidBody* Body(btCollisionShape* shape, float mass, const Vector3& at, int layer) {
        btVector3 inertia;
        shape->calculateLocalInertia(mass, inertia);
        states.push_back(std::make_unique<btDefaultMotionState>(
            btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z))));
        auto body = std::make_unique<btRigidBody>(mass, states.back().get(), shape, inertia);
        // The body may slide along x and z and turn about y, so it stays at its height without
        // gravity or a road to rest on.
        body->setLinearFactor(btVector3(1, 0, 1));
        body->setAngularFactor(btVector3(0, 1, 0));
        // A body that fell asleep would be left out of the step and make the bare world look
        // cheaper.
        body->setActivationState(DISABLE_DEACTIVATION);
        btRigidBody* raw = body.get();
        world.addRigidBody(raw, 1 << layer, LayerMaskFor(layer));
        // Has to follow addRigidBody, which overwrites a body's gravity with that of the world.
        raw->setGravity(btVector3(0, 0, 0));
        objects.push_back(std::move(body));
        return raw;
    }
    // Sensing volumes ride on their bodies, as the engine moves them after each step.
    void FollowBodies() {
        for (const Rider& rider : riders) {
            btTransform t = rider.body->getWorldTransform();
            t.setOrigin(t.getOrigin() + rider.offset);
            rider.volume->setWorldTransform(t);
        }
    }
};

// Copies what the scene's physics holds: every collider, with its body, layer, size and place.
void CopyScene(BareWorld& bare) {
    // Solid colliders with a body are copied in a first pass and remembered here. A sensing volume
    // met before its body's copy existed would have nothing to ride on.
    std::vector<std::pair<Collider*, btRigidBody*>> bodies;
    for (Collider* collider : FindObjectsOfType<Collider>()) {
        Rigidbody* body = collider->attachedRigidbody();
        if (body != nullptr && !collider->isTrigger) {
            // The copy is an unrotated box around the collider's bounds, whatever shape the
            // collider has.
            const Bounds b = collider->bounds();
            btRigidBody* copy = bare.Body(bare.Box(b.size()), body->mass, b.center, collider->gameObject()->layer);
            copy->setLinearVelocity(btVector3(0, 0, body->velocity().z));
            bare.drivers.push_back(copy);
            bodies.emplace_back(collider, copy);
        }
    }
    for (Collider* collider : FindObjectsOfType<Collider>()) {
        Rigidbody* body = collider->attachedRigidbody();
        const Bounds b = collider->bounds();
        if (body == nullptr) {
            bare.Static(bare.Box(b.size()), b.center, collider->isTrigger, collider->gameObject()->layer);
        } else if (collider->isTrigger) {
            btCollisionObject* volume = bare.Static(bare.Box(b.size()), b.center, true, collider->gameObject()->layer);
            // Marked kinematic because FollowBodies moves it by hand, while Bullet expects a
            // static object to stay in place.
            volume->setCollisionFlags(volume->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            for (const auto& [solid, copy] : bodies) {
                // The first solid copy of the same body carries the volume. If there is none, the
                // volume stays where it was placed.
                if (solid->attachedRigidbody() == body) {
                    const Vector3 offset = b.center - solid->bounds().center;
                    bare.riders.push_back({volume, copy, btVector3(offset.x, offset.y, offset.z)});
                    break;
                }
            }
        }
    }
}

void BM_EndlessFrame(benchmark::State& state) {
    Prepare();
    Engine engine;
    engine.StartScene(kEndlessSceneName);
    GameplayController* run = GameplayController::Instance();
    // These 90 frames, 1.5 s of game time, go unmeasured so that the cost of starting the scene
    // stays out of the samples.
    for (int frame = 0; frame < 90; ++frame) {
        KeepRunning(*run);
        engine.Frame(kFrame);
    }
    TrafficPooling* pool = TrafficPooling::Instance();
    int onRoad = PutWholePoolOnTheRoad(*pool, run->player->transform()->position().z);
    std::vector<double> frameMs;
    std::vector<double> bareMs;
    int frames = 0;
    double shownSum = 0.0;
    for (auto _ : state) {
        KeepRunning(*run);
        // Frames are timed one by one because the percentiles need single samples. Counting the
        // vehicles below falls outside them, though still inside the library's own time.
        const auto begin = Clock::now();
        engine.Frame(kFrame);
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        int shown = 0;
        for (const Ref<TrafficCar>& car : pool->_trafficCars) {
            shown += car && car->gameObject()->activeSelf() ? 1 : 0;
        }
        shownSum += shown;
        ++frames;
    }

    // The same bodies, stepped by Bullet alone, with a forward push each frame as the game gives them.
    BareWorld bare;
    // Copied after the measured loop, so the bare world starts from the scene as the last frame
    // left it, and none of this enters the library's time.
    CopyScene(bare);
    for (int frame = 0; frame < frames; ++frame) {
        const auto begin = Clock::now();
        for (btRigidBody* body : bare.drivers) {
            const btVector3 v = body->getLinearVelocity();
            // Adds 0.4 per frame below a speed of 20, so a body that nothing hinders gets there
            // from rest in about 50 frames. Faster bodies are not pushed.
            if (v.z() < 20.0f) {
                body->setLinearVelocity(v + btVector3(0, 0, 0.4f));
            }
        }
        // Bullet saves up frame time until a whole step of 0.02 s fits. A frame brings just 0.0167
        // s, so about one frame in six makes no step; the 5 caps the steps of a single call.
        bare.world.stepSimulation(static_cast<btScalar>(kFrame), 5, 0.02f);
        bare.FollowBodies();
        bareMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    state.counters["traffic_pool"] = static_cast<double>(pool->_trafficCars.size());
    state.counters["traffic_placed"] = onRoad;
    // Compared with traffic_placed, this tells whether the vehicles stayed on the road during the
    // measurement.
    state.counters["traffic_shown_mean"] = frames > 0 ? shownSum / frames : 0.0;
    state.counters["bodies_bare"] = static_cast<double>(bare.drivers.size());
    state.counters["p50_ms"] = Percentile(frameMs, 0.50);
    state.counters["p99_ms"] = Percentile(frameMs, 0.99);
    state.counters["bare_p50_ms"] = Percentile(bareMs, 0.50);
    state.counters["bare_p99_ms"] = Percentile(bareMs, 0.99);
}
// The fixed count, 50 s of game time, gives the percentiles the same number of samples in each
// run; otherwise the library would choose it by speed.
BENCHMARK(BM_EndlessFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tolva
