// The four stunt mode scenes. Each builds the chosen level of its mode from the track builder's
// description, the garage's cars, the HUD and panels, the intro fly-over and, in the race, the rivals.

#include "content/stunt_scenes.hpp"

#include "content/finish_moment.hpp"
#include "content/gameplay_ui_builder.hpp"
#include "content/keyboard_shortcuts.hpp"
#include "content/level_furniture.hpp"
#include "content/procedural_meshes.hpp"
#include "content/process_services.hpp"
#include "content/racing_line.hpp"
#include "content/skies.hpp"
#include "content/sound_bank.hpp"
#include "content/stunt_levels.hpp"
#include "content/textures.hpp"
#include "content/track_leash.hpp"
#include "content/vehicles.hpp"
#include "core/game_manager.hpp"
#include "core/scenes.hpp"
#include "core/tags.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/particle_system.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/kits/cameras/follow_camera.hpp"
#include "platform/kits/tweens/scenery_tween_animator.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/best_run_tracker.hpp"
#include "stunt/levels_loader.hpp"
#include "stunt/random_ai_car_color.hpp"
#include "stunt/start_animation.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolva {

namespace {

// A sky as seen from a road above the clouds (the Impossible tracks): the world below the horizon is
// a sea of cloud lit in the sky's own colour, and a thinner haze of the same hides where it ends.
StuntSky SeenFromAboveTheClouds(const StuntSky& sky) {
    StuntSky high = sky;
    const Color cloud = Color::Lerp(sky.horizon, Color::white(), 0.55f);
    high.ground = cloud;
    high.fog = Color::Lerp(sky.fog, cloud, 0.6f);
    high.fogDensity = sky.fogDensity * 0.65f;
    return high;
}

bool AboveTheClouds(int mode) {
    return mode == 2;
}

// The chosen sky as the mode shows it.
StuntSky ChosenSky(int mode) {
    const StuntSky& chosen = StuntSkyAt(GameManager::Instance().selectedSky);
    return AboveTheClouds(mode) ? SeenFromAboveTheClouds(chosen) : chosen;
}

// After the controller's creation and before its start, the scene paints the chosen car.
class LevelSceneStarter : public Component {
public:
    Ref<Tolva_GameController> controller;
    Ref<StartAnimation> intro;
    // The race opens with its cut scene, which hands over to the fly-over itself.
    bool openedByCutScene = false;

    void Awake() override {
        if (controller) {
            controller->SetMaterials();
        }
    }
    void Start() override {
        if (intro && !openedByCutScene) {
            intro->SetInitialValues();
        }
    }
    void Refs(RefVisitor& v) override { v(controller, intro); }
};

// Puts the chase camera behind the player's car once it exists and registers it as the active one.
class PlayerCarRegistration : public Component {
public:
    void Start() override {
        VehicleRegistry::RegisterPlayerVehicle(gameObject());
        if (auto* camera = FindObjectOfType<FollowCamera>()) {
            camera->SetTarget(gameObject());
            camera->Snap();
        }
    }
};

// The button of the controls-selection panel goes on with the fly-over once the layout is chosen.
class ControlsChosen : public Component {
public:
    Ref<StartAnimation> intro;
    void Continue() {
        if (intro) {
            intro->PlayAnimation();
        }
    }
    void Refs(RefVisitor& v) override { v(intro); }
};

// A road in the sky wears colours of its own: cool violet tarmac and gold kerbs against the clouds.
Material TrackMaterial(TrackMaterial slot, bool inTheSky) {
    switch (slot) {
    case TrackMaterial::Road: {
        Material m("Road", inTheSky ? Color::FromBytes(196, 196, 240) : Color::white());
        m.mainTexture = Textures::Get("road");
        return m;
    }
    case TrackMaterial::Kerb: {
        Material m("Kerb", inTheSky ? Color::FromBytes(255, 214, 96) : Color::white());
        m.mainTexture = Textures::Get("kerb");
        return m;
    }
    case TrackMaterial::Ramp: {
        Material m("Ramp", Color::white());
        m.mainTexture = Textures::Get("hazard");
        return m;
    }
    case TrackMaterial::Support:
        break;
    }
    return Material("Support", Color::FromBytes(150, 156, 170));
}

GameObject* Marker(Transform* parent, const char* name, const TrackMarker& marker) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetPositionAndRotation(marker.position, marker.rotation);
    return go;
}

