/*
 * Drives a Bullet raycast vehicle from throttle, brake, steer and handbrake inputs. Each physics
 * step first makes sure that the Bullet side exists and matches the body, then estimates the
 * forward speed, then writes engine, brake and steering into the wheels and corrects the chassis;
 * that order matters because the forces depend on the fresh speed. Each frame reads the player's
 * controls, lights the lamps and afterwards places the wheel models. Everything tied to Bullet
 * lives in m_vehicle, which is built on demand and has to be unhooked from the physics world and
 * the wheels before it is freed.
 */
#include "platform/kits/vehicle/car_controller.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/io/log.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/kits/vehicle/lamp.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/detail/bullet_math.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tolva {

using detail::FromBt;
using detail::ToBt;

namespace {

// Assist strength 1 closes this share of the gap per second.
constexpr float kAssistRate = 10.0f;
// Positions kept for the speed estimate (Bullet's own chassis velocity reads high at rest).
constexpr int kSpeedWindow = 4;
// Below this a braked car is held against the slope (Bullet's brakes let it creep).
constexpr float kSlopeHoldSpeed = 1.5f;
// Faster than any car: a jump this big between steps is a teleport, not motion.
constexpr float kTeleportSpeed = 150.0f;

// Share of the engine force at a fraction of top speed: strong pull at first, easing off, then fading to
// nothing at top speed so the car settles there instead of overshooting.
float TorqueCurve(float fraction) {
    // Standing still or rolling against the engine gets the full force.
    if (fraction <= 0.0f) {
        return 1.0f;
    }
    if (fraction < 0.8f) {
        return 1.0f - 0.5f * fraction;
    }
    // Both slopes meet at 0.6 when the fraction is 0.8, so the force has no step there; at 0.9 it
    // is 0.3 and from 1 on it is zero.
    return std::max(0.0f, 0.6f * (1.0f - fraction) / 0.2f);
}

} // namespace

// Rays of the wheels: only static solid geometry on the car's ground layers, with normals blended across
// triangles so a car keeps its speed round a faceted loop.
class WheelRaycaster final : public btVehicleRaycaster {
public:
    explicit WheelRaycaster(CarController::Vehicle& vehicle_) : vehicle(vehicle_) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

    // The Vehicle owns this raycaster, so the reference lasts as long as it is needed. Its vehicle
    // member is still empty when the raycaster is made and is read only once rays are cast.
    CarController::Vehicle& vehicle;
};

// The Bullet vehicle with all that must live and die with it. The index i means the same wheel in
// wheelRefs, wheels, links, front and Bullet's own wheel list, so wheels have to be added to all
// of them together.
struct CarController::Vehicle {
    Ref<Rigidbody> body;
    // Kept to notice that the Rigidbody has made itself a new native body.
    btRigidBody* chassis = nullptr;
    // The wheel mounts were measured from this point; if it moves they no longer fit.
    Vector3 centerOfMass;
    int groundLayers = Physics::DefaultRaycastLayers;
    // Declared before the Bullet vehicle, which holds a raw pointer to it, so that it is destroyed
    // after it.
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<Ref<WheelCollider>> wheelRefs;
    std::vector<WheelCollider*> wheels;
    std::vector<std::unique_ptr<detail::WheelLink>> links;
    std::vector<bool> front;
    std::vector<std::array<int, 2>> axles; // left and right wheel of each axle
    std::vector<Ref<VehicleLamp>> lamps;
    std::array<btVector3, kSpeedWindow> positions{};
    // Number of past positions to measure over; head is the slot written next.
    int stored = 0;
    int head = 0;
};

