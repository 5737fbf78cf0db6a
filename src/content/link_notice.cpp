/*
 * Shows the address of a link that could not be opened. Update polls the application every frame
 * and passes the newest address to Show, which fills the text, raises the panel and restarts the
 * HideLater countdown. BuildLinkNotice makes the canvas and wires the references, and Awake keeps
 * a single notice alive across scene loads.
 */
#include "content/link_notice.hpp"

#include "content/ui_kit.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/application.hpp"
#include "platform/ui/image.hpp"

namespace tolva {

void LinkNotice::Awake() {
    // A second notice destroys its whole canvas and leaves the first one in charge.
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    DontDestroyOnLoad(gameObject());
    instance = this;
}

void LinkNotice::Update() {
    const std::vector<std::string> unopened = Application::TakeUnopenedLinks();
    if (!unopened.empty()) {
        Show(unopened.back());
    }
}

void LinkNotice::OnDestroy() {
    // A duplicate going away must not clear the reference to the surviving notice.
    if (instance.get() == this) {
        instance = nullptr;
    }
}

void LinkNotice::Show(const std::string& url) {
    if (address) {
        address->text = url;
    }
    if (panel) {
        panel->SetActive(true);
    }
    // Without the stop, a second link arriving 5 s after the first would vanish 3 s later, when
    // the old countdown ended.
    StopCoroutine("HideLater");
    StartCoroutine("HideLater", HideLater());
}

Sequence LinkNotice::HideLater() {
    const WaitForSecondsRealtime shown{showSeconds};
    co_await shown;
    if (panel) {
        panel->SetActive(false);
    }
}

void BuildLinkNotice() {
    using namespace ui;
    // Above the game's panels and the ad overlays alike: the address is what the player asked for.
    GameObject* canvas = MakeCanvas("LinkNotice", 900);
    auto* notice = canvas->AddComponent<LinkNotice>();
    GameObject* panel = Panel(canvas->transform(), "LinkNoticePanel", AnchorPreset::TopCenter, {0, -kBannerStrip - 10}, {1500, 190},
                              palette::kNight);
    panel->GetComponent<Image>()->raycastTarget = false;
    Text* title = Label(panel->transform(), "Title", "NO BROWSER COULD BE OPENED. THE ADDRESS IS:", 38,
                        palette::kSunYellow, AnchorPreset::TopCenter, {0, -20}, {1440, 60});
    title->raycastTarget = false;
    Text* address = Label(panel->transform(), "Address", "", 44, palette::kWhite, AnchorPreset::BottomCenter,
                          {0, 25}, {1440, 80}, TextAnchor::MiddleCenter, FontStyle::Normal);
    address->raycastTarget = false;
    notice->panel = panel;
    notice->address = address;
    // Only the panel is hidden: the component sits on the canvas, which stays active so that
    // Update goes on polling.
    panel->SetActive(false);
}

} // namespace tolva
