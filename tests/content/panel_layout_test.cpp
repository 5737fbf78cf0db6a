#include "ads/ad_overlay.hpp"
#include "content/front_end_scenes.hpp"
#include "content/game_scenes.hpp"
#include "content/held_button.hpp"
#include "core/ad_services.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/kits/input/on_screen_button.hpp"
#include "platform/kits/input/steering_wheel.hpp"
#include "platform/kits/input/virtual_buttons.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/io/application.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// What a finger can press: buttons, held buttons, on-screen driving buttons and the steering wheel.
bool TakesTaps(const GameObject& go) {
    const auto enabled = [](const Component* c) { return c != nullptr && c->enabled(); };
    return enabled(go.GetComponent<Button>()) || enabled(go.GetComponent<HeldButton>()) ||
           enabled(go.GetComponent<OnScreenButton>()) || enabled(go.GetComponent<SteeringWheelControl>());
}

// Groups what takes taps by the panel it shows with: the nearest object, from itself up, that is
// hidden now (a panel, a dialog, one of two buttons that share a place), else the root canvas. What
// shows together is what one panel holds with everything on the way to it switched on.
void Collect(const Transform& at, GameObject* panel, std::map<GameObject*, std::vector<GameObject*>>& byPanel) {
    for (int i = 0; i < at.childCount(); ++i) {
        const Transform* child = at.GetChild(i);
        GameObject* go = child->gameObject();
        GameObject* shownWith = go->activeSelf() ? panel : go;
        if (TakesTaps(*go) && dynamic_cast<const RectTransform*>(child) != nullptr) {
            byPanel[shownWith].push_back(go);
        }
        Collect(*child, shownWith, byPanel);
    }
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

struct Window {
    float width, height;
};
constexpr Window kWindows[] = {{1280, 720}, {1920, 1080}, {2560, 1080}};

Rect InWindow(const Canvas& canvas, const Rect& r, const Window& w) {
    const Vector2 size{w.width, w.height};
    const Vector2 a = canvas.CanvasToWindow({r.xMin(), r.yMin()}, size);
    const Vector2 b = canvas.CanvasToWindow({r.xMax(), r.yMax()}, size);
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

class PanelLayoutTest : public ::testing::TestWithParam<std::string> {
protected:
    TestWorld world;
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        VehicleKitSettings::ResetForTests();
        VehicleRegistry::ResetForTests();
        VirtualButtons::ResetForTests();
        AdManagerApi::Register(nullptr);
        AdPlacementSwitches::Register(nullptr);
        Tolva_GameController::instance = nullptr;
    }

    // Starts the scene, then lays it out in each window shape in turn and hands it to the check.
    void InEveryWindowShape(const std::function<void(const Window&, const std::string& size)>& check) {
        world.engine().StartScene(GetParam());
        world.Step(2);
        for (const Window& w : kWindows) {
            // The window's shape reaches the canvases at the next frame, as a resize would.
            Screen::SetSize(static_cast<int>(w.width), static_cast<int>(w.height));
            world.Step();
            check(w, " at " + std::to_string(int(w.width)) + "x" + std::to_string(int(w.height)));
        }
        Screen::SetSize(1920, 1080);
    }
};

// Every panel of the scene, shown, has its buttons apart from each other and inside the window, in a
// 16:9 window small and large and in an ultra-wide one.
TEST_P(PanelLayoutTest, EveryPanelsButtonsAreApartAndOnScreen) {
    InEveryWindowShape([](const Window& w, const std::string& size) {
        for (const Canvas* canvas : FindObjectsOfType<Canvas>()) {
            if (!canvas->isRootCanvas()) {
                continue;
            }
            std::map<GameObject*, std::vector<GameObject*>> byPanel;
            Collect(*canvas->transform(), canvas->gameObject(), byPanel);
            for (const auto& [panel, pressables] : byPanel) {
                for (std::size_t i = 0; i < pressables.size(); ++i) {
                    const Rect r = InWindow(
                        *canvas, static_cast<const RectTransform*>(pressables[i]->transform())->GetWorldRect(), w);
                    const std::string where = panel->name + " / " + pressables[i]->name;
                    EXPECT_TRUE(r.xMin() >= -0.5f && r.yMin() >= -0.5f && r.xMax() <= w.width + 0.5f &&
                                r.yMax() <= w.height + 0.5f)
                        << where << " leaves the window" << size;
                    for (std::size_t j = i + 1; j < pressables.size(); ++j) {
                        const Rect other = InWindow(
                            *canvas, static_cast<const RectTransform*>(pressables[j]->transform())->GetWorldRect(), w);
                        EXPECT_FALSE(Overlap(r, other)) << where << " overlaps " << pressables[j]->name << size;
                    }
                }
            }
        }
    });
}

// The standard banner: 320 x 50 points at the top centre, as the ad overlay places it.
constexpr float kBannerWidth = 320.0f * kCanvasPixelsPerDp;
constexpr float kBannerHeight = 50.0f * kCanvasPixelsPerDp;

// Where a label's letters are, not its whole rectangle: labels are often laid out wider and taller than
// their words, and only the words can hide under an ad. Letters are about 0.6 of the size wide.
Rect Letters(const Text& text, const Rect& box) {
    std::size_t longest = 0;
    std::size_t lines = 1;
    std::size_t run = 0;
    for (char c : text.text) {
        if (c == '\n') {
            ++lines;
            run = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            longest = std::max(longest, ++run);
        }
    }
    const float width = std::min(box.width, 0.6f * static_cast<float>(text.fontSize * longest));
    const float height = std::min(box.height, static_cast<float>(text.fontSize * lines) * text.lineSpacing);
    const int a = static_cast<int>(text.alignment);
    const int column = a % 3; // left, centre, right
    const int row = a / 3;    // upper, middle, lower
    const float x = box.xMin() + (box.width - width) * 0.5f * static_cast<float>(column);
    const float y = box.yMax() - height - (box.height - height) * 0.5f * static_cast<float>(row);
    return {x, y, width, height};
}

void CollectUnderBanner(const Transform& at, const Rect& banner, std::vector<std::string>& found) {
    for (int i = 0; i < at.childCount(); ++i) {
        const Transform* child = at.GetChild(i);
        const auto* rect = dynamic_cast<const RectTransform*>(child);
        const GameObject& go = *child->gameObject();
        if (rect != nullptr) {
            const Rect box = rect->GetWorldRect();
            const Text* text = go.GetComponent<Text>();
            if (text != nullptr && text->enabled() && !text->text.empty() && Overlap(Letters(*text, box), banner)) {
                found.push_back(go.name + " \"" + text->text + "\"");
            } else if (TakesTaps(go) && Overlap(box, banner)) {
                found.push_back(go.name);
            }
        }
        CollectUnderBanner(*child, banner, found);
    }
}

// The standard banner stays up on the menus and during play, so nothing a player reads or presses may sit
// under it on any panel, at any window shape.
TEST_P(PanelLayoutTest, NothingReadOrPressedSitsUnderTheTopBanner) {
    InEveryWindowShape([](const Window&, const std::string& size) {
        for (const Canvas* canvas : FindObjectsOfType<Canvas>()) {
            const std::string& name = canvas->gameObject()->name;
            if (!canvas->isRootCanvas() || name == "AdOverlay" || name == "BannerScreens") {
                continue;
            }
            const Rect screen = static_cast<const RectTransform*>(canvas->transform())->GetWorldRect();
            const Rect banner{screen.xMin() + (screen.width - kBannerWidth) * 0.5f, screen.yMax() - kBannerHeight,
                              kBannerWidth, kBannerHeight};
            std::vector<std::string> found;
            CollectUnderBanner(*canvas->transform(), banner, found);
            for (const std::string& what : found) {
                ADD_FAILURE() << name << " / " << what << " sits under the banner" << size;
            }
        }
    });
}

// The level selection as full as the content tables are meant to get: twelve levels in a mode, four
// skies and four special events.
constexpr const char* kFullestLevelSelection = "MyLevelSelection_Fullest";

std::vector<std::string> Scenes() {
    RegisterGameScenes();
    SceneManager::Register(kFullestLevelSelection, [] { BuildLevelSelectionScene({12, 4, 4}); });
    return SceneManager::RegisteredNames();
}

INSTANTIATE_TEST_SUITE_P(EveryScene, PanelLayoutTest, ::testing::ValuesIn(Scenes()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             std::string name;
                             for (char c : p.param) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace tolva