struct LevelObjects {
    GameObject* level = nullptr;
    GameObject* spawn = nullptr;
    std::vector<Transform*> rivalGrid;
    std::vector<float> rivalLanes;
    std::vector<Transform*> introPoses;
    float roadHalfWidth = 0.0f;
};

// Under a road in the sky: two decks of cloud far below, drifting apart in parallax as the car moves,
// fading into the haze at the edge of the world. They are only seen, never touched.
void BuildCloudSea(Transform* root, const BuiltTrack& track, const StuntSky& look) {
    float lowest = std::numeric_limits<float>::infinity();
    Vector3 middle;
    for (const RacingLinePoint& p : track.racingLine) {
        lowest = std::min(lowest, p.position.y);
        middle += p.position;
    }
    if (track.racingLine.empty()) {
        return;
    }
    middle = middle / static_cast<float>(track.racingLine.size());
    struct Deck {
        float below;   // metres under the lowest road
        float tile;    // metres of sea one picture of cloud covers
        float opacity;
    };
    for (const Deck& deck : {Deck{70.0f, 220.0f, 0.95f}, Deck{160.0f, 420.0f, 1.0f}}) {
        const MeshPtr sea = meshes::BoxSet("CloudSea", 1, {{{-2500.0f, -0.05f, -2500.0f}, {2500.0f, 0.0f, 2500.0f}}},
                                           1.0f / deck.tile);
        Material cloud("CloudSea", Color(look.ground.r, look.ground.g, look.ground.b, deck.opacity));
        cloud.shader = "Unlit";
        cloud.transparent = true;
        cloud.mainTexture = Textures::Get("clouds");
        GameObject* go = MeshObject(root, "CloudSea", sea, {cloud});
        go->transform()->SetLocalPosition({middle.x, lowest - deck.below, middle.z});
    }
}

