#include "content/vehicles.hpp"

#include "content/car_bodies.hpp"
#include "content/procedural_meshes.hpp"
#include "content/sound_bank.hpp"
#include "platform/audio/audio.hpp"
#include "platform/graphics/particle_system.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/lamp.hpp"
#include "platform/kits/vehicle/wheel_collider.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/angle_adjuster.hpp"
#include "stunt/vehicle_manager.hpp"

#include <array>

namespace tolva {

namespace {

// Bends the engine loop's pitch with the revs, as the car controller reports them.
class EngineSound : public Component {
public:
    Ref<CarController> car;
    Ref<AudioSource> source;

    void Update() override {
        if (car && source) {
            source->pitch = 0.7f + car->enginePitch() * 1.1f;
        }
    }
    void Refs(RefVisitor& v) override { v(car, source); }
};

GameObject* Part(GameObject* parent, const char* name, const MeshPtr& mesh, std::vector<Material> materials,
                 const Vector3& position) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->transform()->SetLocalPosition(position);
    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
    go->AddComponent<MeshRenderer>()->materials = std::move(materials);
    return go;
}

Material Lit(std::string name, Color color) {
    Material m(std::move(name), color);
    m.shader = "Standard";
    return m;
}

// Wheel suspension points, front left, front right, rear left, rear right; the models hang one spring
// length lower. Every body style is drawn round these, so the cars handle within the tested limits.
constexpr std::array<Vector3, 4> kWheelPositions = {
    Vector3{-0.8f, 0.1f, 1.35f}, Vector3{0.8f, 0.1f, 1.35f}, Vector3{-0.8f, 0.1f, -1.35f}, Vector3{0.8f, 0.1f, -1.35f}};
constexpr float kSpringLength = 0.35f;
// How far the inner face of a drawn tyre sits outside its suspension point's tread centre.
constexpr float kWheelOutboard = 0.14f;
constexpr float kWheelMeshRadius = 0.35f;
constexpr float kKnobblyWheelMeshRadius = 0.385f; // to the tops of the tread blocks
constexpr float kWheelMeshWidth = 0.3f;
constexpr std::array<const char*, 4> kWheelNames = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};

} // namespace

std::vector<Material> CarBodyMaterials(const std::string& name, Color paint) {
    Material body = Lit(name + "_Body", paint);
    body.SetFloat("_Glossiness", 0.75f);
    Material glass = Lit("Glass", Color::FromBytes(70, 100, 140));
    glass.SetFloat("_Glossiness", 0.95f);
    Material trim = Lit("Trim", Color::FromBytes(40, 40, 46));
    trim.SetFloat("_Glossiness", 0.2f);
    // The lights glow a little by day, so the car reads from behind at any distance.
    Material head = Lit("HeadLights", Color::FromBytes(255, 250, 225));
    head.SetColor("_EmissionColor", Color(0.6f, 0.58f, 0.5f, 1.0f));
    Material tail = Lit("TailLights", Color::FromBytes(230, 20, 30));
    tail.SetColor("_EmissionColor", Color(0.55f, 0.02f, 0.04f, 1.0f));
    return {body, glass, trim, head, tail};
}

CarModel BuildCarModel(GameObject* car, const VehicleSpec& spec) {
    CarModel model;
    // White under the paint texture, so any car's paint shows true on any body.
    std::vector<Material> materials = CarBodyMaterials(spec.name, Color::white());
    for (const TexturePtr& paint : BodyTextures(spec)) {
        if (paint->name == spec.name + " paint") {
            materials[0].mainTexture = paint;
        }
    }
    // The floor of the body mesh sits on the ground the tyres stand on.
    model.body = Part(car, "Body", meshes::CarBody(spec.style), std::move(materials),
                      {0.0f, kWheelPositions[0].y - kSpringLength - spec.wheelRadius, 0.0f});
    Material tyre = Lit("Tyre", Color::white());
    tyre.SetFloat("_Glossiness", 0.05f);
    Material rim = Lit("Rim", Color::white());
    rim.SetFloat("_Glossiness", 0.9f);
    // Tyres bigger than the standard are off-road tyres, whose tread blocks are what touches the ground.
    const bool offRoad = spec.wheelRadius > kWheelMeshRadius + 0.01f;
    const MeshPtr& wheelMesh = offRoad ? meshes::KnobblyWheel() : meshes::Wheel();
    const float radiusScale = spec.wheelRadius / (offRoad ? kKnobblyWheelMeshRadius : kWheelMeshRadius);
    // A wider tyre grows outwards, so it never cuts into the body.
    const float outboard = kWheelOutboard + kWheelMeshWidth * (spec.tyreWidth - 1.0f) * 0.5f;
    for (std::size_t i = 0; i < kWheelPositions.size(); ++i) {
        // The pose object follows the wheel collider; the tyre sits a little outboard of it, clear of the
        // body, so the wheels show in the chase view.
        GameObject* pose = GameObject::Create(std::string(kWheelNames[i]) + "Model", car->transform());
        pose->transform()->SetLocalPosition(kWheelPositions[i] + Vector3{0.0f, -kSpringLength, 0.0f});
        const float side = kWheelPositions[i].x < 0.0f ? -1.0f : 1.0f;
        GameObject* tyreObject = Part(pose, "Tyre", wheelMesh, {tyre, rim}, {side * outboard, 0.0f, 0.0f});
        tyreObject->transform()->SetLocalScale({spec.tyreWidth, radiusScale, radiusScale});
        model.wheels[i] = pose;
    }
    return model;
}

