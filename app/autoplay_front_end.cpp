#include "autoplay_front_end.hpp"

#include "core/save_data.hpp"
#include "content/skies.hpp"
#include "core/scenes.hpp"
#include "frontend/tolva_level_selection.hpp"
#include "frontend/tolva_player_selection.hpp"
#include "platform/ui/button.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/io/log.hpp"
#include "platform/ui/ui_raycast.hpp"

#include <initializer_list>
#include <vector>

namespace tolva {

namespace {

// The name the autoplay player types into the profile.
constexpr std::string_view kPlayerName = "Ace Driver";
// Avatar button the autoplay player picks.
constexpr std::string_view kAvatarButton = "Avatar3";
// Levels of one mode, and endless runs, after which the player goes back to choose another mode.
constexpr int kLevelsPerVisit = 4;
constexpr int kEndlessRunsPerVisit = 2;

bool PressIfPressable(std::string_view name) {
    Button* button = FindButton(name);
    if (button == nullptr || !IsPressable(*button)) {
        return false;
    }
    Debug::Log("autoplay: pressed " + std::string(name));
    return button->Press();
}

bool PressFirst(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (PressIfPressable(name)) {
            return true;
        }
    }
    return false;
}

bool Pressable(std::string_view name) {
    Button* button = FindButton(name);
    return button != nullptr && IsPressable(*button);
}

bool IsStuntLevel(std::string_view scene) {
    return scene.rfind("MyGamePlay", 0) == 0;
}

} // namespace

void FrontEndAutoplay::OnSceneStarted(std::string_view scene) {
    const SaveData& save = SaveData::Instance();
    m_lastNarration.clear();
    if (IsStuntLevel(scene) || scene == kEndlessSceneName) {
        ++m_levelsThisVisit;
    } else if (scene == SceneName(Scenes::MyMainMenu)) {
        ++m_menuVisits;
        Debug::Log("menu: " + std::to_string(save.Coins) + " coins, profile " +
                   (save.ProfileCreated ? save.ProfileName : std::string("not created yet")));
    } else if (scene == SceneName(Scenes::MyPlayerSelection)) {
        Debug::Log("garage: " + std::to_string(save.Coins) + " coins to spend");
    } else if (scene == SceneName(Scenes::MyLevelSelection)) {
        m_levelsThisVisit = 0;
        Debug::Log("level selection: GT " + std::to_string(save.GTLevelsUnlocked) + ", Mega ramp " +
                   std::to_string(save.MegaLevelsUnlocked) + ", Impossible " +
                   std::to_string(save.ImpossibleLevelsUnlocked) + ", Multiplayer " +
                   std::to_string(save.MultiplayerLevelsUnlocked) + " levels open");
    }
}

bool FrontEndAutoplay::PressButtons(std::string_view scene) {
    if (scene == SceneName(Scenes::MyMainMenu)) {
        return MainMenu();
    }
    if (scene == SceneName(Scenes::MyPlayerSelection)) {
        return Garage();
    }
    if (scene == SceneName(Scenes::MyLevelSelection)) {
        return LevelSelection();
    }
    return false;
}

bool FrontEndAutoplay::LeaveLevel(std::string_view scene) {
    const int enough = scene == kEndlessSceneName ? kEndlessRunsPerVisit : kLevelsPerVisit;
    // Only from the end panels: the pause panel's Menu button is hidden while the car runs.
    return (IsStuntLevel(scene) || scene == kEndlessSceneName) && m_levelsThisVisit >= enough &&
           PressIfPressable("MenuButton");
}

bool FrontEndAutoplay::MainMenu() {
    // Whatever dialog is open is answered first.
    if (PressFirst({"CloseCoinBonus", "CloseStoreSuccess", "ExitNo", "CloseHelp"})) {
        return true;
    }
    const SaveData& save = SaveData::Instance();
    if (!save.ProfileCreated && !m_profileDone) {
        if (!Pressable("SaveProfile")) {
            return PressIfPressable("Profile");
        }
        GameObject* fieldObject = GameObject::Find("NameField");
        auto* field = fieldObject != nullptr ? fieldObject->GetComponent<InputField>() : nullptr;
        if (field != nullptr && field->text().empty()) {
            // Typed as a person types: the field takes the focus and then the characters.
            field->ActivateInputField();
            field->AppendText(kPlayerName);
            field->DeactivateInputField();
            Debug::Log("autoplay: typed the name \"" + field->text() + "\"");
            return true;
        }
        if (save.SelectedAvatar != 2 && PressIfPressable(kAvatarButton)) {
            return true;
        }
        m_profileDone = true;
        return PressIfPressable("SaveProfile");
    }
    // On the first visit the player looks round the store and the settings before playing.
    if (m_menuVisits == 1 && m_tour < 4) {
        static constexpr std::string_view kTour[] = {"Store", "CloseStore", "Settings", "CloseSettings"};
        if (PressIfPressable(kTour[m_tour])) {
            ++m_tour;
            return true;
        }
        m_tour = 4;
    }
    return PressIfPressable("Play");
}

