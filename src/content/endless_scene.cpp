// The scene "Endless": five lanes of highway through five zones, one car per garage vehicle, a pool of
// thirty traffic vehicles, time checkpoints, the HUD with its LEFT and RIGHT buttons, and the pause,
// end and loading panels. The controller is created before the patches and their pickups, so the car
// exists when the pickups look for it.

#include "content/endless_scene.hpp"

#include "content/endless_road.hpp"
#include "content/keyboard_shortcuts.hpp"
#include "content/procedural_meshes.hpp"
#include "content/process_services.hpp"
#include "content/sound_bank.hpp"
#include "content/textures.hpp"
#include "content/ui_kit.hpp"
#include "content/vehicles.hpp"
#include "core/daily_run.hpp"
#include "core/game_manager.hpp"
#include "core/scenes.hpp"
#include "endless/checkpoint.hpp"
#include "endless/environment_regenerator.hpp"
#include "endless/gameplay_controller.hpp"
#include "endless/input_manager.hpp"
#include "endless/lane_manager.hpp"
#include "endless/player_control.hpp"
#include "endless/player_follow_camera.hpp"
#include "endless/player_fx.hpp"
#include "endless/traffic_pooling.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/kits/cameras/camera_shake.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/kits/input/on_screen_button.hpp"
#include "platform/graphics/light.hpp"
#include "platform/physics/physics.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/io/random.hpp"
#include "platform/physics/rigidbody.hpp"

#include <string>

namespace tolva {

namespace {

using namespace ui;
using endless_road::kCarHeight;
using endless_road::kLaneX;
using endless_road::kPatchLength;

// The panel canvas sorts above the HUD canvas, so a full-screen shade also covers the HUD's
// buttons. Keep the panel order the larger of the two.
constexpr int kHudOrder = 10;
constexpr int kPanelOrder = 20;
constexpr Color kControlGlass = Color(1.0f, 1.0f, 1.0f, 0.22f);

// Traffic bodies have a layer of their own, and so do the road's triggers and pickups, which only the
// player's car needs to meet.
constexpr int kTrafficLayer = 10;

// The arrow keys and the gamepad's d-pad hold the on-screen LEFT and RIGHT buttons, so a key does what
// a thumb on the screen does and nothing more.
class LaneButtonKeys : public Component {
public:
    // Both are set by BuildEndlessScene after BuildUi has made the buttons. An unset one is
    // skipped in Hold.
    Ref<OnScreenButton> left;
    Ref<OnScreenButton> right;

    // Each side joins its two keys before Hold sees them. With the left arrow and A both down,
    // letting go of one changes nothing; the button comes up only when neither is held.
    void Update() override {
        Hold(left, Input::GetKey(KeyCode::LeftArrow) || Input::GetKey(KeyCode::A), m_leftHeld);
        Hold(right, Input::GetKey(KeyCode::RightArrow) || Input::GetKey(KeyCode::D), m_rightHeld);
    }
    void Refs(RefVisitor& v) override { v(left, right); }

private:
    // Turns the held state of a key into single press and release events. A key down for 30 frames
    // gives one PointerDown on the first of them and one PointerUp on the frame it is found
    // released. With no button the function returns before touching `wasHeld`, so the change is
    // not lost: it is sent once a button is there, if the key still differs.
    static void Hold(const Ref<OnScreenButton>& button, bool held, bool& wasHeld) {
        if (!button || held == wasHeld) {
            return;
        }
        wasHeld = held;
        if (held) {
            button->PointerDown();
        } else {
            button->PointerUp();
        }
    }
    // The state last sent to each button, one flag per side, so that holding left never hides a
    // change on the right.
    bool m_leftHeld = false;
    bool m_rightHeld = false;
};

// The end panel also says how far the run went: the distance the HUD showed when it ended.
class RunDistance : public Component {
public:
    Ref<GameplayController> run;
    Ref<Text> label;

