/*
 * Gives each test a fresh world and a complete level built in code. A test first changes the level
 * data, the flags or the configure hook, then calls Build or BuildAndStart, then acts on the
 * controller and reads the results through the small helpers. The scene is made by a builder that
 * runs again on a reload, so anything a test wants in every copy of the level has to go through
 * those members. Services and settings are process-wide and are therefore reset before and after
 * each test. Logged events are read back from the file the analytics client writes.
 */
#pragma once

// A small stunt level for the controller's tests: the controller with its panels, texts and sounds,
// three levels of one mode, one vehicle template (a rigid body with a box and an engine sound), the
// analytics relay, and optionally an ad manager that the test answers for.

#include "core/ad_services.hpp"
#include "core/analytics_manager.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/audio/audio.hpp"
#include "platform/io/file_io.hpp"
#include "platform/kits/services/analytics_client.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tolva::test {

// An ad manager whose answers the test sets and whose reward and skip callbacks the test delivers.
class TestAdManager : public AdManagerApi {
public:
    // With both rewarded kinds off by default, a win takes the regular path unless a test asks for
    // an offer.
    bool rewardedInterstitialReady = false;
    bool rewardedVideoReady = false;
    bool interstitialLoaded = true;

    int interstitialsShown = 0;
    int rewardedInterstitialsShown = 0;
    // Hides of the primary banner are counted, while showing it leaves no trace.
    int primaryBannerHides = 0;
    int adaptiveBannerHides = 0;
    int adaptiveBannerShows = 0;
    // The callbacks of the latest rewarded ad. They are empty until such an ad has been shown, so
    // tests check the shown counter before they call one.
    BoundAction reward;
    BoundAction skip;

    bool isInterstitialAdsLoaded() override { return interstitialLoaded; }
    void ShowInterstitialAds() override { ++interstitialsShown; }
    void ShowPrimaryBanner() override {}
    void HidePrimaryBanner() override { ++primaryBannerHides; }
    void showAdaptiveBanner() override { ++adaptiveBannerShows; }
    void hideAdaptiveBanner() override { ++adaptiveBannerHides; }
    bool IsRewardedVideoesAvailable() override { return rewardedVideoReady; }
    // Storing the callback without calling it means that starting a video pays nothing by itself.
    void ShowRewardedVideo(BoundAction rewardedFuction) override { reward = std::move(rewardedFuction); }
    bool isRewardedInterstitialAdReady() override { return rewardedInterstitialReady; }
    // Neither callback runs here: the test picks the player's answer by calling reward or skip
    // later.
    void ShowRewardedInterstitialAd(BoundAction rewardedFuction, BoundAction SkipFunction) override {
        ++rewardedInterstitialsShown;
        reward = std::move(rewardedFuction);
        skip = std::move(SkipFunction);
    }
};

// One logged event as read back from the file. The defaulted comparison lets tests search for an
// event in a list.
struct SentEvent {
    std::string event;
    std::string parameter;
    std::string value;
    bool operator==(const SentEvent&) const = default;
};

// GoogleTest finds this operator through the namespace of SentEvent and prints readable events
// when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const SentEvent& e) {
    return out << "{" << e.event << ", " << e.parameter << ", " << e.value << "}";
}

class GameControllerTest : public ::testing::Test {
protected:
    // The level is registered under this name, and a retry has to end in a scene of the same name.
    static constexpr const char* kSceneName = "StuntControllerTestLevel";

    // Members are constructed before this body runs, so levels can be filled here. The rewards
    // chosen, 100 for a win and 20 for a loss, are the amounts the outcome tests calculate with.
    GameControllerTest() {
        ResetSingletons();
        AnalyticsClient::SetDependencyStatusForTests(DependencyStatus::Available);
        for (int i = 0; i < 3; ++i) {
            Gameplay_Level_Props level;
            level.winReward = 100;
            level.loseReward = 20;
            level.survivalChances = 2;
            levels.push_back(level);
        }
    }
    // This body runs before the members are destroyed, so the registered ad manager and the
    // controller pointer are cleared while the world still exists.
    ~GameControllerTest() override { ResetSingletons(); }

    // Everything here outlives a single test: without the reset, coins, unlocked levels or a
    // pointer into a destroyed scene would leak into the next one.
    static void ResetSingletons() {
        SaveData::ResetForTests();
        Tolva_SaveLoad::ResetForTests();
        GameManager::ResetForTests();
        VehicleKitSettings::ResetForTests();
        AnalyticsManager::ResetForTests();
        AdManagerApi::Register(nullptr);
        AdPlacementSwitches::Register(nullptr);
        Tolva_GameController::instance = nullptr;
    }

