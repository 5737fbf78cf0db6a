// The garage: the chosen car on a turntable under studio lights, its name and stats, its price or video
// count, the arrows to browse and the prompts to buy it.

#include "content/front_end_scenes.hpp"

#include "content/front_end_ui.hpp"
#include "content/keyboard_shortcuts.hpp"
#include "content/procedural_meshes.hpp"
#include "content/process_services.hpp"
#include "content/sound_bank.hpp"
#include "content/textures.hpp"
#include "content/vehicles.hpp"
#include "core/scenes.hpp"
#include "frontend/take_render.hpp"
#include "frontend/tolva_player_selection.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/core/engine.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/particle_system.hpp"
#include "platform/graphics/render_settings.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/angle_adjuster.hpp"
#include "stunt/vehicle_manager.hpp"

#include <memory>

namespace tolva {

namespace {

using namespace ui;

// Turns the shown car slowly, so the player sees it from every side.
class Turntable : public Component {
public:
    // At 24 degrees per second a full turn takes 15 seconds.
    float degreesPerSecond = 24.0f;

    void Update() override {
        // The step is scaled by the frame time, so the pace does not depend on the frame rate: a
        // frame of 0.02 s turns the object by 0.48 degrees. Multiplying onto the current rotation
        // keeps the heading it was built with as the starting point.
        transform()->SetLocalRotation(transform()->localRotation() *
                                      Quaternion::Euler(0.0f, degreesPerSecond * Time::deltaTime(), 0.0f));
    }
};

// Makes one visible part of the room with a single plain-coloured material named after the part.
// The position is relative to the parent, and no collider is added here, so the part is only
// something to look at.
GameObject* Solid(Transform* parent, const char* name, const MeshPtr& mesh, Color color, const Vector3& position) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(position);
    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
    Material material(std::string(name), color);
    go->AddComponent<MeshRenderer>()->materials = {material};
    return go;
}

// A copy of the car the levels spawn, parked: its body does not fall and nothing drives it.
GameObject* ShowroomCar(const VehicleSpec& spec, Transform* stand) {
    // The template is only read; parking, renaming and hiding are done on the instance, so the
    // shared setup of the car stays as the builder made it.
    const GameObject* prefab = BuildCarTemplate(spec, Driver::Player);
    GameObject* car = Instantiate(prefab, stand);
    car->name = spec.name;
    // The disc's top is at 0.24, so the car's origin sits 0.48 above it.
    car->transform()->SetLocalPosition({0.0f, 0.72f, 0.0f});
    car->transform()->SetLocalRotation(Quaternion::identity());
    // A kinematic body is not moved by forces, so the car stays where its parent carries it as the
    // pivot turns.
    if (auto* body = car->GetComponent<Rigidbody>()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
    // The list type is spelled out because the pointers have different types and need a common
    // base. The components are switched off rather than removed, so anything that looks them up on
    // the car still finds them.
    for (Component* driving : std::initializer_list<Component*>{
             car->GetComponent<CarController>(), car->GetComponent<VehicleManager>(),
             car->GetComponent<AngleAdjuster>(), car->GetComponent<AIDriver>(), car->GetComponent<AudioSource>()}) {
        // GetComponent gives null for a component this car does not carry, and such entries are
        // skipped.
        if (driving != nullptr) {
            driving->SetEnabled(false);
        }
    }
    if (Transform* flame = car->transform()->Find("NitroFlame")) {
        flame->gameObject()->SetActive(false);
    }
    // All cars are parked on the same spot of the pivot, so each starts hidden; two active ones
    // would stand inside each other.
    car->SetActive(false);
    return car;
}

// Builds the lights, the room, the cars and both cameras, and fills the controller's playerProps,
// playerTextures and vehicleGarage on the way. The returned photo component still has no picture
// to show its result in: BuildSnapshotFrame supplies that later.
TakeRender* BuildShowroom(Tolva_PlayerSelection* garage) {
    GameObject* sunObject = GameObject::Create("Directional Light");
    sunObject->transform()->SetRotation(Quaternion::Euler(40.0f, -30.0f, 0.0f));
    auto* sun = sunObject->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->intensity = 1.15f;
    sun->color = Color::FromBytes(255, 244, 230);
    // Render settings are static and belong to no object of this scene, so the light, sky, fog and
    // ambient colours the room relies on are all set here explicitly.
    RenderSettings::sun = sun;
    RenderSettings::skybox.reset();
    RenderSettings::fog = false;
    // Trilight shades a surface by the way it faces: the sky colour from above, the equator colour
    // from the sides and the ground colour from below. All three therefore have to be set.
    RenderSettings::ambientMode = AmbientMode::Trilight;
    RenderSettings::ambientSkyColor = Color::FromBytes(120, 130, 160);
    RenderSettings::ambientEquatorColor = Color::FromBytes(70, 74, 90);
    RenderSettings::ambientGroundColor = Color::FromBytes(40, 40, 48);

    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags = ClearFlags::SolidColor;
    camera->backgroundColor = Color::FromBytes(16, 22, 44);
    camera->fieldOfView = 38.0f;
    cameraObject->transform()->SetPosition({0.0f, 2.9f, -11.0f});
    // From 11 units away and 2.35 above the target, the view tilts down by about 12 degrees,
    // enough to show the top of the disc.
    cameraObject->transform()->LookAt({0.0f, 0.55f, 0.0f}, Vector3::up());

    GameObject* garageRoom = GameObject::Create("VehicleGarage");
    Transform* room = garageRoom->transform();
    // The box is 0.2 thick and centred at -0.1, which puts its upper face at height 0. The wall
    // and the disc are placed from that level.
    Solid(room, "Floor", meshes::Box({60.0f, 0.2f, 60.0f}), Color::FromBytes(44, 48, 62), {0.0f, -0.1f, 0.0f});
    Solid(room, "BackWall", meshes::Box({60.0f, 16.0f, 0.4f}), Color::FromBytes(30, 40, 78), {0.0f, 8.0f, 14.0f});
    // Slightly deeper than the wall and moved forward: its face is at z 13.675 and the wall's at
    // 13.8, so the two surfaces never share a plane and flicker.
    Solid(room, "Stripe", meshes::Box({60.0f, 0.5f, 0.45f}), Color::FromBytes(255, 204, 0), {0.0f, 3.0f, 13.9f});
    // The height is half the thickness of 0.24, so the disc rests on the floor. Change the two
    // together, and the cars' height in ShowroomCar with them.
    GameObject* stand = Solid(room, "Turntable", meshes::Cylinder(3.4f, 0.24f, 48), Color::FromBytes(90, 96, 118),
                              {0.0f, 0.12f, 0.0f});
    stand->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
    // The cars ride on a plain pivot: the disc's own rotation stands it upright.
    GameObject* pivot = GameObject::Create("TurntablePivot", room);
    pivot->transform()->SetLocalPosition({0.0f, 0.0f, 0.0f});
    // The first view is at an angle instead of straight from the front or back; Turntable goes on
    // from this heading.
    pivot->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 150.0f, 0.0f));
    // The pivot turns, not the single cars, so a newly shown car appears at the angle the previous
    // one had reached.
    pivot->AddComponent<Turntable>();
    // One entry per vehicle, in the order of Vehicles(), so an index into playerProps is also an
    // index into that list.
    for (const VehicleSpec& spec : Vehicles()) {
        PlayerProperties vehicle;
        vehicle.playerName = spec.name;
        vehicle.playerHealth = spec.health;
        vehicle.playerDamage = spec.damage;
        vehicle.playerRange = spec.range;
        // The price alone decides the lock. A car with price 0 is open, has unlock type none and
        // is not coin based; any price above 0 makes it locked and sold for coins.
        vehicle.isLocked = spec.price > 0;
        vehicle.unlockType = spec.price > 0 ? UnlockType::withCoins : UnlockType::none;
        vehicle.isCoinBased = vehicle.unlockType == UnlockType::withCoins;
        vehicle.unlockCoins = spec.price;
        vehicle.videoCount = spec.videoCount;
        // The shown statistics are the ones the car drives with, also in a save from an older garage.
        vehicle.updateNow = true;
        vehicle.playerObject = ShowroomCar(spec, pivot->transform());
        // The entry is copied into the list, so every field has to be filled in before this line.
        garage->playerProps.push_back(vehicle);
    }
    // Taken from the first vehicle only, so the vehicle list must not be empty.
    garage->playerTextures = BodyTextures(Vehicles().front());
    // The room is the root of the disc, the pivot and all the cars, so they can be shown or hidden
    // together. The sun and both cameras are outside it.
    garage->vehicleGarage = garageRoom;