// The level template: the track, its collider, its racing line and every marker as a scene object.
LevelObjects BuildLevelTemplate(int mode, int levelIndex, const StuntLevelData& data) {
    const BuiltTrack track = BuildTrack(data.track);
    LevelObjects out;
    out.level = GameObject::CreateTemplate("Level_" + std::to_string(mode + 1) + "_" + std::to_string(levelIndex + 1));
    Transform* root = out.level->transform();
    auto* line = out.level->AddComponent<RacingLine>();
    line->points = track.racingLine;

    std::vector<Material> trackMaterials;
    for (int slot = 0; slot < kTrackMaterialCount; ++slot) {
        trackMaterials.push_back(TrackMaterial(static_cast<enum TrackMaterial>(slot), AboveTheClouds(mode)));
    }
    MeshObject(root, "Track", track.renderMesh, trackMaterials);
    GameObject* collider = GameObject::Create("TrackCollider", root);
    collider->layer = TrackLayer();
    collider->AddComponent<MeshCollider>()->sharedMesh = track.collisionMesh;

    if (!data.track.fallCatcher) {
        GameObject* ground = MeshObject(root, "Ground", meshes::Box({3000.0f, 1.0f, 3000.0f}), {});
        Material grass("Ground", Color::white());
        grass.mainTexture = Textures::Get("grass");
        ground->GetComponent<MeshRenderer>()->materials = {grass};
        ground->transform()->SetLocalPosition({0.0f, data.track.groundHeight - 0.55f, 0.0f});
        ground->layer = TrackLayer();
        ground->AddComponent<BoxCollider>()->size = {3000.0f, 1.0f, 3000.0f};
    }

    out.roadHalfWidth = 0.5f * data.track.roadWidth;
    int coinIndex = 0;
    const TrackMarker* finish = nullptr;
    const TrackMarker* park = nullptr;
    for (const TrackMarker& marker : track.markers) {
        switch (marker.kind) {
        case MarkerKind::Spawn:
            out.spawn = Marker(root, "SpawnPoint", marker);
            break;
        case MarkerKind::RivalSpawn:
            out.rivalGrid.push_back(Marker(root, "RivalGrid", marker)->transform());
            out.rivalLanes.push_back(marker.lateral);
            break;
        case MarkerKind::IntroCamera:
            out.introPoses.push_back(Marker(root, "IntroPose", marker)->transform());
            break;
        case MarkerKind::CheckPoint: {
            GameObject* go = Marker(root, "CheckPoint", marker);
            TriggerVolume(go, marker.size, Tags::checkPointTag);
            MeshObject(go->transform(), "Gate", meshes::Gate(marker.size.x, 6.0f),
                   {Material("GatePost", Color::FromBytes(38, 160, 252)), Material("GateBanner", Color::white())})
                ->transform()
                ->SetLocalPosition({0.0f, -marker.size.y * 0.5f, 0.0f});
            break;
        }
        case MarkerKind::Nitro: {
            GameObject* go = Marker(root, "NitroPickup", marker);
            TriggerVolume(go, {2.0f, 2.0f, 2.0f}, Tags::nitroTag);
            MeshObject(go->transform(), "Canister", meshes::NitroCanister(),
                   {Material("Nitro", Color::white()), Material("NitroCap", Color::white())});
            SpinForever(go, 120.0f);
            break;
        }
        case MarkerKind::Coin:
            BuildCoin(root, "Coin" + std::to_string(++coinIndex), marker);
            break;
        case MarkerKind::CameraAngle:
            BuildCameraAngleVolume(root, marker, track);
            break;
        case MarkerKind::Finish:
            finish = &marker;
            break;
        case MarkerKind::FinishPark:
            park = &marker;
            break;
        case MarkerKind::SpiralEnter:
            TriggerVolume(Marker(root, "SpiralEnter", marker), marker.size, Tags::spiralEnterTag);
            break;
        case MarkerKind::SpiralExit:
            TriggerVolume(Marker(root, "SpiralExit", marker), marker.size, Tags::spiralExitTag);
            break;
        case MarkerKind::DeadZone:
            TriggerVolume(Marker(root, "DeadZone", marker), marker.size, Tags::deadZoneTag);
            break;
        case MarkerKind::Hurdle:
            BuildHurdle(root, marker, track);
            break;
        }
    }
    if (finish != nullptr) {
        TrackMarker parking;
        if (park != nullptr) {
            parking = *park;
        } else {
            parking = *finish;
            parking.size = {2.0f, 1.5f, 4.4f};
        }
        BuildFinishLine(root, *finish, parking);
    }
    // Loops count as spirals for the vehicles: alignment would turn a car upright half-way round, so the
    // same triggers that switch it off in spirals bracket every loop.
    for (std::size_t i = 0; i < track.racingLine.size(); ++i) {
        const RacingLinePoint& point = track.racingLine[i];
        const bool loop = point.kind == PieceKind::Loop;
        const bool startsLoop = loop && (i == 0 || track.racingLine[i - 1].kind != PieceKind::Loop);
        const bool endsLoop =
            loop && (i + 1 == track.racingLine.size() || track.racingLine[i + 1].kind != PieceKind::Loop);
        if (!startsLoop && !endsLoop) {
            continue;
        }
        GameObject* go = GameObject::Create(startsLoop ? "LoopEnter" : "LoopExit", root);
        go->transform()->SetPositionAndRotation(point.position + point.up * 2.0f,
                                                Quaternion::LookRotation(point.forward, point.up));
        TriggerVolume(go, {point.halfWidth * 2.0f, 4.0f, 1.5f}, startsLoop ? Tags::spiralEnterTag : Tags::spiralExitTag);
    }
    // Everything that falls off a track in the sky, or off the edge of the ground, ends here.
    GameObject* below = GameObject::Create("FallCatcher", root);
    below->transform()->SetLocalPosition({0.0f, data.track.groundHeight - 40.0f, 0.0f});
    TriggerVolume(below, {4000.0f, 20.0f, 4000.0f}, Tags::deadZoneTag);
    if (AboveTheClouds(mode)) {
        BuildCloudSea(root, track, ChosenSky(mode));
    }
    BuildLevelProps(root, data, track);
    return out;
}

