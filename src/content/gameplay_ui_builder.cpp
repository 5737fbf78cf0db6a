// The HUD and panels of a stunt level. Two canvases: the HUD (blur, driving controls, counters) and,
// above it, the panels, so a panel's dimmed backdrop always takes the taps meant for the HUD below.

#include "content/sound_bank.hpp"
#include "content/gameplay_ui_builder.hpp"

#include "content/count_up_text.hpp"
#include "content/held_button.hpp"
#include "content/race_position.hpp"
#include "content/textures.hpp"
#include "content/ui_kit.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/kits/input/on_screen_button.hpp"
#include "platform/kits/input/steering_wheel.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "core/game_manager.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/tolva_game_controller.hpp"
#include "stunt/tolva_offer_wall.hpp"
#include "stunt/vehicle_manager.hpp"

#include <cmath>
#include <memory>
#include <string>

namespace tolva {

namespace {

using namespace ui;
using Controller = Tolva_GameController;

// Canvas orders given to MakeCanvas in BuildGameplayUI. Only their relation matters: the HUD's 10
// has to stay below the panels' 20, or HUD buttons would lie over an open panel.
constexpr int kHudOrder = 10;
// Compared with GameManager's currentMode in ResultCaption, so it has to stay equal to the number
// the session stores for a race.
constexpr int kRaceMode = 3;
constexpr int kPanelOrder = 20;

constexpr Color kGasGreen = palette::kLime;
constexpr Color kBrakeRed = palette::kCherry;
constexpr Color kNitroOrange = palette::kHotOrange;
constexpr Color kNitroPressed = Color::FromBytes(196, 72, 8);
constexpr Color kNitroCharge = Color::FromBytes(60, 230, 255);
// Dark lettering for the yellow doubling button in BuildLevelComplete, where light text would be
// hard to read.
constexpr Color kInk = Color::FromBytes(20, 24, 40);
// Driving controls stay see-through so the track shows behind the thumbs.
constexpr Color kControlGlass = Color(1.0f, 1.0f, 1.0f, 0.18f);

// Shows the driving layout that matches the kit's control style, which the layout buttons switch, so
// whoever changes the style (the panel, the HUD, the main menu) sees the matching controls.
class ControlsLayout : public Component {
public:
    // Both are assigned by BuildHud after the component has been added, which is why Apply checks
    // each one before touching it.
    Ref<GameObject> touchLayout;
    Ref<GameObject> wheelLayout;

    // Applying here as well as in Update means controls that were hidden come back with the right
    // layout at once. Update then polls the setting, so code that changes the style doesn't have
    // to tell this component.
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }
    // The components here hand each of their Ref fields to the visitor, so a Ref added to a class
    // belongs in its list too.
    void Refs(RefVisitor& v) override { v(touchLayout, wheelLayout); }

private:
    void Apply() const {
        // Only SteeringWheel selects the wheel; any other style value falls back to the touch
        // buttons, so one of the two layouts is always the wanted one.
        const bool wheel =
            VehicleKitSettings::mobileControlStyle() == VehicleKitSettings::MobileControlStyle::SteeringWheel;
        // The touch layout is wrong exactly when its active state equals `wheel`: active while the
        // wheel is chosen, or hidden while it isn't. SetActive is called on a mismatch only, so
        // the per-frame poll costs two comparisons when nothing has changed.
        if (touchLayout && touchLayout->activeSelf() == wheel) {
            touchLayout->SetActive(!wheel);
        }
        // The mirror case: the wheel layout is wrong when its state differs from `wheel`.
        if (wheelLayout && wheelLayout->activeSelf() != wheel) {
            wheelLayout->SetActive(wheel);
        }
    }
};

// The nitro blur is drawn only while it blurs: at strength 0 a full-screen copy of the frame would
// cost every frame and show nothing.
class BlurSwitch : public Component {
public:
    Ref<Image> blur;

    // Checked late in the frame, so a strength written during Update takes effect in that same
    // frame. Only the Image is switched, never its GameObject: this component sits on the same
    // object and would stop running if that were deactivated.
    void LateUpdate() override {
        if (!blur) {
            return;
        }
        // An image without a material, or a material without "_Size", counts as not blurring,
        // because the lookup falls back to 0.
        const bool blurring = blur->hasMaterial && blur->material.GetFloat("_Size", 0.0f) > 0.0f;
        if (blur->enabled() != blurring) {
            blur->SetEnabled(blurring);
        }
    }
    void Refs(RefVisitor& v) override { v(blur); }
};

// A badge whose backdrop shows only while its text has something to say (the countdown of a level
// that has no clock stays empty).
class TextBadge : public Component {
public:
    Ref<Text> text;
    Ref<Image> backdrop;

    // Polls the text, so code that writes the countdown needs to know nothing about the backdrop.
    // It switches the Image rather than the badge object, which carries this component and would
    // otherwise never wake up again.
    void LateUpdate() override {
        if (!text || !backdrop) {
            return;
        }
        const bool shown = !text->text.empty();
        if (backdrop->enabled() != shown) {
            backdrop->SetEnabled(shown);
        }
    }
    void Refs(RefVisitor& v) override { v(text, backdrop); }
};

// The speedometer: the player's car's speed in km/h, rounded so the digits hold still at a steady pace.
class Speedometer : public Component {
public:
    Ref<Text> readout;

    void Update() override {
        // The level, car and body are looked up afresh each frame, so a car swapped during play is
        // followed. If one of them is missing, the readout keeps its last number instead of
        // dropping to 0.
        const Tolva_GameController* level = Tolva_GameController::instance.get();
        const GameObject* car = level != nullptr ? level->activeCar.get() : nullptr;
        const auto* body = car != nullptr ? car->GetComponent<Rigidbody>() : nullptr;
        if (!readout || body == nullptr) {
            return;
        }
        // Metres per second times 3.6 gives km/h: 27.8 m/s is 100.08 and shows as 100. The
        // magnitude has no sign, so reversing reads as a positive speed, and it includes vertical
        // motion, so a falling car shows speed as well.
        const int kmh = static_cast<int>(std::lround(body->velocity().magnitude() * 3.6f));
        const std::string text = std::to_string(kmh);
        // The text is assigned only when the rounded number changes, so a steady pace leaves the
        // label untouched.
        if (readout->text != text) {
            readout->text = text;
        }
    }
    void Refs(RefVisitor& v) override { v(readout); }
};

// The rescue button: the running level's player car goes back to its last checkpoint.
class RescueControl : public Component {
public:
    // The car is looked up at the moment of the press, so the control holds no reference that
    // could go stale. Without a running level, a car or a VehicleManager on it, the press does
    // nothing.
    void Rescue() {
        const Tolva_GameController* level = Tolva_GameController::instance.get();
        if (level == nullptr || !level->activeCar) {
            return;
        }
        if (auto* vehicle = level->activeCar->GetComponent<VehicleManager>()) {
            vehicle->Rescue();
        }
    }
};

// The middle of a result card says how the level ended: why it was lost, or the place a race was won
// in. Filled each time the card shows.
class ResultCaption : public Component {
public:
    Ref<Text> caption;
    // Chooses between the two uses of the class. BuildLevelFail sets it and passes a reason line;
    // the two win panels leave it false and pass their title as the caption.
    bool failed = false;