    // A photo camera on the car, whose picture Space saves and shows in the corner.
    GameObject* photoObject = GameObject::Create("PhotoCamera");
    auto* photo = photoObject->AddComponent<Camera>();
    photo->clearFlags = ClearFlags::SolidColor;
    // Same colour as the back wall. This camera stands between the car and that wall and looks
    // away from it, so the wall itself is not in the picture.
    photo->backgroundColor = Color::FromBytes(30, 40, 78);
    photo->fieldOfView = 34.0f;
    photoObject->transform()->SetPosition({5.5f, 2.2f, 5.5f});
    photoObject->transform()->LookAt({0.0f, 0.6f, 0.0f}, Vector3::up());
    auto* render = photoObject->AddComponent<TakeRender>();
    render->_Cam = photo;
    // A square picture, like the 260 x 260 frame that shows it, so it is not stretched.
    render->_width = 512;
    render->_height = 512;
    return render;
}

void BuildSnapshotFrame(Transform* screen, TakeRender* render) {
    GameObject* frame = Panel(screen, "Snapshot", AnchorPreset::BottomRight, {-40, 200}, {260, 260}, palette::kWhite);
    frame->GetComponent<Image>()->sprite = TileSprite("snapshot_empty", Color::FromBytes(12, 16, 38));
    // The frame is only a display and must not catch taps.
    frame->GetComponent<Image>()->raycastTarget = false;
    Label(frame->transform(), "Hint", "SPACE: PHOTO", 26, palette::kWhite, AnchorPreset::BottomCenter, {0, -36},
          {260, 34});
    // Completes the photo component made in BuildShowroom: from here on it has a place to show its
    // picture.
    render->_Image = frame->GetComponent<Image>();
}

