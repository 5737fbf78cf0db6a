// The level selection: the mode panel first, then the level cards of the chosen mode, the sky panel,
// and the special event levels with their prices.

#include "content/front_end_scenes.hpp"

#include "content/entry_scenes.hpp"
#include "content/front_end_ui.hpp"
#include "content/skies.hpp"
#include "content/sound_bank.hpp"
#include "content/stunt_levels.hpp"
#include "content/textures.hpp"
#include "core/scenes.hpp"
#include "frontend/tolva_level_selection.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"

#include <algorithm>

namespace tolva {

namespace {

using namespace ui;

// The index is the mode number used throughout: SelectMode gets it, StuntLevelCount is asked with
// it, and the controller receives a copy of the names in this order. Entries 0 to 3 have levels;
// entry 4 opens the endless run instead. Reordering one entry means moving its colour below and
// the matching level count in BuildLevelSelection too.
const char* const kModeNames[] = {"GT STUNTS", "MEGA RAMP", "IMPOSSIBLE TRACKS", "MULTIPLAYER RACE", "ENDLESS"};
// Runs parallel to kModeNames, one colour per mode card, so both arrays need the same length and
// order.
const Color kModeColors[] = {palette::kCherry, palette::kHotOrange, Color::FromBytes(170, 60, 230), palette::kSkyBlue,
                             palette::kLime};

// Where the cards of a row-by-row grid sit inside `area`: as many rows as `perRow` needs, the rows
// shared out evenly (8 cards are two rows of four, not six and two), each card as large as fits, up to
// `largest`.
struct CardGrid {
    // Cards in a full row. Never more than `perRow`, because the row count is rounded up first.
    int columns = 1;
    int rows = 1;
    Vector2 cardSize;
    // The step from one card's centre to the next: card size plus gap, across and down.
    Vector2 pitch;

