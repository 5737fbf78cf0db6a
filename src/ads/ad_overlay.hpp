#pragma once

// What the simulated ad networks put on the screen, drawn with the game's UI: a shown full-screen ad is
// a panel over everything, with what it is, a countdown and a close button a player can press, and it
// takes all game input from the moment its show is decided until it closes; each banner on screen is
// drawn at its position and size.

#include "platform/core/object.hpp"
#include "platform/kits/services/primary_ads_sdk.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"

#include <cstdint>
#include <map>

namespace tolva {

// Canvas pixels per device-independent pixel of an ad size: the reference canvas is a landscape phone
// screen about 540 dp tall.
inline constexpr float kCanvasPixelsPerDp = 2.0f;

// Places a rectangle of an ad's size at its position on the screen.
void PlaceAdRect(RectTransform& rect, AdSize size, AdPosition position);

class AdOverlay : public Component {
public:
    static inline Ref<AdOverlay> instance;

    // Configured by the scene builder.
    Ref<Canvas> screenCanvas;     // the canvas that takes input while an ad is up
    Ref<GameObject> fullScreen;   // the panel of a full-screen ad
    Ref<Text> title;              // what the ad is and which network shows it
    Ref<Text> countdown;          // seconds left, and whether a reward waits at the end
    Ref<Button> closeButton;      // "AdCloseButton"
    Ref<Text> closeLabel;
    Ref<Transform> bannerLayer;   // banners are drawn as children of this

    void Refs(RefVisitor& visitor) override {
        visitor(screenCanvas, fullScreen, title, countdown, closeButton, closeLabel, bannerLayer);
    }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The close button's operation.
    void CloseAd();

private:
    void ShowBanners();

    bool m_duplicate = false;
    std::map<std::uint64_t, Ref<GameObject>> m_banners;
};

} // namespace tolva