// Bullet takes a non-null return as a hit and fills the wheel's contact from the result; null
// leaves the wheel in the air. The collider serves as that pointer and is also noted in the
// wheel's link.
void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    const btVector3 delta = to - from;
    const float length = delta.length();
    Collider* ground = nullptr;
    PhysicsWorld::ProbeHit hit;
    // The length test also keeps the direction from being divided by zero.
    if (length > 0.0f && PhysicsWorld::Get().Probe(FromBt(from), FromBt(delta / length), length, vehicle.groundLayers,
                                                     hit, RayQuery{false, true})) {
        result.m_hitPointInWorld = ToBt(hit.point);
        result.m_hitNormalInWorld = ToBt(hit.normal);
        // Bullet wants a share of the ray, not metres: a hit at 0.6 on a ray of 0.8 is 0.75.
        result.m_distFraction = hit.distance / length;
        ground = hit.collider;
    }
    // Bullet asks wheel by wheel from each wheel's own hard point, so the address names the wheel; the
    // value is the fallback for a caller that passes a copy.
    const btAlignedObjectArray<btWheelInfo>& infos = vehicle.vehicle->m_wheelInfo;
    const auto wheelWhere = [&infos](auto isThisWheel) {
        for (int i = 0; i < infos.size(); ++i) {
            if (isThisWheel(infos[i].m_raycastInfo.m_hardPointWS)) {
                return i;
            }
        }
        return -1;
    };
    // Comparing addresses first tells apart wheels whose hard points happen to have equal
    // coordinates.
    int wheel = wheelWhere([&from](const btVector3& hardPoint) { return &hardPoint == &from; });
    if (wheel < 0) {
        wheel = wheelWhere([&from](const btVector3& hardPoint) { return hardPoint == from; });
    }
    if (wheel >= 0) {
        // Written on a miss as well, so a wheel that lifts off forgets the collider it stood on.
        vehicle.links[static_cast<std::size_t>(wheel)]->ground = ground;
    }
    return ground;
}

// Defaulted below Vehicle's definition, where it is a complete type.
CarController::CarController() = default;
CarController::CarController(const CarController& other) = default;
CarController::~CarController() = default;

// ---------------------------------------------------------------------------------------------------------------
// Lifecycle

void CarController::FixedUpdate() {
    // Without a usable body or wheels this step does nothing, and the next one tries again.
    if (!EnsureVehicle()) {
        return;
    }
    Rigidbody& body = *m_vehicle->body;
    // Nothing turns the chassis between here and the Bullet step, so one reading serves every helper.
    const Quaternion rotation = body.rotation();
    const Axes axes{rotation * Vector3::up(), rotation * Vector3::forward()};
    UpdateSpeedEstimate(body, axes);
    if (isPlayerVehicle && VehicleKitSettings::PlayerOutOfPlay()) {
        // Bullet keeps a wheel's last engine force until it is overwritten, so leaving early
        // without clearing it would let the car pull on. Brake and steering stay as they were last
        // written.
        throttleInput = 0.0f;
        for (int i = 0; i < m_vehicle->vehicle->getNumWheels(); ++i) {
            m_vehicle->vehicle->applyEngineForce(0.0f, i);
            m_vehicle->wheels[static_cast<std::size_t>(i)]->motorTorque = 0.0f;
        }
        return;
    }
    Drive(body, axes, Time::fixedDeltaTime());
}

void CarController::Update() {
    if (isPlayerVehicle && VehicleKitSettings::PlayerOutOfPlay()) {
        return;
    }
    ReadInputs();
    UpdateLamps();
}

void CarController::LateUpdate() {
    if (!m_vehicle) {
        return;
    }
    // The wheels share their body, whose pose placing the wheel models leaves as it is: its rotation is
    // worked out once, not once a wheel.
    const Rigidbody* lastBody = nullptr;
    Quaternion bodyRotation;
    for (const Ref<WheelCollider>& wheel : m_vehicle->wheelRefs) {
        if (wheel && wheel->wheelModel) {
            const Rigidbody* body = wheel->GetComponentInParent<Rigidbody>();
            // Without a body there is nothing for the wheels to share, so the rotation is worked
            // out for each.
            if (body == nullptr || body != lastBody) {
                bodyRotation = wheel->BaseRotation(body);
                lastBody = body;
            }
            Vector3 position;
            Quaternion rotation;
            wheel->PoseOn(bodyRotation, position, rotation);
            wheel->wheelModel->SetPositionAndRotation(position, rotation);
        }
    }
}

void CarController::OnDisable() {
    // Takes the vehicle out of the physics world, so a disabled car gets no more suspension or
    // engine forces. The next FixedUpdate after enabling builds a new one.
    DropVehicle();
}

