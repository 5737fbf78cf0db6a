// The scenes a launch passes through before play: the consent dialog and the splash.

#include "content/entry_scenes.hpp"

#include "content/front_end_ui.hpp"

#include "content/keyboard_shortcuts.hpp"
#include "content/process_services.hpp"
#include "content/sound_bank.hpp"
#include "content/textures.hpp"
#include "content/ui_kit.hpp"
#include "core/scenes.hpp"
#include "frontend/tolva_consent_script.hpp"
#include "frontend/tolva_logo.hpp"
#include "frontend/tolva_splash_screen.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/render_settings.hpp"

namespace tolva {

namespace {

using namespace ui;

// Addresses the screens open; settings of the build, not code.
constexpr const char* kPrivacyPolicyLink = "https://tolvastunts.example.com/privacy";
constexpr const char* kTermsLink = "https://tolvastunts.example.com/terms";

// Builds the scene in which the script on the root decides whether to show the dialog. The buttons
// call back into that script, so it is added before them.
void BuildConsent() {
    GameObject* canvas = MenuScene();

    // The script sits on this root and not on the dialog, so hiding the dialog leaves the object
    // that carries the script active.
    GameObject* root = GameObject::Create<RectTransform>("Consent", canvas->transform());
    static_cast<RectTransform*>(root->transform())->Stretch();
    auto* consent = root->AddComponent<Tolva_ConsentScript>();
    consent->PrivacyPolicyLink = kPrivacyPolicyLink;
    consent->TermConditionsLink = kTermsLink;
    // This goes through the same SceneName call that RegisterEntryScenes uses for the splash, so
    // the name to load and the registered name cannot drift apart.
    consent->SplashScreen = std::string(SceneName(Scenes::MySplashScreen));

    // The dialog is the script's first child; it stays hidden until the script decides to show it.
    GameObject* dialog = FullPanel(root->transform(), "Dialog", palette::kShade);
    dialog->SetActive(false);
    GameObject* card = Panel(dialog->transform(), "Card", AnchorPreset::MiddleCenter, {0, 0}, {1240, 760},
                             palette::kNight);
    // Top to bottom without overlap: title, text, the two links, then the answers.
    Label(card->transform(), "Title", "PRIVACY & TERMS", 72, palette::kSunYellow, AnchorPreset::TopCenter,
          {0, -60}, {1100, 110});
    Label(card->transform(), "Body",
          "Tolva Stunts keeps your progress on this device and sends anonymous usage events to improve the "
          "game. Ads help keep it free. Please read our Privacy Policy and Terms & Conditions. Do you accept "
          "them?",
          38, palette::kWhite, AnchorPreset::MiddleCenter, {0, 75}, {1080, 240}, TextAnchor::MiddleCenter,
          FontStyle::Normal);
    // The two links share a row: their positions are 560 apart and each is 480 wide, which leaves
    // a gap of 80. A wider button needs both x values moved.
    Button* privacy = MakeButton(card->transform(), "PrivacyPolicy", "Privacy Policy", palette::kDeepBlue,
                                 AnchorPreset::MiddleCenter, {-280, -110}, {480, 90}, 34);
    privacy->onClick.AddPersistentListener(consent, &Tolva_ConsentScript::openPrivacyPolicy);
    Button* terms = MakeButton(card->transform(), "TermsAndConditions", "Terms & Conditions", palette::kDeepBlue,
                               AnchorPreset::MiddleCenter, {280, -110}, {480, 90}, 34);
    terms->onClick.AddPersistentListener(consent, &Tolva_ConsentScript::openTermPolicy);
    // Yes is created first but stands on the right, at x 210 against -210 for No. At 360 wide
    // each, the two answers keep a gap of 60.
    Button* yes = MakeButton(card->transform(), "Yes", "Yes", palette::kLime, AnchorPreset::BottomCenter,
                             {210, 50}, {360, 130}, 56);
    yes->onClick.AddPersistentListener(consent, &Tolva_ConsentScript::Yes);
    Button* no = MakeButton(card->transform(), "No", "No", palette::kCherry, AnchorPreset::BottomCenter,
                            {-210, 50}, {360, 130}, 56);
    no->onClick.AddPersistentListener(consent, &Tolva_ConsentScript::No);
}

// Builds the splash in the order its controller needs: the picture, the bar and the music source
// exist first, then the controller gets pointers to them through splashProps.
void BuildSplash() {
    GameObject* canvas = MenuScene();
    AddFrameCounter();
    GameObject* logo = Panel(canvas->transform(), "SplashImage", AnchorPreset::MiddleCenter, {0, 80}, {760, 760},
                             palette::kWhite);
    logo->AddComponent<Tolva_Logo>();
    Image* splashImage = logo->GetComponent<Image>();
    splashImage->sprite = Textures::Get("splash_badge");
    // Keeps the badge's own proportions if its texture is not square like the 760 by 760 panel.
    splashImage->preserveAspect = true;
    Label(canvas->transform(), "Title", "TOLVA STUNTS", 110, palette::kSunYellow, AnchorPreset::BottomCenter,
          {0, 250}, {1400, 140});
    Image* bar = ProgressBar(canvas->transform(), "LoadingBar", AnchorPreset::BottomCenter, {0, 120}, {1000, 48},
                             palette::kHotOrange);

    GameObject* music = GameObject::Create("BackgroundMusic");
    auto* source = music->AddComponent<AudioSource>();
    source->clip = SoundBank::Get(SoundBank::kMusicMenu);
    source->loop = true;
    // The source does not start by itself; it is handed to the splash controller below together
    // with playBgMusic.
    source->playOnAwake = false;
    source->volume = sound_mix::kMenuMusic;

    GameObject* controller = GameObject::Create("SplashScreen");
    auto* splash = controller->AddComponent<Tolva_SplashScreen>();
    // These fields are filled after AddComponent has returned, so code the script runs during that
    // call would still see the defaults.
    splash->splashProps.splashImage = splashImage;
    splash->splashProps.fillBar = bar;
    splash->splashProps.canBlink = true;
    splash->splashProps.blinkType = BlinkType::onlyOnce;
    splash->splashProps.blinkSpeed = 0.5f;
    splash->splashProps.waitTime = 4.0f;
    splash->splashProps.nextScene = Scenes::MyMainMenu;
    splash->splashProps.playBgMusic = true;
    splash->splashProps.bgMusic = source;
    splash->splashProps.sameBGMInNextScene = true;
}

} // namespace

// Callers add their widgets to the returned canvas. A screen that uses ui::AddMenuShortcuts does
// so after this call, because that function does nothing when it finds no object named
// KeyboardShortcuts.
GameObject* MenuScene() {
    BuildProcessServices();
    AddKeyboardShortcuts();
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags = ClearFlags::SolidColor;
    camera->backgroundColor = ui::palette::kDeepBlue;
    // Render settings are static and shared between scenes, so a sky or fog set by an earlier
    // scene has to be cleared here or it would carry over into the menu.
    RenderSettings::skybox.reset();
    RenderSettings::fog = false;
    GameObject* canvas = ui::MakeCanvas("Canvas");
    // The backdrop goes on the canvas before it is returned, so everything a caller adds comes
    // later in child order and lies over it.
    ui::FullPanel(canvas->transform(), "Backdrop", ui::palette::kWhite)->GetComponent<Image>()->sprite =
        Textures::Get("menu_backdrop");
    return canvas;
}

// Hands over the build functions without calling them, so no object is made here. The consent
// scene takes kFirstSceneName, the splash the name that BuildConsent gives its script.
void RegisterEntryScenes() {
    SceneManager::Register(std::string(kFirstSceneName), BuildConsent);
    SceneManager::Register(std::string(SceneName(Scenes::MySplashScreen)), BuildSplash);
}

} // namespace tolva