int TrackLayer() {
    static const int layer = [] {
        LayerMask::SetLayerName(9, "Track");
        return 9;
    }();
    return layer;
}

int CarBodyLayer() {
    static const int layer = [] {
        LayerMask::SetLayerName(12, "CarBody");
        return 12;
    }();
    return layer;
}

const std::vector<VehicleSpec>& Vehicles() {
    using meshes::BodyStyle;
    // The starting coupe is plain at everything; each dearer car is better at something (the muscle car
    // at anything but corners), and the last at everything. Prices climb with the statistics; every
    // other car can also be unlocked by watching videos.
    static const std::vector<VehicleSpec> vehicles = {
        {"BLAZE GT", 80, 45, 55, 0, Color::FromBytes(232, 36, 72), 0, BodyStyle::Coupe, 0.35f, 1.0f,
         SoundBank::kEngine},
        {"VOLT RUNNER", 82, 58, 68, 1500, Color::FromBytes(38, 160, 252), 3, BodyStyle::Hatch, 0.35f, 1.0f,
         SoundBank::kEngine},
        {"SOLAR FANG", 90, 66, 40, 4000, Color::FromBytes(255, 204, 0), 0, BodyStyle::Muscle, 0.35f, 1.25f,
         SoundBank::kEngineV8},
        {"NIGHT VIPER", 94, 84, 76, 8000, Color::FromBytes(92, 214, 60), 5, BodyStyle::Wedge, 0.35f, 1.2f,
         SoundBank::kEngineV12},
        {"STORM RALLY", 86, 80, 90, 12000, Color::FromBytes(170, 60, 230), 0, BodyStyle::OffRoader, 0.42f, 1.35f,
         SoundBank::kEngineDiesel},
        {"IRON BISON", 88, 86, 62, 16000, Color::FromBytes(120, 126, 140), 6, BodyStyle::Pickup, 0.42f, 1.3f,
         SoundBank::kEngineV8},
        {"PHANTOM X", 92, 92, 94, 22000, Color::FromBytes(0, 190, 170), 0, BodyStyle::Buggy, 0.42f, 1.45f,
         SoundBank::kEngineBuggy},
        {"CYCLONE R", 100, 100, 100, 27000, Color::FromBytes(255, 112, 24), 8, BodyStyle::Prototype, 0.35f, 1.2f,
         SoundBank::kEngineV12},
    };
    return vehicles;
}

float TopSpeedKmh(const VehicleSpec& spec) {
    return static_cast<float>(spec.health) + 100.0f;
}

float EngineForce(const VehicleSpec& spec) {
    // 7 kN, the pull the levels were first driven with, is the starting car's.
    return 4800.0f + 50.0f * static_cast<float>(spec.damage);
}

float TyreGrip(const VehicleSpec& spec) {
    // Never below the friction slip of 2 that keeps a car on a spiral without banking; at the tyres'
    // low roll influence even 2.4 does not flip a car in a hard turn.
    return 1.75f + 0.0065f * static_cast<float>(spec.range);
}

std::vector<TexturePtr> BodyTextures(const VehicleSpec& /*spec*/) {
    // Flat paints over a white body material; the same textures for every car.
    static const std::vector<TexturePtr> textures = [] {
        std::vector<TexturePtr> paints;
        for (const VehicleSpec& vehicle : Vehicles()) {
            auto texture = std::make_shared<Texture2D>(4, 4, vehicle.bodyColor);
            texture->name = vehicle.name + " paint";
            paints.push_back(texture);
        }
        return paints;
    }();
    return textures;
}

