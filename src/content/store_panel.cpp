// The store panel of the main menu: coin offers for rewarded videos, the virtual items and links to
// other games, on three tabs.

#include "content/front_end_scenes.hpp"

#include "content/front_end_ui.hpp"
#include "content/textures.hpp"
#include "frontend/tolva_store_manager.hpp"
#include "platform/animation/animator.hpp"

#include <memory>

namespace tolva {

namespace {

using namespace ui;

// Other games of the maker; settings of the build.
constexpr const char* kGameLinks[] = {"https://tolvastunts.example.com/games/rally",
                                      "https://tolvastunts.example.com/games/drift"};

// A tab button: child 0 is its highlight, child 1 its label.
GameObject* TabButton(Transform* parent, const char* name, const char* label, Vector2 position, Tolva_StoreManager* store,
                      int index) {
    // The tab's own Image is the button's graphic and takes the clicks. Tabs are 360 wide and set
    // 400 apart by the caller, which leaves 40 between neighbours.
    GameObject* tab = Panel(parent, name, AnchorPreset::TopCenter, position, {360, 100}, palette::kDeepBlue);
    auto* button = tab->AddComponent<Button>();
    button->targetGraphic = tab->GetComponent<Image>();
    // The highlight covers the whole tab, so it must let rays through or it would take the clicks
    // meant for the button under it. It is made before the label to be child 0; swapping the two
    // calls would also make the Stretch below act on the label.
    Panel(tab->transform(), "Highlight", AnchorPreset::StretchAll, {}, {}, palette::kSunYellow)
        ->GetComponent<Image>()
        ->raycastTarget = false;
    static_cast<RectTransform*>(tab->transform()->GetChild(0))->Stretch();
    Label(tab->transform(), "Label", label, 42, palette::kWhite, AnchorPreset::MiddleCenter, {0, 0}, {340, 90});
    // The index is the tab's place in btnsArray and has to be the place of its page in panelArray
    // too: 0 coins, 1 items, 2 other games.
    button->onClick.AddPersistentListener(store, &Tolva_StoreManager::OpenTab, index);
    return tab;
}

// An empty container with no Image of its own, placed the same for all three tabs so that the
// pages overlap. It comes back active; the caller switches off the pages that should not show at
// first.
GameObject* Page(Transform* parent, const char* name) {
    GameObject* page = GameObject::Create<RectTransform>(name, parent);
    Place(page, AnchorPreset::MiddleCenter, {0, -110}, {1560, 600});
    page->layer = 5;
    return page;
}

} // namespace

// The store component is added before anything else is built because the tabs, offers and buttons
// bind their clicks to it. The rest of the function fills its lists, and since the clicks carry
// plain indices, the order of each push matters.
Tolva_StoreManager* BuildStorePanel(Transform* canvas, CanvasGroup* below) {
    GameObject* root = Overlay(canvas, "StorePanel", below);
    auto* store = root->AddComponent<Tolva_StoreManager>();
    GameObject* card = DialogCard(root->transform(), "STORE", {1700, 1000});
    // This group lets the success overlay at the end name the whole card as what lies below it,
    // just as the store itself does with the menu's group.
    auto* cardGroup = card->AddComponent<CanvasGroup>();
    Transform* c = card->transform();
    store->Coins = CoinCounter(c, "StoreCoins", AnchorPreset::TopRight, {-40, -40});

    const char* tabNames[] = {"COINS", "CARS & ITEMS", "MORE GAMES"};
    for (int i = 0; i < 3; ++i) {
        // Tab centres fall at x = -400, 0 and 400.
        store->btnsArray.emplace_back(TabButton(c, ("Tab" + std::to_string(i + 1)).c_str(), tabNames[i],
                                                {-400.0f + 400.0f * static_cast<float>(i), -170}, store, i));
    }

    // Page 1: the three video offers.
    GameObject* offers = Page(c, "CoinOffers");
    struct Offer {
        const char* title;
        const char* body;
        int videos;
    };
    // Only the video count is handed to the store below. The coin amounts in the titles are label
    // text, so changing one here changes nothing but what the player reads.
    const Offer offerList[] = {{"1000 COINS", "for every video", 1},
                               {"2500 COINS", "after 3 videos", 3},
                               {"4500 COINS", "after 5 videos", 5}};
    for (int i = 0; i < 3; ++i) {
        // Centres at -520, 0 and 520 with boxes 460 wide leave gaps of 60 and reach 750 to either
        // side, just inside the page's half width of 780.
        GameObject* box = Panel(offers->transform(), "Offer" + std::to_string(i + 1), AnchorPreset::MiddleCenter,
                                {-520.0f + 520.0f * static_cast<float>(i), 0}, {460, 560}, palette::kDeepBlue);
        Panel(box->transform(), "CoinIcon", AnchorPreset::TopCenter, {0, -110}, {130, 130}, palette::kWhite)
            ->GetComponent<Image>()
            ->sprite = Textures::Get("coin");
        Label(box->transform(), "Title", offerList[i].title, 52, palette::kSunYellow, AnchorPreset::MiddleCenter,
              {0, 20}, {440, 80});
        Label(box->transform(), "Body", offerList[i].body, 36, palette::kWhite, AnchorPreset::MiddleCenter, {0, -45},
              {440, 60}, TextAnchor::MiddleCenter, FontStyle::Normal);
        // A single-video offer has no progress to show, so its text is empty; the others start at
        // "0/3" and "0/5".
        Text* counter = Label(box->transform(), "Progress", i == 0 ? "" : "0/" + std::to_string(offerList[i].videos),
                              40, palette::kLime, AnchorPreset::MiddleCenter, {0, -105}, {440, 60});
        Button* watch = MakeButton(box->transform(), "WatchOffer" + std::to_string(i + 1), "WATCH",
                                   palette::kHotOrange, AnchorPreset::BottomCenter, {0, 80}, {340, 110}, 46);
        AddNoVideoAnimation(watch->gameObject());
        // The click passes the offer's index, which matches its entry in rewardedProps because
        // each turn of the loop pushes exactly one.
        watch->onClick.AddPersistentListener(store, &Tolva_StoreManager::CheckVideoStatus, i);
        StoreRewarded offer;
        offer.videoCount = offerList[i].videos;
        offer.rewardedBtn = watch->gameObject();
        store->rewardedProps.push_back(offer);
        // The store has a counter field for the second and third offers only, numbered by offer
        // index; a fourth offer would need a field and a branch of its own.
        if (i == 1) {
            store->videoCount1 = counter;
        } else if (i == 2) {
            store->videoCount2 = counter;
        }
    }
    store->panelArray.emplace_back(offers);

    // Page 2: the virtual items, named and priced by the store at start.
    GameObject* items = Page(c, "VirtualItems");
    struct Item {
        const char* name;
        const char* key;
        int price;
        const char* icon;
    };
    const Item itemList[] = {{"NITRO PACK", "nitro_pack", 500, "ui_nitro"},
                             {"GOLD WHEELS", "gold_wheels", 1200, "coin"},
                             {"RACE FLAG", "race_flag", 800, "checker"}};
    for (int i = 0; i < 3; ++i) {
        GameObject* box = Panel(items->transform(), "Item" + std::to_string(i + 1), AnchorPreset::MiddleCenter,
                                {-520.0f + 520.0f * static_cast<float>(i), 0}, {460, 560}, palette::kDeepBlue);
        // The whole box is the button, so a tap anywhere on it counts. No listener is attached
        // here; the store receives the button through ItemButton.
        auto* button = box->AddComponent<Button>();
        button->targetGraphic = box->GetComponent<Image>();
        Panel(box->transform(), "Icon", AnchorPreset::TopCenter, {0, -140}, {180, 180}, palette::kWhite)
            ->GetComponent<Image>()
            ->preserveAspect = true;
        // Name and price are left blank, and the icon above has no sprite yet: the real values
        // travel in the VirtualItem, so itemList is the one place to edit them.
        Label(box->transform(), "Name", "", 46, palette::kWhite, AnchorPreset::MiddleCenter, {0, -30}, {440, 80});
        Label(box->transform(), "Price", "", 50, palette::kSunYellow, AnchorPreset::BottomCenter, {0, 90}, {440, 80});
        VirtualItem item;
        item.Name = itemList[i].name;
        item.ItemKey = itemList[i].key;
        item.Price = itemList[i].price;
        item.AmountToGive = 1;
        item.Icon = Textures::Get(itemList[i].icon);
        item.ItemButton = button;
        store->VirtualItems.push_back(item);
    }
    store->panelArray.emplace_back(items);
    // The first tab is open until the store says otherwise.
    items->SetActive(false);

    // Page 3: links to the maker's other games.
    GameObject* games = Page(c, "MoreGames");
    const char* gameNames[] = {"TOLVA RALLY", "TOLVA DRIFT"};
    for (int i = 0; i < 2; ++i) {
        // The same index picks the link, the caption and the entry in urlsArray that OpenGameURL
        // is given. A new game needs a line in both kGameLinks and gameNames, in the same
        // position, and a higher loop bound.
        store->urlsArray.emplace_back(kGameLinks[i]);
        MakeButton(games->transform(), "Game" + std::to_string(i + 1), gameNames[i], palette::kDeepBlue,
                   AnchorPreset::MiddleCenter, {-300.0f + 600.0f * static_cast<float>(i), 0}, {520, 300}, 52)
            ->onClick.AddPersistentListener(store, &Tolva_StoreManager::OpenGameURL, i);
    }
    store->panelArray.emplace_back(games);
    games->SetActive(false);

    MakeButton(c, "CloseStore", "CLOSE", palette::kCherry, AnchorPreset::TopLeft, {40, -40}, {280, 100}, 44)
        ->onClick.AddPersistentListener(store, &Tolva_StoreManager::CloseStore);

    // Parented to the root rather than the card, so the card's group, which it is given as the
    // layer below, does not contain it.
    GameObject* success = Overlay(root->transform(), "StoreSuccess", cardGroup);
    GameObject* successCard = DialogCard(success->transform(), "COINS ADDED!", {1000, 520});
    Label(successCard->transform(), "Body", "Enjoy your new coins.", 50, palette::kWhite, AnchorPreset::MiddleCenter,
          {0, 30}, {900, 100});
    // Closing the message only hides this overlay; the store is not called and stays open.
    MakeButton(successCard->transform(), "CloseStoreSuccess", "GREAT", palette::kLime, AnchorPreset::BottomCenter,
               {0, 80}, {340, 120}, 50)
        ->onClick.AddPersistentSetActive(success, false);
    store->SuccessPanel = success;
    return store;
}

} // namespace tolva
