#include "content/level_furniture.hpp"

#include "content/procedural_meshes.hpp"
#include "content/sound_bank.hpp"
#include "content/stunt_levels.hpp"
#include "content/textures.hpp"
#include "content/vehicles.hpp"
#include "core/tags.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/particle_system.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/input/drag_surface.hpp"
#include "platform/kits/tweens/scenery_tween_animator.hpp"
#include "platform/kits/tweens/tween_path.hpp"
#include "platform/kits/vehicle/lamp.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/animation_manager.hpp"
#include "stunt/cam_rotation.hpp"
#include "stunt/camera_angle_changer.hpp"
#include "stunt/coins_pickup.hpp"
#include "stunt/finish_animation.hpp"
#include "stunt/hurdle_disabler.hpp"
#include "stunt/light_manager.hpp"
#include "stunt/memory_management.hpp"
#include "stunt/start_animation.hpp"
#include "stunt/start_cut_scene_manager.hpp"
#include "stunt/stick_man.hpp"
#include "stunt/trigger_animations.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolva {

namespace {

GameObject* Placed(Transform* parent, const char* name, const Vector3& position, const Quaternion& rotation) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetPositionAndRotation(position, rotation);
    return go;
}

// A camera that starts switched off, drawn over the chase camera while it is shown.
GameObject* ShotCamera(Transform* parent, const char* name, const Vector3& position, const Vector3& lookAt) {
    GameObject* cam = GameObject::Create(name, parent);
    cam->transform()->SetPosition(position);
    cam->transform()->LookAt(lookAt);
    auto* camera = cam->AddComponent<Camera>();
    camera->depth = 1.0f;
    camera->farClipPlane = 1500.0f;
    cam->SetActive(false);
    return cam;
}

ParticleSystem* Confetti(Transform* parent, const Vector3& localPosition, Color color) {
    GameObject* go = GameObject::Create("Celebration", parent);
    go->transform()->SetLocalPosition(localPosition);
    auto* burst = go->AddComponent<ParticleSystem>();
    burst->loop = true;
    burst->emissionRate = 60.0f;
    burst->startLifetime = {1.0f, 2.0f};
    burst->startSpeed = {6.0f, 12.0f};
    burst->startSize = {0.2f, 0.4f};
    burst->startColor = color;
    burst->gravityModifier = 0.6f;
    go->AddComponent<MeshRenderer>()->materials = {Material("Confetti", Color::white())};
    go->GetComponent<MeshRenderer>()->materials[0].shader = "Particle";
    go->SetActive(false);
    return burst;
}

// The racing line's points of one piece of the track.
std::vector<const RacingLinePoint*> PiecePoints(const BuiltTrack& track, int piece) {
    std::vector<const RacingLinePoint*> points;
    for (const RacingLinePoint& p : track.racingLine) {
        if (p.piece == piece) {
            points.push_back(&p);
        }
    }
    return points;
}

// The racing line's point nearest to a distance along it.
const RacingLinePoint& PointAtDistance(const BuiltTrack& track, float distance) {
    const auto it = std::lower_bound(track.racingLine.begin(), track.racingLine.end(), distance,
                                     [](const RacingLinePoint& p, float d) { return p.distance < d; });
    return it == track.racingLine.end() ? track.racingLine.back() : *it;
}

// ---------------------------------------------------------------------------------------------------------------
// Camera angles

// A prepared angle: where the chase camera swings to, relative to its normal place behind the car, and
// where it then looks, so the car stays in the middle of the shot.
struct Angle {
    Vector3 position;
    Vector3 eulerDeg;
};

// The chase camera sits 7.5 m behind and 2.6 m above the car, looking at it; these poses count from there.
// The poses stay above the road's walls and clear of the track's other decks, so the car is never hidden.
std::vector<Angle> AnglesFor(PieceKind stunt) {
    switch (stunt) {
    case PieceKind::Loop:
        // Wide from either side, so the whole loop is in the frame.
        return {{{16.0f, 1.0f, 7.5f}, {6.0f, -90.0f, 0.0f}},
                {{-16.0f, 1.0f, 7.5f}, {6.0f, 90.0f, 0.0f}},
                {{10.0f, 4.0f, 18.0f}, {12.0f, -145.0f, 0.0f}}};
    case PieceKind::Spiral:
        // Higher and further back than the chase, looking down the turn; the deck above stays above.
        return {{{0.0f, 3.5f, -4.0f}, {14.0f, 0.0f, 0.0f}}, {{4.0f, 4.5f, -2.0f}, {18.0f, -12.0f, 0.0f}}};
    case PieceKind::MegaRamp:
        // Filmed by the side camera alone: the chase camera keeps its place for when the shot ends.
        return {};
    default:
        // A jump: off the car's shoulder on either side, or higher behind it. The camera eases between
        // its poses, so none turns it far enough to lose the car on the way.
        return {{{6.0f, 1.5f, 3.0f}, {10.0f, -45.0f, 0.0f}},
                {{-6.0f, 1.5f, 3.0f}, {10.0f, 45.0f, 0.0f}},
                {{2.5f, 3.0f, -2.0f}, {18.0f, -12.0f, 0.0f}}};
    }
}