// A stat row: its name, a bar filled by the controller, and the value text.
void StatRow(Transform* parent, const char* name, float y, Ref<Image>& bar, Ref<Text>& value, Color color) {
    Label(parent, std::string(name) + "Label", name, 28, palette::kWhite, AnchorPreset::TopLeft, {30, y},
          {260, 50}, TextAnchor::MiddleLeft);
    value = Label(parent, std::string(name) + "Value", "", 30, palette::kSunYellow, AnchorPreset::TopRight, {-30, y},
                  {170, 50}, TextAnchor::MiddleRight);
    // The bar starts 55 below the top of the row and is 30 high, so a row takes 85. The row at
    // -130 ends at -215, which leaves 45 before the next one at -260.
    bar = ProgressBar(parent, std::string(name) + "Bar", AnchorPreset::TopCenter, {0, y - 55}, {400, 30}, color);
}

// Creates the widgets and stores them in the controller's fields, binding the buttons whose action
// is fixed. The controller and the photo component must already exist, because listeners and
// references to them are set right away.
void BuildGarageUI(Tolva_PlayerSelection* garage, GameObject* controllerObject, TakeRender* photo) {
    GameObject* canvasObject = MakeCanvas("Canvas");
    Transform* canvas = canvasObject->transform();
    // The normal screen hangs under this layer. The prompt and loading overlays are its siblings
    // on the canvas and are given its group, so they are not part of what that group covers.
    CanvasGroup* screen = ScreenLayer(canvas, "GarageScreen");
    Transform* s = screen->transform();
    // A reference, so the assignments below land in the controller itself.
    PlayerSelectionUI& ui = garage->uIElements;

    Button* back = MakeButton(s, "Back", "BACK", palette::kCherry, AnchorPreset::TopLeft, {40, -40}, {240, 100}, 40);
    back->onClick.AddPersistentListener(garage, &Tolva_PlayerSelection::BackBtn);
    GameObject* profile = Panel(s, "Profile", AnchorPreset::TopLeft, {310, -40}, {380, 100}, palette::kNight);
    GameObject* avatar = Panel(profile->transform(), "ProfileImage", AnchorPreset::MiddleLeft, {12, 0}, {84, 84},
                               palette::kWhite);
    ui.profileImg = avatar->GetComponent<Image>();
    ui.profileName = Label(profile->transform(), "ProfileName", "", 32, palette::kWhite, AnchorPreset::MiddleLeft,
                           {110, 0}, {260, 90}, TextAnchor::MiddleLeft);
    ui.totalCoins = CoinCounter(s, "Coins", AnchorPreset::TopRight, {-40, -40});
    Label(s, "Title", "GARAGE", 56, palette::kSunYellow, AnchorPreset::TopCenter, {0, -kBannerStrip - 5}, {440, 80});

    // Name and stats on the left, clear of the car in the middle.
    GameObject* stats = Panel(s, "Stats", AnchorPreset::MiddleLeft, {40, 40}, {460, 540}, palette::kNight);
    Transform* st = stats->transform();
    // One line whatever the car's name, clear of the first stat below it.
    garage->playerStats.playerName = ShrinkToFit(Label(st, "VehicleName", "", 56, palette::kSunYellow,
                                                       AnchorPreset::TopCenter, {0, -30}, {430, 80}));
    // The labels and the field names differ: TOP SPEED is bound to healthFill, ACCELERATION to
    // damageFill, and GRIP to rangeFill and brakeText. Keep these pairs when rows are moved or
    // renamed.
    StatRow(st, "TOP SPEED", -130, garage->playerStats.healthFill, garage->playerStats.speedText, palette::kHotOrange);
    StatRow(st, "ACCELERATION", -260, garage->playerStats.damageFill, garage->playerStats.accelText, palette::kLime);
    StatRow(st, "GRIP", -390, garage->playerStats.rangeFill, garage->playerStats.brakeText, palette::kSkyBlue);

    // Browsing wraps around at both ends.
    Button* left = MakeButton(s, "PreviousVehicle", "<", palette::kDeepBlue, AnchorPreset::MiddleCenter, {-380, 0},
                              {130, 180}, 90);
    // Both arrows call the same method; the bound argument is the step, -1 for the previous car
    // and 1 for the next.
    left->onClick.AddPersistentListener(garage, &Tolva_PlayerSelection::SelectVehicle, -1);
    Button* right = MakeButton(s, "NextVehicle", ">", palette::kDeepBlue, AnchorPreset::MiddleCenter, {380, 0},
                               {130, 180}, 90);
    right->onClick.AddPersistentListener(garage, &Tolva_PlayerSelection::SelectVehicle, 1);

    // The price: its first child is the amount, then the lock badge.
    GameObject* slot = Panel(s, "BuyingCoinSlot", AnchorPreset::BottomCenter, {-330, 230}, {420, 100},
                             palette::kNight);
    ui.buyingCoinSlot = slot->GetComponent<Image>();
    Label(slot->transform(), "Price", "0", 50, palette::kSunYellow, AnchorPreset::MiddleCenter, {40, 0}, {260, 90});
    Panel(slot->transform(), "CoinIcon", AnchorPreset::MiddleLeft, {60, 0}, {70, 70}, palette::kWhite)
        ->GetComponent<Image>()
        ->sprite = Textures::Get("coin");
    GameObject* lock = Panel(slot->transform(), "Locked", AnchorPreset::TopCenter, {0, 40}, {240, 56},
                             palette::kCherry);
    Label(lock->transform(), "Text", "LOCKED", 34, palette::kWhite, AnchorPreset::MiddleCenter, {0, 0}, {230, 50});

    Button* buy = MakeButton(s, "BuyButton", "BUY", palette::kHotOrange, AnchorPreset::BottomCenter, {130, 230},
                             {380, 130}, 60);
    buy->onClick.AddPersistentListener(garage, &Tolva_PlayerSelection::BuyBtn);
    ui.buyBtn = buy;
    // DRIVE covers x -230 to 230 and BUY covers -60 to 320 at the same height, and the price slot
    // reaches -120. DRIVE therefore shares its space with the buying widgets and can't be shown
    // beside them.
    Button* next = MakeButton(s, "SelectButton", "DRIVE", palette::kLime, AnchorPreset::BottomCenter, {0, 230},
                              {460, 140}, 70);
    next->onClick.AddPersistentListener(garage, &Tolva_PlayerSelection::PlayLevel);
    ui.nextBtn = next;

    Button* video = MakeButton(s, "WatchVideoButton", "", palette::kSkyBlue, AnchorPreset::BottomCenter, {0, 80},
                               {900, 100}, 40);
    video->onClick.AddPersistentListener(garage, &Tolva_PlayerSelection::CheckVideoStatus);
    // The button is made with an empty caption, and the controller gets that caption to write to.
    // The lookup relies on MakeButton naming its text child "Text".
    garage->videoCount = video->transform()->Find("Text")->gameObject()->GetComponent<Text>();
    AddNoVideoAnimation(video->gameObject());
    garage->vehicleWatchVideoBtn = video->gameObject();
    BuildSnapshotFrame(s, photo);
    ui.notEnoughCoins = Label(s, "NotEnoughCoins", "NOT ENOUGH COINS", 40, palette::kCherry,
                              AnchorPreset::BottomCenter, {0, 330}, {700, 60});
    // Only the text component is switched off, not its object, so the message appears by enabling
    // the component again.
    ui.notEnoughCoins->SetEnabled(false);

    // The purchase prompt; its buttons are wired by the controller each time it opens.
    GameObject* prompt = Overlay(canvas, "PromptPanel", screen);
    GameObject* card = DialogCard(prompt->transform(), "", {1200, 620});
    garage->promptPanel = prompt;
    // The card is made with an empty title, which is filled in through this reference. The lookup
    // relies on DialogCard naming the child "Title".
    garage->promptTitle = card->transform()->Find("Title")->gameObject()->GetComponent<Text>();
    garage->promptText = Label(card->transform(), "PromptText", "", 44, palette::kWhite, AnchorPreset::MiddleCenter,
                               {0, 40}, {1080, 180}, TextAnchor::MiddleCenter, FontStyle::Normal);
    ui.requiredCoins = Label(card->transform(), "RequiredCoins", "", 44, palette::kSunYellow,
                             AnchorPreset::MiddleCenter, {0, -70}, {600, 60});
    // Centred, from x -260 to 260, over the space that OK (40 to 380) and NO (-380 to -40) also
    // use. The payment button and the OK / NO pair are thus alternatives.
    garage->withCoins = MakeButton(card->transform(), "BuyWithCoins", "BUY WITH COINS", palette::kHotOrange,
                                   AnchorPreset::BottomCenter, {0, 90}, {520, 120}, 44);
    garage->accept = MakeButton(card->transform(), "AcceptButton", "OK", palette::kLime, AnchorPreset::BottomCenter,
                                {210, 90}, {340, 120}, 48);
    garage->cancel = MakeButton(card->transform(), "CancelButton", "NO", palette::kCherry, AnchorPreset::BottomCenter,
                                {-210, 90}, {340, 120}, 48);
    garage->closeBtn = MakeButton(card->transform(), "ClosePrompt", "X", palette::kCherry, AnchorPreset::TopRight,
                                  {-30, -30}, {90, 90}, 48);
    // The prompt opens as the choice of payment; the controller shows the other buttons when they apply.
    garage->accept->gameObject()->SetActive(false);
    garage->cancel->gameObject()->SetActive(false);
    garage->closeBtn->onClick.AddPersistentListener(garage, &Tolva_PlayerSelection::ClosePromptPanel);

    GameObject* loading = Overlay(canvas, "LoadingPanel", screen);
    loading->GetComponent<Image>()->color = palette::kNight;
    Label(loading->transform(), "Loading", "LOADING...", 80, palette::kWhite, AnchorPreset::MiddleCenter, {0, 80},
          {1000, 120});
    ui.loadingFillBar = ProgressBar(loading->transform(), "LoadingBar", AnchorPreset::MiddleCenter, {0, -60},
                                    {1000, 48}, palette::kHotOrange);
    ui.loadingPanel = loading;

    PlayerSelection_Sounds& sounds = garage->soundProps;
    sounds.defaultBtnSFX = ButtonSound(controllerObject, SoundBank::kClick);
    sounds.selectionBtnSFX = ButtonSound(controllerObject, SoundBank::kClick);
    sounds.nextBtnSFX = ButtonSound(controllerObject, SoundBank::kClick);
    sounds.backBtnSFX = ButtonSound(controllerObject, SoundBank::kClickBack);
    sounds.purchasingSFX = ButtonSound(controllerObject, SoundBank::kCoin);
}

// The order matters: the controller comes first because both builders write into it, then the
// showroom, whose photo component the UI needs.
void BuildGarage() {
    BuildProcessServices();
    AddKeyboardShortcuts();
    GameObject* controllerObject = GameObject::Create("PlayerSelection");
    auto* garage = controllerObject->AddComponent<Tolva_PlayerSelection>();
    garage->PreviousScene = Scenes::MyMainMenu;
    garage->NextScene = Scenes::MyLevelSelection;
    garage->playerAvatars = AvatarPictures();
    TakeRender* photo = BuildShowroom(garage);
    BuildGarageUI(garage, controllerObject, photo);
    // These are the object names given in BuildGarageUI, so a renamed button must be renamed here
    // too. The prompt's buttons come before those of the screen behind it, so an open prompt is
    // answered first.
    AddMenuShortcuts({"AcceptButton", "BuyWithCoins", "SelectButton"}, {"ClosePrompt", "CancelButton", "Back"});
}

} // namespace

// Hands over the function without calling it; nothing of the garage is built until the scene is
// loaded under this name.
void RegisterGarageScene() {
    SceneManager::Register(std::string(SceneName(Scenes::MyPlayerSelection)), BuildGarage);
}

} // namespace tolva