    // MakeModal has already hidden the panel when this component is added, so the builder has time
    // to set `caption` and `failed` before the first show runs this.
    void OnEnable() override {
        if (!caption) {
            return;
        }
        const GameManager& session = GameManager::Instance();
        const bool race = session.currentMode == kRaceMode;
        // On a win only a race with a place of 1 or more rewrites the title. Other modes, and a
        // race with no place recorded, keep the title the panel was built with.
        if (!failed) {
            if (race && session.playerRank >= 1) {
                caption->text = RacePosition::Ordinal(session.playerRank) + " PLACE!";
            }
            return;
        }
        // The countdown marks the session when it is the clock that ended the level.
        const bool clockRanOut = session.showStats;
        // The rival test comes before the clock: a race lost in place 3 names the rival even if
        // showStats is set as well. A race with place 1 or less falls through to the clock and
        // then to the chances, like the other modes.
        if (race && session.playerRank > 1) {
            caption->text = "A RIVAL FINISHED FIRST: YOU CAME " + RacePosition::Ordinal(session.playerRank);
        } else if (clockRanOut) {
            caption->text = "TIME UP!";
        } else {
            caption->text = "OUT OF CHANCES!";
        }
    }
    void Refs(RefVisitor& v) override { v(caption); }
};

// The cast is unchecked, so pass only objects made with a RectTransform, as those from Group,
// Panel and GameObject::Create<RectTransform> are.
RectTransform* RectOf(GameObject* go) {
    return static_cast<RectTransform*>(go->transform());
}

// An empty container stretched over its parent, so children can anchor to the parent's edges as if
// they were placed in it directly. It has no Image and so takes no taps itself.
GameObject* Group(Transform* parent, std::string name) {
    GameObject* go = GameObject::Create<RectTransform>(std::move(name), parent);
    RectOf(go)->Stretch();
    // The same layer is set by hand on the other objects this code creates directly, NitroBar and
    // VoiceOver; a new one needs it as well.
    go->layer = 5;
    return go;
}

// Builds a plain Panel and turns its Image into a picture. With a stretching anchor the size is
// relative to the parent, so negative values are insets: {-30, -30} leaves 15 units free on each
// side.
Image* Icon(Transform* parent, std::string name, std::string_view texture, Color tint, AnchorPreset anchor,
            Vector2 position, Vector2 size) {
    Image* image = Panel(parent, std::move(name), anchor, position, size, tint)->GetComponent<Image>();
    image->sprite = Textures::Get(texture);
    image->spriteName = std::string(texture);
    image->preserveAspect = true;
    // Icons lie on top of buttons and pedals, so they must let the pointer through to the control
    // beneath.
    image->raycastTarget = false;
    return image;
}

// A pop-in, hold, shrink-away clip on the scale of the animator's object, in real time so slow motion
// does not stretch it.
Animator* PopAnimator(GameObject* go, const std::string& popState, const std::string& restState, float hold) {
    // The rest clip holds the scale at zero, which hides the object while it stays active, so its
    // animator can be told to play at any time.
    auto rest = std::make_shared<AnimationClip>();
    rest->name = restState;
    rest->length = 0.1f;
    rest->AddCurve("", AnimatedProperty::LocalScale, {{0.0f, Vector3::zero()}});
    auto pop = std::make_shared<AnimationClip>();
    pop->name = popState;
    // Overshoots to 1.2, settles at full size by 0.3 s, holds, then shrinks over the last 0.3 s.
    // With a hold of 1.4 the object stands still until 1.7 s and is gone at 2.0 s.
    pop->AddCurve("", AnimatedProperty::LocalScale,
                  {{0.0f, Vector3::zero()},
                   {0.15f, Vector3(1.2f, 1.2f, 1.0f)},
                   {0.3f, Vector3::one()},
                   {0.3f + hold, Vector3::one()},
                   {0.6f + hold, Vector3::zero()}});
    auto* animator = go->AddComponent<Animator>();
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    animator->AddState(restState, rest);
    animator->AddState(popState, pop);
    // Starts at the rest clip's scale, so the object isn't seen at full size before the animator
    // first writes to it.
    go->transform()->SetLocalScale(Vector3::zero());
    return animator;
}

// A modal panel: a dimmed backdrop that takes every tap, a framed card, and a title ribbon in the
// card's accent colour. Starts hidden.
struct Modal {
    // `panel` is the object to show and hide, and `card` is the parent for the panel's content.
    GameObject* panel = nullptr;
    Transform* card = nullptr;
};

// Nests backdrop, frame and card, and returns with the panel inactive; the builders then add
// content to the hidden card. The child names are relied on elsewhere: RunTimeRow looks up "Frame"
// and "Card", and the win panels look up "Title".
Modal MakeModal(Transform* parent, std::string name, Vector2 cardSize, Color accent, std::string_view title) {
    Modal modal;
    modal.panel = FullPanel(parent, std::move(name), palette::kShade);
    // The frame is 16 units larger than the card each way, so an 8-unit border of the accent
    // colour shows all round: a 900 x 860 card gets a 916 x 876 frame.
    GameObject* frame = Panel(modal.panel->transform(), "Frame", AnchorPreset::MiddleCenter, {0.0f, 0.0f},
                              cardSize + Vector2{16.0f, 16.0f}, accent);
    GameObject* card =
        Panel(frame->transform(), "Card", AnchorPreset::MiddleCenter, {0.0f, 0.0f}, cardSize, palette::kNight);
    modal.card = card->transform();
    // Stretched across the card's width, so only the height of 140 is given. Content has to start
    // at least that far below the card's top edge.
    Panel(modal.card, "TitleRibbon", AnchorPreset::TopStretch, {0.0f, 0.0f}, {0.0f, 140.0f}, accent);
    Text* heading = Label(modal.card, "Title", title, 84, palette::kWhite, AnchorPreset::TopCenter, {0.0f, -10.0f},
                          {cardSize.x - 60.0f, 120.0f});
    // Long titles shrink onto one line rather than spill out of the ribbon.
    heading->resizeTextForBestFit = true;
    heading->resizeTextMinSize = 48;
    heading->resizeTextMaxSize = 84;
    modal.panel->SetActive(false);
    return modal;
}

// Positions are measured from the card's centre with y pointing up, so a button near the bottom
// edge has a negative y.
Button* CardButton(Transform* card, std::string name, std::string_view label, Color color, Vector2 position,
                   Vector2 size, int fontSize = 56) {
    return MakeButton(card, std::move(name), label, color, AnchorPreset::MiddleCenter, position, size, fontSize);
}

// "REWARD  (coin) 123" on one row of a result card; returns the amount's text.
Text* AmountRow(Transform* card, std::string name, std::string_view caption, float y, int fontSize) {
    GameObject* row = Panel(card, std::move(name), AnchorPreset::MiddleCenter, {0.0f, y},
                            {760.0f, static_cast<float>(fontSize) + 40.0f}, Color(1.0f, 1.0f, 1.0f, 0.08f));
    row->GetComponent<Image>()->raycastTarget = false;
    Label(row->transform(), "Caption", caption, fontSize * 3 / 4, palette::kWhite, AnchorPreset::MiddleLeft,
          {30.0f, 0.0f}, {320.0f, static_cast<float>(fontSize) + 20.0f}, TextAnchor::MiddleLeft);
    const float coin = static_cast<float>(fontSize);
    Icon(row->transform(), "Coin", "coin", palette::kWhite, AnchorPreset::MiddleCenter, {40.0f, 0.0f}, {coin, coin});
    Text* amount = Label(row->transform(), "Amount", "0", fontSize, palette::kSunYellow, AnchorPreset::MiddleRight,
                         {-30.0f, 0.0f}, {300.0f, static_cast<float>(fontSize) + 20.0f}, TextAnchor::MiddleRight);
    // What the player sees rolls to the amount; the amount's own text stays the number.
    CountUpText::Attach(*amount);
    return amount;
}

// A notice that pops up over a video button when no video can be played ("NoVideoAnim").
void NoVideoNotice(Button* button) {
    // A child of the button, so it appears where the player pressed and goes when the button's
    // panel is hidden. It is wider than the button, and it takes no taps, so the button can be
    // pressed again while the notice shows.
    GameObject* notice = Panel(button->transform(), "NoVideoNotice", AnchorPreset::MiddleCenter, {0.0f, 0.0f},
                               {760.0f, 110.0f}, palette::kNight);
    notice->GetComponent<Image>()->raycastTarget = false;
    Label(notice->transform(), "Text", "NO VIDEO RIGHT NOW - TRY AGAIN SOON", 38, palette::kSunYellow,
          AnchorPreset::StretchAll, {0.0f, 0.0f}, {0.0f, 0.0f});
    // The state name is how the notice is triggered, so it has to match the string used by the
    // code that plays it.
    PopAnimator(notice, "NoVideoAnim", "Idle", 1.4f);
}

// ---------------------------------------------------------------------------------------------------------------
// HUD

void Pedals(Transform* layout) {
    // Called once for each layout, so there are two pairs of pedals with the same button names;
    // ControlsLayout keeps just one layout active. Measured from the right edge, gas covers 50 to
    // 300 and brake 330 to 560, which leaves 30 units between the thumb targets.
    GameObject* brake =
        Panel(layout, "BrakePedal", AnchorPreset::BottomRight, {-330.0f, 50.0f}, {230.0f, 270.0f}, kControlGlass);
    // The name is what ties the pedal to the input that is read, so changing it here means
    // changing it in the reader too.
    brake->AddComponent<OnScreenButton>()->buttonName = "BRAKE";
    Icon(brake->transform(), "Icon", "ui_pedal", kBrakeRed, AnchorPreset::StretchAll, {0.0f, 0.0f}, {-30.0f, -30.0f});
    Label(brake->transform(), "Text", "BRAKE", 40, palette::kWhite, AnchorPreset::BottomStretch, {0.0f, 24.0f},
          {0.0f, 60.0f});

    GameObject* gas =
        Panel(layout, "GasPedal", AnchorPreset::BottomRight, {-50.0f, 50.0f}, {250.0f, 310.0f}, kControlGlass);
    gas->AddComponent<OnScreenButton>()->buttonName = "GAS";
    Icon(gas->transform(), "Icon", "ui_pedal", kGasGreen, AnchorPreset::StretchAll, {0.0f, 0.0f}, {-30.0f, -30.0f});
    Label(gas->transform(), "Text", "GAS", 44, palette::kWhite, AnchorPreset::BottomStretch, {0.0f, 24.0f},
          {0.0f, 60.0f});
}

// The arrows sit in the bottom left corner, at 50 to 290 and 330 to 570 from the edge, opposite
// the pedals, so steering and throttle each get a thumb.
GameObject* TouchLayout(Transform* controls) {
    GameObject* layout = Group(controls, "TouchControls");
    GameObject* left = Panel(layout->transform(), "LeftButton", AnchorPreset::BottomLeft, {50.0f, 50.0f},
                             {240.0f, 240.0f}, kControlGlass);
    left->AddComponent<OnScreenButton>()->buttonName = "LEFT";
    Icon(left->transform(), "Icon", "ui_arrow_left", palette::kWhite, AnchorPreset::StretchAll, {0.0f, 0.0f},
         {-40.0f, -40.0f});
    GameObject* right = Panel(layout->transform(), "RightButton", AnchorPreset::BottomLeft, {330.0f, 50.0f},
                              {240.0f, 240.0f}, kControlGlass);
    right->AddComponent<OnScreenButton>()->buttonName = "RIGHT";
    Icon(right->transform(), "Icon", "ui_arrow_right", palette::kWhite, AnchorPreset::StretchAll, {0.0f, 0.0f},
         {-40.0f, -40.0f});
    Pedals(layout->transform());
    return layout;
}

GameObject* WheelLayout(Transform* controls) {
    GameObject* layout = Group(controls, "WheelControls");
    // The wheel's rectangle takes the pointer; only its picture turns, so the hit area stays put.
    GameObject* wheel = Panel(layout->transform(), "SteeringWheel", AnchorPreset::BottomLeft, {50.0f, 40.0f},
                              {440.0f, 440.0f}, Color::clear());
    Image* picture = Icon(wheel->transform(), "WheelGraphic", "ui_steering_wheel", palette::kWhite,
                          AnchorPreset::StretchAll, {0.0f, 0.0f}, {0.0f, 0.0f});
    auto* control = wheel->AddComponent<SteeringWheelControl>();
    control->axisName = "SteeringWheel";
    // The control sits on the invisible rectangle and is given the picture separately; putting
    // both on one object would turn the touch area along with the wheel.
    control->wheelGraphic = picture->transform();
    Pedals(layout->transform());
    return layout;
}

// The nitro button: held, with its charge bar as its first child.
GameObject* NitroButton(Transform* controls, Controller& controller) {
    // Starts 400 above the bottom edge, 40 clear of the gas pedal, whose top is at 50 + 310 = 360.
    // It ends at 610, with the rescue button starting at 640, so a change to one height affects
    // the others.
    GameObject* nitro =
        Panel(controls, "NitroButton", AnchorPreset::BottomRight, {-50.0f, 400.0f}, {250.0f, 210.0f}, kNitroOrange);
    // Created before the icon and the label so that it really is child 0. A child added above this
    // point would take its place.
    GameObject* bar = GameObject::Create<RectTransform>("NitroBar", nitro->transform());
    bar->layer = 5;
    // Stretched along the bottom edge with 28 units taken off the width: 222 of the button's 250,
    // 14 free on each side.
    Place(bar, AnchorPreset::BottomStretch, {0.0f, 14.0f}, {-28.0f, 26.0f});
    auto* fill = bar->AddComponent<Image>();
    fill->color = kNitroCharge;
    // A horizontal fill anchored at the left, so a falling amount empties the bar from right to
    // left. It starts full at 1.
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillOrigin = static_cast<int>(OriginHorizontal::Left);
    fill->SetFillAmount(1.0f);
    fill->raycastTarget = false;
    Icon(nitro->transform(), "Icon", "ui_nitro", palette::kWhite, AnchorPreset::MiddleLeft, {12.0f, 14.0f},
         {70.0f, 120.0f});
    Label(nitro->transform(), "Text", "NITRO", 44, palette::kWhite, AnchorPreset::MiddleRight, {-10.0f, 14.0f},
          {160.0f, 80.0f});

    // Two components share the press: OnScreenButton offers it as the "NITRO" input, while
    // HeldButton recolours the button and tells the controller when the press starts and ends.
    // Both events have to stay wired, since the controller learns of the release only through
    // onPointerUp.
    nitro->AddComponent<OnScreenButton>()->buttonName = "NITRO";
    auto* held = nitro->AddComponent<HeldButton>();
    held->targetGraphic = nitro->GetComponent<Image>();
    held->normalColor = kNitroOrange;
    held->pressedColor = kNitroPressed;
    held->onPointerDown.AddPersistentListener(&controller, &Controller::PressDownState);
    held->onPointerUp.AddPersistentListener(&controller, &Controller::PressUpState);
    return nitro;
}

// Handles to what is built go to three places: the controller's gameplay_UI, fields of the
// controller itself, and `out` for the caller. Creation order is draw order within the canvas.
void BuildHud(Transform* hud, Controller& controller, GameplayUIObjects& out) {
    Gameplay_UI& ui = controller.gameplay_UI;

    // First, so everything else on the HUD stays sharp above it.
    GameObject* blurObject = FullPanel(hud, "NitroBlur", palette::kWhite);
    auto* blur = blurObject->GetComponent<Image>();
    blur->raycastTarget = false;
    // BlurSwitch checks this flag before it reads the strength, so without it the blur would never
    // be switched on.
    blur->hasMaterial = true;
    blur->material = Material("NitroBlur");
    blur->material.shader = "Blur";
    // Strength 0 and a disabled image agree with what BlurSwitch works out, so nothing flickers on
    // the first frame.
    blur->material.SetFloat("_Size", 0.0f);
    blur->SetEnabled(false);
    blurObject->AddComponent<BlurSwitch>()->blur = blur;
    // This is the same Image that BlurSwitch watches, so raising "_Size" on its material is enough
    // to make the blur appear.
    controller.blurImage = blur;

    // Driving controls.
    GameObject* controls = Group(hud, "VehicleControls");
    // The parent of both layouts, the nitro and the rescue button, so switching this one object
    // hides or shows the driving controls together.
    out.controls = controls;
    out.controlsTouch = TouchLayout(controls->transform());
    out.controlsWheel = WheelLayout(controls->transform());
    // Placed on the common parent rather than on a layout: a layout that had hidden itself would
    // no longer get the updates needed to bring it back.
    auto* layout = controls->AddComponent<ControlsLayout>();
    layout->touchLayout = out.controlsTouch;
    layout->wheelLayout = out.controlsWheel;
    // The nitro hangs on the common parent, not in a layout, so there is one button and one charge
    // bar whichever layout is chosen.
    controller.NOSBtn = NitroButton(controls->transform(), controller);
    // Above the nitro, in reach of the same thumb; R and the gamepad's Y press it too.
    Button* rescue = MakeButton(controls->transform(), "RescueButton", "RESCUE", palette::kDeepBlue,
                                AnchorPreset::BottomRight, {-50.0f, 640.0f}, {250.0f, 100.0f}, 40);
    // The component sits on the controls object and serves only as the target of the click.
    rescue->onClick.AddPersistentListener(controls->AddComponent<RescueControl>(), &RescueControl::Rescue);

    // Top left: pause, music, layout switch.
    Button* pause = MakeButton(hud, "PauseButton", "PAUSE", palette::kSkyBlue, AnchorPreset::TopLeft, {30.0f, -30.0f},
                               {220.0f, 120.0f}, 48);
    pause->onClick.AddPersistentListener(&controller, &Controller::PauseGame);
    ui.pauseBtn = pause->gameObject();
    Button* music = MakeButton(hud, "MusicButton", "MUSIC", palette::kDeepBlue, AnchorPreset::TopLeft, {270.0f, -30.0f},
                               {220.0f, 120.0f}, 48);
    music->onClick.AddPersistentListener(&controller, &Controller::SwitchMusic);
    // One place, two buttons: each shows while the other layout is the one to switch to.
    Button* toWheel = MakeButton(hud, "WheelLayoutButton", "WHEEL", palette::kDeepBlue, AnchorPreset::TopLeft,
                                 {30.0f, -175.0f}, {260.0f, 100.0f}, 44);
    // LeftControls goes with the wheel and RightControls with the on-screen buttons, both here and
    // in BuildControlsSelection. Swapping them in one place would make the two switches disagree.
    toWheel->onClick.AddPersistentListener(&controller, &Controller::LeftControls);
    ui.steeringBtn = toWheel->gameObject();
    Button* toTouch = MakeButton(hud, "TouchLayoutButton", "BUTTONS", palette::kDeepBlue, AnchorPreset::TopLeft,
                                 {30.0f, -175.0f}, {260.0f, 100.0f}, 44);
    toTouch->onClick.AddPersistentListener(&controller, &Controller::RightControls);
    ui.touchBtn = toTouch->gameObject();

    // Top centre, below the banner's strip: level number and the countdown.
    GameObject* levelBadge = Panel(hud, "LevelBadge", AnchorPreset::TopCenter, {0.0f, -kBannerStrip - 10.0f},
                                   {320.0f, 110.0f}, palette::kNight);
    levelBadge->GetComponent<Image>()->raycastTarget = false;
    Label(levelBadge->transform(), "Caption", "LEVEL", 44, palette::kWhite, AnchorPreset::MiddleLeft, {24.0f, 0.0f},
          {170.0f, 90.0f}, TextAnchor::MiddleLeft);
    ui.gameLevel = Label(levelBadge->transform(), "LevelNumber", "1", 68, palette::kSunYellow,
                         AnchorPreset::MiddleRight, {-22.0f, 0.0f}, {120.0f, 90.0f}, TextAnchor::MiddleRight);

    GameObject* timeBadge =
        Panel(hud, "TimeBadge", AnchorPreset::TopCenter, {0.0f, -kBannerStrip - 134.0f}, {320.0f, 96.0f},
              palette::kNight);
    auto* timeBackdrop = timeBadge->GetComponent<Image>();
    timeBackdrop->raycastTarget = false;
    // Off from the start because the time text below begins empty; TextBadge turns it on once
    // there is a time to show.
    timeBackdrop->SetEnabled(false);
    ui.levelTime = Label(timeBadge->transform(), "LevelTime", "", 60, palette::kWhite, AnchorPreset::StretchAll,
                         {0.0f, 0.0f}, {0.0f, 0.0f});
    auto* timeShown = timeBadge->AddComponent<TextBadge>();
    timeShown->text = ui.levelTime;
    timeShown->backdrop = timeBackdrop;
    out.ghostGap = Label(hud, "GhostGap", "", 64, palette::kWhite, AnchorPreset::TopCenter,
                         {0.0f, -kBannerStrip - 240.0f}, {420.0f, 86.0f});
    out.ghostGap->raycastTarget = false;
    // Hidden until the holder of the returned handle activates it; setting its text alone shows
    // nothing.
    out.ghostGap->gameObject()->SetActive(false);

    // Top right: the balance, and the coins picked up on this run.
    GameObject* wallet =
        Panel(hud, "WalletBadge", AnchorPreset::TopRight, {-30.0f, -30.0f}, {340.0f, 110.0f}, palette::kNight);
    wallet->GetComponent<Image>()->raycastTarget = false;
    Icon(wallet->transform(), "Coin", "coin", palette::kWhite, AnchorPreset::MiddleLeft, {16.0f, 0.0f}, {80.0f, 80.0f});
    ui.totalCoins = Label(wallet->transform(), "TotalCoins", "0", 56, palette::kSunYellow, AnchorPreset::MiddleRight,
                          {-22.0f, 0.0f}, {220.0f, 90.0f}, TextAnchor::MiddleRight);
    // The balance rolls to its new value, while the run's own coin count below has no counter
    // attached and changes at once.
    CountUpText::Attach(*ui.totalCoins);

    GameObject* pickups =
        Panel(hud, "LevelCoinsBadge", AnchorPreset::TopRight, {-30.0f, -156.0f}, {340.0f, 90.0f}, palette::kNight);
    pickups->GetComponent<Image>()->raycastTarget = false;
    Label(pickups->transform(), "Caption", "THIS RUN", 30, palette::kWhite, AnchorPreset::MiddleLeft, {20.0f, 0.0f},
          {200.0f, 70.0f}, TextAnchor::MiddleLeft);
    controller.coinsText = Label(pickups->transform(), "LevelCoins", "0", 52, palette::kSunYellow,
                                 AnchorPreset::MiddleRight, {-22.0f, 0.0f}, {110.0f, 80.0f}, TextAnchor::MiddleRight);

    // Bottom centre, between the thumbs: the speedometer.
    GameObject* speedo =
        Panel(hud, "Speedometer", AnchorPreset::BottomCenter, {0.0f, 40.0f}, {340.0f, 130.0f}, palette::kNight);
    speedo->GetComponent<Image>()->raycastTarget = false;
    // Right-aligned in a box from 20 to 210, and the unit's box starts at 340 - 20 - 110 = 210.
    // More digits therefore grow to the left and KM/H stays where it is.
    Text* speed = Label(speedo->transform(), "Speed", "0", 80, palette::kWhite, AnchorPreset::MiddleLeft,
                        {20.0f, 0.0f}, {190.0f, 110.0f}, TextAnchor::MiddleRight);
    Label(speedo->transform(), "Unit", "KM/H", 36, palette::kSunYellow, AnchorPreset::MiddleRight, {-20.0f, -12.0f},
          {110.0f, 60.0f}, TextAnchor::MiddleLeft);
    speedo->AddComponent<Speedometer>()->readout = speed;

    // The stunt caption pops up under the counters, with the voice that goes with it.
    GameObject* voiceOver = GameObject::Create<RectTransform>("VoiceOver", hud);
    voiceOver->layer = 5;
    Place(voiceOver, AnchorPreset::TopCenter, {0.0f, -kBannerStrip - 330.0f}, {1100.0f, 170.0f});
    // Scaling works around the pivot, so a centred one makes the caption pop from its middle
    // instead of from its top edge.
    RectOf(voiceOver)->pivot = {0.5f, 0.5f};
    // With a hold of 1.2 the caption stays at full size until 1.5 s and is gone at 1.8 s. The
    // label below is a child and scales along.
    PopAnimator(voiceOver, "ShowVoiceOverText", "Hidden", 1.2f);
    auto* voice = voiceOver->AddComponent<AudioSource>();
    // The source stays silent when the level loads and sounds only when it is told to play.
    voice->playOnAwake = false;
    voice->volume = sound_mix::kVoice;
    ui.voiceOverText = Label(voiceOver->transform(), "VoiceOverText", "", 120, palette::kSunYellow,
                             AnchorPreset::StretchAll, {0.0f, 0.0f}, {0.0f, 0.0f});
}

// ---------------------------------------------------------------------------------------------------------------
// Panels

void BuildChance(Transform* panels, Controller& controller) {
    // Not modal: nothing is pressed while the car comes back, and the pause button stays reachable.
    GameObject* chance =
        Panel(panels, "ChancePanel", AnchorPreset::MiddleCenter, {0.0f, 180.0f}, {1000.0f, 220.0f}, palette::kNight);
    // Lets taps through to the HUD canvas below; otherwise the card would block whatever lies
    // under it.
    chance->GetComponent<Image>()->raycastTarget = false;
    Label(chance->transform(), "Title", "GET READY!", 96, palette::kSunYellow, AnchorPreset::TopCenter, {0.0f, -10.0f},
          {960.0f, 120.0f});
    Label(chance->transform(), "Body", "BACK TO THE LAST CHECKPOINT", 40, palette::kWhite, AnchorPreset::BottomCenter,
          {0.0f, 20.0f}, {960.0f, 70.0f});
    chance->SetActive(false);
    controller.gameplay_UI.chancePanel = chance;
}

void BuildInstruction(Transform* panels, Controller& controller) {
    Modal m = MakeModal(panels, "InstructionPanel", {1240.0f, 720.0f}, palette::kSkyBlue, "YOUR MISSION");
    // Empty here: the mission text is written through this handle before or while the panel shows.
    controller.gameplay_UI.startInstruction =
        Label(m.card, "Instruction", "", 52, palette::kWhite, AnchorPreset::MiddleCenter, {0.0f, 40.0f},
              {1120.0f, 340.0f}, TextAnchor::MiddleCenter, FontStyle::Normal);
    Button* go = CardButton(m.card, "GoButton", "GO", palette::kLime, {0.0f, -250.0f}, {440.0f, 150.0f}, 80);
    // The click doesn't hide the panel by itself, unlike the tiles in BuildControlsSelection;
    // closing it is up to StartPlaying.
    go->onClick.AddPersistentListener(&controller, &Controller::StartPlaying);
    controller.gameplay_UI.instructionPanel = m.panel;
}

void BuildPause(Transform* panels, Controller& controller) {
    // The ribbon fills the card from 430 down to 290, measured from its centre. The four buttons
    // run from 235 down to -360 with gaps of 30 to 35, so a fifth needs a taller card.
    Modal m = MakeModal(panels, "PausePanel", {900.0f, 860.0f}, palette::kSkyBlue, "PAUSED");
    Button* resume = CardButton(m.card, "ResumeButton", "RESUME", palette::kLime, {0.0f, 170.0f}, {600.0f, 130.0f});
    resume->onClick.AddPersistentListener(&controller, &Controller::ResumeGame);
    Button* retry = CardButton(m.card, "RetryButton", "RETRY", palette::kHotOrange, {0.0f, 10.0f}, {600.0f, 130.0f});
    retry->onClick.AddPersistentListener(&controller, &Controller::RetryLevel);
    Button* menu = CardButton(m.card, "MenuButton", "MENU", palette::kSkyBlue, {0.0f, -150.0f}, {600.0f, 130.0f});
    menu->onClick.AddPersistentListener(&controller, &Controller::MainMenu);
    Button* more =
        CardButton(m.card, "MoreGamesButton", "MORE GAMES", palette::kCherry, {0.0f, -305.0f}, {600.0f, 110.0f}, 48);
    more->onClick.AddPersistentListener(&controller, &Controller::MoreFunBtn);
    controller.gameplay_UI.pausePanel = m.panel;
}

void BuildRevive(Transform* panels, Controller& controller) {
    Modal m = MakeModal(panels, "RevivePanel", {1100.0f, 760.0f}, palette::kHotOrange, "CRASHED!");
    Label(m.card, "Body", "WATCH A VIDEO TO DRIVE ON FROM THE LAST CHECKPOINT", 46, palette::kWhite,
          AnchorPreset::MiddleCenter, {0.0f, 140.0f}, {980.0f, 150.0f}, TextAnchor::MiddleCenter, FontStyle::Normal);
    Button* watch =
        CardButton(m.card, "ReviveButton", "WATCH VIDEO", palette::kLime, {0.0f, -60.0f}, {640.0f, 150.0f}, 64);
    NoVideoNotice(watch);
    Button* skip =
        CardButton(m.card, "SkipReviveButton", "SKIP", palette::kDeepBlue, {0.0f, -250.0f}, {400.0f, 110.0f}, 52);
    // Hidden first: the final panel it leads to must not open under it.
    skip->onClick.AddPersistentSetActive(m.panel, false);
    skip->onClick.AddPersistentListener(&controller, &Controller::ShowFinalPanels);

    // The offer wall sits on the panel and is described by one entry: the kind of reward, the
    // panel the offer belongs to and the button that starts the video.
    auto* offers = m.panel->AddComponent<Tolva_OfferWall>();
    Rewarded_Videos_Properties revive;
    revive.rewardType = Rewarded_Videos_Properties::RewardType::revivePlayer;
    // Here the offer is the whole panel; in BuildLevelComplete it is only a group inside the card,
    // because the results have to stay visible.
    revive.rewardPanel = m.panel;
    revive.AdVideoBtn = watch;
    // The entry is stored as a copy, so its fields must be filled in before this line.
    offers->videosProperties.push_back(revive);
    controller.gameplay_UI.revivePanel = m.panel;
}

struct ResultTexts {
    Text* earned = nullptr;
    Text* total = nullptr;
};

// Rows are placed from the card's centre: the reward covers 248 to 132 and the total 116 to 24.
// What the panels add below has to stay under 24.
ResultTexts ResultRows(Transform* card) {
    ResultTexts texts;
    texts.earned = AmountRow(card, "RewardRow", "REWARD", 190.0f, 76);
    texts.total = AmountRow(card, "TotalRow", "TOTAL", 70.0f, 52);
    // The reward counts up from nothing as the card opens, and the total climbs by it.
    texts.earned->GetComponentInChildren<CountUpText>(true)->fromZeroOnShow = true;
    // The counter is linked to the reward text, so that row has to exist first. Passing true
    // includes inactive objects in the search, which is needed because the card is still hidden.
    texts.total->GetComponentInChildren<CountUpText>(true)->raisedBy = texts.earned;
    return texts;
}

// Menu and retry along the bottom of a result card; `withNext` adds next on the right.
void ResultButtons(Transform* card, Controller& controller, bool withNext) {
    const float y = -300.0f;
    const Vector2 size{320.0f, 130.0f};
    // Buttons are 320 wide. Three of them at -360, 0 and 360 leave gaps of 40; two at -200 and 200
    // leave a gap of 80 around the centre.
    const float spread = withNext ? 360.0f : 200.0f;
    Button* menu = CardButton(card, "MenuButton", "MENU", palette::kSkyBlue, {-spread, y}, size);
    menu->onClick.AddPersistentListener(&controller, &Controller::MainMenu);
    // Retry takes the middle when next is present and the right-hand place when it isn't.
    Button* retry = CardButton(card, "RetryButton", "RETRY", palette::kHotOrange, {withNext ? 0.0f : spread, y}, size);
    retry->onClick.AddPersistentListener(&controller, &Controller::RetryLevel);
    if (withNext) {
        Button* next = CardButton(card, "NextButton", "NEXT", palette::kLime, {spread, y}, size);
        next->onClick.AddPersistentListener(&controller, &Controller::NextLevel);
    }
}

void BuildLevelFail(Transform* panels, Controller& controller) {
    Modal m = MakeModal(panels, "LevelFailPanel", {1200.0f, 820.0f}, palette::kCherry, "LEVEL FAILED");
    const ResultTexts texts = ResultRows(m.card);
    // Added to the panel rather than to the label, because the panel is what gets switched on, and
    // that is what refreshes the text.
    auto* reason = m.panel->AddComponent<ResultCaption>();
    reason->failed = true;
    reason->caption = Label(m.card, "Reason", "", 60, palette::kWhite, AnchorPreset::MiddleCenter, {0.0f, -110.0f},
                            {1100.0f, 110.0f});
    // The rival message is far longer than "TIME UP!", so the size may drop from 60 to 36 to keep
    // it within 1100 units.
    reason->caption->resizeTextForBestFit = true;
    reason->caption->resizeTextMinSize = 36;
    reason->caption->resizeTextMaxSize = 60;
    // A failed level offers no way on to the next one, only menu and retry.
    ResultButtons(m.card, controller, false);
    Gameplay_UI& ui = controller.gameplay_UI;
    ui.levelFailedCoins = texts.earned;
    ui.levelFailTotal = texts.total;
    ui.levelFailPanel = m.panel;
}

void BuildLevelComplete(Transform* panels, Controller& controller) {
    Modal m = MakeModal(panels, "LevelCompletePanel", {1200.0f, 820.0f}, palette::kLime, "LEVEL COMPLETE!");
    const ResultTexts texts = ResultRows(m.card);
    // A won race names its place in the title ribbon.
    m.panel->AddComponent<ResultCaption>()->caption = m.card->Find("Title")->gameObject()->GetComponent<Text>();
    ResultButtons(m.card, controller, true);

    // The doubling offer sits in a frame of its own, which goes once the doubled reward is paid.
    GameObject* offer = Group(m.card, "DoubleRewardOffer");
    Button* doubleReward = CardButton(offer->transform(), "DoubleRewardButton", "2X REWARD", palette::kSunYellow,
                                      {0.0f, -110.0f}, {560.0f, 130.0f}, 60);
    // The search includes inactive children, since the panel is hidden while it is being built.
    doubleReward->GetComponentInChildren<Text>(true)->color = kInk;
    NoVideoNotice(doubleReward);
    // Kept on the panel, not on the offer group, so it isn't switched off together with the offer.
    auto* offers = m.panel->AddComponent<Tolva_OfferWall>();
    Rewarded_Videos_Properties coins;
    coins.rewardType = Rewarded_Videos_Properties::RewardType::coinsBoost;
    // Only the group is named as the offer's panel, which leaves the amounts and the buttons in
    // place when the offer goes.
    coins.rewardPanel = offer;
    coins.AdVideoBtn = doubleReward;
    offers->videosProperties.push_back(coins);

    Gameplay_UI& ui = controller.gameplay_UI;
    ui.levelCompleteCoins = texts.earned;
    ui.levelCompleteTotal = texts.total;
    ui.levelCompletePanel = m.panel;
}

void BuildGameComplete(Transform* panels, Controller& controller) {
    Modal m = MakeModal(panels, "GameCompletePanel", {1200.0f, 820.0f}, palette::kSunYellow, "ALL LEVELS CLEARED!");
    // As on the complete panel, a won race replaces the title with the place each time the panel
    // shows.
    m.panel->AddComponent<ResultCaption>()->caption = m.card->Find("Title")->gameObject()->GetComponent<Text>();
    Label(m.card, "Body", "YOU BEAT EVERY LEVEL OF THIS MODE", 44, palette::kSunYellow, AnchorPreset::MiddleCenter,
          {0.0f, -110.0f}, {1000.0f, 80.0f});
    const ResultTexts texts = ResultRows(m.card);
    // No next button: this panel ends the mode. It has no doubling offer either, and the line of
    // text takes that space.
    ResultButtons(m.card, controller, false);
    Gameplay_UI& ui = controller.gameplay_UI;
    ui.gameCompleteCoins = texts.earned;
    ui.gameCompleteTotal = texts.total;
    ui.gameCompletePanel = m.panel;
}

void BuildDoubleRewardCountdown(Transform* panels, Controller& controller) {
    Modal m = MakeModal(panels, "RewardedPanel", {1100.0f, 600.0f}, palette::kSunYellow, "DOUBLE YOUR REWARD!");
    // The countdown label is handed to the controller, so the text here is only what stands there
    // until it is first rewritten.
    controller.RewardedText = Label(m.card, "RewardedText", "GET 2X REWARD IN 3", 68, palette::kSunYellow,
                                    AnchorPreset::MiddleCenter, {0.0f, 20.0f}, {1000.0f, 120.0f});
    Button* noThanks =
        CardButton(m.card, "NoThanksButton", "NO THANKS", palette::kDeepBlue, {0.0f, -180.0f}, {500.0f, 120.0f}, 52);
    noThanks->onClick.AddPersistentListener(&controller, &Controller::SkipDoubleReward);
    controller.rewardedPanel = m.panel;
}

void BuildSuccessPopUp(Transform* panels, Controller& controller) {
    Modal m = MakeModal(panels, "RewardedInterSuccessPopUp", {900.0f, 520.0f}, palette::kLime, "REWARD DOUBLED!");
    Icon(m.card, "Coin", "coin", palette::kWhite, AnchorPreset::MiddleCenter, {0.0f, 40.0f}, {140.0f, 140.0f});
    Button* ok = CardButton(m.card, "CloseSuccessButton", "OK", palette::kLime, {0.0f, -160.0f}, {380.0f, 120.0f}, 60);
    ok->onClick.AddPersistentListener(&controller, &Controller::CloseSuccessPanel);
    // The controller's handler runs before the panel is hidden, the reverse of the skip button in
    // BuildRevive, where the next panel has to open after this one has gone.
    ok->onClick.AddPersistentSetActive(m.panel, false);
    controller.rewardedInterSuccessPopUp = m.panel;
}

void BuildControlsSelection(Transform* panels, Controller& controller, GameplayUIObjects& out) {
    Modal m = MakeModal(panels, "ControlsSelectionPanel", {1400.0f, 800.0f}, palette::kSkyBlue, "CHOOSE YOUR CONTROLS");
    // Makes a tall button with its caption moved to the bottom edge, leaving the upper part free
    // for icons. It finds the caption by the child name "Text", so it depends on MakeButton using
    // that name. Tiles 560 wide at -320 and 320 leave 80 units between them.
    auto tile = [&](std::string name, std::string_view label, Vector2 position) {
        Button* button = CardButton(m.card, std::move(name), label, palette::kDeepBlue, position, {560.0f, 480.0f}, 64);
        GameObject* text = button->transform()->Find("Text")->gameObject();
        Place(text, AnchorPreset::BottomStretch, {0.0f, 20.0f}, {0.0f, 100.0f});
        return button;
    };
    Button* buttons = tile("ChooseButtonsLayout", "BUTTONS", {-320.0f, -60.0f});
    Icon(buttons->transform(), "LeftIcon", "ui_arrow_left", palette::kWhite, AnchorPreset::MiddleCenter,
         {-110.0f, 60.0f}, {200.0f, 200.0f});
    Icon(buttons->transform(), "RightIcon", "ui_arrow_right", palette::kWhite, AnchorPreset::MiddleCenter,
         {110.0f, 60.0f}, {200.0f, 200.0f});
    // The listeners go in this order on both tiles: choose the layout, save, then close the panel.
    // Saving comes after the choice so that it deals with the new layout and not the previous one.
    buttons->onClick.AddPersistentListener(&controller, &Controller::RightControls);
    buttons->onClick.AddPersistentListener(&controller, &Controller::SaveControls);
    buttons->onClick.AddPersistentSetActive(m.panel, false);

    Button* wheel = tile("ChooseWheelLayout", "WHEEL", {320.0f, -60.0f});
    Icon(wheel->transform(), "WheelIcon", "ui_steering_wheel", palette::kWhite, AnchorPreset::MiddleCenter,
         {0.0f, 60.0f}, {280.0f, 280.0f});
    wheel->onClick.AddPersistentListener(&controller, &Controller::LeftControls);
    wheel->onClick.AddPersistentListener(&controller, &Controller::SaveControls);
    wheel->onClick.AddPersistentSetActive(m.panel, false);

    // The panel and its two buttons are returned through `out` rather than stored in the
    // controller, so showing the panel is up to whoever holds that result.
    out.controlsSelectionPanel = m.panel;
    out.chooseButtonsLayout = buttons;
    out.chooseWheelLayout = wheel;
}

void BuildLoading(Transform* panels, Controller& controller) {
    // Opaque and last: it covers the level while the next scene loads.
    GameObject* loading = FullPanel(panels, "LoadingPanel", palette::kWhite);
    // The panel's white tint leaves the picture's own colours unchanged.
    loading->GetComponent<Image>()->sprite = Textures::Get("menu_backdrop");
    Label(loading->transform(), "Title", "LOADING...", 110, palette::kSunYellow, AnchorPreset::MiddleCenter,
          {0.0f, 80.0f}, {1400.0f, 160.0f});
    // ProgressBar returns the fill, not the whole bar, and the controller gets that part to move
    // as loading goes on.
    controller.gameplay_UI.loadingBarFill = ProgressBar(loading->transform(), "LoadingBar", AnchorPreset::BottomCenter,
                                                        {0.0f, 180.0f}, {1200.0f, 64.0f}, palette::kHotOrange);
    loading->SetActive(false);
    controller.gameplay_UI.loadingPanel = loading;
}

// The run's time on a result card, between the amounts and what lies below them.
Text* RunTimeRow(const Ref<GameObject>& panel) {
    // Follows the names MakeModal gives its children, so renaming "Frame" or "Card" there breaks
    // this lookup. It needs a panel made by MakeModal.
    Transform* card = panel->transform()->Find("Frame")->Find("Card");
    // Centred at -12 and 62 high, the row covers 19 to -43. That just fits between the total row,
    // which ends at 24, and the doubling button, which starts at -45.
    Text* time = Label(card, "RunTime", "", 46, palette::kSunYellow, AnchorPreset::MiddleCenter, {0.0f, -12.0f},
                       {1000.0f, 62.0f});
    time->raycastTarget = false;
    return time;
}

} // namespace