std::vector<AudioClipPtr> VoiceOversUpTo(int caption) {
    static const std::array<std::string_view, 3> clips{SoundBank::kVoiceAmazing, SoundBank::kVoiceImpressive,
                                                       SoundBank::kVoiceRockOn};
    std::vector<AudioClipPtr> out;
    for (int i = 0; i <= std::clamp(caption, 0, 2); ++i) {
        out.push_back(SoundBank::Get(clips[static_cast<std::size_t>(i)]));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Figures

struct FigureMeshes {
    MeshPtr torso = meshes::Box({0.5f, 0.62f, 0.28f});
    MeshPtr head = meshes::Box({0.27f, 0.3f, 0.28f});
    MeshPtr arm = meshes::Box({0.13f, 0.6f, 0.13f});
    MeshPtr leg = meshes::Box({0.17f, 0.9f, 0.17f});
    MeshPtr flag = meshes::Box({0.55f, 0.38f, 0.02f});
    MeshPtr pole = meshes::Box({0.04f, 0.9f, 0.04f});
};

const FigureMeshes& Figure() {
    static const FigureMeshes m;
    return m;
}

constexpr Vector3 kShoulder{0.33f, 1.55f, 0.0f};
constexpr Vector3 kHip{0.12f, 0.92f, 0.0f};

Keyframe Key(float time, Vector3 value) {
    return Keyframe{time, value};
}

AnimationClipPtr MakeClip(const char* name, bool loop, float length) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->loop = loop;
    clip->length = length;
    return clip;
}

// The figure's poses. Arms hang from the shoulders along -y, so a turn about z swings them out sideways
// (negative for the left arm); a positive x pitches the head down.
struct FigureClips {
    AnimationClipPtr idle, victory, defeat, wave, cheer;

    FigureClips() {
        idle = MakeClip("FigureIdle", true, 2.4f);
        idle->AddCurve("ArmL", AnimatedProperty::LocalEulerAngles,
                       {Key(0, {0, 0, -6}), Key(1.2f, {0, 0, -10}), Key(2.4f, {0, 0, -6})});
        idle->AddCurve("ArmR", AnimatedProperty::LocalEulerAngles,
                       {Key(0, {0, 0, 6}), Key(1.2f, {0, 0, 10}), Key(2.4f, {0, 0, 6})});
        idle->AddCurve("Head", AnimatedProperty::LocalEulerAngles, {Key(0, {0, 0, 0})});

        // Both fists up and pumping.
        victory = MakeClip("FigureVictory", true, 0.6f);
        victory->AddCurve("ArmL", AnimatedProperty::LocalEulerAngles,
                          {Key(0, {0, 0, -160}), Key(0.3f, {0, 0, -125}), Key(0.6f, {0, 0, -160})});
        victory->AddCurve("ArmR", AnimatedProperty::LocalEulerAngles,
                          {Key(0, {0, 0, 160}), Key(0.3f, {0, 0, 125}), Key(0.6f, {0, 0, 160})});
        victory->AddCurve("Head", AnimatedProperty::LocalEulerAngles, {Key(0, {-12, 0, 0})});

        // Head down, arms hanging forward, a slow shake of the head.
        defeat = MakeClip("FigureDefeat", true, 2.0f);
        defeat->AddCurve("ArmL", AnimatedProperty::LocalEulerAngles, {Key(0, {-18, 0, -3})});
        defeat->AddCurve("ArmR", AnimatedProperty::LocalEulerAngles, {Key(0, {-18, 0, 3})});
        defeat->AddCurve("Head", AnimatedProperty::LocalEulerAngles,
                         {Key(0, {35, -12, 0}), Key(1.0f, {35, 12, 0}), Key(2.0f, {35, -12, 0})});

        // The flag man: the flag arm high and swinging, the other at the hip.
        wave = MakeClip("FigureWave", true, 0.8f);
        wave->AddCurve("ArmR", AnimatedProperty::LocalEulerAngles,
                       {Key(0, {0, 0, 165}), Key(0.4f, {0, 0, 120}), Key(0.8f, {0, 0, 165})});
        wave->AddCurve("ArmL", AnimatedProperty::LocalEulerAngles, {Key(0, {0, 0, -20})});
        wave->AddCurve("Head", AnimatedProperty::LocalEulerAngles, {Key(0, {-8, 0, 0})});

        // A spectator jumping up and down with both arms.
        cheer = MakeClip("FigureCheer", true, 0.7f);
        cheer->AddCurve("ArmL", AnimatedProperty::LocalEulerAngles,
                        {Key(0, {0, 0, -40}), Key(0.35f, {0, 0, -170}), Key(0.7f, {0, 0, -40})});
        cheer->AddCurve("ArmR", AnimatedProperty::LocalEulerAngles,
                        {Key(0, {0, 0, 40}), Key(0.35f, {0, 0, 170}), Key(0.7f, {0, 0, 40})});
        cheer->AddCurve("Head", AnimatedProperty::LocalEulerAngles, {Key(0, {-10, 0, 0})});
    }
};

const FigureClips& Clips() {
    static const FigureClips clips;
    return clips;
}

// ---------------------------------------------------------------------------------------------------------------
// The race's cut scene

// The cut scene's own camera circles the player's car, which the level controller makes at its start.
class CutSceneCameraTarget : public Component {
public:
    Ref<FollowCamera> rig;
    void Update() override {
        if (rig && !rig->target) {
            if (GameObject* car = VehicleRegistry::activePlayerVehicle()) {
                rig->SetTarget(car);
            }
        }
    }
    void Refs(RefVisitor& visitor) override { visitor(rig); }
};

// Seconds of the cut scene before the flag drops and the fly-over takes the start; the flag man has
// fallen into his idle pose a moment before.
constexpr float kCutSceneSeconds = 5.6f;

// ---------------------------------------------------------------------------------------------------------------
// Props

// Deterministic scatter, so the same level always looks the same.
float Hash01(int a, int b) {
    std::uint32_t h = static_cast<std::uint32_t>(a) * 73856093u ^ static_cast<std::uint32_t>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

struct TrackArea {
    Vector3 centre;
    float radius = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

TrackArea AreaOf(const BuiltTrack& track) {
    TrackArea area;
    if (track.racingLine.empty()) {
        return area;
    }
    Vector3 lo = track.racingLine.front().position;
    Vector3 hi = lo;
    for (const RacingLinePoint& p : track.racingLine) {
        lo = {std::min(lo.x, p.position.x), std::min(lo.y, p.position.y), std::min(lo.z, p.position.z)};
        hi = {std::max(hi.x, p.position.x), std::max(hi.y, p.position.y), std::max(hi.z, p.position.z)};
    }
    area.centre = (lo + hi) * 0.5f;
    area.radius = 0.5f * std::max(hi.x - lo.x, hi.z - lo.z);
    area.top = hi.y;
    area.bottom = lo.y;
    return area;
}

// A closed loop of path nodes round the track, squashed a little so the flight is not a perfect circle.
void Circuit(TweenPath* path, const Vector3& centre, float radius, float height, float phase) {
    path->pathType = PathType::CatmullRom;
    constexpr int kNodes = 10;
    for (int i = 0; i <= kNodes; ++i) {
        const float a = phase + 2.0f * Mathf::PI * static_cast<float>(i % kNodes) / kNodes;
        const float wobble = 1.0f + 0.12f * std::sin(3.0f * a);
        path->nodes.push_back(centre + Vector3{std::cos(a) * radius * wobble, height + 6.0f * std::sin(2.0f * a),
                                               std::sin(a) * radius * 0.8f * wobble});
    }
}

GameObject* PlaneModel(Transform* parent) {
    static const MeshPtr fuselage = meshes::Box({1.4f, 1.4f, 9.0f});
    static const MeshPtr wing = meshes::Box({12.0f, 0.25f, 2.0f});
    static const MeshPtr tail = meshes::Box({0.25f, 2.0f, 1.5f});
    GameObject* plane = GameObject::Create("Plane", parent);
    const Material body("PlaneBody", Color::FromBytes(240, 240, 245));
    const Material trim("PlaneTrim", Color::FromBytes(232, 36, 72));
    MeshObject(plane->transform(), "Fuselage", fuselage, {body});
    MeshObject(plane->transform(), "Wings", wing, {trim})->transform()->SetLocalPosition({0.0f, 0.0f, 0.8f});
    MeshObject(plane->transform(), "Tail", tail, {trim})->transform()->SetLocalPosition({0.0f, 1.1f, -4.0f});
    return plane;
}

GameObject* FlockModel(Transform* parent) {
    static const MeshPtr wing = meshes::Box({0.9f, 0.06f, 0.3f});
    GameObject* flock = GameObject::Create("Flock", parent);
    const Material feathers("Bird", Color::FromBytes(40, 40, 48));
    for (int i = 0; i < 7; ++i) {
        // A V of birds, each a pair of beating wings.
        const float row = static_cast<float>((i + 1) / 2);
        const float side = i == 0 ? 0.0f : (i % 2 == 0 ? 1.0f : -1.0f);
        GameObject* bird = GameObject::Create("Bird", flock->transform());
        bird->transform()->SetLocalPosition({side * row * 1.6f, 0.2f * row, -row * 1.8f});
        for (float s : {-1.0f, 1.0f}) {
            GameObject* w = MeshObject(bird->transform(), "Wing", wing, {feathers});
            w->transform()->SetLocalPosition({s * 0.45f, 0.0f, 0.0f});
            w->transform()->SetLocalEulerAngles({0.0f, 0.0f, s * 18.0f});
        }
        auto* beat = bird->AddComponent<SceneryTweenAnimator>();
        SceneryTweenAnimator::SceneryTween flap;
        flap.kind = SceneryTweenAnimator::TweenKind::ScalePulse;
        flap.pulseScale = {1.0f, 2.5f, 1.0f};
        flap.duration = 0.25f + 0.03f * static_cast<float>(i);
        beat->tweens.push_back(flap);
    }
    return flock;
}

GameObject* BalloonModel(Transform* parent, Color color) {
    static const MeshPtr envelope = meshes::Cylinder(3.2f, 6.5f, 14);
    static const MeshPtr basket = meshes::Box({1.4f, 1.1f, 1.4f});
    GameObject* balloon = GameObject::Create("Balloon", parent);
    GameObject* top = MeshObject(balloon->transform(), "Envelope", envelope, {Material("BalloonSilk", color)});
    top->transform()->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    top->transform()->SetLocalPosition({0.0f, 5.5f, 0.0f});
    MeshObject(balloon->transform(), "Basket", basket, {Material("Basket", Color::FromBytes(140, 96, 52))});
    return balloon;
}

// Clear of every piece of road, with room for the car's flight over jumps.
bool ClearOfRoad(const BuiltTrack& track, const Vector3& at, float room) {
    for (const RacingLinePoint& p : track.racingLine) {
        const Vector3 d = at - p.position;
        if (Vector3{d.x, 0.0f, d.z}.magnitude() < p.halfWidth + room && std::fabs(d.y) < 60.0f) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

GameObject* MeshObject(Transform* parent, const char* name, const MeshPtr& mesh, std::vector<Material> materials) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
    go->AddComponent<MeshRenderer>()->materials = std::move(materials);
    return go;
}

BoxCollider* TriggerVolume(GameObject* go, const Vector3& size, std::string_view tag) {
    go->tag = std::string(tag);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    return box;
}

void SpinForever(GameObject* go, float degreesPerSecond) {
    auto* spin = go->AddComponent<SceneryTweenAnimator>();
    SceneryTweenAnimator::SceneryTween tween;
    tween.kind = SceneryTweenAnimator::TweenKind::RotateForever;
    tween.degreesPerSecond = {0.0f, degreesPerSecond, 0.0f};
    spin->tweens.push_back(tween);
}

GameObject* BuildCoin(Transform* parent, const std::string& name, const TrackMarker& marker) {
    GameObject* go = Placed(parent, name.c_str(), marker.position, marker.rotation);
    auto* sphere = go->AddComponent<SphereCollider>();
    sphere->radius = 1.2f;
    sphere->isTrigger = true;
    go->AddComponent<CoinsPickup>();
    // The model spins, not the root: the root carries the trigger, which would be moved in the physics
    // world every frame for nothing (a sphere is the same at every turn).
    SpinForever(MeshObject(go->transform(), "CoinModel", meshes::Coin(), {meshes::CoinMaterial()}), 180.0f);
    return go;
}

GameObject* BuildCameraAngleVolume(Transform* parent, const TrackMarker& marker, const BuiltTrack& track) {
    GameObject* go = Placed(parent, "CameraAngle", marker.position, marker.rotation);
    TriggerVolume(go, marker.size, "Untagged");
    auto* changer = go->AddComponent<CameraAngleChanger>();
    changer->resetTime = kCameraVolumeGameSeconds;
    changer->slowDownTimeScale = kCameraVolumeTimeScale;
    changer->voiceOvers = VoiceOversUpTo(marker.voiceOver);
    auto* voice = go->AddComponent<AudioSource>();
    voice->playOnAwake = false;
    voice->volume = sound_mix::kVoice;

    const std::vector<const RacingLinePoint*> stunt = PiecePoints(track, marker.piece);
    const PieceKind kind = stunt.empty() ? PieceKind::Kicker : stunt.front()->kind;
    int n = 0;
    for (const Angle& angle : AnglesFor(kind)) {
        GameObject* point = GameObject::Create("CameraPosition" + std::to_string(++n), go->transform());
        point->transform()->SetLocalPosition(angle.position);
        point->transform()->SetLocalEulerAngles(angle.eulerDeg);
        changer->cameraPositionsToReach.emplace_back(point->transform());
    }
    if (kind == PieceKind::MegaRamp && !stunt.empty()) {
        // The drop is filmed from a fixed camera beside the ramp's middle, which turns to follow the car;
        // it hangs above the ramp's top, so the deck and its walls never come between.
        const RacingLinePoint& middle = *stunt[stunt.size() / 2];
        const Vector3 flat = Vector3{middle.right.x, 0.0f, middle.right.z}.normalized();
        Vector3 eye = middle.position + flat * 38.0f;
        eye.y = stunt.front()->position.y + 10.0f;
        GameObject* side = ShotCamera(go->transform(), "SideCamera", eye, middle.position);
        side->GetComponent<Camera>()->fieldOfView = 50.0f;
        changer->sideCamera = side;
        changer->stopFollowing = true;
    }
    return go;
}

GameObject* BuildFinishLine(Transform* parent, const TrackMarker& finish, const TrackMarker& park) {
    GameObject* go = Placed(parent, "Finish", finish.position, finish.rotation);
    TriggerVolume(go, finish.size, Tags::finishTag);
    GameObject* gate = MeshObject(go->transform(), "FinishGate", meshes::Gate(finish.size.x, 8.0f),
                              {Material("FinishPost", Color::FromBytes(232, 36, 72)), Material("FinishBanner", Color::white())});
    gate->GetComponent<MeshRenderer>()->materials[1].mainTexture = Textures::Get("checker");
    gate->transform()->SetLocalPosition({0.0f, -finish.size.y * 0.5f, 0.0f});
    // Direct children of the finish are its celebration, shown when the player crosses.
    Confetti(go->transform(), {-finish.size.x * 0.5f, 6.0f, 0.0f}, Color::FromBytes(255, 204, 0));
    Confetti(go->transform(), {finish.size.x * 0.5f, 6.0f, 0.0f}, Color::FromBytes(232, 36, 72));

    // The finish animation starts when the celebration is shown, so the race's result is known by then.
    GameObject* sequence = Placed(go->transform(), "FinishSequence", park.position, park.rotation);
    sequence->SetActive(false);
    Transform* spot = sequence->transform();
    GameObject* parking = GameObject::Create("ParkingSpot", spot);
    GameObject* carPoint = GameObject::Create("CarPoint", parking->transform());
    auto* animation = sequence->AddComponent<FinishAnimation>();
    animation->carPoint = carPoint->transform();

    // The driver steps out on the left, beside the driver's door, with the road under the feet.
    const float road = -0.5f * park.size.y;
    GameObject* driver = BuildFigure(spot, "CarDriver", Color::FromBytes(38, 120, 252), true);
    driver->transform()->SetLocalPosition({-2.3f, road + 0.05f, 0.5f});
    driver->transform()->SetLocalEulerAngles({0.0f, -35.0f, 0.0f});
    driver->SetActive(false);
    animation->carDriver = driver;

    const Vector3 car = spot->position();
    const Vector3 head = spot->TransformPoint({-2.3f, road + 1.5f, 0.5f});
    auto at = [spot](Vector3 local) { return spot->TransformPoint(local); };
    animation->victoryCams = {ShotCamera(spot, "VictoryCam1", at({6.0f, 2.2f, 9.0f}), car),
                              ShotCamera(spot, "VictoryCam2", at({-5.5f, 1.7f, 4.5f}), head),
                              ShotCamera(spot, "VictoryCam3", at({12.0f, 8.0f, -11.0f}), car)};
    animation->defeatCams = {ShotCamera(spot, "DefeatCam1", at({-6.0f, 2.6f, 8.0f}), car),
                             ShotCamera(spot, "DefeatCam2", at({-4.2f, 0.9f, 2.6f}), head),
                             ShotCamera(spot, "DefeatCam3", at({0.0f, 10.0f, -15.0f}), car)};

    // The sequence's own clip makes the cuts; the trigger the finish animation sets picks the victory
    // or the defeat reel.
    auto* reel = sequence->AddComponent<Animator>();
    reel->AddState("Waiting", MakeClip("FinishWaiting", true, 1.0f));
    for (const char* state : {"VictoryCuts", "DefeatCuts"}) {
        AnimationClipPtr cuts = MakeClip(state, false, 3.0f);
        for (float t : {0.2f, 1.1f, 2.0f}) {
            cuts->AddEvent<FinishAnimation>(t, "SwitchCamera", &FinishAnimation::SwitchCamera);
        }
        reel->AddState(state, cuts);
    }
    reel->AddTransition("Waiting", "IsWin", "VictoryCuts");
    reel->AddTransition("Waiting", "IsDefeat", "DefeatCuts");
    return go;
}

GameObject* BuildFigure(Transform* parent, const std::string& name, Color suit, bool alignToTrack) {
    const FigureMeshes& m = Figure();
    GameObject* figure = GameObject::Create(name, parent);
    const Material suitMaterial("FigureSuit", suit);
    const Material skin("FigureSkin", Color::FromBytes(236, 188, 150));
    const Material boots("FigureBoots", Color::FromBytes(30, 30, 36));
    MeshObject(figure->transform(), "Torso", m.torso, {suitMaterial})->transform()->SetLocalPosition({0.0f, 1.25f, 0.0f});
    MeshObject(figure->transform(), "Head", m.head, {skin})->transform()->SetLocalPosition({0.0f, 1.74f, 0.0f});
    for (float side : {-1.0f, 1.0f}) {
        GameObject* arm = GameObject::Create(side < 0 ? "ArmL" : "ArmR", figure->transform());
        arm->transform()->SetLocalPosition({side * kShoulder.x, kShoulder.y, 0.0f});
        MeshObject(arm->transform(), "Sleeve", m.arm, {suitMaterial})->transform()->SetLocalPosition({0.0f, -0.3f, 0.0f});
        GameObject* leg = GameObject::Create(side < 0 ? "LegL" : "LegR", figure->transform());
        leg->transform()->SetLocalPosition({side * kHip.x, kHip.y, 0.0f});
        MeshObject(leg->transform(), "Boot", m.leg, {boots})->transform()->SetLocalPosition({0.0f, -0.45f, 0.0f});
    }
    const FigureClips& clips = Clips();
    auto* animator = figure->AddComponent<Animator>();
    animator->AddState("Idle", clips.idle);
    animator->AddState("Victory", clips.victory);
    animator->AddState("Defeat", clips.defeat);
    animator->AddState("Wave", clips.wave);
    animator->AddState("Cheer", clips.cheer);
    animator->AddTransition("Idle", "IsWin", "Victory");
    animator->AddTransition("Idle", "IsDefeat", "Defeat");
    if (alignToTrack) {
        auto* stand = figure->AddComponent<StickMan>();
        stand->detectionLayer = LayerMask(1 << TrackLayer());
        stand->updateMode = StickMan::UpdateMode::LateUpdate;
    }
    return figure;
}

void BuildRaceCutScene(const std::vector<Transform*>& grid, const std::vector<float>& lanes, float roadHalfWidth,
                       Camera* mainCamera, StartAnimation* intro) {
    if (grid.empty() || lanes.size() != grid.size()) {
        return;
    }
    // The front of the grid, and the road's middle there (grid places stand 1 m above the road).
    std::size_t first = 0;
    for (std::size_t i = 1; i < grid.size(); ++i) {
        if (Vector3::Dot(grid[i]->position() - grid[first]->position(), grid[first]->forward()) > 0.0f) {
            first = i;
        }
    }
    const Transform* front = grid[first];
    const Vector3 forward = front->forward();
    const Vector3 right = front->right();
    const Vector3 centre = front->position() - right * lanes[first] - Vector3::up() * 0.95f;
    const float edge = std::max(roadHalfWidth - 1.2f, 1.0f);

    GameObject* scene = GameObject::Create("StartCutScene");
    auto* manager = scene->AddComponent<StartCutSceneManager>();
    manager->_MainCam = mainCamera;
    manager->startAnimation = intro;

    // The flag man stands beside the road ahead of the grid, facing the cars.
    GameObject* flagMan = BuildFigure(scene->transform(), "FlagMan", Color::FromBytes(250, 250, 250), true);
    flagMan->transform()->SetPositionAndRotation(centre + forward * 9.0f + right * edge,
                                                 Quaternion::LookRotation(-forward * 0.7f - right * 0.7f));
    Transform* flagArm = flagMan->transform()->Find("ArmR");
    GameObject* pole = MeshObject(flagArm, "FlagPole", Figure().pole, {Material("Pole", Color::FromBytes(60, 60, 60))});
    pole->transform()->SetLocalPosition({0.0f, -0.75f, 0.08f});
    GameObject* flag = MeshObject(pole->transform(), "Flag", Figure().flag, {Material("Flag", Color::white())});
    flag->GetComponent<MeshRenderer>()->materials[0].mainTexture = Textures::Get("checker");
    flag->transform()->SetLocalPosition({0.3f, -0.3f, 0.0f});
    flagMan->GetComponent<Animator>()->states.insert(flagMan->GetComponent<Animator>()->states.begin(),
                                                      AnimatorState{"Wave", Clips().wave});
    flagMan->SetActive(false);
    manager->stickMan = flagMan;

    // Spectators cheering along the other side of the grid.
    const Color shirts[] = {Color::FromBytes(255, 112, 24), Color::FromBytes(92, 214, 60),
                            Color::FromBytes(170, 60, 230), Color::FromBytes(255, 204, 0)};
    for (int i = 0; i < 4; ++i) {
        GameObject* fan = BuildFigure(scene->transform(), "StickMan" + std::to_string(i + 1), shirts[i], true);
        fan->transform()->SetPositionAndRotation(centre - forward * (4.0f + 5.0f * static_cast<float>(i)) -
                                                     right * (edge - 0.5f * static_cast<float>(i % 2)),
                                                 Quaternion::LookRotation(right));
        Animator* cheer = fan->GetComponent<Animator>();
        cheer->states.insert(cheer->states.begin(), AnimatorState{"Cheer", Clips().cheer});
        cheer->speed = 0.9f + 0.07f * static_cast<float>(i);
    }

    // The cut scene's own camera circles the player's car; dragging turns it, letting go lets it circle on.
    GameObject* rig = GameObject::Create("CutSceneCamera", scene->transform());
    auto* orbit = rig->AddComponent<FollowCamera>();
    orbit->mode = FollowCamera::Mode::Orbit;
    orbit->distance = 11.0f;
    orbit->orbitX = 150.0f;
    orbit->orbitY = 12.0f;
    orbit->lookAtHeight = 1.2f;
    auto* camera = rig->AddComponent<Camera>();
    camera->depth = 2.0f;
    camera->farClipPlane = 1500.0f;
    rig->AddComponent<CutSceneCameraTarget>()->rig = orbit;
    GameObject* drag = GameObject::Create("CutSceneDrag", scene->transform());
    orbit->dragSurface = drag->AddComponent<DragSurface>();
    auto* turn = drag->AddComponent<CamRotation>();
    turn->cC_Camera = orbit;
    turn->speed = 24.0f;

    AnimationClipPtr clip = MakeClip("RaceCutScene", false, kCutSceneSeconds + 0.1f);
    clip->AddEvent<StartCutSceneManager>(kCutSceneSeconds, "StartCountDown", &StartCutSceneManager::StartCountDown);
    // The fly-over's cameras take over from here; the figures stay beside the grid.
    clip->AddEvent(kCutSceneSeconds, "EndCutScene", [](GameObject& go) {
        for (const char* part : {"CutSceneCamera", "CutSceneDrag"}) {
            if (Transform* t = go.transform()->Find(part)) {
                t->gameObject()->SetActive(false);
            }
        }
    });
    auto* animator = scene->AddComponent<Animator>();
    animator->AddState("CutScene", clip);
    animator->SetEnabled(false);
}

void BuildLevelProps(Transform* root, const StuntLevelData& data, const BuiltTrack& track) {
    const LevelScenery& scenery = data.scenery;
    const TrackArea area = AreaOf(track);
    if (track.racingLine.empty()) {
        return;
    }
    for (int i = 0; i < scenery.planes; ++i) {
        GameObject* flight = GameObject::Create("FlyingPlane", root);
        auto* fly = flight->AddComponent<AnimationManager>();
        fly->animType = AnimationManager::AnimType::FlyPlane;
        fly->_Target = PlaneModel(flight->transform());
        fly->moveSpeed = 55.0f + 15.0f * static_cast<float>(i);
        GameObject* path = GameObject::Create("FlightPath", flight->transform());
        Circuit(path->AddComponent<TweenPath>(), area.centre, area.radius + 120.0f + 40.0f * static_cast<float>(i),
                area.top - area.centre.y + 70.0f + 25.0f * static_cast<float>(i), 0.9f * static_cast<float>(i));
    }
    for (int i = 0; i < scenery.birdFlocks; ++i) {
        GameObject* flight = GameObject::Create("FlyingBirds", root);
        auto* fly = flight->AddComponent<AnimationManager>();
        fly->animType = AnimationManager::AnimType::FlyBirds;
        fly->_Target = FlockModel(flight->transform());
        fly->moveSpeed = 70.0f + 10.0f * static_cast<float>(i);
        GameObject* path = GameObject::Create("FlightPath", flight->transform());
        Circuit(path->AddComponent<TweenPath>(), area.centre, area.radius * 0.6f + 40.0f + 30.0f * static_cast<float>(i),
                area.top - area.centre.y + 22.0f + 8.0f * static_cast<float>(i), 2.0f + 1.7f * static_cast<float>(i));
    }
    const Color silks[] = {Color::FromBytes(232, 36, 72), Color::FromBytes(255, 204, 0), Color::FromBytes(38, 160, 252)};
    for (int i = 0; i < scenery.balloons; ++i) {
        // Balloons hang in the air beside the track and bob; they have no flight of their own.
        const float a = 1.1f + 2.4f * static_cast<float>(i);
        const Vector3 at = area.centre + Vector3{std::cos(a), 0.0f, std::sin(a)} * (area.radius + 60.0f) +
                           Vector3::up() * (area.top - area.centre.y + 18.0f + 9.0f * static_cast<float>(i));
        GameObject* holder = Placed(root, "Balloon", at, Quaternion::identity());
        auto* fly = holder->AddComponent<AnimationManager>();
        fly->animType = AnimationManager::AnimType::FlyBalloon;
        fly->_Target = BalloonModel(holder->transform(), silks[i % 3]);
        auto* bob = fly->_Target->AddComponent<SceneryTweenAnimator>();
        SceneryTweenAnimator::SceneryTween drift;
        drift.kind = SceneryTweenAnimator::TweenKind::MoveBetween;
        drift.from = Vector3::zero();
        drift.to = {0.0f, 4.0f, 0.0f};
        drift.duration = 5.0f + static_cast<float>(i);
        bob->tweens.push_back(drift);
    }

    // Trees beside ground-level road, rocks floating beside roads in the sky: switched on a group at a
    // time after the level loads, so no one frame builds them all.
    const int items = scenery.trees + scenery.floatingRocks;
    if (items <= 0) {
        return;
    }
    constexpr int kGroups = 6;
    std::vector<GameObject*> groups;
    for (int g = 0; g < kGroups; ++g) {
        GameObject* group = GameObject::Create("SceneryGroup" + std::to_string(g + 1), root);
        group->SetActive(false);
        groups.push_back(group);
    }
    static const MeshPtr rock = meshes::Box({7.0f, 4.0f, 6.0f});
    const float length = track.racingLine.back().distance;
    int placed = 0;
    for (int i = 0; i < items * 3 && placed < items; ++i) {
        const RacingLinePoint& p = PointAtDistance(track, length * Hash01(i, 1));
        const float side = Hash01(i, 2) < 0.5f ? -1.0f : 1.0f;
        const float away = p.halfWidth + 14.0f + 30.0f * Hash01(i, 3);
        const bool isTree = placed < scenery.trees;
        Vector3 at = p.position + Vector3{p.right.x, 0.0f, p.right.z}.normalized() * (side * away);
        at.y = isTree ? data.track.groundHeight : p.position.y - 12.0f - 25.0f * Hash01(i, 4);
        if (!ClearOfRoad(track, at, 10.0f)) {
            continue;
        }
        Transform* group = groups[static_cast<std::size_t>(placed % kGroups)]->transform();
        if (isTree) {
            GameObject* tree = MeshObject(group, "Tree", meshes::Tree(),
                                      {Material("Trunk", Color::FromBytes(110, 80, 50)),
                                       Material("Crown", Color::FromBytes(60, 140, 60))});
            tree->transform()->SetPosition(at);
            tree->transform()->SetLocalScale(Vector3::one() * (1.4f + 1.6f * Hash01(i, 5)));
        } else {
            GameObject* stone = MeshObject(group, "FloatingRock", rock, {Material("Rock", Color::FromBytes(120, 112, 104))});
            stone->transform()->SetPosition(at);
            stone->transform()->SetLocalEulerAngles({15.0f * Hash01(i, 6), 360.0f * Hash01(i, 7), 10.0f * Hash01(i, 8)});
            stone->transform()->SetLocalScale(Vector3{1.0f, 0.7f, 1.0f} * (0.8f + 1.5f * Hash01(i, 9)));
        }
        ++placed;
    }
    auto* loader = GameObject::Create("SceneryLoader", root)->AddComponent<MemoryManagement>();
    loader->delayValue = 0.02f;
    for (GameObject* group : groups) {
        loader->componentsToEnableWithDelay.emplace_back(group);
    }
}

GameObject* BuildHurdle(Transform* parent, const TrackMarker& marker, const BuiltTrack& track) {
    GameObject* go = Placed(parent, "Hurdle", marker.position, marker.rotation);
    go->tag = std::string(Tags::hurdleTag);
    go->layer = TrackLayer();
    go->AddComponent<BoxCollider>()->size = marker.size;
    // A body of its own lets the hurdle notice a dead zone it falls or slides into, and go.
    auto* body = go->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* sensor = go->AddComponent<BoxCollider>();
    sensor->size = marker.size;
    sensor->isTrigger = true;
    go->AddComponent<HurdleDisabler>();
    Material hazard("Hurdle", Color::white());
    hazard.mainTexture = Textures::Get("hazard");
    MeshObject(go->transform(), "HurdleModel", meshes::Box(marker.size), {hazard});
    if (marker.sweep <= 0.0f || track.racingLine.empty()) {
        return go;
    }
    // A sweeping hurdle waits out of sight and starts sliding to and fro across its side of the road when
    // the player's car comes near.
    auto* slide = go->AddComponent<SceneryTweenAnimator>();
    SceneryTweenAnimator::SceneryTween sweep;
    sweep.kind = SceneryTweenAnimator::TweenKind::MoveBetween;
    const Vector3 across = Quaternion::Inverse(parent->rotation()) * (marker.rotation * Vector3::right());
    const Vector3 home = go->transform()->localPosition();
    sweep.from = home - across * (0.5f * marker.sweep);
    sweep.to = home + across * (0.5f * marker.sweep);
    sweep.duration = 1.6f;
    slide->tweens.push_back(sweep);
    const RacingLinePoint& before = PointAtDistance(track, std::max(0.0f, marker.distance - 70.0f));
    GameObject* wake = Placed(parent, "HurdleWake", before.position + before.up * 2.5f,
                              Quaternion::LookRotation(before.forward, before.up));
    TriggerVolume(wake, {2.0f * before.halfWidth + 2.0f, 5.0f, 3.0f}, "Untagged");
    wake->AddComponent<TriggerAnimations>()->sceneryAnimator = slide;
    return go;
}

void AddCarLights(GameObject* car, FollowCamera* camera, bool night) {
    auto* lights = car->AddComponent<LightManager>();
    for (VehicleLamp* lamp : car->GetComponentsInChildren<VehicleLamp>(true)) {
        if (lamp->lampType == VehicleLamp::LampType::HeadLight) {
            lights->forntlights.emplace_back(lamp);
        } else if (lamp->lampType == VehicleLamp::LampType::BrakeLight) {
            lights->backlights.emplace_back(lamp);
        }
    }
    lights->frontLigthIntensity = night ? 3.2f : 2.0f;
    lights->backLightIntensity = night ? 2.6f : 2.0f;
    // Given the chase camera, the lamps leave its angle alone.
    lights->cC_Camera = camera;
}

} // namespace tolva
