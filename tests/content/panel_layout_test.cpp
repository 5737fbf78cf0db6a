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
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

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
};

// Every panel of the scene, shown, has its buttons apart from each other and inside the window, in a
// 16:9 window small and large and in an ultra-wide one.
TEST_P(PanelLayoutTest, EveryPanelsButtonsAreApartAndOnScreen) {
    world.engine().StartScene(GetParam());
    world.Step(2);
    for (const Window& w : kWindows) {
        // The window's shape reaches the canvases at the next frame, as a resize would.
        Screen::SetSize(static_cast<int>(w.width), static_cast<int>(w.height));
        world.Step();
        const std::string size = " at " + std::to_string(int(w.width)) + "x" + std::to_string(int(w.height));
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
    }
    Screen::SetSize(1920, 1080);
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
