// The endless highway: five zones that read apart at a glance (city towers, autumn woods, desert
// cacti and mesas, snowy pines, a bridge over open water), each one patch long, and the traffic.

#include "content/sound_bank.hpp"
#include "content/endless_road.hpp"

#include "content/car_bodies.hpp"
#include "content/procedural_meshes.hpp"
#include "content/vehicles.hpp"
#include "core/tags.hpp"
#include "endless/environment_regenerator.hpp"
#include "endless/pickup.hpp"
#include "endless/traffic_car.hpp"
#include "platform/physics/collider.hpp"
#include "platform/kits/tweens/scenery_tween_animator.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/physics/rigidbody.hpp"

#include <random>
#include <string>

namespace tolva::endless_road {

namespace {

using meshes::BoxPart;

// Road slab, edge lines, scenery offsets and the collision box are all derived from this, so they
// move together when it changes.
constexpr float kRoadHalfWidth = 9.5f;
// Wider than the 19 m road by 3.5 m on each side, so a car near the edge still crosses the
// trigger.
constexpr float kTriggerWidth = 26.0f;

Material Lit(std::string name, Color color) {
    Material m(std::move(name), color);
    m.shader = "Standard";
    return m;
}

GameObject* Visual(Transform* parent, std::string name, const MeshPtr& mesh, std::vector<Material> materials,
                   const Vector3& local = Vector3::zero()) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    go->transform()->SetLocalPosition(local);
    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
    go->AddComponent<MeshRenderer>()->materials = std::move(materials);
    return go;
}

// Moves the whole object to the trigger layer, not just the box, so it is meant for objects that
// hold nothing solid.
BoxCollider* TriggerBox(GameObject* go, const Vector3& size, const Vector3& center = Vector3::zero()) {
    go->layer = kTriggerLayer;
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->center = center;
    box->isTrigger = true;
    return box;
}

// A traffic lamp's light sits in its own state (its culling mask lights nothing); this shows it: a
// bright lens switched on while the light is up, over a dark one that is always there.
class LampGlow : public Component {
public:
    Ref<Light> lamp;
    Ref<GameObject> glow;