GameObject* BuildCarTemplate(const VehicleSpec& spec, Driver driver) {
    GameObject* car = GameObject::CreateTemplate(spec.name);
    car->tag = driver == Driver::Player ? "Player" : "AI";
    // The root sits at the centre of mass; the ground is 0.6 m below it at rest.
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = 1200.0f;
    body->angularDrag = 0.05f;
    body->canSleep = false;
    body->SetCenterOfMass(Vector3::zero());

    // The chassis collider sits on the root, whose tag the pickups and volumes compare. Shorter than the
    // body so the flat bottom clears loop floors; the bumpers are only drawn.
    auto* box = car->AddComponent<BoxCollider>();
    box->center = {0.0f, 0.0f, 0.0f};
    box->size = {1.8f, 0.5f, 3.7f};

    const CarModel model = BuildCarModel(car, spec);

    auto* controller = car->AddComponent<CarController>();
    controller->isPlayerVehicle = driver == Driver::Player;
    controller->useKeyboard = driver == Driver::Player;
    controller->useMobileControls = driver == Driver::Player;
    controller->externalInput = driver == Driver::Rival;
    controller->topSpeed = TopSpeedKmh(spec);
    controller->maxEngineForce = EngineForce(spec);
    controller->groundLayers = 1 << TrackLayer();

    for (std::size_t i = 0; i < kWheelPositions.size(); ++i) {
        GameObject* wheelObject = GameObject::Create(kWheelNames[i], car->transform());
        wheelObject->transform()->SetLocalPosition(kWheelPositions[i]);
        auto* wheel = wheelObject->AddComponent<WheelCollider>();
        wheel->radius = spec.wheelRadius;
        wheel->suspensionDistance = kSpringLength;
        wheel->frictionSlip = TyreGrip(spec);
        wheel->wheelModel = model.wheels[i]->transform();
    }

    const meshes::BodyExtent extent = meshes::CarBodyExtent(spec.style);
    const float floorY = model.body->transform()->localPosition().y;
    GameObject* flame = GameObject::Create("NitroFlame", car->transform());
    flame->transform()->SetLocalPosition({0.0f, floorY + 0.4f, extent.tail - 0.1f});
    flame->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
    auto* particles = flame->AddComponent<ParticleSystem>();
    particles->loop = true;
    particles->playOnAwake = true;
    particles->emissionRate = 80.0f;
    particles->startLifetime = {0.15f, 0.3f};
    particles->startSpeed = {6.0f, 9.0f};
    particles->startSize = {0.35f, 0.6f};
    particles->startColor = Color::FromBytes(120, 200, 255);
    particles->endColor = Color(1.0f, 0.45f, 0.1f, 0.0f);
    flame->AddComponent<MeshRenderer>()->materials = {Material("Nitro Flame", Color::white())};
    flame->GetComponent<MeshRenderer>()->materials[0].shader = "Particle";

    for (float side : {-0.6f, 0.6f}) {
        GameObject* head = GameObject::Create("HeadLight", car->transform());
        head->transform()->SetLocalPosition({side, floorY + extent.lampHeight, extent.nose});
        head->AddComponent<VehicleLamp>()->lampType = VehicleLamp::LampType::HeadLight;
        GameObject* brake = GameObject::Create("BrakeLight", car->transform());
        brake->transform()->SetLocalPosition({side, floorY + extent.lampHeight + 0.15f, extent.tail});
        brake->AddComponent<VehicleLamp>()->lampType = VehicleLamp::LampType::BrakeLight;
    }

    auto* engine = car->AddComponent<AudioSource>();
    engine->clip = SoundBank::Get(spec.engineSound);
    engine->loop = true;
    engine->playOnAwake = true;
    engine->volume = driver == Driver::Player ? sound_mix::kPlayerEngine : sound_mix::kRivalEngine;
    // A rival is heard where it is: loud alongside, faint far ahead.
    engine->spatialBlend = driver == Driver::Player ? 0.0f : 1.0f;
    auto* engineSound = car->AddComponent<EngineSound>();
    engineSound->car = controller;
    engineSound->source = engine;

    auto* manager = car->AddComponent<VehicleManager>();
    manager->vehicleType = driver == Driver::Player ? VehicleManager::VehicleType::Player
                                                    : VehicleManager::VehicleType::AI;
    manager->nitroEffect = flame;
    auto* alignment = car->AddComponent<AngleAdjuster>();
    alignment->detectionLayer = LayerMask(1 << TrackLayer());

    auto* ai = car->AddComponent<AIDriver>();
    // The player's driver is the autopilot: off unless autoplay hands it the wheel.
    ai->SetEnabled(driver == Driver::Rival);

    // What is drawn of the car (never its colliders) on a layer of its own, so a light can be aimed at
    // the cars alone.
    for (Renderer* drawn : car->GetComponentsInChildren<Renderer>(true)) {
        if (drawn->GetComponent<Collider>() == nullptr) {
            drawn->gameObject()->layer = CarBodyLayer();
        }
    }
    return car;
}

} // namespace tolva
