// The scenes a launch passes through before play: the consent dialog, the splash and the main menu.

#include "content/entry_scenes.hpp"

#include "content/keyboard_shortcuts.hpp"
#include "content/process_services.hpp"
#include "content/sound_bank.hpp"
#include "content/textures.hpp"
#include "content/ui_kit.hpp"
#include "core/scenes.hpp"
#include "frontend/tolva_consent_script.hpp"
#include "frontend/tolva_logo.hpp"
#include "frontend/tolva_main_menu.hpp"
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
constexpr const char* kStorePageLink = "https://tolvastunts.example.com/store";
constexpr const char* kDeveloperPageLink = "https://tolvastunts.example.com/games";

// What every menu scene starts with: the services, the shortcuts, a camera and a canvas with the
// striped backdrop. Returns the canvas.
GameObject* MenuScene() {
    BuildProcessServices();
    AddKeyboardShortcuts();
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags = ClearFlags::SolidColor;
    camera->backgroundColor = palette::kDeepBlue;
    RenderSettings::skybox.reset();
    RenderSettings::fog = false;
    GameObject* canvas = MakeCanvas("Canvas");
    FullPanel(canvas->transform(), "Backdrop", palette::kWhite)->GetComponent<Image>()->sprite =
        Textures::Get("menu_backdrop");
    return canvas;
}

void BuildConsent() {
    GameObject* canvas = MenuScene();

    GameObject* root = GameObject::Create<RectTransform>("Consent", canvas->transform());
    static_cast<RectTransform*>(root->transform())->Stretch();
    auto* consent = root->AddComponent<Tolva_ConsentScript>();
    consent->PrivacyPolicyLink = kPrivacyPolicyLink;
    consent->TermConditionsLink = kTermsLink;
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
    Button* privacy = MakeButton(card->transform(), "PrivacyPolicy", "Privacy Policy", palette::kDeepBlue,
                                 AnchorPreset::MiddleCenter, {-280, -110}, {480, 90}, 34);
    privacy->onClick.AddPersistentListener(consent, &Tolva_ConsentScript::openPrivacyPolicy);
    Button* terms = MakeButton(card->transform(), "TermsAndConditions", "Terms & Conditions", palette::kDeepBlue,
                               AnchorPreset::MiddleCenter, {280, -110}, {480, 90}, 34);
    terms->onClick.AddPersistentListener(consent, &Tolva_ConsentScript::openTermPolicy);
    Button* yes = MakeButton(card->transform(), "Yes", "Yes", palette::kLime, AnchorPreset::BottomCenter,
                             {210, 50}, {360, 130}, 56);
    yes->onClick.AddPersistentListener(consent, &Tolva_ConsentScript::Yes);
    Button* no = MakeButton(card->transform(), "No", "No", palette::kCherry, AnchorPreset::BottomCenter,
                            {-210, 50}, {360, 130}, 56);
    no->onClick.AddPersistentListener(consent, &Tolva_ConsentScript::No);
}