    // `perRow` has to be at least 1, since it is divided by. The gap lies only between cards, so n
    // columns give up n - 1 gaps of the area's width.
    CardGrid(int cards, int perRow, Vector2 area, Vector2 largest, float gap) {
        // With no cards both divisions below would end in a zero divisor; counting at least one
        // keeps the grid valid for an empty list, whose caller then loops zero times.
        cards = std::max(cards, 1);
        // Both divisions round up. With 12 cards and 6 a row this gives 2 rows of 6; with 7 cards
        // it gives 2 rows and 4 columns, so the rows hold 4 and 3.
        rows = (cards + perRow - 1) / perRow;
        columns = (cards + rows - 1) / rows;
        // Width and height are capped separately, so a card's proportions change with the count.
        // Twelve cards in 1700 x 680 with a gap of 24 get (1700 - 120) / 6 = 263.3 by (680 - 24) /
        // 2 = 328, while three reach the full 400 x 480.
        cardSize = {std::min(largest.x, (area.x - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns)),
                    std::min(largest.y, (area.y - gap * static_cast<float>(rows - 1)) / static_cast<float>(rows))};
        pitch = {cardSize.x + gap, cardSize.y + gap};
    }
    // The centre of card i, from the centre of the area; a last, shorter row is centred too.
    Vector2 Centre(int i, int cards) const {
        // Rows fill from the left and from the top. `i` runs from 0 to cards - 1, and `cards` must
        // be the count the grid was built with, or the last row is centred for the wrong number.
        const int row = i / columns;
        // The cards really in this row: `columns` for a full one, the remainder for the last.
        const int inRow = std::min(columns, cards - row * columns);
        const int column = i % columns;
        // Half the row's span is subtracted so the row straddles zero, and y grows upwards, so row
        // 0 is the highest. For 7 level cards the pitch is 424 x 352; card 6 is the third of three
        // in row 1 and lands at (2 - 1) * 424 = 424 and (0.5 - 1) * 352 = -176.
        return {(static_cast<float>(column) - static_cast<float>(inRow - 1) * 0.5f) * pitch.x,
                (static_cast<float>(rows - 1) * 0.5f - static_cast<float>(row)) * pitch.y};
    }
};

// Up to six cards a row, two rows for a mode of twelve levels, between the title and the bottom buttons.
constexpr int kCardsPerRow = 6;
// Used both for the size of the content object and for the grid's arithmetic; the two have to
// agree for the cards to stay inside their parent.
constexpr Vector2 kCardArea{1700, 680};

// Creates `cards` identical cards and hands their parts to a LevelCard component on each. The
// texts set here are only starting values, the same on every card, and no click listener is added;
// the controller reaches the cards through `levelsContent`.
void BuildLevelCards(Tolva_LevelSelection* selection, Transform* panel, int cards) {
    GameObject* content = GameObject::Create<RectTransform>("LevelsContent", panel);
    Place(content, AnchorPreset::MiddleCenter, {0, -10}, kCardArea);
    content->layer = 5;
    selection->levelsContent = content;
    // The largest size of 400 x 480 is also the design size: the 480 here and the 480 in the scale
    // below belong together, so that a full-height card has a scale of 1.
    const CardGrid grid(cards, kCardsPerRow, kCardArea, {400, 480}, 24.0f);
    // Texts follow the card's height, so a grid of twelve reads like a row of three, only smaller.
    const float scale = grid.cardSize.y / 480.0f;
    // Adding 0.5 before the cast rounds to the nearest whole size. With twelve cards the scale is
    // 328 / 480 = 0.683, so a size of 40 becomes 27.
    const auto font = [scale](float size) { return static_cast<int>(size * scale + 0.5f); };
    // Text widths come from the real card width and not from the scale, because the width shrinks
    // by its own factor: 263 of 400 is 0.658, against 0.683 for the height.
    const float w = grid.cardSize.x;
    for (int i = 0; i < cards; ++i) {
        GameObject* cardObject = Panel(content->transform(), "LevelCard" + std::to_string(i + 1),
                                       AnchorPreset::MiddleCenter, grid.Centre(i, cards), grid.cardSize,
                                       palette::kWhite);
        auto* button = cardObject->AddComponent<Button>();
        // The button's graphic and the LevelCard's background are one and the same Image, so a
        // change of sprite or colour through either shows on both.
        button->targetGraphic = cardObject->GetComponent<Image>();
        auto* card = cardObject->AddComponent<LevelCard>();
        card->levelBtn = button;
        card->backgroundImage = cardObject->GetComponent<Image>();
        Transform* c = cardObject->transform();
        Label(c, "LevelLabel", "LEVEL", font(40), palette::kWhite, AnchorPreset::TopCenter, {0, -60 * scale},
              {w - 20, 60 * scale});
        card->levelNo = Label(c, "LevelNo", "01", font(150), palette::kWhite, AnchorPreset::MiddleCenter,
                              {0, 30 * scale}, {w - 20, 180 * scale});
        card->levelStatus = Label(c, "LevelStatus", "LOCKED", font(44), palette::kWhite, AnchorPreset::BottomCenter,
                                  {0, 70 * scale}, {w - 20, 70 * scale});
        ShrinkToFit(card->levelStatus.get());
        card->bestTime = Label(c, "BestTime", "", font(36), palette::kSunYellow, AnchorPreset::BottomCenter,
                               {0, 24 * scale}, {w - 20, 44 * scale}, TextAnchor::MiddleCenter, FontStyle::Normal);
        // A gold strip along the card's top edge, clear of the number.
        GameObject* stars = Panel(c, "FilledStars", AnchorPreset::TopCenter, {0, -14 * scale},
                                  {w - 40, 16 * scale}, palette::kSunYellow);
        // The strip is decoration and stays out of pointer hits, leaving the press to the card's
        // own image.
        stars->GetComponent<Image>()->raycastTarget = false;
        card->filledStars = stars;
        // Centred on the same point as the level number and as wide as the card; at an alpha of
        // 0.45 it dims the number without hiding it. Like the strip, it takes no pointer hits.
        GameObject* lock = Panel(c, "LockImage", AnchorPreset::MiddleCenter, {0, 30 * scale}, {w, 200 * scale},
                                 Color(0.0f, 0.0f, 0.0f, 0.45f));
        lock->GetComponent<Image>()->raycastTarget = false;
        card->lockImage = lock->GetComponent<Image>();
    }
}

// Builds one row of event cards from the SpecialLevels table and, for each, an entry in the
// controller's `specialLevelProps`. The panel is left hidden, so the normal levels are what the
// level screen shows first.
void BuildSpecialLevels(Tolva_LevelSelection* selection, Transform* screen, int requested) {
    GameObject* panel = GameObject::Create<RectTransform>("SpecialLevelPanel", screen);
    Place(panel, AnchorPreset::MiddleCenter, {0, -20}, {1700, 560});
    panel->layer = 5;
    selection->levelSelectionUI.specialLevelPanel = panel;
    Label(panel->transform(), "Title", "SPECIAL EVENTS", 54, palette::kSunYellow, AnchorPreset::TopCenter, {0, 20},
          {900, 70});
    const std::vector<SpecialLevelData>& events = SpecialLevels();
    // An empty table forces the count to zero whatever was requested; otherwise the modulo in the
    // loop would divide by zero.
    const int count = events.empty() ? 0 : requested;
    // One row of up to four events, below the title.
    const CardGrid grid(count, 4, {1700, 440}, {560, 420}, 30.0f);
    // Three events give cards (1700 - 60) / 3 = 546.7 wide; four give 402.5. The limits taken from
    // `w` below matter in the second case, where the state plate narrows from 420 to 362.5.
    const float w = grid.cardSize.x;
    for (int k = 0; k < count; ++k) {
        // A layout check may ask for more cards than the table holds; they repeat its events.
        const SpecialLevelData& event = events[static_cast<std::size_t>(k) % events.size()];
        // The centre is relative to the middle of the panel; the further 30 down leaves room for
        // the title.
        const Vector2 centre = grid.Centre(k, count);
        GameObject* cardObject = Panel(panel->transform(), "SpecialLevel" + std::to_string(k + 1),
                                       AnchorPreset::MiddleCenter, {centre.x, centre.y - 30}, grid.cardSize,
                                       palette::kNight);
        auto* button = cardObject->AddComponent<Button>();
        button->targetGraphic = cardObject->GetComponent<Image>();
        // `k` is also the position of this card's entry in `specialLevelProps`, because each pass
        // of the loop pushes exactly one. Skipping a card or pushing out of order would break that
        // match.
        button->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::SpecialLevelBtn, k);
        Transform* c = cardObject->transform();
        ShrinkToFit(
            Label(c, "Name", event.title, 58, palette::kSunYellow, AnchorPreset::TopCenter, {0, -80}, {w - 40, 90}));
        // The clamp keeps the lookup within the four modes that have levels, so an event can never
        // read past the names or show as ENDLESS.
        ShrinkToFit(Label(c, "Mode", kModeNames[std::clamp(event.mode, 0, 3)], 38, palette::kWhite,
                          AnchorPreset::MiddleCenter, {0, 10}, {w - 40, 60}, TextAnchor::MiddleCenter,
                          FontStyle::Normal));
        GameObject* state = Panel(c, "State", AnchorPreset::BottomCenter, {0, 80}, {std::min(420.0f, w - 40), 100},
                                  palette::kHotOrange);
        state->GetComponent<Image>()->raycastTarget = false;
        // Collected in a local and copied into the list at the end of the pass, so every field has
        // to be set before the push_back.
        SpecialLevelProperties props;
        props.gamelLevel = button;
        props.unlockType = UnlockType::withCoins;
        props.isCoinBased = true;
        props.unlockCoins = event.price;
        props.playMode = event.mode;
        props.stateText = Label(state->transform(), "StateText", "", 46, palette::kWhite, AnchorPreset::MiddleCenter,
                                {0, 0}, {std::min(400.0f, w - 60), 90});
        ShrinkToFit(props.stateText.get());
        selection->specialLevelProps.push_back(props);
    }
    // Hidden only after all cards are in place; the EVENTS button calls the controller's
    // SpecialEvents, and LEVELS its NormalLevels.
    panel->SetActive(false);
}

// The mode panel is a page of its own: the level screen shows once a mode is chosen.
void BuildModePanel(Tolva_LevelSelection* selection, Transform* canvas, CanvasGroup* screen) {
    // Parented to the canvas and not to the level screen, so it stays visible while that screen is
    // switched off.
    GameObject* panel = FullPanel(canvas, "ModePanel", palette::kWhite);
    panel->GetComponent<Image>()->sprite = Textures::Get("menu_backdrop");
    selection->levelSelectionUI.modePanel = panel;
    Transform* p = panel->transform();
    Label(p, "Title", "CHOOSE A MODE", 90, palette::kSunYellow, AnchorPreset::TopCenter, {0, -150}, {1400, 130});
    // The 5 is the length of kModeNames and kModeColors. The cards are 330 wide and 370 apart,
    // from -740 to 740, which centres the middle one and leaves gaps of 40.
    for (int mode = 0; mode < 5; ++mode) {
        Button* button = MakeButton(p, "Mode" + std::to_string(mode + 1), kModeNames[mode], kModeColors[mode],
                                    AnchorPreset::MiddleCenter, {-740.0f + 370.0f * static_cast<float>(mode), -20},
                                    {330, 420}, 30);
        // MakeButton's caption is found by its object name "Text" and used without a check, so
        // that name has to stay. The insets hold long names such as IMPOSSIBLE TRACKS 16 units off
        // both edges.
        static_cast<RectTransform*>(button->transform()->Find("Text"))->SetOffsetMin({16, 0});
        static_cast<RectTransform*>(button->transform()->Find("Text"))->SetOffsetMax({-16, 0});
        if (mode < 4) {
            // A press does two things: the controller is told the mode, and the level screen,
            // switched off at the end of this function, is turned on.
            button->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::SelectMode, mode);
            button->onClick.AddPersistentSetActive(screen->gameObject(), true);
            const int levels = StuntLevelCount(mode);
            Label(button->transform(), "Levels", std::to_string(levels) + " LEVELS", 32, palette::kWhite,
                  AnchorPreset::BottomCenter, {0, 50}, {300, 50}, TextAnchor::MiddleCenter, FontStyle::Normal);
        } else {
            button->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::PlayEndless);
            // Not every build carries the endless run yet; its card cannot be pressed without it.
            button->interactable = SceneManager::IsRegistered(kEndlessSceneName);
            Label(button->transform(), "Levels", "NO FINISH LINE", 32, palette::kWhite, AnchorPreset::BottomCenter,
                  {0, 50}, {300, 50}, TextAnchor::MiddleCenter, FontStyle::Normal);
            // The day's road, the same for everyone today, under the free run.
            Button* daily = MakeButton(p, "DailyRun", "DAILY RUN", palette::kSunYellow, AnchorPreset::MiddleCenter,
                                       {740.0f, -320.0f}, {330, 110}, 40);
            // The caption is recoloured dark to stand out from the yellow button.
            daily->GetComponentInChildren<Text>(true)->color = palette::kNight;
            daily->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::PlayDailyRun);
            // The daily run follows the endless card's state, so this line has to come after that
            // state is set.
            daily->interactable = button->interactable;
            selection->dailyBestText = Label(p, "DailyBest", "", 28, palette::kSunYellow, AnchorPreset::MiddleCenter,
                                             {740.0f, -400.0f}, {360, 44}, TextAnchor::MiddleCenter, FontStyle::Normal);
        }
    }
    // Calls the same controller method as the BACK button of the level screen.
    MakeButton(p, "ModeBack", "BACK", palette::kCherry, AnchorPreset::BottomLeft, {40, 40}, {280, 110}, 44)
        ->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::BackBtn);
    // The mode comes first: the panel is open when the screen starts, the levels are not.
    screen->gameObject()->SetActive(false);
}