void CarController::OnDestroy() {
    // Does nothing if OnDisable has already dropped it.
    DropVehicle();
}

// ---------------------------------------------------------------------------------------------------------------
// Operations

void CarController::SetInputs(float throttle, float brake, float steer) {
    // Negative throttle drives in reverse, while the brake has no sign. The values hold until the
    // next call or until ReadInputs replaces them.
    throttleInput = Mathf::Clamp(throttle, -1.0f, 1.0f);
    brakeInput = Mathf::Clamp01(brake);
    steerInput = Mathf::Clamp(steer, -1.0f, 1.0f);
}

float CarController::enginePitch() const {
    // Five notional gears: the pitch climbs through each and drops at the change.
    const float fraction = Mathf::Clamp01(std::abs(m_forwardSpeed) / std::max(topSpeed / 3.6f, 0.1f));
    const float geared = fraction * 5.0f;
    // At top speed geared is 5; the cap keeps that at the top of the fifth gear instead of the
    // bottom of a sixth.
    const int gear = std::min(static_cast<int>(geared), 4);
    const float withinGear = geared - static_cast<float>(gear);
    const float load = std::abs(throttleInput);
    // At half of top speed on full throttle, geared is 2.5: 0.3 + 0.225 + 0.1 + 0.1 gives a pitch
    // of 0.725.
    return Mathf::Clamp(0.3f + 0.45f * withinGear + 0.05f * static_cast<float>(gear) + 0.1f * load, 0.0f, 1.0f);
}

int CarController::groundedWheelCount() const {
    int count = 0;
    if (m_vehicle) {
        for (const Ref<WheelCollider>& wheel : m_vehicle->wheelRefs) {
            if (wheel && wheel->isGrounded()) {
                ++count;
            }
        }
    }
    return count;
}

float CarController::currentMaxSteerAngle() const {
    const float kmh = std::abs(speed());
    // With 35 degrees at rest and 10 at 100 km/h, a car at 50 km/h may steer 22.5 degrees. A
    // reference speed of zero or less selects the high-speed angle throughout.
    const float t = highSpeedSteerAngleAtSpeed > 0.0f ? kmh / highSpeedSteerAngleAtSpeed : 1.0f;
    return Mathf::Lerp(maxSteerAngle, highSpeedSteerAngle, t);
}

const std::vector<WheelCollider*>& CarController::wheels() const {
    // Gives callers a valid reference while there is no vehicle. The other list belongs to
    // m_vehicle, so a reference to it must not be kept across a rebuild.
    static const std::vector<WheelCollider*> none;
    return m_vehicle ? m_vehicle->wheels : none;
}