void BuildStuntScene(int mode) {
    BuildProcessServices();
    AddKeyboardShortcuts();
    GameManager& session = GameManager::Instance();
    // A bought special level of this mode is played on its own, as the mode's only level.
    const int special = session.selectedSpecialLevel;
    const bool isSpecial = special >= 0 && static_cast<std::size_t>(special) < SpecialLevels().size() &&
                           SpecialLevels()[static_cast<std::size_t>(special)].mode == mode;
    const auto levelData = [&](int i) -> const StuntLevelData& {
        return isSpecial ? SpecialLevels()[static_cast<std::size_t>(special)].level : StuntLevel(mode, i);
    };
    const int levelCount = isSpecial ? 1 : StuntLevelCount(mode);
    const int levelIndex = isSpecial ? 0 : std::clamp(session.selectedLevel, 0, levelCount - 1);

    const StuntSky sky = ChosenSky(mode);
    Light* sun = LightScene(sky);
    const bool night = sky.carLamps;

    // The chase camera rig.
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->farClipPlane = 1500.0f;
    // A rival that draws level with the camera is not cut open.
    camera->nearClipPlane = 0.1f;
    auto* follow = cameraObject->AddComponent<FollowCamera>();
    follow->distance = 7.5f;
    follow->height = 2.6f;
    // The track never stands between the camera and the car.
    follow->obstructionMask = 1 << TrackLayer();
    // The chase view sees the car from behind, often against the sun, where only the ambient light would
    // reach its paint: a soft light from the camera on the cars alone keeps them from going dark.
    GameObject* fillObject = GameObject::Create("CarFillLight", cameraObject->transform());
    auto* fill = fillObject->AddComponent<Light>();
    fill->type = LightType::Spot;
    fill->spotAngle = 50.0f;
    fill->range = 30.0f;
    fill->intensity = 0.45f;
    fill->color = Color::FromBytes(255, 248, 236);
    fill->cullingMask = 1 << CarBodyLayer();

    // Sounds of play.
    GameObject* soundObject = GameObject::Create("GameplaySounds");
    auto sound = [&](std::string_view clip, bool loop = false, float volume = 1.0f) {
        GameObject* go = GameObject::Create(std::string(clip), soundObject->transform());
        auto* source = go->AddComponent<AudioSource>();
        source->clip = SoundBank::Get(clip);
        source->loop = loop;
        source->playOnAwake = false;
        source->volume = volume;
        return source;
    };

    GameObject* controllerObject = GameObject::Create("GameController");
    auto* controller = controllerObject->AddComponent<Tolva_GameController>();
    controller->PreviousScene = SceneManager::IsRegistered(SceneName(Scenes::MyLevelSelection))
                                    ? Scenes::MyLevelSelection
                                    : Scenes::MyMainMenu;
    controller->directionalLight = sun;
    controller->GameWinDelay = 2.0f;
    controller->GameLooseDelay = 2.0f;
    controller->totalTime = 5.0f;
    controller->developerPageUrl = "https://tolvastunts.example.com/games";
    GamePlay_Sounds& sounds = controller->soundProps;
    // Each mode drives to its own loop; the music button goes on through the others.
    const std::string_view modeMusic[] = {SoundBank::kMusicRace, SoundBank::kMusicMega, SoundBank::kMusicSky,
                                          SoundBank::kMusicDuel};
    sounds.bgMusic = sound(modeMusic[std::clamp(mode, 0, 3)], true, sound_mix::kPlayMusic);
    sounds.bgMusic->playOnAwake = true;
    sounds.winSFX = sound(SoundBank::kCheer, false, sound_mix::kCheer);
    sounds.loseSFX = sound(SoundBank::kCrash, false, sound_mix::kCrash);
    sounds.countDownSFX = sound(SoundBank::kCountdownBeep, false, sound_mix::kTimerTick);
    sounds.nitroSFX = sound(SoundBank::kNitro, true, sound_mix::kNitro);
    sounds.nitroStartSFX = sound(SoundBank::kNitro, false, sound_mix::kNitro);
    sounds.nitroPickSFX = sound(SoundBank::kCoin, false, sound_mix::kPickup);
    sounds.checkPointSFX = sound(SoundBank::kCheckpoint, false, sound_mix::kCheckpoint);
    sounds.cheerUpSFX = sound(SoundBank::kCheer, false, sound_mix::kCheer);
    // As the car takes the flag: a breath of slow motion and the fanfare, before the result panel.
    controllerObject->AddComponent<FinishMoment>()->fanfare = sound(SoundBank::kFanfare, false, sound_mix::kFanfare);
    sounds.coinSound = sound(SoundBank::kCoin, false, sound_mix::kCoin);
    for (int m = 0; m < 4; ++m) {
        sounds.bgmArr.push_back(SoundBank::Get(modeMusic[(std::clamp(mode, 0, 3) + m) % 4]));
    }
    sounds.bgmArr.push_back(SoundBank::Get(SoundBank::kMusicEndless));

    for (const StuntSky& chosen : StuntSkies()) {
        const StuntSky look = AboveTheClouds(mode) ? SeenFromAboveTheClouds(chosen) : chosen;
        const std::string name = std::string(look.name) + (AboveTheClouds(mode) ? "_AboveTheClouds" : "");
        controller->selectedSkies.push_back(RenderSettings::MakeSky(name, look.tint, look.horizon, look.ground));
    }

    // The levels of the mode: every level's rules, and the geometry of the one being played.
    LevelObjects built;
    ModeProps modeProps;
    for (int i = 0; i < levelCount; ++i) {
        const StuntLevelData& data = levelData(i);
        Gameplay_Level_Props props;
        props.winReward = data.winReward;
        props.loseReward = data.loseReward;
        props.survivalChances = data.survivalChances;
        props.isKillingIncluded = data.isKillingIncluded;
        props.perKillReward = data.perKillReward;
        props.isObjecttiveIncluded = data.isObjecttiveIncluded;
        props.perObjectiveReward = data.perObjectiveReward;
        props.isTimeBased = data.isTimeBased;
        props.timeInSeconds = data.timeInSeconds;
        props.timeReward = data.timeReward;
        props.failOnTimeUp = data.failOnTimeUp;
        props.showInstruction = data.showInstruction;
        props.levelInstruction = data.levelInstruction;
        if (i == levelIndex) {
            built = BuildLevelTemplate(mode, i, data);
            props.gameLevel = built.level;
            if (built.spawn != nullptr) {
                // The spawn point is a scene object of its own: the level copy is made at the template's pose.
                GameObject* spawn = GameObject::Create("SpawnPoint");
                spawn->transform()->SetPositionAndRotation(built.spawn->transform()->position(),
                                                           built.spawn->transform()->rotation());
                props.spawnPoint = spawn->transform();
            }
        }
        modeProps.gameplay_Level_Props.push_back(std::move(props));
    }
    controller->modeProps = {modeProps};

    // The HUD, the panels and the two on-screen control layouts.
    const GameplayUIObjects ui = BuildGameplayUI(*controller);
    // After the controller on its object: the level and the car exist by the tracker's start.
    auto* bestRun = controllerObject->AddComponent<BestRunTracker>();
    bestRun->gapText = ui.ghostGap;
    bestRun->levelCompleteTime = ui.levelCompleteRunTime;
    bestRun->gameCompleteTime = ui.gameCompleteRunTime;
    if (mode == 3) {
        BuildRacePositionBadge(ui);
    }

    for (const VehicleSpec& spec : Vehicles()) {
        Gameplay_PlayerProps props;
        GameObject* car = BuildCarTemplate(spec, Driver::Player);
        AddCarLights(car, follow, night);
        car->AddComponent<PlayerCarRegistration>();
        car->AddComponent<LineFollower>();
        car->AddComponent<TrackLeash>();
        props.player = car;
        props.playerControls = ui.controls;
        props.playerTextures = BodyTextures(spec);
        controller->playerProps.push_back(std::move(props));
    }

    // The intro fly-over: three cameras over the start, then the chase camera takes over.
    GameObject* introObject = GameObject::Create("StartAnimation");
    auto* intro = introObject->AddComponent<StartAnimation>();
    intro->_MainCam = camera;
    intro->VehicleControls = ui.controls;
    intro->controlsSelectionPanel = ui.controlsSelectionPanel;
    intro->soundDelay = 0.5f;
    for (std::size_t i = 0; i < built.introPoses.size() && i < 3; ++i) {
        GameObject* cam = GameObject::Create("IntroCam" + std::to_string(i + 1), introObject->transform());
        cam->transform()->SetPositionAndRotation(built.introPoses[i]->position(), built.introPoses[i]->rotation());
        cam->AddComponent<Camera>()->farClipPlane = 1500.0f;
        cam->SetActive(false);
        intro->_AnimCams.push_back(cam);
        intro->_Sounds.push_back(sound(SoundBank::kCountdownBeep, false, sound_mix::kCountdown));
    }
    intro->_Sounds.push_back(sound(SoundBank::kCountdownGo, false, sound_mix::kCountdownGo));
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "IntroFlyOver";
    clip->AddEvent<StartAnimation>(0.0f, "StartAnim", &StartAnimation::StartAnim);
    const float step = 1.4f;
    for (std::size_t i = 0; i <= intro->_AnimCams.size(); ++i) {
        clip->AddEvent<StartAnimation>(0.05f + step * static_cast<float>(i), "SwitchCamera",
                                       &StartAnimation::SwitchCamera);
    }
    const float end = 0.1f + step * static_cast<float>(intro->_AnimCams.size());
    // The end of the fly-over hands the level over to the controller (instruction, then play).
    clip->AddEvent<StartAnimation>(end, "EnableCameras", &StartAnimation::EnableCameras);
    clip->length = end + 0.1f;
    auto* animator = introObject->AddComponent<Animator>();
    animator->AddState("FlyOver", clip);
    animator->SetEnabled(false);
    intro->startAnimator = animator;

    if (mode == 3) {
        const StuntLevelData& data = levelData(levelIndex);
        const auto& vehicles = Vehicles();
        for (int r = 0; r < data.rivals && r < static_cast<int>(built.rivalGrid.size()); ++r) {
            // Rivals drive the first cars of the garage, whose pace the race levels are tuned to; the
            // dearer cars are the player's to buy.
            const std::size_t rivalCars = std::min<std::size_t>(vehicles.size(), 4);
            GameObject* rival = BuildCarTemplate(vehicles[static_cast<std::size_t>(r + 1) % rivalCars], Driver::Rival);
            AddCarLights(rival, follow, night);
            auto* paint = rival->AddComponent<RandomAICarColor>();
            paint->carColors = {Color::FromBytes(255, 112, 24), Color::FromBytes(92, 214, 60),
                                Color::FromBytes(38, 160, 252), Color::FromBytes(170, 60, 230),
                                Color::FromBytes(250, 250, 250)};
            auto* pace = rival->AddComponent<LineFollower>();
            pace->pace = data.rivalPace;
            // Rivals hold the lane they start in, so the player can pass on the line between them.
            const float lane = built.rivalLanes[static_cast<std::size_t>(r)];
            pace->lateral = lane != 0.0f ? lane : (r % 2 == 0 ? -3.0f : 3.0f);
            intro->aiPrefabs.push_back(rival);
            GameObject* grid = GameObject::Create("RivalStart" + std::to_string(r + 1));
            grid->transform()->SetPositionAndRotation(built.rivalGrid[static_cast<std::size_t>(r)]->position(),
                                                      built.rivalGrid[static_cast<std::size_t>(r)]->rotation());
            intro->aiSpawnPoints.push_back(grid->transform());
        }
    }
    if (mode == 3) {
        std::vector<Transform*> grid;
        for (const Ref<Transform>& place : intro->aiSpawnPoints) {
            grid.push_back(place.get());
        }
        BuildRaceCutScene(grid, built.rivalLanes, built.roadHalfWidth, camera, intro);
    }
    if (ui.controlsSelectionPanel != nullptr) {
        auto* chosen = ui.controlsSelectionPanel->AddComponent<ControlsChosen>();
        chosen->intro = intro;
        for (Button* button : {ui.chooseButtonsLayout, ui.chooseWheelLayout}) {
            if (button != nullptr) {
                button->onClick.AddPersistentListener(chosen, &ControlsChosen::Continue);
            }
        }
    }

    GameObject* starterObject = GameObject::Create("LevelSceneStarter");
    auto* starter = starterObject->AddComponent<LevelSceneStarter>();
    starter->controller = controller;
    starter->intro = intro;
    starter->openedByCutScene = mode == 3 && !intro->aiSpawnPoints.empty();

    // The editor's lists of what the scene holds.
    auto* loader = GameObject::Create("LevelsLoader")->AddComponent<LevelsLoader>();
    if (built.level != nullptr) {
        loader->gtLevels.emplace_back(built.level);
    }
    for (const Gameplay_PlayerProps& props : controller->playerProps) {
        loader->playerCars.push_back(props.player);
    }
}

} // namespace

void RegisterStuntScenes() {
    for (int mode = 0; mode < 4; ++mode) {
        SceneManager::Register(std::string(SceneName(SceneForMode(mode))), [mode] { BuildStuntScene(mode); });
    }
}

int StuntSkyCount() {
    return static_cast<int>(StuntSkies().size());
}

} // namespace tolva