// Builds the sky dialog, one button for each requested sky, each with a SkyInfo that carries the
// level it opens at and the label for that condition. The label starts empty.
void BuildSkyPanel(Tolva_LevelSelection* selection, Transform* canvas, CanvasGroup* screen, int requestedSkies) {
    GameObject* panel = Overlay(canvas, "SkyPanel", screen);
    selection->levelSelectionUI.skyPanel = panel;
    GameObject* card = DialogCard(panel->transform(), "CHOOSE A SKY", {1500, 720});
    GameObject* skies = GameObject::Create<RectTransform>("SkiesContent", card->transform());
    Place(skies, AnchorPreset::MiddleCenter, {0, -30}, {1400, 420});
    skies->layer = 5;
    selection->levelSelectionUI.skiesContent = skies;
    // Every sky the stunt scenes have, in their order, each opening at its level of the mode.
    const std::vector<StuntSky>& choices = StuntSkies();
    // As with the events, an empty table gives no buttons and keeps the modulo below from dividing
    // by zero.
    const int count = choices.empty() ? 0 : requestedSkies;
    // Four skies fit one row of 323 x 380 buttons. Five make two rows of up to three, each button
    // 400 x 192.
    const CardGrid grid(count, 4, {1400, 420}, {400, 380}, 36.0f);
    for (int i = 0; i < count; ++i) {
        // A layout check may ask for more buttons than the table holds; they repeat its skies.
        const StuntSky& choice = choices[static_cast<std::size_t>(i) % choices.size()];
        Button* button = MakeButton(skies->transform(), std::string("Sky") + choice.label, choice.label,
                                    palette::kWhite, AnchorPreset::MiddleCenter, grid.Centre(i, count), grid.cardSize,
                                    56);
        button->GetComponent<Image>()->sprite =
            GradientSprite(std::string("sky_") + choice.label, choice.tint, choice.horizon);
        // Passes the button's position, which is the sky's index in StuntSkies as long as the
        // count does not exceed the table, as with the shipped counts.
        button->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::SelectSky, i);
        auto* info = button->gameObject()->AddComponent<SkyInfo>();
        info->skyBtn = button;
        info->levelToUnlock = choice.levelToUnlock;
        info->unlockInfo = Label(button->transform(), "UnlockInfo", "", 30, palette::kWhite, AnchorPreset::BottomCenter,
                                 {0, 40}, {grid.cardSize.x - 20, 50}, TextAnchor::MiddleCenter, FontStyle::Normal);
        ShrinkToFit(info->unlockInfo.get());
    }
    // Closing only hides the panel; the controller is not told.
    MakeButton(card->transform(), "CloseSky", "X", palette::kCherry, AnchorPreset::TopRight, {-30, -30}, {90, 90}, 48)
        ->onClick.AddPersistentSetActive(panel, false);
}