    void Update() override {
        // A missing lamp counts as dark. SetActive is called only when the state differs, so a
        // steady lamp costs one comparison per frame.
        const bool lit = lamp && lamp->intensity > 0.3f;
        if (glow && glow->activeSelf() != lit) {
            glow->SetActive(lit);
        }
    }
    void Refs(RefVisitor& v) override { v(lamp, glow); }
};

Light* Lamp(Transform* car, const char* name, const Vector3& local, Color color, bool rear) {
    // One lens mesh serves every lamp on every car, for both the dark and the bright copy.
    static const MeshPtr lens = meshes::Box({0.34f, 0.18f, 0.06f});
    GameObject* go = GameObject::Create(name, car);
    go->transform()->SetLocalPosition(local);
    auto* light = go->AddComponent<Light>();
    light->type = LightType::Point;
    light->color = color;
    // Starts dark, in step with the glow object, which is switched off below.
    light->intensity = 0.0f;
    // Pushes the lens out of the bodywork, towards -z at the rear and +z at the front. The glow
    // goes twice as far, 0.08 against 0.04, and is slightly larger, so it covers the dark lens
    // when lit.
    const Vector3 out{0.0f, 0.0f, rear ? -0.04f : 0.04f};
    // Scaling the colour by 0.35 scales its alpha too; the added 0.65 brings an opaque colour back
    // to 1.
    Visual(go->transform(), "Lens", lens, {Lit(std::string(name) + "Dark", color * 0.35f + Color(0, 0, 0, 0.65f))}, out);
    Material bright(std::string(name) + "Lit", color);
    bright.shader = "Unlit";
    GameObject* glow = Visual(go->transform(), "Glow", lens, {bright}, out * 2.0f);
    glow->transform()->SetLocalScale({1.05f, 1.1f, 1.0f});
    glow->SetActive(false);
    // Sits on the lamp's own object and not on the glow, which it switches off.
    auto* shows = go->AddComponent<LampGlow>();
    shows->lamp = light;
    shows->glow = glow;
    return light;
}

// What tells the zones apart: ground, the two scenery materials and their shapes.
struct ZoneLook {
    const char* name;
    Color fog;
    Color ground;
    Color sceneryA;
    Color sceneryB;
    float groundY;
};

// Rows are looked up by the integer value of EnvPatchType, so their order must follow that enum.
// RoadMesh does not read groundY for the bridge; the water height is written out there and in
// Scenery.
const ZoneLook kZones[kZoneCount] = {
    {"City", Color::FromBytes(150, 165, 190), Color::FromBytes(120, 122, 130), Color::FromBytes(96, 120, 160),
     Color::FromBytes(210, 200, 185), -0.05f},
    {"Autumn", Color::FromBytes(236, 176, 120), Color::FromBytes(120, 92, 48), Color::FromBytes(214, 98, 30),
     Color::FromBytes(240, 170, 40), -0.05f},
    {"Desert", Color::FromBytes(244, 214, 160), Color::FromBytes(226, 190, 120), Color::FromBytes(70, 140, 60),
     Color::FromBytes(196, 120, 70), -0.05f},
    {"Snow", Color::FromBytes(222, 232, 246), Color::FromBytes(240, 244, 250), Color::FromBytes(40, 90, 70),
     Color::FromBytes(180, 196, 214), -0.05f},
    {"Bridge", Color::FromBytes(120, 176, 226), Color::FromBytes(40, 100, 160), Color::FromBytes(200, 60, 50),
     Color::FromBytes(200, 205, 215), -14.0f},
};

// Scenery on both sides of the road, by zone; A and B are the two scenery materials (submeshes 0 and 1).
void Scenery(EnvPatchType zone, std::vector<BoxPart>& parts) {
    // The seed depends only on the zone, so a zone gets the same scenery every time it is built.
    // Each draw advances the generator, so adding or reordering one shifts everything placed after
    // it, including the second side of the road.
    std::minstd_rand rng(1234u + static_cast<unsigned>(zone) * 977u);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (float side : {-1.0f, 1.0f}) {
        // Leaves 3 m clear beside the road: 9.5 + 3 = 12.5.
        const float edge = kRoadHalfWidth + 3.0f;
        switch (zone) {
        case EnvPatchType::City:
            // Towers shoulder to shoulder, with lit window bands.
            for (float z = 4.0f; z < kPatchLength - 10.0f; z += uniform(22.0f, 32.0f)) {
                const float w = uniform(12.0f, 20.0f);
                // The depth is at most 22 m and the step to the next tower at least 22 m, so
                // neighbours on one side do not run into each other.
                const float d = uniform(14.0f, 22.0f);
                const float h = uniform(18.0f, 70.0f);
                // The box grows away from the road, so the inner face stays at the clear edge
                // whatever the width.
                const float x0 = side < 0.0f ? -edge - w : edge;
                parts.push_back({{x0, 0.0f, z}, {x0 + w, h, z + d}, 0});
                // A tower 20 m high gets bands at 4, 10 and 16; the limit keeps them off the roof
                // line.
                for (float y = 4.0f; y < h - 2.0f; y += 6.0f) {
                    // Picks the wall that looks at the road. The band reaches 0.1 m to either side
                    // of it, so it stands proud and does not share the wall's plane.
                    const float face = side < 0.0f ? x0 + w : x0;
                    parts.push_back({{face - 0.1f, y, z + 1.0f}, {face + 0.1f, y + 1.6f, z + d - 1.0f}, 1});
                }
            }
            break;
        case EnvPatchType::Autumn:
            for (float z = 2.0f; z < kPatchLength; z += uniform(7.0f, 12.0f)) {
                const float x = side * (edge + uniform(1.0f, 30.0f));
                const float h = uniform(4.0f, 7.0f);
                const float r = uniform(1.6f, 2.8f);
                // The trunk ends at 0.5 h and the crown begins at 0.45 h, so they overlap without
                // a gap. With h at 6 the trunk reaches 3 and the crown runs from 2.7 to 6, with a
                // smaller block on top.
                parts.push_back({{x - 0.3f, 0.0f, z - 0.3f}, {x + 0.3f, h * 0.5f, z + 0.3f}, 1});
                parts.push_back({{x - r, h * 0.45f, z - r}, {x + r, h, z + r}, 0});
                parts.push_back({{x - r * 0.6f, h, z - r * 0.6f}, {x + r * 0.6f, h + r, z + r * 0.6f}, 0});
            }
            break;
        case EnvPatchType::Desert:
            for (float z = 6.0f; z < kPatchLength; z += uniform(14.0f, 24.0f)) {
                const float x = side * (edge + uniform(2.0f, 25.0f));
                const float h = uniform(2.5f, 5.0f);
                parts.push_back({{x - 0.35f, 0.0f, z - 0.35f}, {x + 0.35f, h, z + 0.35f}, 0});
                // A side arm, then its upturned end at the outer tip. For h of 4 the arm lies
                // between 1.8 and 2.2 and the end rises to 3.2.
                parts.push_back({{x + 0.35f, h * 0.45f, z - 0.25f}, {x + 1.1f, h * 0.55f, z + 0.25f}, 0});
                parts.push_back({{x + 0.85f, h * 0.45f, z - 0.25f}, {x + 1.1f, h * 0.8f, z + 0.25f}, 0});
            }
            for (float z = 0.0f; z < kPatchLength; z += uniform(60.0f, 110.0f)) {
                // Starts well beyond the cacti, whose trunks stand at most 25 m from the clear
                // edge.
                const float x = side * (edge + uniform(45.0f, 80.0f));
                const float w = uniform(20.0f, 40.0f);
                const float h = uniform(12.0f, 30.0f);
                parts.push_back({{x - w * 0.5f, 0.0f, z}, {x + w * 0.5f, h, z + uniform(20.0f, 40.0f)}, 1});
            }
            break;
        case EnvPatchType::Snow:
            for (float z = 3.0f; z < kPatchLength; z += uniform(6.0f, 11.0f)) {
                const float x = side * (edge + uniform(1.0f, 32.0f));
                const float h = uniform(5.0f, 9.0f);
                // A pine: three narrowing tiers.
                for (int tier = 0; tier < 3; ++tier) {
                    // For h of 7 the half widths are 1.9, 1.35 and 0.8 and the tiers start at 1.4,
                    // 3.29 and 5.18. Each is 0.3 h tall but only 0.27 h above the last, so they
                    // overlap slightly.
                    const float r = (1.9f - 0.55f * static_cast<float>(tier)) * h / 7.0f;
                    const float y0 = h * (0.2f + 0.27f * static_cast<float>(tier));
                    parts.push_back({{x - r, y0, z - r}, {x + r, y0 + h * 0.3f, z + r}, 0});
                }
                parts.push_back({{x - 0.9f, 0.0f, z - 0.9f}, {x + 0.9f, 0.5f, z + 0.9f}, 1});
            }
            break;
        case EnvPatchType::Bridge:
            // Railings, lamp posts and the towers of the suspension span; the water is far below.
            parts.push_back({{side * kRoadHalfWidth - 0.2f, 0.0f, 0.0f}, {side * kRoadHalfWidth + 0.2f, 1.1f, kPatchLength}, 1});
            for (float z = 0.0f; z < kPatchLength; z += 25.0f) {
                parts.push_back({{side * (kRoadHalfWidth + 0.4f) - 0.15f, 0.0f, z},
                                 {side * (kRoadHalfWidth + 0.4f) + 0.15f, 7.0f, z + 0.3f}, 1});
            }
            for (float z : {60.0f, 220.0f}) {
                // The towers start at the water, 14 m below the road, and rise past it to 45 m.
                parts.push_back({{side * (kRoadHalfWidth + 1.0f) - 1.2f, -14.0f, z},
                                 {side * (kRoadHalfWidth + 1.0f) + 1.2f, 45.0f, z + 3.0f}, 0});
            }
            parts.push_back({{-kRoadHalfWidth - 2.5f, 38.0f, 60.0f}, {kRoadHalfWidth + 2.5f, 41.0f, 63.0f}, 0});
            parts.push_back({{-kRoadHalfWidth - 2.5f, 38.0f, 220.0f}, {kRoadHalfWidth + 2.5f, 41.0f, 223.0f}, 0});
            break;
        }
    }
    // Kept outside the loop over the sides because these piers stand under the middle of the road.
    // Their tops at -0.6 meet the underside of the road slab.
    if (zone == EnvPatchType::Bridge) {
        for (float z = 0.0f; z < kPatchLength; z += 50.0f) {
            parts.push_back({{-3.0f, -14.0f, z + 20.0f}, {3.0f, -0.6f, z + 26.0f}, 1});
        }
    }
}

MeshPtr RoadMesh(EnvPatchType zone) {
    std::vector<BoxPart> parts;
    // The slab's top is at y = 0, the same height as the top of the collision box in BuildPatch.
    parts.push_back({{-kRoadHalfWidth, -0.6f, 0.0f}, {kRoadHalfWidth, 0.0f, kPatchLength}, 0});
    // Lane dashes between the lanes, solid lines at the edges.
    for (std::size_t lane = 0; lane + 1 < kLaneX.size(); ++lane) {
        const float x = (kLaneX[lane] + kLaneX[lane + 1]) * 0.5f;
        // Five metres of paint, then seven of gap. The dashes rise 2 cm above the asphalt so the
        // two surfaces do not flicker against each other.
        for (float z = 0.0f; z < kPatchLength; z += 12.0f) {
            parts.push_back({{x - 0.1f, 0.0f, z}, {x + 0.1f, 0.02f, z + 5.0f}, 1});
        }
    }
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * (kRoadHalfWidth - 0.5f);
        parts.push_back({{x - 0.12f, 0.0f, 0.0f}, {x + 0.12f, 0.02f, kPatchLength}, 2});
    }
    if (zone != EnvPatchType::Bridge) {
        const ZoneLook& look = kZones[static_cast<int>(zone)];
        // Off the bridge the ground is two halves that meet the road's edges, with their top
        // slightly below the asphalt. The bridge has a single sheet of water passing underneath.
        parts.push_back({{-220.0f, look.groundY - 0.3f, 0.0f}, {-kRoadHalfWidth, look.groundY, kPatchLength}, 3});
        parts.push_back({{kRoadHalfWidth, look.groundY - 0.3f, 0.0f}, {220.0f, look.groundY, kPatchLength}, 3});
    } else {
        parts.push_back({{-400.0f, -14.3f, 0.0f}, {400.0f, -14.0f, kPatchLength}, 3});
    }
    // The part numbers 0 to 3 are submeshes, and BuildPatch supplies its four materials in that
    // same order: asphalt, dashes, edge lines, ground.
    return meshes::BoxSet(std::string("Road_") + kZones[static_cast<int>(zone)].name, 4, parts);
}

