#include "autoplay.hpp"

#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "platform/button.hpp"
#include "platform/log.hpp"
#include "platform/ui_raycast.hpp"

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
    if (scene != m_scene) {
        m_scene = scene;
        OnSceneStarted(scene);
        m_nextLook = Time::realtimeAsDouble() + kLookEvery;
    }
    if (m_play && !Engine::Get().scenePending() && Time::realtimeAsDouble() >= m_nextLook) {
        m_nextLook = Time::realtimeAsDouble() + kLookEvery;
        PressButtons();
    }
}

void Autoplay::PressButtons() {
    const auto& rules = ButtonsByScene();
    auto it = rules.find(m_scene);
    if (it == rules.end()) {
        return;
    }
    for (const std::string& name : it->second) {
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
    Debug::Log("scene: " + scene + " at " + FormatFixed(Time::realtimeSinceStartup(), 1) + " s");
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
}

} // namespace tolva
