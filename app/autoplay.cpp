#include "autoplay.hpp"

#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/scenes.hpp"
#include "platform/io/log.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/vehicle_registry.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/ui_raycast.hpp"
#include "content/held_button.hpp"
#include "stunt/start_animation.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <cstdio>
#include <map>

namespace tolva {

namespace {

// What a player presses in each scene, most important first, by the buttons' object names.
const std::map<std::string, std::vector<std::string>, std::less<>>& ButtonsByScene() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> rules = {
        {"Consent", {"Yes"}},
        {"MyMainMenu", {"Play"}},
    };
    return rules;
}

// The panels of a stunt level, answered as a player would: pick the touch layout, start, decline the
// double-reward offer and the revive video, go on after a win and try again after a loss.
const std::vector<std::string>& LevelButtons() {
    static const std::vector<std::string> buttons = {
        "ChooseButtonsLayout", "GoButton",   "NoThanksButton", "CloseSuccessButton",
        "NextButton",          "RetryButton", "SkipReviveButton", "MenuButton",
    };
    return buttons;
}

bool IsStuntLevel(std::string_view scene) {
    return scene.rfind("MyGamePlay", 0) == 0;
}

const std::vector<std::string>& ButtonsFor(std::string_view scene) {
    static const std::vector<std::string> none;
    if (IsStuntLevel(scene)) {
        return LevelButtons();
    }
    const auto& rules = ButtonsByScene();
    auto it = rules.find(scene);
    return it != rules.end() ? it->second : none;
}

// A player takes a moment to read a screen before pressing.
constexpr double kLookEvery = 0.75;

} // namespace

Autoplay::Progress Autoplay::ReadProgress() {
    const SaveData& save = SaveData::Instance();
    Progress p;
    p.coins = save.Coins;
    p.levels[0] = save.GTLevelsUnlocked;
    p.levels[1] = save.MegaLevelsUnlocked;
    p.levels[2] = save.ImpossibleLevelsUnlocked;
    p.levels[3] = save.MultiplayerLevelsUnlocked;
    for (const PlayerProps& vehicle : save.Players) {
        p.unlockedVehicles += vehicle.isLocked ? 0 : 1;
    }
    return p;
}

void Autoplay::EndOfFrame() {
    // The progress file is loaded by whichever scene starts first; the baseline is what it held.
    if (!m_haveBaseline && GameManager::Instance().Initialized) {
        m_baseline = ReadProgress();
        m_haveBaseline = true;
    }
    const std::string& scene = Engine::Get().activeSceneName();
    if (Engine::Get().activeSceneId() != m_sceneId) {
        m_sceneId = Engine::Get().activeSceneId();
        m_scene = scene;
        OnSceneStarted(scene);
        m_nextLook = Time::realtimeAsDouble() + kLookEvery;
    }
    if (!m_play) {
        return;
    }
    m_ads.Narrate();
    if (IsStuntLevel(m_scene)) {
        Drive();
        m_view.Frame();
        m_stuntNarrator.Watch();
    } else if (m_scene == kEndlessSceneName) {
        // After enough runs the end panel's Menu button goes back to choose another mode; the endless
        // autopilot would otherwise race again at once.
        if (Engine::Get().scenePending() || !m_frontEnd.LeaveLevel(m_scene)) {
            m_endless.Drive();
        }
        m_view.Frame();
    }
    if (!Engine::Get().scenePending() && Time::realtimeAsDouble() >= m_nextLook) {
        m_nextLook = Time::realtimeAsDouble() + kLookEvery;
        if (!m_ads.Press(m_scene)) {
            PressButtons();
        }
    }
}

void Autoplay::Drive() {
    // The autopilot is the car's own AI driver, on the level's racing line; it takes the wheel once the
    // intro is over and time runs, when a player's thumbs would.
    GameObject* car = VehicleRegistry::activePlayerVehicle();
    if (car == nullptr) {
        return;
    }
    auto* driver = car->GetComponent<AIDriver>();
    if (driver == nullptr || Time::timeScale() == 0.0f) {
        return;
    }
    if (!driver->enabled()) {
        if (FindObjectOfType<StartAnimation>() == nullptr) {
            Debug::Log("autoplay: the autopilot takes the wheel");
            driver->SetEnabled(true);
        }
        return;
    }
    UseNitro(*driver);
}

void Autoplay::UseNitro(const AIDriver& driver) {
    // Holds the NOS button where the racing line says boosting pays, while the bar has fuel.
    GameObject* buttonObject = GameObject::Find("NitroButton");
    auto* button = buttonObject != nullptr ? buttonObject->GetComponent<HeldButton>() : nullptr;
    const Tolva_GameController* level = Tolva_GameController::instance.get();
    if (button == nullptr || level == nullptr || !level->nosFillBar) {
        return;
    }
    const float fuel = level->nosFillBar->fillAmount();
    const bool want = driver.nitroWanted() && fuel > (button->isHeld() ? 0.02f : 0.35f);
    if (want && !button->isHeld()) {
        button->PointerDown();
    } else if (!want && button->isHeld()) {
        button->PointerUp();
    }
}

void Autoplay::PressButtons() {
    if (m_frontEnd.PressButtons(m_scene) || m_frontEnd.LeaveLevel(m_scene)) {
        return;
    }
    // With the whole mode won there is no next level: back to the menu rather than replaying the last.
    if (IsStuntLevel(m_scene) && GameObject::Find("GameCompletePanel") != nullptr) {
        if (Button* menu = FindButton("MenuButton"); menu != nullptr && IsPressable(*menu)) {
            Debug::Log("autoplay: pressed MenuButton");
            menu->Press();
            return;
        }
    }
    for (const std::string& name : ButtonsFor(m_scene)) {
        Button* button = FindButton(name);
        if (button != nullptr && IsPressable(*button)) {
            Debug::Log("autoplay: pressed " + name);
            button->Press();
            return;
        }
    }
}

void Autoplay::OnSceneStarted(const std::string& scene) {
    m_scenesSeen.push_back(scene);
    m_endless.Reset();
    m_frontEnd.OnSceneStarted(scene);
    std::string what = scene;
    if (IsStuntLevel(scene)) {
        what += " level " + std::to_string(GameManager::Instance().selectedLevel + 1);
        m_stuntNarrator.LevelStarted();
    }
    Debug::Log("scene: " + what + " at " + FormatFixed(Time::realtimeSinceStartup(), 1) + " s");
}

void Autoplay::PrintSummary() const {
    if (!m_play) {
        return;
    }
    static const char* const kModes[4] = {"GT", "Mega ramp", "Impossible", "Multiplayer"};
    const Progress now = ReadProgress();
    const Progress before = m_haveBaseline ? m_baseline : now;
    std::printf("summary: %.0f s of game time, %zu scenes; coins %d -> %d (%+d)", Time::realtimeSinceStartup(),
                m_scenesSeen.size(), before.coins, now.coins, now.coins - before.coins);
    for (int m = 0; m < 4; ++m) {
        std::printf("; %s levels unlocked %d -> %d", kModes[m], before.levels[m], now.levels[m]);
    }
    std::printf("; vehicles unlocked %d -> %d\n", before.unlockedVehicles, now.unlockedVehicles);
    m_view.Print();
}

} // namespace tolva