GameObject* MakePickup(Transform* patch, const char* name, PickupType type, float value, const Vector3& local,
                       const AudioClipPtr& clip, GameObject* effect) {
    GameObject* go = GameObject::Create(name, patch);
    go->transform()->SetLocalPosition(local);
    go->layer = kTriggerLayer;
    auto* sphere = go->AddComponent<SphereCollider>();
    sphere->radius = 1.3f;
    sphere->isTrigger = true;
    auto* pickup = go->AddComponent<Pickup>();
    pickup->pickupType = type;
    pickup->pickupValue = value;
    pickup->destroyUponUse = true;
    // The patch comes round again: what was collected is back by the time it does.
    pickup->respawn = true;
    pickup->respawnAfter = 12.0f;
    // Coins alone are drawn to a magnet; the radius set next is given to the other types as well
    // but goes with this flag.
    pickup->attractableWithMagnet = type == PickupType::COIN;
    pickup->attractableRadius = 9.0f;
    pickup->clip = clip;
    pickup->pickupEffect = effect;
    pickup->effectSpawnOffset = Vector3{0.0f, 0.5f, 0.0f};
    pickup->pitch = type == PickupType::BOLT ? 1.3f : 1.0f;
    pickup->volume = type == PickupType::COIN ? sound_mix::kCoin : sound_mix::kPickup;

    // Each type needs a case that sets this, because the spin tween below takes the model's
    // transform without a null check.
    GameObject* model = nullptr;
    switch (type) {
    case PickupType::COIN:
        model = Visual(go->transform(), "CoinModel", meshes::Coin(), {meshes::CoinMaterial()});
        break;
    case PickupType::BOLT: {
        // Built on the first bolt and shared by the later ones, as is the magnet's mesh.
        static const MeshPtr bolt = meshes::Cylinder(0.55f, 0.35f, 6, Color::white());
        model = Visual(go->transform(), "BoltModel", bolt, {Lit("Bolt", Color::FromBytes(60, 230, 255))});
        model->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        break;
    }
    case PickupType::MAGNET: {
        static const MeshPtr magnet = meshes::BoxSet(
            "Magnet", 2,
            {{{-0.7f, -0.6f, -0.2f}, {0.7f, -0.25f, 0.2f}, 0},
             {{-0.7f, -0.25f, -0.2f}, {-0.35f, 0.45f, 0.2f}, 0},
             {{0.35f, -0.25f, -0.2f}, {0.7f, 0.45f, 0.2f}, 0},
             {{-0.7f, 0.45f, -0.2f}, {-0.35f, 0.75f, 0.2f}, 1},
             {{0.35f, 0.45f, -0.2f}, {0.7f, 0.75f, 0.2f}, 1}});
        model = Visual(go->transform(), "MagnetModel", magnet,
                       {Lit("Magnet", Color::FromBytes(232, 36, 72)), Lit("MagnetTips", Color::FromBytes(230, 230, 235))});
        break;
    }
    }
    // Only the model spins: turning the root would move its trigger in the physics world every frame, over a
    // hundred of them, for a sphere that looks the same at any angle. The bolt's upright turn is about the
    // same axis as the spin, so it looks as it did.
    auto* spin = go->AddComponent<SceneryTweenAnimator>();
    SceneryTweenAnimator::SceneryTween tween;
    tween.kind = SceneryTweenAnimator::TweenKind::RotateForever;
    tween.target = model->transform();
    // At 150 degrees per second a full turn takes 2.4 seconds.
    tween.degreesPerSecond = {0.0f, 150.0f, 0.0f};
    spin->tweens.push_back(tween);
    return go;
}