    // Builds the level scene; the controller is created (Awake has run) but has not started.
    void Build() {
        // The builder captures this fixture. When the level is reloaded it runs again, and
        // controller, ads and the other references then name the objects of the new scene.
        world.BuildScene(kSceneName, [this] { MakeScene(); });
        // In the game the relay is ready long before a level starts; here the level's start event would race
        // its readiness check, which answers at the end of a frame.
        AnalyticsManager::isReady.store(true);
        AnalyticsClient::Get().SetAnalyticsCollectionEnabled(true);
    }
    // Builds the scene and runs its first frame, so the controller has started.
    void BuildAndStart() {
        Build();
        world.Step();
    }

    // Order matters here: the analytics relay and the ad manager exist before the controller is
    // created. The controller's fields are filled after its Awake but before its first frame, so
    // they are ready when it starts.
    void MakeScene() {
        GameObject::Create("analytics")->AddComponent<AnalyticsManager>();
        if (withAdManager) {
            ads = GameObject::Create("ads")->AddComponent<TestAdManager>();
            ads->rewardedInterstitialReady = rewardedInterstitialReady;
            ads->rewardedVideoReady = rewardedVideoReady;
            AdManagerApi::Register(ads.get());
        }

        GameObject* canvas = GameObject::Create<RectTransform>("Canvas");
        // Panels begin hidden, so a panel that is shown later was opened by the controller.
        auto panel = [canvas](const char* name) {
            GameObject* go = GameObject::Create<RectTransform>(name, canvas->transform());
            go->SetActive(false);
            return go;
        };
        auto label = [canvas](const char* name) {
            return GameObject::Create<RectTransform>(name, canvas->transform())->AddComponent<Text>();
        };

        GameObject* controllerObject = GameObject::Create("GameController");
        Tolva_GameController* c = controllerObject->AddComponent<Tolva_GameController>();
        controller = c;

        Gameplay_UI& ui = c->gameplay_UI;
        ui.pausePanel = panel("pausePanel");
        ui.levelCompletePanel = panel("levelCompletePanel");
        ui.gameCompletePanel = panel("gameCompletePanel");
        ui.levelFailPanel = panel("levelFailPanel");
        ui.loadingPanel = panel("loadingPanel");
        ui.instructionPanel = panel("instructionPanel");
        ui.chancePanel = panel("chancePanel");
        // Without this flag the field stays unset, and a lost level has only its fail panel to
        // show.
        if (withRevivePanel) {
            ui.revivePanel = panel("revivePanel");
        }
        ui.pauseBtn = panel("pauseBtn");
        ui.steeringBtn = panel("steeringBtn");
        ui.touchBtn = panel("touchBtn");
        ui.gameLevel = label("gameLevel");
        ui.levelTime = label("levelTime");
        ui.totalCoins = label("totalCoins");
        ui.startInstruction = label("startInstruction");
        ui.voiceOverText = label("voiceOverText");
        ui.levelCompleteCoins = label("levelCompleteCoins");
        ui.levelFailedCoins = label("levelFailedCoins");
        ui.gameCompleteCoins = label("gameCompleteCoins");
        ui.levelCompleteTotal = label("levelCompleteTotal");
        ui.levelFailTotal = label("levelFailTotal");
        ui.gameCompleteTotal = label("gameCompleteTotal");
        ui.loadingBarFill =
            GameObject::Create<RectTransform>("loadingBarFill", canvas->transform())->AddComponent<Image>();
        c->rewardedPanel = panel("rewardedPanel");
        c->rewardedInterSuccessPopUp = panel("rewardedInterSuccessPopUp");
        c->RewardedText = label("RewardedText");
        c->coinsText = label("coinsText");

        GameObject* nos = GameObject::Create<RectTransform>("NOSBtn", canvas->transform());
        // Only the button is handed to the controller. It has to find this bar below it, which the
        // nitro test checks through nosFillBar.
        GameObject::Create<RectTransform>("NOSBar", nos->transform())->AddComponent<Image>()->type = ImageType::Filled;
        c->NOSBtn = nos;
        c->boostEffect = GameObject::Create("BoostEffect")->AddComponent<ParticleSystem>();

        GameObject* sounds = GameObject::Create("Sounds");
        auto source = [sounds](const char* name) {
            AudioSource* s = GameObject::Create(name, sounds->transform())->AddComponent<AudioSource>();
            s->playOnAwake = false;
            // A long silent clip, so that a source found stopped in a test was stopped by the
            // controller and did not just reach its end.
            s->clip = std::make_shared<AudioClip>(name, 1000, 1, std::vector<float>(100000, 0.0f));
            return s;
        };
        GamePlay_Sounds& sp = c->soundProps;
        sp.bgMusic = source("bgMusic");
        sp.winSFX = source("winSFX");
        sp.loseSFX = source("loseSFX");
        sp.countDownSFX = source("countDownSFX");
        sp.nitroSFX = source("nitroSFX");
        sp.nitroStartSFX = source("nitroStartSFX");
        sp.cheerUpSFX = source("cheerUpSFX");

        // The vehicle: a body resting on a static floor, with an engine sound on a child.
        GameObject* floor = GameObject::Create("Floor");
        // One unit high and centred at y = -0.5, which puts the upper face at y = 0.
        floor->AddComponent<BoxCollider>()->size = Vector3(200.0f, 1.0f, 200.0f);
        floor->transform()->SetPosition(Vector3(0.0f, -0.5f, 0.0f));

        // This is a template and not the car in play. Components a test adds here before the start
        // also appear on the controller's activeCar.
        GameObject* car = GameObject::CreateTemplate("Car");
        car->tag = "Player";
        car->AddComponent<Rigidbody>()->mass = 1200.0f;
        car->AddComponent<BoxCollider>()->size = Vector3(1.8f, 1.0f, 4.4f);
        GameObject* engine = GameObject::Create("Engine", car->transform());
        engine->AddComponent<AudioSource>()->loop = true;
        Gameplay_PlayerProps vehicle;
        vehicle.player = car;
        vehicle.playerControls = GameObject::Create("PlayerControls");
        vehicleTemplate = car;
        playerControls = vehicle.playerControls;
        c->playerProps.push_back(vehicle);

        ModeProps mode;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // A copy, so that the spawn point of this scene is not written back into levels, where
            // a reload would find a reference into the old scene.
            Gameplay_Level_Props level = levels[i];
            if (withSpawnPoints) {
                Transform* spawn = GameObject::Create("Spawn" + std::to_string(i))->transform();
                // Each level gets its own x, 10 for index 0 up to 30 for index 2, so a test can
                // tell by position which level the car was placed in.
                spawn->SetPositionAndRotation(Vector3(10.0f * static_cast<float>(i + 1), 1.0f, 5.0f),
                                              Quaternion::Euler(0.0f, 90.0f, 0.0f));
                level.spawnPoint = spawn;
            }
            mode.gameplay_Level_Props.push_back(level);
        }
        c->modeProps.push_back(mode);
        // The waits in the tests are built on these values: 1.05 s is just past either delay, and
        // 2 s is the life of a full nitro bar.
        c->GameWinDelay = 1.0f;
        c->GameLooseDelay = 1.0f;
        c->totalTime = 2.0f;
        // Runs last, so a test can override anything set above, and it runs again on each rebuild.
        if (configure) {
            configure(*c);
        }
    }

    // Reads one JSON object per line. No file means that nothing was logged and gives an empty
    // list, while a line without one of the three fields throws and fails the test.
    std::vector<SentEvent> Events() const {
        std::vector<SentEvent> events;
        const auto text = ReadFile(world.dataDir() / "analytics.jsonl");
        if (!text) {
            return events;
        }
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty()) {
                continue;
            }
            const auto json = nlohmann::json::parse(line);
            events.push_back({json.at("event"), json.at("parameter"), json.at("value")});
        }
        return events;
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const SentEvent& e : Events()) {
            names.push_back(e.event);
        }
        return names;
    }
    // Events reach the file 0.6 s of real time after they were logged.
    void FlushEvents() { world.StepSeconds(0.7); }

    // The marker text tells a label that was never assigned from one that is merely empty.
    static std::string TextOf(const Ref<Text>& text) { return text ? text->text : std::string("<unset>"); }
    // Looks at the object's own flag, not at its parents, and counts a missing object as hidden.
    static bool Shown(const Ref<GameObject>& object) { return object && object->activeSelf(); }

    // Declared first and so destroyed last: the references below are released while the world
    // still exists.
    TestWorld world;
    // What the level data holds; tests change it before Build().
    std::vector<Gameplay_Level_Props> levels;
    // These flags are read while the scene is built, so changing them afterwards has no effect
    // until a reload.
    bool withSpawnPoints = true;
    bool withAdManager = true;
    bool withRevivePanel = false;
    // Answers of the ad manager made with the scene.
    bool rewardedInterstitialReady = false;
    bool rewardedVideoReady = false;
    std::function<void(Tolva_GameController&)> configure;

    Ref<Tolva_GameController> controller;
    Ref<TestAdManager> ads;
    Ref<GameObject> vehicleTemplate;
    Ref<GameObject> playerControls;
};

} // namespace tolva::test