// Builds the purchase dialog for a special event. It is shared by all events, so the price and the
// balance are placeholders of "0" until they are filled in.
void BuildUnlockPanel(Tolva_LevelSelection* selection, Transform* canvas, CanvasGroup* screen) {
    GameObject* panel = Overlay(canvas, "UnlockPanel", screen);
    selection->levelSelectionUI.unlockPanel = panel;
    // The card's second child is the coin offer, whose first child carries the price.
    GameObject* card = DialogCard(panel->transform(), "UNLOCK THIS EVENT", {1200, 660});
    // Keep this directly after DialogCard and the price label ahead of the coin icon: the creation
    // order is what gives both the child positions named above.
    GameObject* offer = Panel(card->transform(), "CoinOffer", AnchorPreset::MiddleCenter, {0, 30}, {560, 140},
                              palette::kDeepBlue);
    Label(offer->transform(), "Price", "0", 64, palette::kSunYellow, AnchorPreset::MiddleCenter, {50, 0}, {360, 120});
    Panel(offer->transform(), "CoinIcon", AnchorPreset::MiddleLeft, {80, 0}, {90, 90}, palette::kWhite)
        ->GetComponent<Image>()
        ->sprite = Textures::Get("coin");
    selection->levelSelectionUI.totalCoins2 = Label(card->transform(), "YourCoins", "0", 36, palette::kWhite,
                                                   AnchorPreset::MiddleCenter, {0, -80}, {600, 60});
    selection->levelSelectionUI.notEnoughCoins = Label(card->transform(), "NotEnoughCoins", "NOT ENOUGH COINS", 40,
                                                       palette::kCherry, AnchorPreset::MiddleCenter, {0, -140},
                                                       {700, 60});
    // Only the text component is switched off, not its object, so showing the message means
    // enabling the component again.
    selection->levelSelectionUI.notEnoughCoins->SetEnabled(false);
    // The object name "BuyEvent" is also passed to AddMenuShortcuts at the end of
    // BuildLevelSelection; rename both together.
    MakeButton(card->transform(), "BuyEvent", "BUY", palette::kLime, AnchorPreset::BottomCenter, {210, 80},
               {340, 120}, 52)
        ->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::PurchaseWithCoins);
    MakeButton(card->transform(), "CancelEvent", "CANCEL", palette::kCherry, AnchorPreset::BottomCenter, {-210, 80},
               {340, 120}, 48)
        ->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::CancleBtn);
}