void CarController::ResetMotion() {
    m_forwardSpeed = 0.0f;
    m_steer = 0.0f;
    if (m_vehicle) {
        // With no history, the next estimate comes from the body's velocity instead of the
        // distance the car was moved.
        m_vehicle->stored = 0;
        m_vehicle->vehicle->resetSuspension();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Building the Bullet vehicle

bool CarController::EnsureVehicle() {
    // Bullet's vehicle holds the chassis by raw pointer, so it is reused only while the Rigidbody
    // still has that same native body and centre of mass.
    if (m_vehicle) {
        Rigidbody* body = m_vehicle->body.get();
        if (body != nullptr && !body->isDestroyed() && body->nativeBody() == m_vehicle->chassis &&
            body->centerOfMass() == m_vehicle->centerOfMass) {
            return true;
        }
        // The body went, or its shape moved the centre of mass: the wheel mounts are stale.
        DropVehicle();
    }
    auto* body = GetComponent<Rigidbody>();
    if (body == nullptr) {
        // Building is retried each physics step; the flag keeps the log to one message, shared
        // with the warning about missing wheels.
        if (!m_warned) {
            Debug::LogWarning("CarController on '" + gameObject()->name + "' needs a Rigidbody on the same object");
            m_warned = true;
        }
        return false;
    }
    // A resting car must still answer its controls.
    body->canSleep = false;
    btRigidBody* chassis = body->nativeBody();
    if (chassis == nullptr) {
        return false;
    }
    std::vector<WheelCollider*> found;
    for (WheelCollider* wheel : gameObject()->GetComponentsInChildren<WheelCollider>()) {
        // The set of wheels is fixed here and stays the same until the next rebuild.
        if (wheel->enabled()) {
            found.push_back(wheel);
        }
    }
    if (found.empty()) {
        if (!m_warned) {
            Debug::LogWarning("CarController on '" + gameObject()->name + "' has no WheelCollider to drive");
            m_warned = true;
        }
        return false;
    }

    auto v = std::make_unique<Vehicle>();
    v->body = body;
    v->chassis = chassis;
    v->centerOfMass = body->centerOfMass();
    v->groundLayers = groundLayers;
    // The raycaster keeps a reference to this Vehicle. Moving the unique_ptr into m_vehicle at the
    // end does not change the object's address.
    v->raycaster = std::make_unique<WheelRaycaster>(*v);
    btRaycastVehicle::btVehicleTuning tuning;
    v->vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, v->raycaster.get());
    // Bullet's vehicle is z-up unless told: right x, up y, forward z.
    v->vehicle->setCoordinateSystem(0, 1, 2);
    const btTransform& com = chassis->getCenterOfMassTransform();
    float frontZ = 0.0f, rearZ = 0.0f;
    int fronts = 0, rears = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        WheelCollider* wheel = found[i];
        // Bullet places a body by its centre of mass, so mounts are given in that frame and not in
        // the object's own.
        const btVector3 mount = com.invXform(ToBt(wheel->transform()->TransformPoint(wheel->center)));
        // Front means ahead of the centre of mass; a mount level with it counts as rear. This
        // decides which wheels steer, which the handbrake holds and which are driven.
        const bool isFront = mount.z() > 0.0f;
        // The axle points left so that Bullet's forward (normal x axle) is +z.
        v->vehicle->addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0), wheel->restLength(), wheel->radius,
                             tuning, isFront);
        auto link = std::make_unique<detail::WheelLink>();
        link->vehicle = v->vehicle.get();
        link->index = static_cast<int>(i);
        // The wheel only borrows the link, which is why DropVehicle has to clear it.
        wheel->m_link.ptr = link.get();
        v->links.push_back(std::move(link));
        v->wheels.push_back(wheel);
        v->wheelRefs.emplace_back(wheel);
        v->front.push_back(isFront);
        (isFront ? frontZ : rearZ) += mount.z();
        ++(isFront ? fronts : rears);
    }
    // Mean front position less mean rear position: 1.4 and -1.2 give 2.6. It is 0 when all wheels
    // lie on one side of the centre of mass, which turns off the yaw assist.
    m_wheelbase = fronts > 0 && rears > 0 ? frontZ / static_cast<float>(fronts) - rearZ / static_cast<float>(rears) : 0.0f;
    // Pair the outermost left and right wheel of each axle for the anti-roll bar.
    for (bool isFront : {true, false}) {
        int left = -1, right = -1;
        for (int i = 0; i < v->vehicle->getNumWheels(); ++i) {
            if (v->front[static_cast<std::size_t>(i)] != isFront) {
                continue;
            }
            const float x = v->vehicle->getWheelInfo(i).m_chassisConnectionPointCS.x();
            // Of two left wheels at -0.8 and -0.6 the one at -0.8 is taken. A wheel exactly on the
            // centre line belongs to neither side.
            if (x < 0.0f && (left < 0 || x < v->vehicle->getWheelInfo(left).m_chassisConnectionPointCS.x())) {
                left = i;
            }
            if (x > 0.0f && (right < 0 || x > v->vehicle->getWheelInfo(right).m_chassisConnectionPointCS.x())) {
                right = i;
            }
        }
        // A front or rear with wheels on one side only gets no anti-roll bar.
        if (left >= 0 && right >= 0) {
            v->axles.push_back({left, right});
        }
    }
    for (VehicleLamp* lamp : gameObject()->GetComponentsInChildren<VehicleLamp>(true)) {
        v->lamps.emplace_back(lamp);
    }
    // From here on Bullet updates the vehicle within each of its steps, so this comes after the
    // last wheel has been added.
    PhysicsWorld::Get().dynamicsWorld().addAction(v->vehicle.get());
    v->vehicle->resetSuspension();
    // Stored only when complete; the early returns above leave m_vehicle empty.
    m_vehicle.ptr = std::move(v);
    return true;
}