    // The end panel is built inactive, so the text is written when the panel is switched on, not
    // while the car is still driving. Both references are tested because they are assigned after
    // the component is added. A distance of 1234.4 reads "1234 M".
    void OnEnable() override {
        if (run && label) {
            label->text = FormatFixed(run->totalDistanceCovered, 0) + " M";
        }
    }
    void Refs(RefVisitor& v) override { v(run, label); }
};

Material Lit(std::string name, Color color) {
    Material m(std::move(name), color);
    m.shader = "Standard";
    return m;
}

AudioClipPtr Clip(std::string_view name) {
    return SoundBank::Get(name);
}

// Makes a child object with a particle system and the renderer that draws it. It does not start by
// itself: the car's looping effects wait to be played, and BurstTemplate turns `playOnAwake` on
// afterwards. Each particle lives 0.2 to 0.5 seconds, whatever the effect.
ParticleSystem* Particles(Transform* parent, std::string name, const Vector3& local, Color start, Color end,
                          float rate, ParticleRange speed, ParticleRange size, bool loop) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    go->transform()->SetLocalPosition(local);
    auto* particles = go->AddComponent<ParticleSystem>();
    particles->loop = loop;
    particles->playOnAwake = false;
    particles->emissionRate = rate;
    particles->startLifetime = {0.2f, 0.5f};
    particles->startSpeed = speed;
    particles->startSize = size;
    particles->startColor = start;
    particles->endColor = end;
    // A one-shot emits for 0.4 seconds, so at the burst rate of 240 a second it gives about 96
    // particles, and the last of them is gone some 0.9 seconds after the start.
    particles->duration = loop ? 5.0f : 0.4f;
    auto* renderer = go->AddComponent<MeshRenderer>();
    // `name` was moved into the object above and must not be read again, so the material takes its
    // name from the object.
    renderer->materials = {Material(go->name, Color::white())};
    renderer->materials[0].shader = "Particle";
    return particles;
}

// A one-shot burst kept as a template, spawned from the "Effects" pool.
GameObject* BurstTemplate(std::string name, Color start, Color end, ParticleRange speed, ParticleRange size) {
    // The particle system sits on a child, so the root's transform is free for whoever spawns a
    // copy to place.
    GameObject* root = GameObject::CreateTemplate(name);
    ParticleSystem* burst = Particles(root->transform(), "Burst", Vector3::zero(), start, end, 240.0f, speed, size, false);
    // Overrides the default from Particles, so a spawned copy bursts as it wakes and the spawner
    // need not find the child and play it.
    burst->playOnAwake = true;
    return root;
}

// Builds the template of one garage vehicle: body and collider, model, engine sound, then the
// driving and effects components that are handed the parts made before them. `explosion` is a
// template shared by all the cars, not a child of this one.
GameObject* BuildCar(const VehicleSpec& spec, GameObject* explosion) {
    GameObject* car = GameObject::CreateTemplate(spec.name);
    car->tag = "Player";
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = 1300.0f;
    body->drag = 0.1f;
    body->angularDrag = 4.0f;
    // With gravity off and the Y position frozen below, the height given by the spawn point is the
    // height the car keeps. Sideways and forward movement and turning about Y stay free.
    body->useGravity = false;
    body->canSleep = false;
    // The car rides at a fixed height: only the lane pull and the forward push move it.
    body->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX |
                        RigidbodyConstraints::FreezeRotationZ;
    auto* box = car->AddComponent<BoxCollider>();
    // The same box for each vehicle, whatever its model looks like. It is centred on the root, so
    // with the root at `kCarHeight`, 0.6, it reaches from 0.1 to 1.1 above the road and clears the
    // surface.
    box->size = {1.8f, 1.0f, 4.2f};
    box->center = {0.0f, 0.0f, 0.0f};
    const CarModel model = BuildCarModel(car, spec);
    // The car rides at one height whatever its tyres, so bigger tyres lift the model instead.
    const Vector3 lift{0.0f, spec.wheelRadius - 0.35f, 0.0f};
    // A wheel radius of 0.45 raises the model by 0.1, and one of 0.3 lowers it by 0.05. The body
    // and the wheels are moved one by one with the same lift, which keeps the wheels in their
    // arches. The root and the collider stay where they are.
    model.body->transform()->SetLocalPosition(model.body->transform()->localPosition() + lift);
    for (GameObject* wheel : model.wheels) {
        wheel->transform()->SetLocalPosition(wheel->transform()->localPosition() + lift);
    }

    auto* engine = car->AddComponent<AudioSource>();
    engine->clip = Clip(spec.engineSound);
    engine->loop = true;
    engine->playOnAwake = true;
    engine->volume = sound_mix::kEndlessEngine;

    auto* control = car->AddComponent<PlayerControl>();
    for (GameObject* wheel : model.wheels) {
        control->wheels.push_back(wheel->transform());
    }
    // The garage's top speed is the boosted one; cruising is three quarters of it.
    control->topSpeed = TopSpeedKmh(spec) * 0.75f;
    control->topSpeedDuringBoost = TopSpeedKmh(spec) * 1.1f;
    control->acceleration = 45.0f;
    control->deceleration = 60.0f;
    control->hitSfx = {Clip(SoundBank::kCrash), Clip(SoundBank::kSkid)};
    control->boosterHitSfx = Clip(SoundBank::kCrash);
    control->sfxVolume = sound_mix::kCrash;
    control->skidSound = Clip(SoundBank::kSkid);

    auto* fx = car->AddComponent<PlayerFx>();
    fx->magnetActiveFx = Particles(car->transform(), "MagnetFx", {0.0f, 0.2f, 0.0f}, Color::FromBytes(232, 60, 90),
                                   Color(1.0f, 1.0f, 1.0f, 0.0f), 50.0f, {2.0f, 4.0f}, {0.2f, 0.4f}, true);
    // The emitter sits at z = -2.3, just behind the collider's rear face at -2.1, and is turned
    // half round below so that its forward direction points away from the tail.
    fx->boostActiveFx = Particles(car->transform(), "BoostFx", {0.0f, -0.2f, -2.3f}, Color::FromBytes(120, 200, 255),
                                  Color(1.0f, 0.45f, 0.1f, 0.0f), 90.0f, {6.0f, 10.0f}, {0.35f, 0.7f}, true);
    fx->boostActiveFx->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
    // The nitro sound gets a source on the effect's own object, because the one on the car already
    // loops the engine. It stays silent until it is played.
    auto* boostSound = fx->boostActiveFx->gameObject()->AddComponent<AudioSource>();
    boostSound->clip = Clip(SoundBank::kNitro);
    boostSound->loop = true;
    boostSound->playOnAwake = false;
    boostSound->volume = sound_mix::kNitro;
    fx->trafficHitExplosionEffect = explosion;
    return car;
}

GameObject* CheckpointTemplate() {
    GameObject* gate = GameObject::CreateTemplate("Checkpoint");
    GameObject* model = GameObject::Create("Gate", gate->transform());
    model->AddComponent<MeshFilter>()->sharedMesh = meshes::Gate(21.0f, 7.5f);
    Material banner("CheckpointBanner", Color::white());
    banner.mainTexture = Textures::Get("checker");
    model->AddComponent<MeshRenderer>()->materials = {Lit("CheckpointPost", Color::FromBytes(92, 214, 60)), banner};
    // On the trigger layer the gate meets neither traffic nor the sensing volumes, since
    // BuildEndlessScene switches those pairs off. Other vehicles therefore pass through it without
    // setting it off.
    gate->layer = endless_road::kTriggerLayer;
    auto* trigger = gate->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    // The box spans x from -12 to 12, while a car in an outer lane at 7 reaches only 7.9, so the
    // gate cannot be missed by changing lanes. Raising the centre to 4 puts the bottom of the
    // 8-high box at the road.
    trigger->size = {24.0f, 8.0f, 2.0f};
    trigger->center = {0.0f, 4.0f, 0.0f};
    auto* checkpoint = gate->AddComponent<Checkpoint>();
    checkpoint->timeToAddInSeconds = 20.0f;
    checkpoint->destroyAfterSeconds = 3.0f;
    auto* sound = gate->AddComponent<AudioSource>();
    sound->clip = Clip(SoundBank::kCheckpoint);
    sound->playOnAwake = false;
    sound->volume = sound_mix::kCheckpoint;
    checkpoint->sfxPlayer = sound;
    return gate;
}

Image* Bar(Transform* parent, std::string name, AnchorPreset anchor, Vector2 position, Vector2 size, Color fill,
           std::string_view caption) {
    // The caption goes 40 units above the bar and is as wide as the bar. It is made first because
    // `name` is moved away in the next statement.
    Label(parent, name + "Caption", caption, 30, palette::kWhite, anchor, position + Vector2{0.0f, 40.0f},
          {size.x, 40.0f}, TextAnchor::MiddleLeft);
    return ProgressBar(parent, std::move(name), anchor, position, size, fill);
}

// Creates both canvases and stores in the controller each text, bar and panel it has to update.
// The lane buttons go back through the two references, as they belong to the key component and not
// to the controller. `allowedHits` must be set before the call, because the hits label is filled
// from it here.
void BuildUi(GameplayController& c, Ref<OnScreenButton>& leftButton, Ref<OnScreenButton>& rightButton) {
    GameObject* hud = MakeCanvas("EndlessHud", kHudOrder);
    Transform* h = hud->transform();

    // Time: the bar and its seconds, top centre where the eye goes first, below the banner's strip.
    c.gameplayTimerFillbar = ProgressBar(h, "TimerBar", AnchorPreset::TopCenter, {0.0f, -130.0f}, {700.0f, 34.0f},
                                         palette::kLime);
    c.gameplayTimerText = Label(h, "TimerText", "", 56, palette::kWhite, AnchorPreset::TopCenter, {0.0f, -185.0f},
                                {300.0f, 70.0f});
    c.dailyRunText = Label(h, "DailyRunText", "", 34, palette::kSunYellow, AnchorPreset::TopCenter, {0.0f, -255.0f},
                           {800.0f, 50.0f});
    Label(h, "DistanceCaption", "DISTANCE M", 28, palette::kSunYellow, AnchorPreset::TopLeft, {40.0f, -30.0f},
          {320.0f, 40.0f}, TextAnchor::MiddleLeft);
    c.totalDistanceCoveredText = Label(h, "DistanceText", "0", 52, palette::kWhite, AnchorPreset::TopLeft,
                                       {40.0f, -75.0f}, {320.0f, 60.0f}, TextAnchor::MiddleLeft);
    Label(h, "SpeedCaption", "SPEED M/S", 28, palette::kSunYellow, AnchorPreset::TopLeft, {40.0f, -140.0f},
          {320.0f, 40.0f}, TextAnchor::MiddleLeft);
    c.playerSpeedText = Label(h, "SpeedText", "0", 52, palette::kWhite, AnchorPreset::TopLeft, {40.0f, -185.0f},
                              {320.0f, 60.0f}, TextAnchor::MiddleLeft);

    Panel(h, "CoinIcon", AnchorPreset::TopRight, {-330.0f, -40.0f}, {60.0f, 60.0f}, palette::kSunYellow)
        ->GetComponent<Image>()
        ->sprite = Textures::Get("coin");
    c.collectedCoinsGP = Label(h, "CoinsText", "0", 52, palette::kWhite, AnchorPreset::TopRight, {-140.0f, -40.0f},
                               {180.0f, 60.0f}, TextAnchor::MiddleLeft);
    Label(h, "HitsCaption", "HITS LEFT", 28, palette::kSunYellow, AnchorPreset::TopRight, {-140.0f, -110.0f},
          {260.0f, 40.0f}, TextAnchor::MiddleRight);
    c.allowedHitsText = Label(h, "HitsText", std::to_string(c.allowedHits), 52, palette::kWhite,
                              AnchorPreset::TopRight, {-140.0f, -155.0f}, {260.0f, 60.0f}, TextAnchor::MiddleRight);

    // Power-ups: bolt icons, then the booster and magnet bars, down the left edge.
    for (int i = 0; i < 3; ++i) {
        // The icons start at x = 40, 110 and 180, and being 56 wide they leave gaps of 14. They
        // are stored from left to right, and their number matches the set of three bolts in a
        // patch. All start hidden, as no bolt has been collected yet.
        GameObject* icon = Panel(h, "BoltIcon" + std::to_string(i + 1), AnchorPreset::TopLeft,
                                 {40.0f + 70.0f * static_cast<float>(i), -260.0f}, {56.0f, 56.0f},
                                 Color::FromBytes(60, 230, 255));
        icon->GetComponent<Image>()->sprite = Textures::Get("ui_nitro");
        icon->GetComponent<Image>()->preserveAspect = true;
        icon->SetActive(false);
        c.boltsCollectedIndicators.push_back(icon->GetComponent<Image>());
    }
    c.boosterLifeFillbar = Bar(h, "BoosterBar", AnchorPreset::TopLeft, {40.0f, -380.0f}, {300.0f, 26.0f},
                               Color::FromBytes(60, 230, 255), "BOOSTER");
    c.magnetLifeFillbar = Bar(h, "MagnetBar", AnchorPreset::TopLeft, {40.0f, -460.0f}, {300.0f, 26.0f},
                              palette::kCherry, "MAGNET");

    // Lane buttons, one under each thumb.
    GameObject* left = Panel(h, "LeftButton", AnchorPreset::BottomLeft, {50.0f, 50.0f}, {300.0f, 260.0f},
                             kControlGlass);
    leftButton = left->AddComponent<OnScreenButton>();
    leftButton->buttonName = "LEFT";
    // The negative size is taken off the stretched area, so the icon is 240 by 200 inside a button
    // of 300 by 260.
    Panel(left->transform(), "Icon", AnchorPreset::StretchAll, {0.0f, 0.0f}, {-60.0f, -60.0f}, palette::kWhite)
        ->GetComponent<Image>()
        ->sprite = Textures::Get("ui_arrow_left");
    GameObject* right = Panel(h, "RightButton", AnchorPreset::BottomRight, {-50.0f, 50.0f}, {300.0f, 260.0f},
                              kControlGlass);
    rightButton = right->AddComponent<OnScreenButton>();
    rightButton->buttonName = "RIGHT";
    Panel(right->transform(), "Icon", AnchorPreset::StretchAll, {0.0f, 0.0f}, {-60.0f, -60.0f}, palette::kWhite)
        ->GetComponent<Image>()
        ->sprite = Textures::Get("ui_arrow_right");
    // Only the image on the button's own object may take touches. Otherwise the arrow on top would
    // catch a thumb in the middle of the button, and the press would land on the icon instead.
    for (GameObject* button : {left, right}) {
        for (Image* image : button->GetComponentsInChildren<Image>()) {
            image->raycastTarget = image->gameObject() == button;
        }
    }

    Button* pause = MakeButton(h, "PauseButton", "II", palette::kDeepBlue, AnchorPreset::TopRight, {-30.0f, -30.0f},
                               {90.0f, 90.0f}, 44);
    // The listeners here and on the panels hold a plain pointer to the controller, so it has to
    // live as long as these canvases. Both are made by the same scene build.
    pause->onClick.AddPersistentListener(&c, &GameplayController::PauseGame);

    GameObject* panels = MakeCanvas("EndlessPanels", kPanelOrder);
    Transform* p = panels->transform();

    GameObject* pausePanel = FullPanel(p, "PausePanel", palette::kShade);
    Label(pausePanel->transform(), "Title", "PAUSED", 96, palette::kWhite, AnchorPreset::MiddleCenter,
          {0.0f, 260.0f}, {900.0f, 130.0f});
    MakeButton(pausePanel->transform(), "ResumeButton", "RESUME", palette::kLime, AnchorPreset::MiddleCenter,
               {0.0f, 60.0f}, {520.0f, 130.0f})
        ->onClick.AddPersistentListener(&c, &GameplayController::ResumeGame);
    MakeButton(pausePanel->transform(), "RestartButton", "RESTART", palette::kSkyBlue, AnchorPreset::MiddleCenter,
               {0.0f, -100.0f}, {520.0f, 130.0f})
        ->onClick.AddPersistentListener(&c, &GameplayController::RestartGame);
    MakeButton(pausePanel->transform(), "MenuButton", "MENU", palette::kHotOrange, AnchorPreset::MiddleCenter,
               {0.0f, -260.0f}, {520.0f, 130.0f})
        ->onClick.AddPersistentListener(&c, &GameplayController::ExitGame);
    // The panel is hidden only after its children have been made and wired. The controller keeps
    // the reference, since it is the one to show the panel.
    pausePanel->SetActive(false);
    c.gamePauseScreen = pausePanel;

    GameObject* endPanel = FullPanel(p, "EndPanel", palette::kShade);
    GameObject* card = Panel(endPanel->transform(), "Card", AnchorPreset::MiddleCenter, {0.0f, 0.0f},
                             {1100.0f, 820.0f}, palette::kNight);
    Transform* e = card->transform();
    Label(e, "Title", "RUN OVER", 96, palette::kSunYellow, AnchorPreset::TopCenter, {0.0f, -40.0f}, {900.0f, 130.0f});
    Label(e, "RewardCaption", "COINS THIS RUN", 40, palette::kWhite, AnchorPreset::TopCenter, {-200.0f, -200.0f},
          {500.0f, 60.0f});
    c.collectedCoinsReward = Label(e, "RewardText", "0", 72, palette::kSunYellow, AnchorPreset::TopCenter,
                                   {-200.0f, -280.0f}, {500.0f, 90.0f});
    Label(e, "TotalCaption", "WALLET", 40, palette::kWhite, AnchorPreset::TopCenter, {250.0f, -200.0f},
          {400.0f, 60.0f});
    c.totalCoinsText = Label(e, "TotalText", "0", 72, palette::kWhite, AnchorPreset::TopCenter, {250.0f, -280.0f},
                             {400.0f, 90.0f});
    // The component goes on the panel itself and not on the label, so its OnEnable runs when the
    // whole panel is switched on.
    auto* distance = endPanel->AddComponent<RunDistance>();
    distance->run = &c;
    distance->label = Label(e, "DistanceText", "", 52, palette::kSkyBlue, AnchorPreset::TopCenter, {0.0f, -380.0f},
                            {700.0f, 70.0f});
    c.dailyBestText = Label(e, "DailyBestText", "", 44, palette::kSunYellow, AnchorPreset::TopCenter,
                            {0.0f, -470.0f}, {900.0f, 60.0f});
    MakeButton(e, "RetryButton", "AGAIN", palette::kLime, AnchorPreset::BottomCenter, {-270.0f, 190.0f},
               {460.0f, 130.0f})
        ->onClick.AddPersistentListener(&c, &GameplayController::RestartGame);
    MakeButton(e, "MenuButton", "MENU", palette::kHotOrange, AnchorPreset::BottomCenter, {270.0f, 190.0f},
               {460.0f, 130.0f})
        ->onClick.AddPersistentListener(&c, &GameplayController::ExitGame);
    MakeButton(e, "MoreFunButton", "MORE GAMES", palette::kSkyBlue, AnchorPreset::BottomCenter, {0.0f, 40.0f},
               {520.0f, 110.0f}, 38)
        ->onClick.AddPersistentListener(&c, &GameplayController::MoreFunBtn);
    endPanel->SetActive(false);
    c.gameEndScreen = endPanel;

    GameObject* loading = FullPanel(p, "LoadingPanel", palette::kNight);
    Label(loading->transform(), "Text", "LOADING...", 80, palette::kWhite, AnchorPreset::MiddleCenter, {0.0f, 0.0f},
          {900.0f, 120.0f});
    loading->SetActive(false);
    c.loadingScreen = loading;
}

// Builds the scene from top to bottom in an order that matters: layer rules, light and fog,
// camera, effect templates, lanes and input, controller with its cars and screens, then road and
// traffic. Later steps use objects made in earlier ones, so check what a block reads before moving
// it.
void BuildEndlessScene() {
    BuildProcessServices();
    AddKeyboardShortcuts();
    LayerMask::SetLayerName(kTrafficLayer, "Traffic");
    const int volumeLayer = LayerMask::NameToLayer("TrafficCarVolume");
    // Sensing volumes look for traffic bodies only; volumes meeting volumes or the road's triggers
    // would be notices nobody reads.
    Physics::IgnoreLayerCollision(volumeLayer, volumeLayer);
    Physics::IgnoreLayerCollision(volumeLayer, 0);
    LayerMask::SetLayerName(endless_road::kTriggerLayer, "RoadTriggers");
    Physics::IgnoreLayerCollision(endless_road::kTriggerLayer, kTrafficLayer);
    Physics::IgnoreLayerCollision(endless_road::kTriggerLayer, volumeLayer);

    GameObject* sunObject = GameObject::Create("Directional Light");
    sunObject->transform()->SetRotation(Quaternion::Euler(50.0f, -30.0f, 0.0f));
    auto* sun = sunObject->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->color = Color::FromBytes(255, 246, 228);
    sun->intensity = 1.1f;
    RenderSettings::sun = sun;
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Exponential;
    RenderSettings::fogDensity = 0.0035f;
    // The first entry belongs to zone 0, which is also the first patch in a daily run, so the
    // opening fog fits the road under the car. The list must not be empty.
    RenderSettings::fogColor = endless_road::ZoneLights().front().fogColor;
    RenderSettings::ambientSkyColor = Color::FromBytes(150, 170, 200) * 0.6f;
    RenderSettings::ambientGroundColor = Color::FromBytes(90, 90, 80) * 0.5f;
    RenderSettings::skybox.reset();

    // The camera rig stays over the middle lane; its camera carries the shaker.
    GameObject* rig = GameObject::Create("CameraRig");
    rig->transform()->SetPosition({kLaneX[2], 4.0f, -8.0f});
    auto* follow = rig->AddComponent<PlayerFollowCamera>();
    follow->height = 3.4f;
    follow->distance = 8.5f;
    follow->yawAngle = 11.0f;
    follow->minFov = 62.0f;
    follow->maxFov = 76.0f;
    GameObject* cameraObject = GameObject::Create("Main Camera", rig->transform());
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->fieldOfView = 62.0f;
    // Exponential fog at density 0.0035 leaves exp(-3.15), about 4 percent, of an object's own
    // colour at 900 units. Things cut off by the far plane have nearly vanished by then. A lower
    // density or a nearer plane would make them pop into view.
    camera->farClipPlane = 900.0f;
    camera->clearFlags = ClearFlags::SolidColor;
    // The background is cleared to the fog colour so that the distant road fades into it without
    // an edge. The fog colour must be set before this line.
    camera->backgroundColor = RenderSettings::fogColor;
    cameraObject->AddComponent<CameraShaker>();

    GameObject* effects = GameObject::Create("Effects");
    // Pickups ask for this pool by its name, so the string has to stay the same on both sides.
    effects->AddComponent<ObjectPoolComponent>()->poolName = "Effects";
    GameObject* explosion = BurstTemplate("TrafficExplosion", Color::FromBytes(255, 170, 40),
                                          Color(0.3f, 0.3f, 0.3f, 0.0f), {8.0f, 16.0f}, {0.6f, 1.2f});
    GameObject* sparkle = BurstTemplate("PickupSparkle", Color::FromBytes(255, 240, 120),
                                        Color(1.0f, 1.0f, 1.0f, 0.0f), {3.0f, 6.0f}, {0.15f, 0.3f});

    GameObject* music = GameObject::Create("BackgroundMusic");
    auto* musicSource = music->AddComponent<AudioSource>();
    musicSource->clip = Clip(SoundBank::kMusicEndless);
    musicSource->loop = true;
    musicSource->volume = sound_mix::kPlayMusic;

    // Lanes and input come before the car, so a request is seen in the frame it is made.
    GameObject* lanesObject = GameObject::Create("Lanes");
    auto* lanes = lanesObject->AddComponent<LaneManager>();
    // Lane markers are added from left to right, so an index into `totalLanes` is also an index
    // into `kLaneX`. The traffic below relies on this when it takes over the same markers.
    for (std::size_t i = 0; i < kLaneX.size(); ++i) {
        GameObject* marker = GameObject::Create("Lane" + std::to_string(i), lanesObject->transform());
        marker->transform()->SetPosition({kLaneX[i], 0.0f, 0.0f});
        lanes->totalLanes.push_back(marker->transform());
    }
    // Index 2 is the middle lane at x = 0, the same one the spawn point and the camera rig use.
    // Changing the starting lane means changing all three.
    lanes->currentLane = 2;
    auto* input = GameObject::Create("InputManager")->AddComponent<InputManager>();
    // The arrow keys press the on-screen buttons (LaneButtonKeys), so one source serves both.
    input->keyboardControls = false;
    input->nextInputCheckDelay = 0.25f;
    input->inputCheckDelay = 0.25f;

    GameObject* spawn = GameObject::Create("SpawnPoint");
    spawn->transform()->SetPosition({kLaneX[2], kCarHeight, 0.0f});

    GameObject* controllerObject = GameObject::Create("GameplayController");
    auto* controller = controllerObject->AddComponent<GameplayController>();
    controller->bg_sound = music;
    controller->spawnPoint = spawn->transform();
    // To cover 1000 metres within the first 35 seconds a car must average about 28.6 m/s, or 103
    // km/h. Weigh the time, the distance and the seconds a gate adds against each other when
    // tuning.
    controller->startGameplayTime = 35.0f;
    controller->nextCheckpointDistance = 1000.0f;
    controller->allowedHits = 3;
    controller->checkpointPrefab = CheckpointTemplate();
    controller->levelFailedSfx = Clip(SoundBank::kCrash);
    controller->developerPageUrl = "https://tolvastunts.example.com/games";
    // The templates are added in the order of Vehicles(), so a vehicle's index there is also its
    // index in `players`.
    for (const VehicleSpec& spec : Vehicles()) {
        controller->players.push_back(BuildCar(spec, explosion));
    }
    Ref<OnScreenButton> leftButton;
    Ref<OnScreenButton> rightButton;
    BuildUi(*controller, leftButton, rightButton);
    auto* keys = GameObject::Create("LaneButtonKeys")->AddComponent<LaneButtonKeys>();
    keys->left = leftButton;
    keys->right = rightButton;

    // The road, after the controller: its pickups find the car in their start.
    GameObject* road = GameObject::Create("Environment");
    auto* regenerator = road->AddComponent<EnvironmentRegenerator>();
    // The same constant spaces the patches below. If the two differed, the regenerator would work
    // with a length that the laid road does not have.
    regenerator->patchLengthZ = kPatchLength;
    const endless_road::PatchSounds sounds{Clip(SoundBank::kCoin), Clip(SoundBank::kBolt), Clip(SoundBank::kMagnet)};
    // The daily run's road: the day's seed orders the zones after the city and moves the pickups to
    // other lanes; a free run drives the road as it was built.
    std::vector<int> zones(endless_road::kZoneCount);
    std::vector<int> pickupShifts(endless_road::kZoneCount, 0);
    for (int zone = 0; zone < endless_road::kZoneCount; ++zone) {
        zones[static_cast<std::size_t>(zone)] = zone;
    }
    // An empty date means a free run, which keeps the plain order and zero shifts. The date is
    // read while the scene is being built, so it has to be set before then.
    if (const std::string& day = GameManager::Instance().dailyRunDate; !day.empty()) {
        // The order and the shifts are all drawn from this one stream, so the same day gives the
        // same road. An extra draw, or a change in the order of the draws, would change the road
        // of each day.
        RandomStream dice(DailyRun::Seed(day) ^ 0x5bd1e995u);
        // Shuffles slots 4, 3 and 2 with a partner that is never below 1, so slot 0 keeps its
        // zone. With i = 4 a draw of 2 swaps slots 4 and 3, turning 0 1 2 3 4 into 0 1 2 4 3.
        for (int i = endless_road::kZoneCount - 1; i > 1; --i) {
            std::swap(zones[static_cast<std::size_t>(i)], zones[static_cast<std::size_t>(1 + dice.Range(0, i))]);
        }
        for (int& shift : pickupShifts) {
            // There are five lanes and the shift wraps round, so a shift of 5 would be the same as
            // 0. With lanes counted from 0, a shift of 3 moves a pickup from lane 4 to lane 2.
            shift = dice.Range(0, 5);
        }
    }
    for (int k = 0; k < endless_road::kZoneCount; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // The patches start at z = -100, 200, 500, 800 and 1100, end to end. The car starts at z =
        // 0, so there are 100 units of road behind it for the camera to see. They are stored in
        // the order they are driven.
        regenerator->patches.push_back(endless_road::BuildPatch(
            road->transform(), static_cast<EnvPatchType>(zones[slot]), -100.0f + kPatchLength * static_cast<float>(k),
            sounds, sparkle, pickupShifts[slot]));
    }
    controller->Environment = road;

    GameObject* trafficObject = GameObject::Create("TrafficPooling");
    auto* traffic = trafficObject->AddComponent<TrafficPooling>();
    traffic->trafficSpawnDelay = 1.0f;
    for (std::size_t i = 0; i < kLaneX.size(); ++i) {
        // Traffic gets the lane markers themselves and not copies of their positions, so it and
        // the player share one set of lanes.
        traffic->lines.push_back(lanes->totalLanes[i]);
    }
    // The layer passed here must be the one named and filtered at the top, or the sensing volumes
    // would not find the traffic bodies.
    traffic->trafficCars = endless_road::BuildTrafficKinds(kTrafficLayer);
}

} // namespace

// Registering stores the builder under the scene's name and builds nothing yet. It has to happen
// before the scene is asked for by that name.
void RegisterEndlessScene() {
    SceneManager::Register(std::string(kEndlessSceneName), [] { BuildEndlessScene(); });
}

} // namespace tolva