// Coins in rows, three bolts in a row (the third fills the booster) and a magnet, each in a lane that
// shifts from zone to zone so the rows ask for lane changes.
void Pickups(Transform* patch, EnvPatchType zone, const PatchSounds& sounds, GameObject* effect, int laneShift) {
    // Must not be negative, since a negative remainder would become a huge index after the cast.
    // BuildPatch reduces the shift to 0 to 4 first.
    const int z0 = static_cast<int>(zone) + laneShift;
    const float y = 1.0f;
    const float rows[3] = {40.0f, 125.0f, 235.0f};
    for (int row = 0; row < 3; ++row) {
        // With z0 at 1 the three rows take lane indices 2, 0 and 3. The modulo 5 here and below
        // assumes kLaneX holds at least five lanes.
        const float x = kLaneX[static_cast<std::size_t>((z0 * 2 + row * 3) % 5)];
        for (int i = 0; i < 6; ++i) {
            MakePickup(patch, "Coin", PickupType::COIN, 1.0f, {x, y, rows[row] + 5.0f * static_cast<float>(i)},
                       sounds.coin, effect);
        }
    }
    // The bolts stand at 175, 184 and 193, between the second and third coin rows. Their lane is
    // always two places from the magnet's in the cycle of five, so collecting both takes a lane
    // change.
    const float boltX = kLaneX[static_cast<std::size_t>((z0 + 1) % 5)];
    for (int i = 0; i < 3; ++i) {
        MakePickup(patch, "Bolt", PickupType::BOLT, 4.0f, {boltX, y, 175.0f + 9.0f * static_cast<float>(i)},
                   sounds.bolt, effect);
    }
    MakePickup(patch, "Magnet", PickupType::MAGNET, 8.0f, {kLaneX[static_cast<std::size_t>((z0 + 3) % 5)], y, 280.0f},
               sounds.magnet, effect);
}

} // namespace

