/*
 * Mirrors the state of the simulated ad networks on screen: one full-screen panel with its texts,
 * and one clickable object for each banner. LateUpdate polls the networks each frame and rewrites
 * the panel, the input capture and the set of banners, while key presses and banner clicks go back
 * to the networks and show up through the same polling. One instance persists across scenes. Later
 * copies mark themselves as duplicates, and must then leave the shared input capture alone.
 */
#include "ads/ad_overlay.hpp"

#include "ads/my_ads_manager.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/core/math.hpp"
#include "platform/kits/services/simulated_ad_networks.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/ui_raycast.hpp"

#include <cmath>
#include <string>

namespace tolva {

namespace {

// Center leaves the switch and shares the final return with any value outside the enum, so an
// anchor is returned in every case.
AnchorPreset AnchorOf(AdPosition position) {
    switch (position) {
    case AdPosition::Top:
        return AnchorPreset::TopCenter;
    case AdPosition::Bottom:
        return AnchorPreset::BottomCenter;
    case AdPosition::TopLeft:
        return AnchorPreset::TopLeft;
    case AdPosition::TopRight:
        return AnchorPreset::TopRight;
    case AdPosition::BottomLeft:
        return AnchorPreset::BottomLeft;
    case AdPosition::BottomRight:
        return AnchorPreset::BottomRight;
    case AdPosition::Center:
        break;
    }
    return AnchorPreset::MiddleCenter;
}

Text* AddLabel(Transform* parent, const std::string& name, const std::string& text, int size, Color color) {
    GameObject* go = GameObject::Create<RectTransform>(name, parent);
    go->layer = 5;
    static_cast<RectTransform*>(go->transform())->Stretch();
    auto* label = go->AddComponent<Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->alignment = TextAnchor::MiddleCenter;
    label->fontStyle = FontStyle::Bold;
    // The label covers its whole parent, so it must not take pointer hits, or it would block the
    // banner's button beneath it.
    label->raycastTarget = false;
    return label;
}

std::string Describe(const ShownAd& ad) {
    std::string what(AdFormatName(ad.format));
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    return "AD  -  " + what + " from the " + std::string(AdNetworkName(ad.network)) + " network";
}

} // namespace

// Ad sizes are in dp and the canvas has its own pixels, so both sides are scaled by the same
// constant. The zero offset puts the ad right at its anchor.
void PlaceAdRect(RectTransform& rect, AdSize size, AdPosition position) {
    rect.SetAnchor(AnchorOf(position), true);
    rect.anchoredPosition = Vector2{0.0f, 0.0f};
    rect.sizeDelta = Vector2{static_cast<float>(size.width) * kCanvasPixelsPerDp,
                             static_cast<float>(size.height) * kCanvasPixelsPerDp};
}

void AdOverlay::Awake() {
    if (instance && instance.get() != this) {
        // Set before Destroy, because LateUpdate and OnDestroy read it to tell a rejected copy
        // from the instance in charge.
        m_duplicate = true;
        Destroy(gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
    if (fullScreen) {
        fullScreen->SetActive(false);
    }
}

// Uses the reads that work during capture, since LateUpdate captures input for as long as an ad is
// up.
void AdOverlay::Update() {
    // A player at a keyboard or gamepad closes the ad as with the button.
    if (fullScreen && fullScreen->activeSelf() &&
        (Input::GetKeyDownWhileCaptured(KeyCode::Escape) || Input::GetKeyDownWhileCaptured(KeyCode::JoystickB))) {
        CloseAd();
    }
}

void AdOverlay::LateUpdate() {
    if (m_duplicate) {
        return;
    }
    SimulatedAdNetworks& networks = SimulatedAdNetworks::Get();
    const ShownAd* ad = networks.fullScreenAd();
    if (fullScreen) {
        fullScreen->SetActive(ad != nullptr);
    }
    const MyAdsManager* manager = MyAdsManager::instance.get();
    // Input is also held while an ad is announced but not yet visible, so that a press in that gap
    // does not reach the game.
    const bool holdInput = ad != nullptr || (manager != nullptr && manager->isFullScreenAdComing());
    SetInputCapture(holdInput ? screenCanvas.get() : nullptr);
    Input::SetCaptured(holdInput);
    if (ad != nullptr) {
        const double left = networks.secondsLeft();
        // Rounds up, so 4.2 s left shows 5 and the count does not reach 0 early. The small
        // subtraction stops a value a hair above 5 from showing 6.
        const int seconds = static_cast<int>(std::ceil(left - 1e-6));
        if (title) {
            title->text = Describe(*ad);
        }
        if (countdown) {
            if (left > 0.0) {
                countdown->text = (ad->rewarded ? "Reward in " : "Ad ends in ") + std::to_string(seconds);
            } else {
                countdown->text = ad->rewarded ? "Reward earned" : "Thanks for watching";
            }
        }
        if (closeLabel) {
            // Only a rewarded ad still running warns about losing the reward; other ads say
            // "Close" from the start.
            closeLabel->text = left > 0.0 && ad->rewarded ? "Skip (no reward)" : "Close";
        }
    }
    ShowBanners();
}

// Releases the capture, which would otherwise outlast the overlay and leave the game without
// input. A duplicate skips this, as the capture belongs to the surviving instance.
void AdOverlay::OnDestroy() {
    if (!m_duplicate) {
        SetInputCapture(nullptr);
        Input::SetCaptured(false);
    }
}

void AdOverlay::CloseAd() {
    SimulatedAdNetworks::Get().PressClose();
}

// Brings m_banners in line with the networks' list in two passes: first drop the banners no longer
// listed, then create the new ones. Entries are keyed by view, and a view already present is left
// as it is, so a banner's size and text are fixed when its object is created.
void AdOverlay::ShowBanners() {
    if (!bannerLayer) {
        return;
    }
    const std::vector<BannerOnScreen>& shown = SimulatedAdNetworks::Get().bannersOnScreen();
    for (auto it = m_banners.begin(); it != m_banners.end();) {
        const bool still = std::any_of(shown.begin(), shown.end(),
                                       [view = it->first](const BannerOnScreen& b) { return b.view == view; });
        if (!still) {
            // The object may already be gone, for instance with its parent, but its entry is
            // erased either way.
            if (it->second) {
                Destroy(it->second.get());
            }
            it = m_banners.erase(it);
        } else {
            ++it;
        }
    }
    for (const BannerOnScreen& banner : shown) {
        if (m_banners.contains(banner.view)) {
            continue;
        }
        GameObject* go = GameObject::Create<RectTransform>("AdBanner", bannerLayer.get());
        go->layer = 5;
        PlaceAdRect(*static_cast<RectTransform*>(go->transform()), banner.size, banner.position);
        auto* image = go->AddComponent<Image>();
        image->color = Color::FromBytes(250, 250, 245);
        auto* button = go->AddComponent<Button>();
        button->targetGraphic = image;
        // Copied so that the click handler holds the number itself; the banner reference is valid
        // only during this loop.
        const std::uint64_t view = banner.view;
        button->onClick.AddListener([view] { SimulatedAdNetworks::Get().ClickBanner(view); });
        const std::string text = "AD  " + std::to_string(banner.size.width) + " x " +
                                 std::to_string(banner.size.height) + "  " + banner.unitId;
        // A banner 250 dp high or more gets the larger text; one of 90 dp gets size 30.
        AddLabel(go->transform(), "Text", text, banner.size.height >= 250 ? 40 : 30, Color::FromBytes(40, 40, 40));
        m_banners[banner.view] = go;
    }
}

} // namespace tolva