void CarController::DropVehicle() {
    if (!m_vehicle) {
        return;
    }
    // The world holds a raw pointer to the vehicle and must let go of it before the reset below
    // frees it. If the world is already gone, there is nothing to remove it from.
    if (PhysicsWorld* world = PhysicsWorld::Find()) {
        world->dynamicsWorld().removeAction(m_vehicle->vehicle.get());
    }
    for (const Ref<WheelCollider>& wheel : m_vehicle->wheelRefs) {
        // Wheels destroyed in the meantime are skipped; the others must not keep a pointer to a
        // link about to be freed.
        if (WheelCollider* w = wheel.get()) {
            w->m_link.ptr = nullptr;
        }
    }
    m_vehicle.ptr.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Each step

void CarController::UpdateSpeedEstimate(const Rigidbody& body, const Axes& axes) {
    Vehicle& v = *m_vehicle;
    const btVector3 position = v.chassis->getCenterOfMassPosition();
    const Vector3& forward = axes.forward;
    const float dt = Time::fixedDeltaTime();
    if (v.stored > 0) {
        // The ring slot written `stored` steps ago. With head 0 and three stored, (0 - 3 + 4) % 4
        // is slot 1.
        const int oldest = (v.head - v.stored + kSpeedWindow) % kSpeedWindow;
        const btVector3 displacement = position - v.positions[static_cast<std::size_t>(oldest)];
        const float span = static_cast<float>(v.stored) * dt;
        // Over three steps of 0.02 s the limit is 150 * 0.06 = 9 m; moving 1.2 m in that time
        // reads as 20 m/s.
        if (displacement.length() > kTeleportSpeed * span) {
            v.stored = 0;
        } else {
            m_forwardSpeed = Vector3::Dot(FromBt(displacement / span), forward);
        }
    }
    // Not an else: a teleport found above clears the history and must also end up here.
    if (v.stored == 0) {
        m_forwardSpeed = Vector3::Dot(body.velocity(), forward);
    }
    v.positions[static_cast<std::size_t>(v.head)] = position;
    v.head = (v.head + 1) % kSpeedWindow;
    // At most three steps are measured over, so the oldest slot is never the one about to be
    // written.
    v.stored = std::min(v.stored + 1, kSpeedWindow - 1);
}

void CarController::Drive(Rigidbody& body, const Axes& axes, float dt) {
    Vehicle& v = *m_vehicle;
    btRaycastVehicle& bt = *v.vehicle;
    float throttle = throttleInput;
    float brake = brakeInput;
    float steer = steerInput;
    float handbrake = handbrakeInput;
    // The overrides touch only the local copies, so the inputs are still there when control
    // returns. The wheels also turn back to straight.
    if (!canControl) {
        throttle = 0.0f;
        steer = 0.0f;
        brake = 1.0f;
        handbrake = 0.0f;
    }
    // The wheels turn at a limited rate: 120 degrees per second at a step of 0.02 s allows 2.4
    // degrees.
    m_steer = Mathf::MoveTowards(m_steer, Mathf::Clamp(steer, -1.0f, 1.0f) * currentMaxSteerAngle(), steerSpeed * dt);

    float engine = 0.0f;
    m_reversing = false;
    if (throttle > 0.0f) {
        // Top speed is in km/h and the estimate in m/s. The floor of 0.1 avoids dividing by zero,
        // and rolling backwards counts as standing still, which gives full pull.
        engine = throttle * maxEngineForce * TorqueCurve(std::max(m_forwardSpeed, 0.0f) / std::max(topSpeed / 3.6f, 0.1f));
    } else if (throttle < 0.0f) {
        // Throttle is negative here, so the force is too; reverse has half the engine force and
        // its own top speed.
        engine = throttle * maxEngineForce * 0.5f *
                 TorqueCurve(std::max(-m_forwardSpeed, 0.0f) / std::max(reverseTopSpeed / 3.6f, 0.1f));
        m_reversing = true;
    }
    // Read by the brake lamps as well, which therefore do not react to the handbrake alone.
    m_braking = brake > 0.01f;

    const int count = bt.getNumWheels();
    int driven = 0, rears = 0;
    for (int i = 0; i < count; ++i) {
        const bool isFront = v.front[static_cast<std::size_t>(i)];
        // For rear drive the inner comparison is false, which equals isFront exactly on the rear
        // wheels. Both totals are needed before the loop below can share out the forces.
        driven += (driveType == DriveType::AllWheels || (driveType == DriveType::FrontWheels) == isFront) ? 1 : 0;
        rears += isFront ? 0 : 1;
    }
    const float carMass = std::max(body.mass, 1e-3f);
    for (int i = 0; i < count; ++i) {
        WheelCollider& wheel = *v.wheels[static_cast<std::size_t>(i)];
        btWheelInfo& info = bt.m_wheelInfo[i];
        // Wheel settings may change at run time (and the springs are per unit of chassis mass in Bullet).
        info.m_suspensionStiffness = wheel.spring / carMass;
        info.m_wheelsDampingCompression = wheel.damper / carMass;
        info.m_wheelsDampingRelaxation = wheel.reboundDamper / carMass;
        info.m_frictionSlip = wheel.frictionSlip;
        info.m_rollInfluence = wheel.rollInfluence;
        // Bullet takes the travel in centimetres: 0.2 m becomes 20.
        info.m_maxSuspensionTravelCm = wheel.maxSuspensionTravel * 100.0f;
        info.m_maxSuspensionForce = wheel.maxSuspensionForce;
        info.m_suspensionRestLength1 = wheel.restLength();
        info.m_wheelsRadius = wheel.radius;

        const bool isFront = v.front[static_cast<std::size_t>(i)];
        const bool isDriven = driveType == DriveType::AllWheels || (driveType == DriveType::FrontWheels) == isFront;
        // The engine force is split, not repeated: 4000 N over two driven wheels is 2000 N each.
        const float wheelEngine = isDriven && driven > 0 ? engine / static_cast<float>(driven) : 0.0f;
        float footBrake = brake * brakeForce / static_cast<float>(count);
        // ABS: a wheel that has started to slide lets go of the foot brake for this step.
        if (footBrake > 0.0f && info.m_raycastInfo.m_isInContact && 1.0f - info.m_skidInfo > ABSThreshold) {
            footBrake = 0.0f;
        }
        const float hand = !isFront && rears > 0 ? handbrake * handbrakeForce / static_cast<float>(rears) : 0.0f;
        // Bullet ignores a wheel's brake while it has engine force, so a pulling wheel is not braked at all.
        const float wheelBrake = wheelEngine != 0.0f ? 0.0f : footBrake + hand;
        const float steerDegrees = isFront ? m_steer : 0.0f;

        wheel.motorTorque = wheelEngine * wheel.radius;
        wheel.brakeTorque = wheelBrake * wheel.radius;
        wheel.steerAngle = steerDegrees;
        // What Bullet's applyEngineForce, setBrake and setSteeringValue store, without a library call each.
        info.m_engineForce = wheelEngine;
        // Bullet takes the brake as an impulse per step.
        info.m_brake = wheelBrake * dt;
        info.m_steering = steerDegrees * Mathf::Deg2Rad;

        // Rolling for the wheel model and rpm.
        detail::WheelLink& link = *v.links[static_cast<std::size_t>(i)];
        // On the ground the wheel turns with the car; in the air the last rpm is turned back into
        // a surface speed, so it spins on unchanged. A 0.35 m wheel at 10 m/s turns at about 273
        // rpm.
        const float rolling = info.m_raycastInfo.m_isInContact ? m_forwardSpeed : link.rpm * wheel.radius * 2.0f * Mathf::PI / 60.0f;
        const float angular = rolling / std::max(wheel.radius, 0.01f);
        link.rpm = angular * 60.0f / (2.0f * Mathf::PI);
        link.rollAngle = Mathf::Repeat(link.rollAngle + angular * dt * Mathf::Rad2Deg, 360.0f);
    }

    // The corrections to the chassis come after the wheel loop and use the contacts of the last
    // Bullet step.
    ApplyAssists(body, axes, m_steer, dt);
    ApplyAntiRoll(body, axes.up);
    HoldOnSlope(body, m_braking || handbrake > 0.01f);
}

void CarController::ApplyAssists(Rigidbody& body, const Axes& axes, float steerDegrees, float dt) {
    // A car in flight or on a single wheel keeps its momentum untouched.
    if (groundedWheelCount() < 2) {
        return;
    }
    const Vector3& up = axes.up;
    const Vector3& forward = axes.forward;
    // The share of the gap closed in this step: a strength of 0.5 at 0.02 s gives 0.1.
    const float linear = Mathf::Clamp01(steeringHelperLinearVelStrength * kAssistRate * dt);
    if (linear > 0.0f) {
        const Vector3 velocity = body.velocity();
        const float along = Vector3::Dot(velocity, up);
        // Only motion in the car's own plane is redirected; the part along its up axis is put back
        // unchanged.
        const Vector3 planar = velocity - up * along;
        const float planarSpeed = planar.magnitude();
        Vector3 heading = (forward - up * Vector3::Dot(forward, up)).normalized();
        if (planarSpeed > 1.0f && heading != Vector3::zero()) {
            // A car rolling backwards is lined up with its tail, since turning it towards the nose
            // would reverse its motion.
            if (Vector3::Dot(planar, heading) < 0.0f) {
                heading = -heading;
            }
            const Vector3 direction = Vector3::Lerp(planar / planarSpeed, heading, linear).normalized();
            // Only the direction changes; the speed in the plane stays what it was.
            body.SetVelocity(direction * planarSpeed + up * along);
        }
    }
    const float angular = Mathf::Clamp01(steeringHelperAngularVelStrength * kAssistRate * dt);
    if (angular > 0.0f && m_wheelbase > 0.0f) {
        const Vector3 spin = body.angularVelocity();
        const float yawRate = Vector3::Dot(spin, up);
        // The yaw rate of a car that follows its front wheels without slipping. At 10 m/s, 10
        // degrees and a wheelbase of 2.5 m it is about 0.71 rad/s; in reverse the sign flips with
        // the speed.
        const float wanted = m_forwardSpeed * std::tan(steerDegrees * Mathf::Deg2Rad) / m_wheelbase;
        // Only the turn about the up axis is adjusted, so pitch and roll go on as they were.
        body.SetAngularVelocity(spin + up * ((wanted - yawRate) * angular));
    }
}

void CarController::ApplyAntiRoll(Rigidbody& body, const Vector3& up) {
    if (antiRollStiffness <= 0.0f) {
        return;
    }
    btRaycastVehicle& bt = *m_vehicle->vehicle;
    for (const auto& axle : m_vehicle->axles) {
        const btWheelInfo& left = bt.m_wheelInfo[axle[0]];
        const btWheelInfo& right = bt.m_wheelInfo[axle[1]];
        // A wheel in the air counts as fully extended: a rest length of 0.3 m and 20 cm of travel
        // make 0.5 m.
        auto length = [](const btWheelInfo& w) {
            return w.m_raycastInfo.m_isInContact ? w.m_raycastInfo.m_suspensionLength
                                                 : w.getSuspensionRestLength() + w.m_maxSuspensionTravelCm * 0.01f;
        };
        // The shorter (more compressed) side is pushed up, the other pulled down.
        const float force = (length(right) - length(left)) * antiRollStiffness;
        // With lengths of 0.2 left and 0.3 right and a stiffness of 10000, the left side is pushed
        // up with 1000 N and the right pulled down with as much. A wheel off the ground has
        // nothing to push against and gets no force.
        if (left.m_raycastInfo.m_isInContact) {
            body.AddForceAtPosition(up * force, FromBt(left.m_raycastInfo.m_hardPointWS));
        }
        if (right.m_raycastInfo.m_isInContact) {
            body.AddForceAtPosition(up * -force, FromBt(right.m_raycastInfo.m_hardPointWS));
        }
    }
}

void CarController::HoldOnSlope(Rigidbody& body, bool braking) {
    if (!braking || std::abs(m_forwardSpeed) > kSlopeHoldSpeed) {
        return;
    }
    Vector3 normal;
    int grounded = 0;
    for (int i = 0; i < m_vehicle->vehicle->getNumWheels(); ++i) {
        const btWheelInfo& info = m_vehicle->vehicle->getWheelInfo(i);
        if (info.m_raycastInfo.m_isInContact) {
            normal += FromBt(info.m_raycastInfo.m_contactNormalWS);
            ++grounded;
        }
    }
    // Three contacts are asked for before their summed normals are taken as the slope under the
    // car.
    if (grounded < 3) {
        return;
    }
    normal = normal.normalized();
    const Vector3 g = Physics::gravity();
    // Gravity without its part along the ground normal: on a 10 degree slope about 1.7 m/s², on
    // level ground nothing.
    const Vector3 downSlope = g - normal * Vector3::Dot(g, normal);
    body.AddForce(-downSlope, ForceMode::Acceleration);
}

// ---------------------------------------------------------------------------------------------------------------
// Each frame

void CarController::ReadInputs() {
    // Leaves the input fields alone, so values from SetInputs survive the frame.
    if (externalInput || (!useKeyboard && !useMobileControls)) {
        return;
    }
    float vertical = 0.0f;
    float horizontal = 0.0f;
    bool handbrake = false;
    if (useKeyboard) {
        // Keyboard and on-screen controls add up, and the sums are clamped further down, so using
        // both cannot exceed full input.
        vertical += Input::GetAxis("Vertical");
        horizontal += Input::GetAxis("Horizontal");
        handbrake = Input::GetKey(KeyCode::Space);
    }
    if (useMobileControls) {
        vertical += (VirtualButtons::GetButton("GAS") ? 1.0f : 0.0f) - (VirtualButtons::GetButton("BRAKE") ? 1.0f : 0.0f);
        if (VehicleKitSettings::mobileControlStyle() == VehicleKitSettings::MobileControlStyle::SteeringWheel) {
            horizontal += VirtualButtons::GetAxis("SteeringWheel");
        } else {
            horizontal += (VirtualButtons::GetButton("RIGHT") ? 1.0f : 0.0f) - (VirtualButtons::GetButton("LEFT") ? 1.0f : 0.0f);
        }
    }
    vertical = Mathf::Clamp(vertical, -1.0f, 1.0f);
    // Back on the pedal brakes while rolling forward and reverses once (nearly) stopped.
    if (vertical > 0.0f) {
        throttleInput = vertical;
        brakeInput = 0.0f;
    } else if (vertical < 0.0f && m_forwardSpeed > 1.0f) {
        throttleInput = 0.0f;
        brakeInput = -vertical;
    } else {
        // Also taken with no pedal pressed: throttle and brake are then both zero and the car
        // coasts.
        throttleInput = vertical;
        brakeInput = 0.0f;
    }
    steerInput = Mathf::Clamp(horizontal, -1.0f, 1.0f);
    handbrakeInput = handbrake ? 1.0f : 0.0f;
}

void CarController::UpdateLamps() {
    if (!m_vehicle) {
        return;
    }
    for (const Ref<VehicleLamp>& ref : m_vehicle->lamps) {
        VehicleLamp* lamp = ref.get();
        if (lamp == nullptr) {
            continue;
        }
        switch (lamp->lampType) {
        case VehicleLamp::LampType::HeadLight: lamp->lit = lowBeamHeadLightsOn; break;
        // Drive sets this flag and the reversing one, so these lamps show the state of the last
        // physics step.
        case VehicleLamp::LampType::BrakeLight: lamp->lit = m_braking; break;
        case VehicleLamp::LampType::ReverseLight: lamp->lit = m_reversing; break;
        case VehicleLamp::LampType::FrontIndicator:
        // Indicators keep whatever state they were given elsewhere.
        case VehicleLamp::LampType::RearIndicator: break;
        }
    }
}

} // namespace tolva