// One entry per zone in the order of kZones, carrying the zone's fog colour.
std::vector<GameplayLight> ZoneLights() {
    std::vector<GameplayLight> lights;
    for (const ZoneLook& look : kZones) {
        lights.push_back({look.fog});
    }
    return lights;
}

GameObject* BuildPatch(Transform* parent, EnvPatchType zone, float z, const PatchSounds& sounds,
                       GameObject* pickupEffect, int pickupLaneShift) {
    const ZoneLook& look = kZones[static_cast<int>(zone)];
    GameObject* patch = GameObject::Create(std::string("Patch_") + look.name, parent);
    // Everything below is a child placed in local coordinates from 0 to kPatchLength, so moving
    // this one transform moves road, scenery, triggers and pickups together.
    patch->transform()->SetLocalPosition({0.0f, 0.0f, z});
    Transform* root = patch->transform();

    Visual(root, "Road", RoadMesh(zone),
           {Lit("Asphalt", Color::FromBytes(58, 60, 66)), Lit("LaneDash", Color::FromBytes(235, 235, 235)),
            Lit("EdgeLine", zone == EnvPatchType::City ? Color::FromBytes(255, 204, 0) : Color::white()),
            Lit(std::string("Ground_") + look.name, look.ground)});
    // Simple collision: one box under the whole road piece.
    GameObject* collider = GameObject::Create("RoadCollider", root);
    auto* box = collider->AddComponent<BoxCollider>();
    // Half the 1 m height below zero puts the top flush with the road surface. The width of 21 m
    // reaches 1 m past each edge.
    box->center = {0.0f, -0.5f, kPatchLength * 0.5f};
    box->size = {kRoadHalfWidth * 2.0f + 2.0f, 1.0f, kPatchLength};

    std::vector<BoxPart> scenery;
    Scenery(zone, scenery);
    Visual(root, "Scenery", meshes::BoxSet(std::string("Scenery_") + look.name, 2, scenery),
           {Lit(std::string("SceneryA_") + look.name, look.sceneryA),
            Lit(std::string("SceneryB_") + look.name, look.sceneryB)});

    GameObject* fog = GameObject::Create("FogVolume", root);
    // The box is 2 m deep around z = 2, so it is crossed between 1 and 3 m into the patch.
    // NextPatch is this patch's own zone, so the change belongs to the road being entered.
    fog->transform()->SetLocalPosition({0.0f, 4.0f, 2.0f});
    TriggerBox(fog, {kTriggerWidth, 8.0f, 2.0f});
    auto* changer = fog->AddComponent<FogChanger>();
    changer->Citylights = ZoneLights();
    changer->NextPatch = zone;

    GameObject* end = GameObject::Create("PatchEnd", root);
    // Covers the last 2 m of the patch, ending exactly at its far edge.
    end->transform()->SetLocalPosition({0.0f, 4.0f, kPatchLength - 1.0f});
    TriggerBox(end, {kTriggerWidth, 8.0f, 2.0f});
    end->AddComponent<PatchEndTrigger>();

    // Brings any shift into 0 to 4, as % keeps the sign: -2 becomes 3 and 7 becomes 2.
    Pickups(root, zone, sounds, pickupEffect, ((pickupLaneShift % 5) + 5) % 5);
    return patch;
}