void BuildSplash() {
    GameObject* canvas = MenuScene();
    GameObject* logo = Panel(canvas->transform(), "SplashImage", AnchorPreset::MiddleCenter, {0, 80}, {760, 760},
                             palette::kWhite);
    logo->AddComponent<Tolva_Logo>();
    Image* splashImage = logo->GetComponent<Image>();
    splashImage->sprite = Textures::Get("splash_badge");
    splashImage->preserveAspect = true;
    Label(canvas->transform(), "Title", "TOLVA STUNTS", 110, palette::kSunYellow, AnchorPreset::BottomCenter,
          {0, 250}, {1400, 140});
    Image* bar = ProgressBar(canvas->transform(), "LoadingBar", AnchorPreset::BottomCenter, {0, 120}, {1000, 48},
                             palette::kHotOrange);

    GameObject* music = GameObject::Create("BackgroundMusic");
    auto* source = music->AddComponent<AudioSource>();
    source->clip = SoundBank::Get(SoundBank::kMusicMenu);
    source->loop = true;
    source->playOnAwake = false;
    source->volume = 0.6f;

    GameObject* controller = GameObject::Create("SplashScreen");
    auto* splash = controller->AddComponent<Tolva_SplashScreen>();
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

void BuildMainMenu() {
    GameObject* canvas = MenuScene();

    GameObject* controllerObject = GameObject::Create("MainMenu");
    auto* menu = controllerObject->AddComponent<Tolva_MainMenu>();
    menu->storePageLink = kStorePageLink;
    menu->developerPageLink = kDeveloperPageLink;
    // Until the garage exists, Play goes straight to the first stunt mode.
    menu->NextScene = SceneManager::IsRegistered(SceneName(Scenes::MyPlayerSelection)) ? Scenes::MyPlayerSelection
                                                                                       : Scenes::MyGamePlayGT;
    const bool canPlay = SceneManager::IsRegistered(SceneName(menu->NextScene));
    auto* click = controllerObject->AddComponent<AudioSource>();
    click->clip = SoundBank::Get(SoundBank::kClick);
    click->playOnAwake = false;
    menu->defaultBtn_SFX = click;

    GameObject* menuPanel = GameObject::Create<RectTransform>("MenuPanel", canvas->transform());
    static_cast<RectTransform*>(menuPanel->transform())->Stretch();
    menu->menu_UI.menuPanel = menuPanel;
    Label(menuPanel->transform(), "Title", "TOLVA STUNTS", 120, palette::kSunYellow, AnchorPreset::TopCenter,
          {0, -150}, {1500, 160});
    GameObject* coins = Panel(menuPanel->transform(), "Coins", AnchorPreset::TopRight, {-220, -70}, {360, 90},
                              palette::kNight);
    Panel(coins->transform(), "CoinIcon", AnchorPreset::MiddleLeft, {50, 0}, {64, 64}, palette::kWhite)
        ->GetComponent<Image>()
        ->sprite = Textures::Get("coin");
    menu->menu_UI.totalCoins = Label(coins->transform(), "TotalCoins", "0", 48, palette::kSunYellow,
                                     AnchorPreset::MiddleCenter, {30, 0}, {240, 80});
    Button* play = MakeButton(menuPanel->transform(), "Play", "PLAY", palette::kLime, AnchorPreset::MiddleCenter,
                              {0, -40}, {520, 170}, 80);
    play->onClick.AddPersistentListener(menu, &Tolva_MainMenu::PlayBtn);
    play->interactable = canPlay;
    Button* sound = MakeButton(menuPanel->transform(), "Sound", "SOUND", palette::kHotOrange,
                               AnchorPreset::BottomLeft, {200, 110}, {300, 110}, 40);
    sound->onClick.AddPersistentListener(menu, &Tolva_MainMenu::AdjustSound);
    Button* rate = MakeButton(menuPanel->transform(), "RateUs", "RATE US", palette::kDeepBlue,
                              AnchorPreset::BottomRight, {-200, 110}, {300, 110}, 40);
    rate->onClick.AddPersistentListener(menu, &Tolva_MainMenu::RateUs);
    Button* exit = MakeButton(menuPanel->transform(), "Exit", "EXIT", palette::kCherry, AnchorPreset::BottomCenter,
                              {0, 110}, {300, 110}, 40);
    exit->onClick.AddPersistentListener(menu, &Tolva_MainMenu::Exit);

    GameObject* loading = FullPanel(canvas->transform(), "LoadingPanel", palette::kNight);
    Label(loading->transform(), "Loading", "LOADING...", 80, palette::kWhite, AnchorPreset::MiddleCenter, {0, 80},
          {1000, 120});
    menu->menu_UI.fillBar = ProgressBar(loading->transform(), "LoadingBar", AnchorPreset::MiddleCenter, {0, -60},
                                        {1000, 48}, palette::kHotOrange);
    menu->menu_UI.loadingPanel = loading;
    loading->SetActive(false);
}

} // namespace

void RegisterEntryScenes() {
    SceneManager::Register(std::string(kFirstSceneName), BuildConsent);
    SceneManager::Register(std::string(SceneName(Scenes::MySplashScreen)), BuildSplash);
    SceneManager::Register(std::string(SceneName(Scenes::MyMainMenu)), BuildMainMenu);
}

} // namespace tolva