// Builds the HUD first and the panels second, fills the controller's references on the way and
// returns the remaining handles. Each call creates two new canvases, and the controller's fields
// then point to the newest ones.
GameplayUIObjects BuildGameplayUI(Tolva_GameController& controller) {
    GameplayUIObjects out;
    out.hudCanvas = MakeCanvas("GameplayHUD", kHudOrder);
    BuildHud(out.hudCanvas->transform(), controller, out);

    out.panelCanvas = MakeCanvas("GameplayPanels", kPanelOrder);
    Transform* panels = out.panelCanvas->transform();
    // Sibling order is draw order: later panels open over earlier ones (the success pop-up over the
    // complete panel it shows with, the loading panel over everything).
    BuildChance(panels, controller);
    BuildInstruction(panels, controller);
    BuildPause(panels, controller);
    BuildRevive(panels, controller);
    BuildLevelFail(panels, controller);
    BuildLevelComplete(panels, controller);
    BuildGameComplete(panels, controller);
    BuildDoubleRewardCountdown(panels, controller);
    BuildSuccessPopUp(panels, controller);
    BuildControlsSelection(panels, controller, out);
    BuildLoading(panels, controller);
    // Reads the panels back from the controller, so both rows have to be added after
    // BuildLevelComplete and BuildGameComplete have stored them there.
    out.levelCompleteRunTime = RunTimeRow(controller.gameplay_UI.levelCompletePanel);
    out.gameCompleteRunTime = RunTimeRow(controller.gameplay_UI.gameCompletePanel);
    return out;
}

