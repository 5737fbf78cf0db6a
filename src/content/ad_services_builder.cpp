/*
 * Sets up the advertising side of a scene in one call: the remote config object, the ad manager
 * with two black screens, and the overlay that draws ads. BuildAdServices is the entry point and
 * runs the steps in order. Configure fills the manager's fields before the screens are made, since
 * their sizes and positions are read back from it. The manager relies on the order of its
 * children, while the overlay is handed pointers to its parts as they are built.
 */
#include "content/ad_services_builder.hpp"

#include "ads/ad_overlay.hpp"
#include "ads/ads_remote_config_manager.hpp"
#include "ads/my_ads_manager.hpp"
#include "content/ui_kit.hpp"

namespace tolva {

namespace {

using namespace ui;

// Above every screen of the game: the black screens, then the banners, then a full-screen ad.
constexpr int kBannerScreenOrder = 30000;
constexpr int kBannerOrder = 30001;
constexpr int kFullScreenAdOrder = 30002;

// The build's advertising settings. The build shows the primary network's published test ads; the
// live ids are what a release would switch to with adType.
void Configure(MyAdsManager& ads) {
    ads.adType = AdType::TestAds;
    ads.adPriority = AdPriority::Primary;
    ads.bannerPosition = AdPosition::Top;
    ads.adaptiveBannerPosition = AdPosition::BottomLeft;
    ads._BannerType = adaptiveBanner::Adaptive;
    ads.appID = "tolva-stunts~1000000001";
    ads.primaryInterstitalId = "tolva-stunts/interstitial";
    ads.primaryInterstitalId_Two_Gb = "tolva-stunts/interstitial-light";
    ads.primaryBannerId = "tolva-stunts/banner";
    ads.primaryBannerId_Two_Gb = "tolva-stunts/banner-light";
    ads.primaryAdaptiveId = "tolva-stunts/result-banner";
    ads.primaryAdaptiveTwoGb = "tolva-stunts/result-banner-light";
    ads.primaryRewardedId = "tolva-stunts/rewarded";
    ads.primaryRewardedInterstitalId = "tolva-stunts/double-reward";
    ads.primaryOpenAppAdsId = "tolva-stunts/app-open";
    ads.ovraId = "5201377";
    ads.ovraInterstitalId = "Interstitial_Android";
    ads.ovraRewardedId = "Rewarded_Android";
}

// FullPanel makes a panel for the whole parent, then PlaceAdRect fits it to the slot of one ad
// size and position. It is built switched off, so nothing black shows until something activates
// it.
GameObject* BlackScreen(Transform* parent, const char* name, AdSize size, AdPosition position) {
    GameObject* screen = FullPanel(parent, name, Color(0.0f, 0.0f, 0.0f, 1.0f));
    PlaceAdRect(*static_cast<RectTransform*>(screen->transform()), size, position);
    // The black image must not catch taps meant for the game.
    screen->GetComponent<Image>()->raycastTarget = false;
    screen->SetActive(false);
    return screen;
}

void BuildOverlay() {
    GameObject* root = MakeCanvas("AdOverlay", kBannerOrder);
    auto* overlay = root->AddComponent<AdOverlay>();
    overlay->bannerLayer = root->transform();

    GameObject* screenCanvas = MakeCanvas("AdScreen", kFullScreenAdOrder, root->transform());
    auto* canvas = screenCanvas->GetComponent<Canvas>();
    // A nested canvas sorts with its parent unless it overrides this. Without the flag the
    // full-screen ad would stay at the banners' order, 30001, and not its own 30002.
    canvas->overrideSorting = true;
    overlay->screenCanvas = canvas;
    GameObject* panel = FullPanel(screenCanvas->transform(), "FullScreenAd", Color::FromBytes(14, 14, 22, 250));
    overlay->fullScreen = panel;
    Panel(panel->transform(), "Art", AnchorPreset::MiddleCenter, {0.0f, 40.0f}, {1100.0f, 520.0f},
          Color::FromBytes(46, 72, 140));
    overlay->title = Label(panel->transform(), "Title", "", 54, palette::kWhite, AnchorPreset::TopCenter,
                           {0.0f, -90.0f}, {1700.0f, 90.0f});
    // Shares its centre, (0, 40), with the Art panel and is created after it, so the number is
    // drawn over the art.
    overlay->countdown = Label(panel->transform(), "Countdown", "", 64, palette::kSunYellow,
                               AnchorPreset::MiddleCenter, {0.0f, 40.0f}, {1000.0f, 120.0f});
    Button* close = MakeButton(panel->transform(), "AdCloseButton", "Close", palette::kCherry, AnchorPreset::TopRight,
                               {-40.0f, -190.0f}, {360.0f, 110.0f}, 34);
    close->onClick.AddPersistentListener(overlay, &AdOverlay::CloseAd);
    overlay->closeButton = close;
    // Depends on MakeButton naming its label child "Text"; a new name there must be changed here
    // too.
    overlay->closeLabel = close->transform()->Find("Text")->GetComponent<Text>();
}

} // namespace

void BuildAdServices() {
    GameObject::Create("AdsRemoteConfigManager")->AddComponent<AdsRemoteConfigManager>();

    GameObject* managerObject = GameObject::Create("MyAdsManager");
    auto* manager = managerObject->AddComponent<MyAdsManager>();
    // Has to come before the black screens, which read bannerPosition, _BannerType and
    // adaptiveBannerPosition.
    Configure(*manager);
    // The manager finds its black screens as the first and second child of its first child.
    GameObject* screens = MakeCanvas("BannerScreens", kBannerScreenOrder, managerObject->transform());
    BlackScreen(screens->transform(), "SimpleBannerScreen", AdSize::Banner(), manager->bannerPosition);
    // With the settings above this becomes a medium rectangle at the bottom left; another banner
    // type would give it the plain banner size.
    BlackScreen(screens->transform(), "AdaptiveBannerScreen",
                manager->_BannerType == adaptiveBanner::Adaptive ? AdSize::MediumRectangle() : AdSize::Banner(),
                manager->adaptiveBannerPosition);

    BuildOverlay();
}

} // namespace tolva
