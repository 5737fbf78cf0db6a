// The main menu: coins, the player's profile, Play, and the panels over it (profile, settings, help,
// store, exit, the coin-bonus offer and the loading bar).

#include "content/front_end_scenes.hpp"

#include "content/entry_scenes.hpp"
#include "content/front_end_ui.hpp"
#include "content/sound_bank.hpp"
#include "content/textures.hpp"
#include "core/scenes.hpp"
#include "frontend/auto_type.hpp"
#include "frontend/game_link.hpp"
#include "frontend/profile_name.hpp"
#include "frontend/random_activate.hpp"
#include "frontend/tolva_main_menu.hpp"
#include "frontend/tolva_store_manager.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/input_field.hpp"
#include "stunt/tolva_offer_wall.hpp"

namespace tolva {

namespace {

using namespace ui;

// Addresses the menu opens; settings of the build, not code.
constexpr const char* kStorePageLink = "https://tolvastunts.example.com/store";
constexpr const char* kDeveloperPageLink = "https://tolvastunts.example.com/games";
// Goes to a GameLink on the help card, while the two links above are handed to the menu object in
// BuildMainMenu.
constexpr const char* kWebsiteLink = "https://tolvastunts.example.com";

// A driving tip under the Play button, a different one on each visit.
void BuildTips(Transform* menuPanel) {
    GameObject* tips = GameObject::Create<RectTransform>("Tips", menuPanel);
    Place(tips, AnchorPreset::BottomCenter, {0, 260}, {1300, 70});
    tips->layer = 5;
    auto* pick = tips->AddComponent<RandomActivate>();
    const char* texts[] = {"TIP: hold your speed into a loop, and keep the nitro for the long straights.",
                           "TIP: land a jump with the wheels straight to keep your speed.",
                           "TIP: win a level to open the next one and a new sky.",
                           "TIP: faster cars wait in the garage. Coins buy them, videos unlock some."};
    // The bound is written out by hand: a fifth text needs it raised to 5, and a bound beyond the
    // array's length would read past its end.
    for (int i = 0; i < 4; ++i) {
        // All the tips are placed on the same spot, so they can be read only while a single one is
        // active. That choice is left to RandomActivate, which gets each label through its list.
        Text* tip = Label(tips->transform(), "Tip" + std::to_string(i + 1), texts[i], 32, palette::kWhite,
                          AnchorPreset::MiddleCenter, {0, 0}, {1300, 70}, TextAnchor::MiddleCenter, FontStyle::Italic);
        pick->btnsList.emplace_back(tip->gameObject());
    }
}

// Makes a click on the button switch the panel off, without a method of the menu. It adds a
// listener and replaces none, so a button can do other work on the same click, as CANCEL in the
// settings does.
void Hide(Button* button, GameObject* panel) {
    button->onClick.AddPersistentSetActive(panel, false);
}

// Builds the profile card: the current picture, the name field, a row of pictures to pick from and
// SAVE. The widgets the menu has to reach later are stored in menu_UI, while the clicks go
// straight to SelectAvatar and CreateProfile.
void BuildProfilePanel(Tolva_MainMenu* menu, Transform* canvas, CanvasGroup* screen) {
    // The profile panel replaces the menu panel while it is open (ShowProfile and CreateProfile swap them).
    GameObject* panel = Overlay(canvas, "ProfilePanel", screen);
    menu->menu_UI.profilePanel = panel;
    GameObject* card = DialogCard(panel->transform(), "YOUR PROFILE", {1500, 860});
    Transform* c = card->transform();

    GameObject* avatarFrame = Panel(c, "Avatar", AnchorPreset::MiddleLeft, {80, 40}, {300, 300}, palette::kWhite);
    avatarFrame->GetComponent<Image>()->preserveAspect = true;
    // The picture list must not be empty, because front() on an empty vector is undefined. The
    // same holds for the badge in BuildMainMenu.
    avatarFrame->GetComponent<Image>()->sprite = AvatarPictures().front();
    menu->menu_UI.ReplaceableAvatar = avatarFrame->GetComponent<Image>();

    Label(c, "NameLabel", "NAME", 40, palette::kWhite, AnchorPreset::MiddleCenter, {120, 200}, {800, 60},
          TextAnchor::MiddleLeft);
    GameObject* field = Panel(c, "NameField", AnchorPreset::MiddleCenter, {200, 120}, {960, 110},
                              Color::FromBytes(245, 245, 245));
    auto* input = field->AddComponent<InputField>();
    // The limit is a shared constant, not a number of its own, so the field follows when the
    // permitted length of a name changes.
    input->characterLimit = kProfileNameMaxCharacters;
    input->contentType = ContentType::Standard;
    input->textComponent = Label(field->transform(), "Text", "", 52, palette::kDeepBlue, AnchorPreset::MiddleCenter,
                                 {0, 0}, {900, 100}, TextAnchor::MiddleLeft);
    input->placeholder = Label(field->transform(), "Placeholder", "Type your name", 48,
                               Color::FromBytes(140, 140, 150), AnchorPreset::MiddleCenter, {0, 0}, {900, 100},
                               TextAnchor::MiddleLeft, FontStyle::Italic);
    // The menu keeps the Text that displays the typing, not the InputField. If the field is ever
    // given another textComponent, this reference has to be set again.
    menu->menu_UI.inputName = input->textComponent.get();

    Label(c, "AvatarLabel", "PICK YOUR DRIVER", 40, palette::kWhite, AnchorPreset::MiddleCenter, {120, 20},
          {800, 60}, TextAnchor::MiddleLeft);
    const std::vector<TexturePtr>& avatars = AvatarPictures();
    for (int i = 0; i < static_cast<int>(avatars.size()); ++i) {
        // The pictures are 150 wide and 170 apart, which leaves 20 between them: centres at -225,
        // -55, 115 and so on. The row does not wrap. On a card 1500 wide the sixth picture,
        // centred at 625, still fits, but a seventh at 795 would lie past the edge at 750.
        Button* pick = MakeButton(c, "Avatar" + std::to_string(i + 1), "", palette::kWhite, AnchorPreset::MiddleCenter,
                                  {-225.0f + 170.0f * static_cast<float>(i), -100}, {150, 150});
        pick->GetComponent<Image>()->sprite = avatars[static_cast<std::size_t>(i)];
        // The click carries the picture's index, not the picture. It means the right one only as
        // long as the menu's playerAvatars has the same order, which is why BuildMainMenu fills
        // that from AvatarPictures() too.
        pick->onClick.AddPersistentListener(menu, &Tolva_MainMenu::SelectAvatar, i);
    }
    Button* save = MakeButton(c, "SaveProfile", "SAVE", palette::kLime, AnchorPreset::BottomCenter, {0, 100},
                              {420, 130}, 56);
    save->onClick.AddPersistentListener(menu, &Tolva_MainMenu::CreateProfile);
}

// Builds the settings card with its switches, the choice of controls and the reset question. The
// indicators go into the menu's settingsProps, but the panel itself is returned, because the
// caller needs it for the SETTINGS button.
GameObject* BuildSettingsPanel(Tolva_MainMenu* menu, Transform* canvas, CanvasGroup* screen) {
    GameObject* panel = Overlay(canvas, "SettingsPanel", screen);
    GameObject* card = DialogCard(panel->transform(), "SETTINGS", {1400, 900});
    // The card gets a group of its own for the reset question, whose Overlay is given this group
    // in place of the menu's. The question covers the settings, so it is the settings that must
    // stop taking input, not just the menu beneath them.
    auto* cardGroup = card->AddComponent<CanvasGroup>();
    Transform* c = card->transform();
    Settings_Props& props = menu->settingsProps;
    // A switch wears its state: its face is the lit ON or the red OFF, so what it does next is plain.
    // Vibration shows no state (a desktop cannot vibrate), so its switch keeps a plain face.
    const auto row = [&](const char* name, const char* label, float y, void (Tolva_MainMenu::*toggle)(),
                         Ref<GameObject>& on, Ref<GameObject>& off, bool showsState) {
        Label(c, std::string(name) + "Label", label, 46, palette::kWhite, AnchorPreset::MiddleCenter, {-330, y},
              {500, 90}, TextAnchor::MiddleLeft);
        Button* button = MakeButton(c, name, showsState ? "" : "SWITCH", palette::kDeepBlue,
                                    AnchorPreset::MiddleCenter, {130, y}, {300, 100}, 40);
        button->onClick.AddPersistentListener(menu, toggle);
        // Two layouts come from this choice. With showsState the indicators are children of the
        // button and are stretched over it below. Otherwise they are children of the card at x =
        // 420, to the right of a button that spans -20 to 280 and keeps the word SWITCH.
        Transform* face = showsState ? button->transform() : c;
        const Vector2 at = showsState ? Vector2{0, 0} : Vector2{420, y};
        // The parameters on and off are references to fields of settingsProps, so this assignment
        // is also what gives the menu its handles to the indicators.
        on = Indicator(face, std::string(name) + "On", "ON", palette::kLime, at);
        off = Indicator(face, std::string(name) + "Off", "OFF", palette::kCherry, at);
        if (showsState) {
            static_cast<RectTransform*>(on->transform())->Stretch();
            static_cast<RectTransform*>(off->transform())->Stretch();
        }
    };
    // The rows step down by 110, from 260 to -70, and the buttons are 100 high, so 10 stays free
    // between them. The next step, -180, is taken by the controls, so one more row means moving
    // what lies below.
    row("Sound", "SOUND", 260, &Tolva_MainMenu::AdjustSound, props.soundOn, props.soundOff, true);
    row("Music", "MUSIC", 150, &Tolva_MainMenu::AdjustMusic, props.musicOn, props.musicOff, true);
    row("Vibration", "VIBRATION", 40, &Tolva_MainMenu::AdjustVibration, props.vibrationOn, props.vibrationOff,
        false);
    row("Ghosts", "GHOST CAR", -70, &Tolva_MainMenu::AdjustGhosts, props.ghostsOn, props.ghostsOff, true);

    Label(c, "ControlsLabel", "CONTROLS", 46, palette::kWhite, AnchorPreset::MiddleCenter, {-330, -180}, {500, 90},
          TextAnchor::MiddleLeft);
    // BUTTONS belongs to the right-hand names and WHEEL to the left-hand ones, both for the clicks
    // and for the bars below. Swapping one half of that pairing alone would put the lit bar under
    // the wrong button.
    Button* buttons = MakeButton(c, "ButtonControls", "BUTTONS", palette::kDeepBlue, AnchorPreset::MiddleCenter,
                                 {60, -180}, {300, 100}, 40);
    buttons->onClick.AddPersistentListener(menu, &Tolva_MainMenu::RightControls);
    Button* wheel = MakeButton(c, "WheelControls", "WHEEL", palette::kDeepBlue, AnchorPreset::MiddleCenter,
                               {390, -180}, {300, 100}, 40);
    wheel->onClick.AddPersistentListener(menu, &Tolva_MainMenu::LeftControls);
    // Each layout's button wears a bar underneath: lit for the chosen one.
    props.rightControlOn = Panel(buttons->transform(), "Chosen", AnchorPreset::BottomCenter, {0, -14}, {260, 12},
                                 palette::kSunYellow);
    // This bar has the same place and size as the lit one, so the menu has to show one of the pair
    // and hide the other.
    props.rightControlOff = Panel(buttons->transform(), "NotChosen", AnchorPreset::BottomCenter, {0, -14},
                                  {260, 12}, Color::FromBytes(60, 60, 80));
    props.leftControlOn = Panel(wheel->transform(), "Chosen", AnchorPreset::BottomCenter, {0, -14}, {260, 12},
                                palette::kSunYellow);
    props.leftControlOff = Panel(wheel->transform(), "NotChosen", AnchorPreset::BottomCenter, {0, -14}, {260, 12},
                                 Color::FromBytes(60, 60, 80));

    Button* reset = MakeButton(c, "ResetProgress", "RESET PROGRESS", palette::kCherry, AnchorPreset::BottomLeft,
                               {60, 60}, {420, 110}, 38);
    // The click does not open the question by a listener of its own. ResetSaveData is called, and
    // the question reaches the menu through ResetConfirmPanel at the end of this function. Only
    // the second button, RESET, is bound to ConfirmResetSaveData.
    reset->onClick.AddPersistentListener(menu, &Tolva_MainMenu::ResetSaveData);
    // Done keeps the changes; Cancel puts back what the settings were when the panel opened.
    Button* cancel = MakeButton(c, "CancelSettings", "CANCEL", palette::kHotOrange, AnchorPreset::BottomRight,
                                {-380, 60}, {300, 110}, 44);
    // CANCEL carries two listeners, this one and the hiding one, while DONE carries only the
    // hiding one. That difference is all that separates dropping the changes from keeping them, so
    // a new way to close the panel has to choose between the two.
    cancel->onClick.AddPersistentListener(menu, &Tolva_MainMenu::HideSettingsPopup);
    Hide(cancel, panel);
    Button* done = MakeButton(c, "CloseSettings", "DONE", palette::kLime, AnchorPreset::BottomRight, {-60, 60},
                              {300, 110}, 44);
    Hide(done, panel);

    // Over the settings, which take no input while it asks.
    GameObject* confirm = Overlay(panel->transform(), "ResetConfirmPanel", cardGroup);
    GameObject* confirmCard = DialogCard(confirm->transform(), "RESET PROGRESS?", {1200, 600});
    Label(confirmCard->transform(), "Body", "All coins, cars, levels and your profile will be lost.", 44,
          palette::kWhite, AnchorPreset::MiddleCenter, {0, 30}, {1050, 160}, TextAnchor::MiddleCenter,
          FontStyle::Normal);
    Button* yes = MakeButton(confirmCard->transform(), "ConfirmReset", "RESET", palette::kCherry,
                             AnchorPreset::BottomCenter, {210, 90}, {340, 120}, 48);
    yes->onClick.AddPersistentListener(menu, &Tolva_MainMenu::ConfirmResetSaveData);
    Button* no = MakeButton(confirmCard->transform(), "KeepProgress", "KEEP", palette::kLime,
                            AnchorPreset::BottomCenter, {-210, 90}, {340, 120}, 48);
    // KEEP closes only the question, so the player is back in the settings with the panel still
    // open.
    Hide(no, confirm);
    menu->ResetConfirmPanel = confirm;
    return panel;
}

// Builds the help card and the exit question. Neither is opened from here: both are stored in
// menu_UI, where BuildMainMenu picks them up for the HELP and EXIT buttons.
void BuildHelpAndExit(Tolva_MainMenu* menu, Transform* canvas, CanvasGroup* screen) {
    GameObject* help = Overlay(canvas, "HelpScreen", screen);
    GameObject* helpCard = DialogCard(help->transform(), "HOW TO PLAY", {1500, 860});
    Text* body = Label(helpCard->transform(), "Body", "", 40, palette::kWhite, AnchorPreset::MiddleCenter, {0, 20},
                       {1360, 520}, TextAnchor::MiddleCenter, FontStyle::Normal);
    // Typed out afresh each time the help opens, also while the game stands still.
    auto* typing = body->gameObject()->AddComponent<AutoType>();
    typing->isOnEnable = true;
    typing->unscaleTime = true;
    typing->typingSpeed = 0.012f;
    typing->instructionText = body;
    // The text goes to the typing component, and the label above starts empty. Text given to the
    // label would stand there in full before the typing began.
    typing->typingInfo = "Pick a car in the garage, then a mode, a level and a sky.\n"
                         "Arrows or WASD drive and steer, Space holds the nitro, Esc pauses.\n"
                         "Reach the finish before the clock runs out: winning pays coins and opens the next level.\n"
                         "Spend coins on faster cars and on special event levels.";
    Hide(MakeButton(helpCard->transform(), "CloseHelp", "GOT IT", palette::kLime, AnchorPreset::BottomCenter,
                    {220, 90}, {380, 120}, 48),
         help);
    Button* website = MakeButton(helpCard->transform(), "Website", "OUR WEBSITE", palette::kDeepBlue,
                                 AnchorPreset::BottomCenter, {-220, 90}, {380, 120}, 44);
    // The link component sits on the button it serves, holds the address and is the target of the
    // click, so the menu object takes no part in it.
    auto* link = website->gameObject()->AddComponent<GameLink>();
    link->gameLink = kWebsiteLink;
    website->onClick.AddPersistentListener(link, &GameLink::OpenLink);
    menu->menu_UI.HelpScreen = help;

    GameObject* exit = Overlay(canvas, "ExitDialogue", screen);
    GameObject* exitCard = DialogCard(exit->transform(), "LEAVING SO SOON?", {1100, 560});
    Label(exitCard->transform(), "Body", "Do you want to quit Tolva Stunts?", 46, palette::kWhite,
          AnchorPreset::MiddleCenter, {0, 30}, {1000, 120}, TextAnchor::MiddleCenter, FontStyle::Normal);
    MakeButton(exitCard->transform(), "ExitYes", "YES", palette::kCherry, AnchorPreset::BottomCenter, {200, 90},
               {320, 120}, 52)
        ->onClick.AddPersistentListener(menu, &Tolva_MainMenu::Exit);
    Hide(MakeButton(exitCard->transform(), "ExitNo", "NO", palette::kLime, AnchorPreset::BottomCenter, {-200, 90},
                    {320, 120}, 52),
         exit);
    menu->menu_UI.ExitDialogue = exit;
}

// Builds the offer and the dialog that follows it under different parents. The offer belongs to
// the menu panel and disappears with it, for instance while the profile is open. The dialog hangs
// on the canvas, beside the other overlays.
void BuildCoinBonus(Tolva_MainMenu* menu, Transform* menuPanel, Transform* canvas, CanvasGroup* screen) {
    // The free-coins offer: a rewarded video that pays 1000 coins into the menu.
    GameObject* offer = Panel(menuPanel, "CoinBonusOffer", AnchorPreset::MiddleRight, {-40, -40}, {400, 360},
                              palette::kNight);
    Label(offer->transform(), "Title", "FREE COINS", 46, palette::kSunYellow, AnchorPreset::TopCenter, {0, -24},
          {380, 70});
    // The 1000 here and in the success dialog is plain text. The payout is not set in this
    // function, so if the amount changes, both labels have to be changed by hand.
    Label(offer->transform(), "Body", "Watch a video\nfor 1000 coins", 32, palette::kWhite, AnchorPreset::MiddleCenter,
          {0, 24}, {380, 100}, TextAnchor::MiddleCenter, FontStyle::Normal);
    Button* watch = MakeButton(offer->transform(), "CoinBonusButton", "WATCH", palette::kHotOrange,
                               AnchorPreset::BottomCenter, {0, 30}, {300, 100}, 42);
    AddNoVideoAnimation(watch->gameObject());
    auto* wall = offer->AddComponent<Tolva_OfferWall>();
    Rewarded_Videos_Properties entry;
    entry.rewardType = Rewarded_Videos_Properties::RewardType::coinsBoost;
    entry.rewardPanel = offer;
    entry.AdVideoBtn = watch;
    // The list stores a copy, so the panel and the button have to be filled in before this line.
    // Later changes to entry would not reach the offer wall.
    wall->videosProperties.push_back(entry);

    GameObject* success = Overlay(canvas, "CoinBonusSuccess", screen);
    GameObject* card = DialogCard(success->transform(), "WELL DONE!", {1000, 520});
    Label(card->transform(), "Body", "1000 coins are yours.", 50, palette::kWhite, AnchorPreset::MiddleCenter,
          {0, 30}, {900, 100});
    Hide(MakeButton(card->transform(), "CloseCoinBonus", "GREAT", palette::kLime, AnchorPreset::BottomCenter,
                    {0, 80}, {340, 120}, 50),
         success);
    // No click wired here opens this dialog, so the menu needs the reference to bring it up.
    menu->SuccessPanel = success;
}

// Builds the whole scene in one pass: the controller, the menu panel, the overlays and then the
// clicks that open them. The controller has to come first, because the builders write their
// references into it and bind their clicks to it. The overlays have to exist before the bottom row
// is bound to them.
void BuildMainMenu() {
    GameObject* canvas = MenuScene();
    Transform* root = canvas->transform();

    GameObject* controllerObject = GameObject::Create("MainMenu");
    auto* menu = controllerObject->AddComponent<Tolva_MainMenu>();
    menu->storePageLink = kStorePageLink;
    menu->developerPageLink = kDeveloperPageLink;
    menu->NextScene = Scenes::MyPlayerSelection;
    menu->playerAvatars = AvatarPictures();
    auto* click = controllerObject->AddComponent<AudioSource>();
    click->clip = SoundBank::Get(SoundBank::kClick);
    // The sound belongs to a button press, so it must not play by itself when the scene starts.
    click->playOnAwake = false;
    click->volume = sound_mix::kButton;
    menu->defaultBtn_SFX = click;

    // This group stands for the menu as a whole. The overlays that open over the menu are all
    // given it as the screen they cover, so a new panel should be passed the same one.
    CanvasGroup* screen = ScreenLayer(root, "MenuPanel");
    Transform* menuPanel = screen->transform();
    menu->menu_UI.menuPanel = screen->gameObject();
    Label(menuPanel, "Title", "TOLVA STUNTS", 130, palette::kSunYellow, AnchorPreset::TopCenter, {0, -190},
          {1300, 170});

    // The profile badge opens the profile panel.
    Button* profile = MakeButton(menuPanel, "Profile", "", palette::kNight, AnchorPreset::TopLeft, {40, -40},
                                 {440, 110});
    profile->onClick.AddPersistentListener(menu, &Tolva_MainMenu::ShowProfile);
    GameObject* avatar = Panel(profile->transform(), "ProfileImage", AnchorPreset::MiddleLeft, {55, 0}, {92, 92},
                               palette::kWhite);
    // The first picture and the words PLAYER NAME are starting values. The menu holds both widgets
    // and can replace them with the player's own.
    avatar->GetComponent<Image>()->sprite = AvatarPictures().front();
    // The picture lies on top of the badge and takes no pointer hits, so a click there lands on
    // the badge itself.
    avatar->GetComponent<Image>()->raycastTarget = false;
    menu->menu_UI.profileImg = avatar->GetComponent<Image>();
    menu->menu_UI.profileName = Label(profile->transform(), "ProfileName", "PLAYER NAME", 36, palette::kWhite,
                                      AnchorPreset::MiddleLeft, {230, 0}, {300, 90}, TextAnchor::MiddleLeft);
    menu->menu_UI.totalCoins = CoinCounter(menuPanel, "Coins", AnchorPreset::TopRight, {-40, -40});

    Button* play = MakeButton(menuPanel, "Play", "PLAY", palette::kLime, AnchorPreset::MiddleCenter, {0, -20},
                              {560, 180}, 86);
    play->onClick.AddPersistentListener(menu, &Tolva_MainMenu::PlayBtn);

    // The bottom row: each button 260 wide on a 300 pitch, so no two touch.
    struct RowButton {
        const char* name;
        const char* label;
        Color color;
    };
    // The order is part of the wiring: the clicks below are bound by position, with 0 for
    // Settings, 1 Store, 2 Help, 3 RateUs, 4 MoreGames and 5 Exit. An entry inserted in the middle
    // shifts the ones after it, and their clicks would go to the wrong actions unless the indices
    // are changed too.
    const RowButton row[] = {
        {"Settings", "SETTINGS", palette::kDeepBlue}, {"Store", "STORE", palette::kHotOrange},
        {"Help", "HELP", palette::kDeepBlue},         {"RateUs", "RATE US", palette::kDeepBlue},
        {"MoreGames", "MORE GAMES", palette::kDeepBlue}, {"Exit", "EXIT", palette::kCherry},
    };
    std::vector<Button*> rowButtons;
    for (int i = 0; i < static_cast<int>(std::size(row)); ++i) {
        // Six centres run from -750 to -750 + 300 * 5 = 750, so the row is even about the middle
        // with 40 between neighbours. A seventh button would need the start moved to -900 to stay
        // centred.
        rowButtons.push_back(MakeButton(menuPanel, row[i].name, row[i].label, row[i].color, AnchorPreset::BottomCenter,
                                        {-750.0f + 300.0f * static_cast<float>(i), 110}, {260, 110}, 36));
    }
    rowButtons[3]->onClick.AddPersistentListener(menu, &Tolva_MainMenu::RateUs);
    rowButtons[4]->onClick.AddPersistentListener(menu, &Tolva_MainMenu::MoreFunBtn);
    menu->menu_UI.storeBtn = rowButtons[1]->gameObject();

    BuildTips(menuPanel);
    BuildCoinBonus(menu, menuPanel, root, screen);
    BuildProfilePanel(menu, root, screen);
    // This panel is not stored in the menu, so the local is what the SETTINGS click below is bound
    // to.
    GameObject* settings = BuildSettingsPanel(menu, root, screen);
    BuildHelpAndExit(menu, root, screen);
    Tolva_StoreManager* store = BuildStorePanel(root, screen);
    menu->storeManager = store;

    // Opening the settings takes the copies their Cancel button restores.
    rowButtons[0]->onClick.AddPersistentListener(menu, &Tolva_MainMenu::ShowSettingsPanel);
    rowButtons[0]->onClick.AddPersistentSetActive(settings, true);
    rowButtons[1]->onClick.AddPersistentSetActive(store->gameObject(), true);
    // The pointer is read now, not at the click. BuildHelpAndExit must already have filled
    // HelpScreen, and ExitDialogue for the line below, or the buttons would be bound to nothing.
    rowButtons[2]->onClick.AddPersistentSetActive(menu->menu_UI.HelpScreen.get(), true);
    rowButtons[5]->onClick.AddPersistentSetActive(menu->menu_UI.ExitDialogue.get(), true);

    // No button opens this panel. The menu gets the panel and its bar through menu_UI and has to
    // show and fill them itself.
    GameObject* loading = Overlay(root, "LoadingPanel", screen);
    loading->GetComponent<Image>()->color = palette::kNight;
    Label(loading->transform(), "Loading", "LOADING...", 80, palette::kWhite, AnchorPreset::MiddleCenter, {0, 80},
          {1000, 120});
    menu->menu_UI.fillBar = ProgressBar(loading->transform(), "LoadingBar", AnchorPreset::MiddleCenter, {0, -60},
                                        {1000, 48}, palette::kHotOrange);
    menu->menu_UI.loadingPanel = loading;
    // Buttons are listed by object name, so renaming one above means renaming it here as well. The
    // first list holds the confirming buttons, the second those that back out; a dialog that can
    // only be closed has its button in both. The reset question lies over the settings, so its
    // buttons stand before theirs, and the menu's own Exit comes last, behind every dialog's
    // button.
    AddMenuShortcuts({"SaveProfile", "ConfirmReset", "CloseSettings", "CloseHelp", "CloseCoinBonus",
                      "CloseStoreSuccess"},
                     {"ExitNo", "KeepProgress", "CancelSettings", "CloseHelp", "CloseCoinBonus", "CloseStoreSuccess",
                      "CloseStore", "Exit"});
}

} // namespace

// The builder is passed on, not run. The key is made from the Scenes value through SceneName, so
// whoever loads the scene has to arrive at the same string.
void RegisterMainMenuScene() {
    SceneManager::Register(std::string(SceneName(Scenes::MyMainMenu)), BuildMainMenu);
}

// Registers the main menu, the garage and the level selection together. It has to run before any
// of them is loaded by name.
void RegisterFrontEndScenes() {
    RegisterMainMenuScene();
    RegisterGarageScene();
    RegisterLevelSelectionScene();
}

} // namespace tolva