// Separate from BuildGameplayUI so that a level without rivals can do without the badge. Call it
// afterwards, with that function's result, because it needs the HUD canvas. At 300 below the top
// it clears the layout buttons, which end at 275.
void BuildRacePositionBadge(const GameplayUIObjects& ui) {
    // Room for "10 / 12" beside the caption, so the place never runs into it.
    GameObject* badge = Panel(ui.hudCanvas->transform(), "RacePositionBadge", AnchorPreset::TopLeft, {30.0f, -300.0f},
                              {380.0f, 120.0f}, palette::kNight);
    badge->GetComponent<Image>()->raycastTarget = false;
    Label(badge->transform(), "Caption", "POS", 40, palette::kWhite, AnchorPreset::MiddleLeft, {20.0f, 0.0f},
          {115.0f, 90.0f}, TextAnchor::MiddleLeft);
    // The box runs from 140 to 360 and the caption ends at 135, so the two never overlap. The text
    // starts empty and is left to RacePosition, which gets it below.
    Text* place = Label(badge->transform(), "Position", "", 68, palette::kSunYellow, AnchorPreset::MiddleRight,
                        {-20.0f, 0.0f}, {220.0f, 100.0f}, TextAnchor::MiddleRight);
    badge->AddComponent<RacePosition>()->positionText = place;
}

} // namespace tolva