bool FrontEndAutoplay::Garage() {
    auto* garage = FindObjectOfType<Tolva_PlayerSelection>();
    if (garage == nullptr) {
        return false;
    }
    if (garage->promptOpen()) {
        // Choose coins, then confirm; a "not enough" notice is closed by the same button.
        return PressFirst({"BuyWithCoins", "AcceptButton", "ClosePrompt"});
    }
    const std::vector<PlayerProperties>& cars = garage->playerProps;
    const int shown = garage->shownVehicle();
    if (shown >= 0 && static_cast<std::size_t>(shown) < cars.size()) {
        const PlayerProperties& car = cars[static_cast<std::size_t>(shown)];
        const std::string narration = "garage: " + car.playerName +
                                      (car.isLocked ? ", locked, " + std::to_string(car.unlockCoins) + " coins"
                                                    : ", owned");
        if (narration != m_lastNarration) {
            Debug::Log(narration);
            m_lastNarration = narration;
        }
    }
    int firstLocked = -1;
    int bestOwned = 0;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        if (cars[i].isLocked && firstLocked < 0) {
            firstLocked = static_cast<int>(i);
        } else if (!cars[i].isLocked) {
            bestOwned = static_cast<int>(i);
        }
    }
    if (m_choices.vehicle && *m_choices.vehicle >= 0 && static_cast<std::size_t>(*m_choices.vehicle) < cars.size() &&
        !cars[static_cast<std::size_t>(*m_choices.vehicle)].isLocked) {
        bestOwned = *m_choices.vehicle;
    }
    m_nextCarPrice = firstLocked >= 0 ? cars[static_cast<std::size_t>(firstLocked)].unlockCoins : 0;
    const bool canBuy = firstLocked >= 0 && SaveData::Instance().Coins >= m_nextCarPrice;
    const int target = canBuy ? firstLocked : bestOwned;
    if (shown != target) {
        // The shorter way round.
        const int count = static_cast<int>(cars.size());
        const int forward = (target - shown + count) % count;
        return PressIfPressable(forward <= count - forward ? "NextVehicle" : "PreviousVehicle");
    }
    return PressIfPressable(canBuy ? "BuyButton" : "SelectButton");
}

namespace {

// The children of a panel that a player could press now, in their order on screen.
std::vector<std::string> PressableChildren(std::string_view panel) {
    std::vector<std::string> names;
    const GameObject* parent = GameObject::Find(panel);
    if (parent == nullptr) {
        return names;
    }
    const Transform* content = parent->transform();
    for (int i = 0; i < content->childCount(); ++i) {
        const std::string& name = content->GetChild(i)->gameObject()->name;
        if (Pressable(name)) {
            names.push_back(name);
        }
    }
    return names;
}

// The preset's button when a player could press it, else the last one (the best that is open).
bool PressPresetOrLast(const std::vector<std::string>& pressable, std::optional<int> preset,
                       std::string_view presetName) {
    if (pressable.empty()) {
        return false;
    }
    if (preset) {
        for (const std::string& name : pressable) {
            if (name == presetName) {
                return PressIfPressable(name);
            }
        }
    }
    return PressIfPressable(pressable.back());
}

} // namespace

int FrontEndAutoplay::NextMode() {
    // The endless run takes a turn once the four stunt modes had theirs, if it is built.
    const bool endless = SceneManager::IsRegistered(kEndlessSceneName);
    if (m_choices.mode && (*m_choices.mode < 4 || endless)) {
        return *m_choices.mode;
    }
    const int cycle = endless ? 5 : 4;
    return m_modeVisits % cycle;
}

bool FrontEndAutoplay::LevelSelection() {
    auto* selection = FindObjectOfType<Tolva_LevelSelection>();
    if (selection == nullptr) {
        return false;
    }
    if (PressIfPressable("CancelEvent")) {
        return true;
    }
    // The sky panel: the preset sky when it is open, else the best open one, the last a player may press.
    if (const std::vector<std::string> skies = PressableChildren("SkiesContent"); !skies.empty()) {
        const std::string preset = m_choices.sky ? std::string("Sky") + StuntSkyAt(*m_choices.sky).label : "";
        return PressPresetOrLast(skies, m_choices.sky, preset);
    }
    if (Pressable("Mode1") && m_nextCarPrice > 0 && SaveData::Instance().Coins >= m_nextCarPrice) {
        Debug::Log("level selection: enough coins for the next car, back to the garage");
        return PressIfPressable("ModeBack");
    }
    if (Pressable("Mode1")) {
        // The day's run (5) first when the command line named a day.
        const int mode = m_dailyFirst ? 5 : NextMode();
        m_dailyFirst = false;
        ++m_modeVisits;
        if (mode == 5) {
            Debug::Log("level selection: the daily run");
            return PressIfPressable("DailyRun");
        }
        Debug::Log("level selection: mode " + std::to_string(mode + 1));
        return PressIfPressable("Mode" + std::to_string(mode + 1));
    }
    // The preset level when it is open, else the highest open card.
    const std::string presetCard = m_choices.level ? "LevelCard" + std::to_string(*m_choices.level + 1) : "";
    if (PressPresetOrLast(PressableChildren("LevelsContent"), m_choices.level, presetCard)) {
        return true;
    }
    return PressIfPressable("ChangeMode");
}

} // namespace tolva