// Makes one template car per kind and returns it with the number of copies wanted. The root of
// each sits at the centre of its body box, and the visuals hang from it.
std::vector<TrafficCars> BuildTrafficKinds(int trafficLayer) {
    struct Kind {
        const char* name;
        Vector3 size; // the body box
        Color paint;
        float mass;
        float maxSpeed; // km/h, before the draw of up to 1.5 times
        int count;
        bool carBody; // a car body of the garage's; otherwise a van or lorry of boxes
        meshes::BodyStyle style;
    };
    // The two cars have shapes of their own, apart from each other and from the player's coupe.
    const Kind kinds[] = {
        {"Sedan", {1.8f, 1.35f, 4.9f}, Color::FromBytes(236, 236, 240), 1200.0f, 55.0f, 10, true,
         meshes::BodyStyle::Muscle},
        {"Hatch", {1.7f, 1.5f, 3.95f}, Color::FromBytes(38, 110, 200), 1100.0f, 62.0f, 8, true,
         meshes::BodyStyle::Hatch},
        {"Van", {2.1f, 2.3f, 5.2f}, Color::FromBytes(250, 150, 30), 2000.0f, 50.0f, 6, false, {}},
        {"Lorry", {2.5f, 3.4f, 9.0f}, Color::FromBytes(200, 40, 40), 5000.0f, 45.0f, 4, false, {}},
        {"Bus", {2.5f, 3.1f, 11.0f}, Color::FromBytes(250, 210, 40), 6000.0f, 42.0f, 2, false, {}},
    };
    std::vector<TrafficCars> out;
    for (const Kind& kind : kinds) {
        GameObject* car = GameObject::CreateTemplate(std::string("Traffic_") + kind.name);
        car->tag = std::string(Tags::trafficTag);
        // Far behind the start: the pool places every copy on its first frame.
        const float rideHeight = kind.size.y * 0.5f + 0.08f;
        // Half the body height plus 0.08 m leaves the box just clear of the road; for the sedan
        // that is 0.675 + 0.08 = 0.755.
        car->transform()->SetPosition({0.0f, rideHeight, -5000.0f});
        auto* body = car->AddComponent<Rigidbody>();
        body->mass = kind.mass;
        // With gravity off the body is not pulled down from its ride height.
        body->useGravity = false;
        auto* box = car->AddComponent<BoxCollider>();
        box->size = kind.size;

        // The road's height in the car's own coordinates, so the parts below can be given as
        // heights above the road.
        const float floorY = -rideHeight;
        if (kind.carBody) {
            Visual(car->transform(), "Body", meshes::CarBody(kind.style), CarBodyMaterials(kind.name, kind.paint),
                   {0.0f, floorY + 0.05f, 0.0f});
        } else {
            const Vector3 s = kind.size;
            // The cab takes 30 percent of the length, up to 2.2 m: 1.56 m on the van, while the
            // lorry's 2.7 m is cut to 2.2 m.
            const float cab = std::min(2.2f, s.z * 0.3f);
            // A cargo box behind, a cab at 80 percent of the height, and a glass panel that
            // reaches 2 cm past the front so it is not hidden inside the cab.
            std::vector<BoxPart> parts = {
                {{-s.x * 0.5f, floorY + 0.45f, -s.z * 0.5f}, {s.x * 0.5f, floorY + s.y, s.z * 0.5f - cab}, 0},
                {{-s.x * 0.48f, floorY + 0.45f, s.z * 0.5f - cab}, {s.x * 0.48f, floorY + s.y * 0.8f, s.z * 0.5f}, 0},
                {{-s.x * 0.45f, floorY + s.y * 0.5f, s.z * 0.5f - 0.05f},
                 {s.x * 0.45f, floorY + s.y * 0.75f, s.z * 0.5f + 0.02f}, 1},
            };
            Visual(car->transform(), "Body", meshes::BoxSet(std::string(kind.name) + "Body", 2, parts),
                   {Lit(std::string(kind.name) + "_Body", kind.paint), Lit("Glass", Color::FromBytes(40, 60, 90))});
        }
        auto* traffic = car->AddComponent<TrafficCar>();
        // A mask with one bit set, not the layer number itself: layer 9 would give 512. The number
        // therefore has to be a valid bit position.
        traffic->layer = LayerMask(1 << trafficLayer);
        traffic->bodyCollider = box;
        traffic->maximumSpeed = kind.maxSpeed;
        // A car body is drawn round the garage's wheel places.
        const float wheelZ = kind.carBody ? 1.35f : kind.size.z * 0.5f - 0.9f;
        // Box bodies keep the wheels 0.1 m inside the body's side; on the van that is 1.05 - 0.1 =
        // 0.95 from the centre line.
        const float wheelX = kind.carBody ? 0.94f : kind.size.x * 0.5f - 0.1f;
        // Fills wheelModels front pair first, with -x before +x in each pair.
        for (float z : {wheelZ, -wheelZ}) {
            for (float x : {-wheelX, wheelX}) {
                GameObject* wheel = Visual(car->transform(), "Wheel", meshes::Wheel(),
                                           {Lit("Tyre", Color::white()), Lit("Rim", Color::white())},
                                           {x, floorY + 0.35f, z});
                traffic->wheelModels.push_back(wheel->transform());
            }
        }
        // Each pass adds one brake light and two blinkers, rear before front, so signalLights
        // holds both lamps of the -x side and then both of the +x side. The rear blinker is 0.22 m
        // lower than the brake light, more than a lens's height of 0.18, so they stay apart.
        for (float x : {-kind.size.x * 0.4f, kind.size.x * 0.4f}) {
            const float rearZ = -kind.size.z * 0.5f;
            const float frontZ = kind.size.z * 0.5f;
            traffic->brakeLights.push_back(
                Lamp(car->transform(), "BrakeLight", {x, floorY + 0.8f, rearZ}, Color::FromBytes(255, 30, 30), true));
            // Blinkers at both ends, so hazards show from behind too.
            traffic->signalLights.push_back(Lamp(car->transform(), "SignalLight", {x * 1.1f, floorY + 0.58f, rearZ},
                                                 Color::FromBytes(255, 170, 0), true));
            traffic->signalLights.push_back(Lamp(car->transform(), "SignalLight", {x, floorY + 0.8f, frontZ},
                                                 Color::FromBytes(255, 170, 0), false));
        }
        out.push_back({car, kind.count});
    }
    return out;
}

} // namespace tolva::endless_road
