/*
 * Drives one pooled vehicle by forces. Each physics step turns `distance`, which the sensing
 * volume updates, into a forward push and pulls the body towards the marker of `currentLine`; lane
 * changes and side hits only alter that index, and the body follows. A fling sets `destroyed`,
 * which stops the driving until ResetDestroyed hands the vehicle to the pool's Place, and Place
 * calls OnReAligned to restore the driving state. Awake must find the body collider before it
 * builds the sensing volume from it.
 */
#include "endless/traffic_car.hpp"

#include "core/helper.hpp"
#include "core/tags.hpp"
#include "endless/endless_contact.hpp"
#include "endless/gameplay_controller.hpp"
#include "endless/lane_following.hpp"
#include "endless/road_dice.hpp"
#include "endless/traffic_pooling.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"

#include <bit>
#include <cmath>

namespace tolva {

namespace {

void VertexLit(const RefList<Light>& lights) {
    for (const Ref<Light>& light : lights) {
        if (light) {
            light->renderMode = LightRenderMode::ForceVertex;
        }
    }
}

void EaseIntensity(const RefList<Light>& lights, float target, float t) {
    for (const Ref<Light>& light : lights) {
        if (light) {
            light->intensity = Mathf::Lerp(light->intensity, target, t);
        }
    }
}

} // namespace

void TrafficCar::Awake() {
    // The height on the road, to which OnReAligned returns the vehicle after a flight.
    defaultPositionY = transform()->position().y;
    rigid = GetComponent<Rigidbody>();
    if (rigid) {
        rigid->drag = 1.0f;
        rigid->angularDrag = 4.0f;
        rigid->maxAngularVelocity = 2.5f;
    }
    // The search takes in inactive lights too, and a culling mask of 0 leaves them no layer to
    // light.
    for (Light* light : gameObject()->GetComponentsInChildren<Light>(true)) {
        light->renderMode = LightRenderMode::ForceVertex;
        light->cullingMask = 0;
    }
    distance = 50.0f;
    if (!bodyCollider) {
        bodyCollider = GetComponentInChildren<BoxCollider>(true);
    }
    BuildSensingVolume();
    if (rigid) {
        rigid->constraints = kDrivingConstraints;
    }
    // Kept as the base of every later draw, so speeds do not creep up from one placement to the
    // next.
    _maximumSpeed = maximumSpeed;
    const int bodyLayer = layerIndex();
    // The volume built above is among these colliders, so it gets its own layer only after this
    // loop; in the other order the loop would put it back on the body layer.
    for (Collider* collider : gameObject()->GetComponentsInChildren<Collider>(true)) {
        collider->gameObject()->layer = bodyLayer;
    }
    if (triggerCollider) {
        const int volumeLayer = LayerMask::NameToLayer("TrafficCarVolume");
        triggerCollider->gameObject()->layer = volumeLayer >= 0 ? volumeLayer : bodyLayer;
    }
}

void TrafficCar::Start() {
    backupSideAcc = sideAcc;
    // Once the vehicle ahead has left the volume nothing is sensed, and `distance` would keep its
    // last value and hold this one back. Setting it to 50 every 4 s lets the vehicle pick up speed
    // again.
    InvokeRepeating("SpeedUp", 4.0f, 4.0f, [this] { SpeedUp(); });
    if (canChangeLanes) {
        // The upper bound is excluded, so both times are 15 to 44 s; drawing them per vehicle
        // keeps the pool from changing lanes in step.
        const auto first = static_cast<float>(RoadDice::Range(RoadDice::Draw::Reactions, 15, 45));
        const auto every = static_cast<float>(RoadDice::Range(RoadDice::Draw::Reactions, 15, 45));
        InvokeRepeating("ChangeLines", first, every, [this] { ChangeLines(); });
    }
    VertexLit(headLights);
    VertexLit(brakeLights);
    VertexLit(signalLights);
}

void TrafficCar::FixedUpdate() {
    if (destroyed || !rigid) {
        return;
    }
    const float dt = Time::deltaTime();
    // The clear value of 50 gives 0.8 of maximumSpeed, 35 gives half, and 10 or less gives no
    // push.
    desiredSpeed = maximumSpeed * Mathf::Clamp01((distance - 10.0f) / 50.0f);
    brakingOn = distance < 50.0f;

    TrafficPooling* pooling = Pooling();
    // Without a valid lane marker the vehicle gets neither push nor steering in this step.
    if (pooling != nullptr && currentLine >= 0 && currentLine < static_cast<int>(pooling->lines.size()) &&
        pooling->lines[static_cast<std::size_t>(currentLine)]) {
        const Vector3 v = rigid->velocity();
        const float dx = pooling->lines[static_cast<std::size_t>(currentLine)]->position().x - rigid->position().x;
        const float a = LanePull{laneDelta, laneDelta2, sideAcc, sideAcc2}.Push(dx, dt);
        // The limit is in km/h and the velocity in m/s: a maximumSpeed of 36 allows pushing up to
        // 10 m/s. Above it the push stops and drag slows the body.
        const float b = std::fabs(v.z) <= maximumSpeed / 3.6f
                            ? dt * desiredSpeed * static_cast<float>(forwardDirectionOnLane)
                            : 0.0f;
        // The grip term damps sideways speed, so the lane pull settles instead of swinging: grip
        // 16 and a 0.02 s step take off 32% of v.x.
        rigid->AddForce({a - dt * v.x * grip, 0.0f, b}, ForceMode::VelocityChange);
        // The heading follows the sideways speed: at 5 m/s and a rotCoeff of 0.01 the nose turns
        // about 3 degrees towards the drift.
        rigid->MoveRotation(
            Quaternion::LookRotation({v.x * rotCoeff, 0.0f, static_cast<float>(forwardDirectionOnLane)}));
    }
    // backCollisionTime starts at -1, so the countdown runs only after BackHit has set it.
    if (backCollisionTime > 0.0f) {
        backCollisionTime -= dt;
        if (backCollisionTime < 0.0f) {
            sideAcc = backupSideAcc;
        }
    }
}

void TrafficCar::Update() {
    const float dt = Time::deltaTime();
    spawnProtection += dt;
    if (destroyed) {
        return;
    }
    UpdateLamps(dt);
    for (const Ref<Transform>& wheel : wheelModels) {
        if (wheel) {
            // The wheels turn with the push, not the real speed, so they stand still when
            // something is within 10 m.
            wheelRotation = Mathf::Repeat(wheelRotation + desiredSpeed * 20.0f * dt, 360.0f);
            wheel->SetLocalRotation(Quaternion::Euler(wheelRotation, 0.0f, 0.0f));
        }
    }
}

void TrafficCar::OnTriggerStay(Collider& other) {
    // Triggers are left out so that the sensing volumes of other vehicles do not brake this one.
    // With several bodies in the volume, the last one reported sets `distance`.
    if (other.isTrigger || other.gameObject() == nullptr || other.gameObject()->layer != layerIndex()) {
        return;
    }
    distance = Vector3::Distance(transform()->position(), other.gameObject()->transform()->position());
}

void TrafficCar::OnCollisionEnter(const Collision& collision) {
    if (spawnProtection < 0.5f) {
        return;
    }
    // Set before the tag test, so contact with anything starts the hazards; they blink until the
    // next OnReAligned.
    signalsOn = SignalsOn::All;
    if (collision.collider == nullptr) {
        return;
    }
    GameObject* other = RootObject(*collision.collider);
    if (other == nullptr || !other->CompareTag(Tags::trafficTag)) {
        return;
    }
    const Vector3 normal = collision.contacts.empty() ? Vector3::zero() : collision.contacts[0].normal;
    if (auto* car = collision.collider->gameObject()->GetComponentInParent<TrafficCar>()) {
        // This vehicle reports the hit and the other one reacts; its own reaction comes from the
        // other's call.
        car->OnCollisionWithTraffic(Helper::FindCollisionDirection(normal));
    } else {
        Debug::LogError("Traffic: '" + other->name + "' has no TrafficCar");
    }
}

void TrafficCar::OnCollisionWithPlayer(const Collision& /*collisionInfo*/, float /*hitForce*/,
                                       CollisionDirection colDir, CollisionDirection backForceDir) {
    const GameplayController* controller = GameplayController::Instance();
    // A boosted ram flings the vehicle whatever side was hit; the direction matters only without
    // the booster.
    if (controller != nullptr && controller->IsBoosterActive()) {
        DestroyThisVehicle();
        return;
    }
    switch (colDir) {
    case CollisionDirection::LEFT:
    case CollisionDirection::RIGHT:
        SideHit(colDir);
        break;
    case CollisionDirection::BACK:
        BackHit(backForceDir == CollisionDirection::LEFT ? -2500.0f : 2500.0f, 5000.0f);
        break;
    default:
        break;
    }
    Debug::Log("Traffic: hit by the player's car");
    Invoke("ResetHit", 1.0f, [this] { ResetHit(); });
}

void TrafficCar::OnCollisionWithTraffic(CollisionDirection colDir) {
    switch (colDir) {
    case CollisionDirection::LEFT:
    case CollisionDirection::RIGHT:
        SideHit(colDir);
        break;
    case CollisionDirection::BACK:
        // Draws of 51 to 99 push towards negative x and 0 to 50 towards positive x, so the sides
        // are nearly even.
        BackHit(RoadDice::Range(RoadDice::Draw::Reactions, 0, 100) > 50 ? -2500.0f : 2500.0f, 2500.0f);
        break;
    default:
        break;
    }
}

void TrafficCar::BackHit(float sideImpulse, float forwardImpulse) {
    Debug::Log("Traffic: Collided on back");
    // A weak lane pull for a while, so the knock carries the vehicle aside before it steers back.
    backCollisionTime = 1.5f;
    sideAcc = 20.0f;
    if (rigid) {
        // An impulse is divided by the mass: 2500 adds 2.5 m/s to a 1000 kg body.
        rigid->AddForce({sideImpulse, 0.0f, 0.0f}, ForceMode::Impulse);
        rigid->AddForce({0.0f, 0.0f, forwardImpulse}, ForceMode::Impulse);
    }
}

// A hit on the left sends the vehicle right, towards higher indices. With three lanes, a vehicle
// hit in lane 1 moves to lane 2, and one already in lane 2 is flung. Unlike ChangeLines, this does
// not ask whether the target lane is free.
void TrafficCar::SideHit(CollisionDirection colDir) {
    TrafficPooling* pooling = Pooling();
    const int last = pooling != nullptr ? static_cast<int>(pooling->lines.size()) - 1 : 0;
    if (colDir == CollisionDirection::LEFT) {
        Debug::Log("Traffic: Collided on left");
        if (currentLine >= last) {
            DestroyThisVehicle();
        } else {
            changingLines = ChangingLines::Right;
            currentLine += 1;
        }
    } else {
        Debug::Log("Traffic: Collided on right");
        if (currentLine <= 0) {
            DestroyThisVehicle();
        } else {
            changingLines = ChangingLines::Left;
            currentLine -= 1;
        }
    }
}

// Expects the caller to have set the lane and position already. It does nothing while `destroyed`
// is set, so that flag must be cleared first.
void TrafficCar::OnReAligned() {
    if (destroyed) {
        return;
    }
    spawnProtection = 0.0f;
    if (rigid) {
        rigid->constraints = kDrivingConstraints;
        rigid->SetVelocity(Vector3::zero());
        rigid->SetAngularVelocity(Vector3::zero());
    }
    signalsOn = SignalsOn::Off;
    changingLines = ChangingLines::Straight;
    // In a placement this is the third Traffic draw, after lane and distance; a base of 10 gives
    // 10 to 15.
    maximumSpeed = RoadDice::Range(RoadDice::Draw::Traffic, _maximumSpeed, 1.5f * _maximumSpeed);
    distance = 50.0f;
    Vector3 position = transform()->position();
    position.y = defaultPositionY;
    transform()->SetPositionAndRotation(position, Quaternion::identity());
}

// The 50 m gap is needed both ahead and behind, and hidden vehicles count too. Ask only about
// another lane: in its own, a pooled vehicle would find itself at 0 m.
bool TrafficCar::IsSafeToChangeLanes(int laneIndex) {
    TrafficPooling* pooling = Pooling();
    if (pooling == nullptr) {
        return false;
    }
    const float z = transform()->position().z;
    for (TrafficCar* other : pooling->GetCarsOnLane(laneIndex)) {
        if (std::fabs(other->transform()->position().z - z) < 50.0f) {
            return false;
        }
    }
    return true;
}

// Takes the step unchecked, so the caller must make sure that the lane exists and is free.
void TrafficCar::OnChangeLane(bool isLeft) {
    changingLines = isLeft ? ChangingLines::Left : ChangingLines::Right;
    currentLine += isLeft ? -1 : 1;
}

void TrafficCar::SpeedUp() {
    distance = 50.0f;
}

void TrafficCar::ChangeLines() {
    // Leaving an edge lane marks the direction, and only OnReAligned sets it back to Straight, so
    // such a vehicle makes no further change here until it is placed again.
    if (changingLines != ChangingLines::Straight) {
        return;
    }
    TrafficPooling* pooling = Pooling();
    if (pooling == nullptr || pooling->lines.size() < 2) {
        return;
    }
    const int last = static_cast<int>(pooling->lines.size()) - 1;
    if (currentLine == 0) {
        if (IsSafeToChangeLanes(1)) {
            changingLines = ChangingLines::Right;
            currentLine = 1;
        }
    } else if (currentLine == last) {
        if (IsSafeToChangeLanes(last - 1)) {
            changingLines = ChangingLines::Left;
            currentLine = last - 1;
        }
    } else if (RoadDice::Range(RoadDice::Draw::Reactions, 0, 2) == 1) {
        // A draw of 0 or 1 picks the side. A blocked side is not swapped for the other; the
        // vehicle waits for the next call.
        if (IsSafeToChangeLanes(currentLine + 1)) {
            currentLine += 1;
        }
    } else if (IsSafeToChangeLanes(currentLine - 1)) {
        currentLine -= 1;
    }
}

void TrafficCar::ResetHit() {
    if (bodyCollider) {
        bodyCollider->isTrigger = false;
    }
}

void TrafficCar::ResetDestroyed() {
    ResetHit();
    // Must come before Place, because OnReAligned ignores a vehicle that is still `destroyed`.
    destroyed = false;
    if (rigid) {
        rigid->SetVelocity(Vector3::zero());
        rigid->SetAngularVelocity(Vector3::zero());
    }
    // Back on the road through the normal placement and its clipping test, not where it came down,
    // which is just where a fast player arrives.
    if (TrafficPooling* pooling = Pooling()) {
        pooling->Place(*this);
    } else {
        OnReAligned();
    }
}

void TrafficCar::DestroyThisVehicle() {
    // A second blow to a vehicle already flying must not launch it again.
    if (destroyed) {
        return;
    }
    if (bodyCollider) {
        bodyCollider->isTrigger = true;
    }
    if (rigid) {
        rigid->constraints = RigidbodyConstraints::None;
        rigid->useGravity = false;
        // VelocityChange ignores mass, so heavy and light vehicles are launched alike, at 60 m/s
        // up and 90 m/s forward.
        rigid->AddForceAtPosition({0.0f, 60.0f, 90.0f}, rigid->position(), ForceMode::VelocityChange);
    }
    // From here on FixedUpdate and the pool's Update leave the vehicle alone until the reset.
    destroyed = true;
    if (!IsInvoking("ResetDestroyed")) {
        Invoke("ResetDestroyed", 3.0f, [this] { ResetDestroyed(); });
    }
}

TrafficPooling* TrafficCar::Pooling() {
    if (!TrafficPoolingInstance) {
        TrafficPoolingInstance = TrafficPooling::Instance();
    }
    return TrafficPoolingInstance.get();
}

int TrafficCar::layerIndex() const {
    const auto mask = static_cast<unsigned>(layer.value);
    // A mask of 512, bit 9 alone, gives layer 9. The empty mask is caught first because
    // countr_zero would return 32 for it, which is no layer.
    return mask == 0 ? 0 : std::countr_zero(mask);
}

void TrafficCar::BuildSensingVolume() {
    if (!bodyCollider) {
        return;
    }
    GameObject* volume = GameObject::Create("TriggerVolume");
    volume->transform()->SetPositionAndRotation(bodyCollider->bounds().center, bodyCollider->transform()->rotation());
    volume->transform()->SetParent(transform(), true);
    volume->transform()->SetLocalScale(bodyCollider->transform()->localScale());
    auto* box = volume->AddComponent<BoxCollider>();
    box->isTrigger = true;
    const Vector3 body = bodyCollider->size;
    box->size = {1.5f * body.x, body.y, 4.0f * body.z};
    const Vector3 bodyCenter = bodyCollider->center;
    // Shifts the box forward until its rear face is level with the body's. For a body 4 long
    // centred on 0, the box is 16 long with its centre at 6, so it spans -2 to 14 and reaches 10
    // past the front.
    box->center = {bodyCenter.x, 0.0f, bodyCenter.z + 0.5f * box->size.value().z - 0.5f * body.z};
    triggerCollider = box;
}

void TrafficCar::UpdateLamps(float dt) {
    signalTimer += dt;
    const bool blinkOn = signalTimer < 0.5f;
    for (const Ref<Light>& lamp : signalLights) {
        if (!lamp) {
            continue;
        }
        // The sign of the local x tells the lamp's side, negative being left; a lamp at exactly 0
        // blinks only for All.
        const float x = lamp->transform()->localPosition().x;
        bool lit = false;
        switch (signalsOn) {
        case SignalsOn::Off:
            break;
        case SignalsOn::Left:
            lit = x < 0.0f && blinkOn;
            break;
        case SignalsOn::Right:
            lit = x > 0.0f && blinkOn;
            break;
        case SignalsOn::All:
            lit = blinkOn;
            break;
        }
        lamp->intensity = lit ? 1.0f : 0.0f;
    }
    if (signalTimer >= 1.0f) {
        signalTimer = 0.0f;
    }
    // Each frame closes a share of the remaining gap: at 60 frames per second, dt * 10 is about
    // 0.17.
    EaseIntensity(headLights, 0.0f, dt * 10.0f);
    EaseIntensity(brakeLights, brakingOn ? 1.0f : 0.0f, dt * 10.0f);
}

} // namespace tolva