// Assembles the whole scene. The controller comes first, since every builder stores its objects in
// it or hooks buttons to it; then the level screen with its cards, then the mode, sky, unlock and
// loading panels, which hang on the canvas beside it. The scene opens on the mode panel with the
// level screen off.
void BuildLevelSelection(const LevelSelectionCounts& counts) {
    GameObject* canvasObject = MenuScene();
    Transform* canvas = canvasObject->transform();

    GameObject* controllerObject = GameObject::Create("LevelSelection");
    auto* selection = controllerObject->AddComponent<Tolva_LevelSelection>();
    selection->PreviousScene = Scenes::MyPlayerSelection;
    // The arguments are the mode numbers of kModeNames, so each field gets the level count of its
    // own mode.
    selection->gtPlayableLevels = StuntLevelCount(0);
    selection->megaPlayableLevels = StuntLevelCount(1);
    selection->imposiblePlayableLevels = StuntLevelCount(2);
    selection->multiPlayableLevels = StuntLevelCount(3);
    // Each card state, locked, cleared and available, has a sprite here and a colour below; the
    // controller holds them so that cards can be restyled after they are built.
    selection->lockedSprite = TileSprite("card_locked", Color::FromBytes(70, 74, 92));
    selection->clearedSprite = TileSprite("card_cleared", Color::FromBytes(30, 110, 60));
    selection->availableSprite = TileSprite("card_available", Color::FromBytes(24, 90, 200));
    selection->lockedColor = Color::FromBytes(170, 170, 180);
    selection->clearedColor = palette::kLime;
    selection->availableColor = palette::kSunYellow;
    // Copies all five names, so a mode number indexes this list just as it does kModeNames.
    selection->modeNames.assign(std::begin(kModeNames), std::end(kModeNames));
    LevelSelection_Sounds& sounds = selection->soundProps;
    sounds.defaultBtnSFX = ButtonSound(controllerObject, SoundBank::kClick);
    sounds.selectionBtnSFX = ButtonSound(controllerObject, SoundBank::kClick);
    sounds.nextBtnSFX = ButtonSound(controllerObject, SoundBank::kClick);
    sounds.backBtnSFX = ButtonSound(controllerObject, SoundBank::kClickBack);
    sounds.buyingBtnSFX = ButtonSound(controllerObject, SoundBank::kCoin);

    CanvasGroup* screen = ScreenLayer(canvas, "LevelScreen");
    Transform* s = screen->transform();
    MakeButton(s, "Back", "BACK", palette::kCherry, AnchorPreset::TopLeft, {40, -40}, {240, 100}, 40)
        ->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::BackBtn);
    selection->modeTitle = Label(s, "ModeTitle", "", 76, palette::kSunYellow, AnchorPreset::TopCenter,
                                 {0, -kBannerStrip}, {1100, 110});
    selection->levelSelectionUI.totalCoins = CoinCounter(s, "Coins", AnchorPreset::TopRight, {-40, -40});

    // The parent of the normal level cards, stretched over the screen, so that they can be shown
    // and hidden as one, apart from the events panel.
    GameObject* normal = GameObject::Create<RectTransform>("NormalLevelPanel", s);
    static_cast<RectTransform*>(normal->transform())->Stretch();
    normal->layer = 5;
    selection->levelSelectionUI.normalLevelPanel = normal;
    BuildLevelCards(selection, normal->transform(), counts.levelCards);
    BuildSpecialLevels(selection, s, counts.specialLevels);

    // Its listeners are added further down, once the mode panel exists.
    Button* modes = MakeButton(s, "ChangeMode", "MODES", palette::kDeepBlue, AnchorPreset::BottomLeft, {40, 40},
                               {340, 120}, 46);
    Button* events = MakeButton(s, "EventsButton", "EVENTS", palette::kHotOrange, AnchorPreset::BottomRight,
                                {-40, 40}, {340, 120}, 46);
    events->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::SpecialEvents);
    selection->levelSelectionUI.eventsBtn = events->gameObject();
    // Shares its corner, offset and size with the EVENTS button, so only one of the two may be
    // visible at a time. It starts hidden because the normal levels are shown first.
    Button* levels = MakeButton(s, "LevelsButton", "LEVELS", palette::kDeepBlue, AnchorPreset::BottomRight,
                                {-40, 40}, {340, 120}, 46);
    levels->onClick.AddPersistentListener(selection, &Tolva_LevelSelection::NormalLevels);
    selection->levelSelectionUI.levelsBtn = levels->gameObject();
    levels->gameObject()->SetActive(false);

    BuildModePanel(selection, canvas, screen);
    // Has to follow BuildModePanel, which sets `modePanel`. The two listeners undo what a mode
    // card does: the mode panel returns and the level screen goes off.
    modes->onClick.AddPersistentSetActive(selection->levelSelectionUI.modePanel.get(), true);
    modes->onClick.AddPersistentSetActive(screen->gameObject(), false);
    BuildSkyPanel(selection, canvas, screen, counts.skies);
    BuildUnlockPanel(selection, canvas, screen);

    GameObject* loading = Overlay(canvas, "LoadingPanel", screen);
    loading->GetComponent<Image>()->color = palette::kNight;
    Label(loading->transform(), "Loading", "LOADING...", 80, palette::kWhite, AnchorPreset::MiddleCenter, {0, 80},
          {1000, 120});
    selection->levelSelectionUI.barFill = ProgressBar(loading->transform(), "LoadingBar", AnchorPreset::MiddleCenter,
                                                      {0, -60}, {1000, 48}, palette::kHotOrange);
    selection->levelSelectionUI.loadingPanel = loading;
    // Esc is the back key here: the controller leaves for the garage on it.
    AddMenuShortcuts({"BuyEvent"}, {});
}

} // namespace

// The counts taken from the game's own tables. One set of cards serves every mode, so the longest
// mode decides: with modes of 12, 8, 8 and 10 levels, 12 cards would be built.
LevelSelectionCounts ShippedLevelSelectionCounts() {
    LevelSelectionCounts counts;
    for (int mode = 0; mode < kStuntModeCount; ++mode) {
        counts.levelCards = std::max(counts.levelCards, StuntLevelCount(mode));
    }
    counts.skies = static_cast<int>(StuntSkies().size());
    counts.specialLevels = static_cast<int>(SpecialLevels().size());
    return counts;
}

// Builds the scene with counts of the caller's choosing, which may exceed the tables for skies and
// events, since those entries then repeat.
void BuildLevelSelectionScene(const LevelSelectionCounts& counts) {
    BuildLevelSelection(counts);
}

void RegisterLevelSelectionScene() {
    // The counts are read inside the lambda, so the level tables are consulted when the scene is
    // built and not when it is registered.
    SceneManager::Register(std::string(SceneName(Scenes::MyLevelSelection)),
                           [] { BuildLevelSelection(ShippedLevelSelectionCounts()); });
}

} // namespace tolva
