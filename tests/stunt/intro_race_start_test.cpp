/*
 * Follows the rivals of a race from creation to driving. StartAnimation pairs each template in
 * aiPrefabs with the grid place of the same index, keeps the new cars in aiCars, hands their
 * drivers the racing line at their own pace and holds them until EnableCameras() lets them go.
 * BuildRace() only builds the scene; each test runs the frames it needs before it reads aiCars.
 */
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/renderer.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "platform/kits/vehicle/car_controller.hpp"
#include "platform/kits/vehicle/standard_car.hpp"
#include "platform/kits/vehicle/vehicle_kit_settings.hpp"
#include "platform/physics/collider.hpp"
#include "stunt/random_ai_car_color.hpp"
#include "stunt/start_animation.hpp"
#include "stunt/tolva_game_controller.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

constexpr int kRaceMode = 3;
// None of them is white, the colour of an unpainted material, so a car that was left unpainted
// cannot pass for a painted one.
const std::vector<Color> kPaints = {Color{1.0f, 0.0f, 0.0f, 1.0f}, Color{0.0f, 0.0f, 1.0f, 1.0f},
                                    Color{1.0f, 0.8f, 0.0f, 1.0f}};

bool SameColor(const Color& a, const Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    // Squared distance over the four channels, so the limit of 1e-10 stands for a difference of
    // 1e-5.
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// A rival template: the kit's reference car with a driver, a paint job and a body and a glass material.
GameObject* MakeRivalTemplate(const std::string& name) {
    StandardCar spec;
    spec.name = name;
    spec.asTemplate = true;
    GameObject* rival = spec.Build();
    auto* driver = rival->AddComponent<AIDriver>();
    driver->closedLoop = false;
    // The pace multiplies this when a racing line is given: 0.5 makes it 6.
    driver->cruiseSpeed = 12.0f;
    auto* paint = rival->AddComponent<RandomAICarColor>();
    paint->carColors = kPaints;
    auto* look = GameObject::Create("Paint", rival->transform())->AddComponent<MeshRenderer>();
    // Body first, glass second: the paint test reads them by these indices.
    look->materials = {Material("Rival_Body"), Material("Glass")};
    return rival;
}

struct RaceOptions {
    int mode = kRaceMode;
    int templates = 2;
    int spawnPoints = 2;
    int missingTemplate = -1; // index of a template entry left empty
    std::vector<float> paces = {1.0f, 0.5f};
    bool withLine = true;
};

// A flat strip of road with the rivals' grid on it and a straight racing line down it.
struct RaceScene {
    std::unique_ptr<TestWorld> world;
    StartAnimation* intro = nullptr;
    std::vector<Transform*> grid;

    // These helpers index aiCars, which holds the cars made and not the grid places: with template
    // 1 missing, index 1 is the car from template 2. Check the size of aiCars first.
    AIDriver* driver(std::size_t i) const { return intro->aiCars[i]->GetComponent<AIDriver>(); }
    CarController* car(std::size_t i) const { return intro->aiCars[i]->GetComponent<CarController>(); }
    Vector3 position(std::size_t i) const { return intro->aiCars[i]->transform()->position(); }
};

RaceScene BuildRace(const RaceOptions& options = {}) {
    RaceScene s;
    s.world = std::make_unique<TestWorld>();
    // The shared objects outlive one test, so each build clears them before setting its own mode
    // and level.
    SaveData::ResetForTests();
    Tolva_SaveLoad::ResetForTests();
    GameManager::ResetForTests();
    VehicleKitSettings::ResetForTests();
    Tolva_GameController::instance = nullptr;
    GameManager::Instance().Initialized = true;
    GameManager::Instance().currentMode = options.mode;
    GameManager::Instance().selectedLevel = 1;

    s.world->BuildScene("Race", [&s, &options] {
        GameObject* road = GameObject::Create("Road");
        auto* ground = road->AddComponent<BoxCollider>();
        ground->size = {60.0f, 1.0f, 600.0f};
        // The top of the strip lies at height 0 (-0.5 plus half of 1), and it runs from z = -50 to
        // z = 550, under the grid and the whole 300 m line.
        ground->center = {0.0f, -0.5f, 250.0f};

        s.intro = GameObject::Create("Intro")->AddComponent<StartAnimation>();
        for (int i = 0; i < options.templates; ++i) {
            // A missing template still takes up its entry, so the later templates keep the same
            // index as their grid places.
            s.intro->aiPrefabs.emplace_back(
                i == options.missingTemplate ? nullptr : MakeRivalTemplate("Rival" + std::to_string(i)));
        }
        for (int i = 0; i < options.spawnPoints; ++i) {
            Transform* spot = GameObject::Create("Grid" + std::to_string(i))->transform();
            // In single file on the line, so a faster rival ahead is never blocked by a slower one.
            spot->SetPosition({0.0f, StandardCar::kRestHeight, -12.0f * static_cast<float>(i)});
            spot->SetEulerAngles({0.0f, 0.0f, 0.0f});
            s.intro->aiSpawnPoints.emplace_back(spot);
            s.grid.push_back(spot);
        }
        if (options.withLine) {
            // Points close together, as a built track's line has them, so the speeds hold between them.
            for (int i = 0; i <= 150; ++i) {
                RivalWaypoint point;
                point.waypoint.position = {0.0f, 0.0f, 2.0f * static_cast<float>(i)};
                point.waypoint.targetSpeed = 16.0f;
                // One stunt far down the road, run at its own speed whatever the pace.
                point.fixedSpeed = i == 140;
                s.intro->aiRacingLine.push_back(point);
            }
        }
        s.intro->aiPaces = options.paces;
    });
    return s;
}

// One set of lists and the rivals that should come of it; createdFrom is in the order of aiCars.
struct GridCase {
    const char* name;
    int mode;
    int templates;
    int spawnPoints;
    int missingTemplate;
    std::vector<int> createdFrom; // template index of each rival created
};

class RaceStartGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(RaceStartGrid, RivalsAreCreatedOnlyInTheRaceAndOnlyWhereTemplateAndGridPlaceMeet) {
    const GridCase& c = GetParam();
    RaceOptions options;
    options.mode = c.mode;
    options.templates = c.templates;
    options.spawnPoints = c.spawnPoints;
    options.missingTemplate = c.missingTemplate;
    RaceScene s = BuildRace(options);
    s.world->Step();

    // The loop below indexes aiCars by the length of createdFrom, so a wrong count has to end the
    // test here.
    ASSERT_EQ(s.intro->aiCars.size(), c.createdFrom.size());
    for (std::size_t i = 0; i < c.createdFrom.size(); ++i) {
        // One index picks both the template and the grid place, since a car is made only where the
        // two lists meet.
        const std::size_t from = static_cast<std::size_t>(c.createdFrom[i]);
        // With a start of 0, rfind looks only at the beginning, so a name with something added
        // after the template's is accepted.
        EXPECT_EQ(s.intro->aiCars[i]->name.rfind("Rival" + std::to_string(from), 0), 0u) << s.intro->aiCars[i]->name;
        EXPECT_LT(Vector3::Distance(s.position(i), s.grid[from]->position()), 0.2f);
        EXPECT_FALSE(s.car(i)->canControl) << "held on the grid during the intro";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RaceStartGrid,
                         ::testing::Values(GridCase{"Race", kRaceMode, 2, 2, -1, {0, 1}},
                                           GridCase{"OneGridPlaceForTwoRivals", kRaceMode, 2, 1, -1, {0}},
                                           GridCase{"EmptyTemplateEntry", kRaceMode, 3, 3, 1, {0, 2}},
                                           GridCase{"NotARace", 0, 2, 2, -1, {}}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(RaceStart, EachRivalIsPaintedInOneOfItsColoursOnItsBodyOnly) {
    RaceOptions options;
    options.templates = 3;
    options.spawnPoints = 3;
    RaceScene s = BuildRace(options);
    s.world->Step(2);

    ASSERT_EQ(s.intro->aiCars.size(), 3u);
    for (const Ref<GameObject>& rival : s.intro->aiCars) {
        const auto* look = rival->GetComponentInChildren<MeshRenderer>();
        ASSERT_NE(look, nullptr);
        bool painted = false;
        // The choice of colour is left open: any of the three passes.
        for (const Color& paint : kPaints) {
            painted = painted || SameColor(look->materials[0].color, paint);
        }
        EXPECT_TRUE(painted) << rival->name;
        EXPECT_TRUE(SameColor(look->materials[1].color, Color::white())) << rival->name;
    }
    // The templates keep their factory paint for the next race.
    const auto* templateLook = s.intro->aiPrefabs[0]->GetComponentInChildren<MeshRenderer>(true);
    EXPECT_TRUE(SameColor(templateLook->materials[0].color, Color::white()));
}

TEST(RaceStart, EachDriverGetsTheRacingLineAtItsOwnPace) {
    RaceOptions options;
    options.templates = 3;
    options.spawnPoints = 3;
    options.paces = {1.0f, 0.5f}; // the third rival has no pace of its own
    RaceScene s = BuildRace(options);
    s.world->Step();

    const std::vector<float> paces = {1.0f, 0.5f, 1.0f};
    for (std::size_t rival = 0; rival < 3; ++rival) {
        const AIDriver* driver = s.driver(rival);
        ASSERT_EQ(driver->waypoints.size(), s.intro->aiRacingLine.size());
        EXPECT_FLOAT_EQ(driver->cruiseSpeed, 12.0f * paces[rival]);
        for (std::size_t i = 0; i < driver->waypoints.size(); ++i) {
            const RivalWaypoint& given = s.intro->aiRacingLine[i];
            // A point of fixed speed keeps 16 m/s for every rival; at the other points a pace of
            // 0.5 gives 8.
            const float expected = given.fixedSpeed ? 16.0f : 16.0f * paces[rival];
            EXPECT_FLOAT_EQ(driver->waypoints[i].targetSpeed, expected) << "rival " << rival << " point " << i;
            EXPECT_LT(Vector3::Distance(driver->waypoints[i].position, given.waypoint.position), 1e-6f);
        }
        // The driver comes back to its grid place after a fall.
        EXPECT_LT(Vector3::Distance(driver->respawnPosition, s.grid[rival]->position()), 1e-4f);
    }
}

TEST(RaceStart, WithoutARacingLineEachTemplateKeepsItsOwnRoute) {
    RaceOptions options;
    options.withLine = false;
    RaceScene s = BuildRace(options);
    s.world->Step();
    ASSERT_EQ(s.intro->aiCars.size(), 2u);
    EXPECT_TRUE(s.driver(0)->waypoints.empty());
    // Rival 1 has pace 0.5 yet keeps 12 and not 6: without a line the pace is not applied either.
    EXPECT_FLOAT_EQ(s.driver(1)->cruiseSpeed, 12.0f);
}

TEST(RaceStart, TheRivalsWaitOnTheGridUntilTheIntroEndsThenRaceAtTheirPaces) {
    RaceScene s = BuildRace();
    // Long enough for a car that was not held to leave its place; the half metre below leaves room
    // for settling on the wheels.
    s.world->StepSeconds(2.0);
    ASSERT_EQ(s.intro->aiCars.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_LT(std::abs(s.position(i).z - s.grid[i]->position().z), 0.5f) << "rival " << i;
    }

    // Called directly, since this intro has no animator clip to fire the event.
    s.intro->EnableCameras();
    EXPECT_TRUE(s.car(0)->canControl);
    EXPECT_TRUE(s.car(1)->canControl);
    EXPECT_FALSE(s.intro->gameObject()->activeSelf());

    s.world->StepSeconds(8.0);
    // Measured from each car's own place, so the 12 m between the grid places does not count as a
    // lead.
    const float full = s.position(0).z - s.grid[0]->position().z;
    const float half = s.position(1).z - s.grid[1]->position().z;
    // Eight seconds make about 128 m at 16 m/s and 64 m at 8 m/s, so the limits leave time for
    // pulling away, and the fixed-speed point at 280 m is out of reach.
    EXPECT_GT(full, 60.0f);
    EXPECT_GT(half, 30.0f);
    EXPECT_GT(full, half + 30.0f) << "the slower pace falls behind";
    // Cruising at about the line's 16 m/s and at about half of it.
    const float fullSpeed = s.car(0)->speed() / 3.6f;
    // speed() is in km/h, and dividing by 3.6 turns it into m/s.
    const float halfSpeed = s.car(1)->speed() / 3.6f;
    EXPECT_NEAR(fullSpeed, 16.0f, 2.5f);
    EXPECT_GT(halfSpeed, 6.0f);
    // At the ideal speeds this asks for 16 to be more than 1.5 * 8 = 12.
    EXPECT_GT(fullSpeed, 1.5f * halfSpeed);
}

} // namespace
} // namespace tolva
