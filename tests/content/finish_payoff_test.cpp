/*
 * Checks what the player is shown when a level ends: the slow motion and fanfare, the rolling
 * reward, the reason on the failed panel and the live place in a race. Cars are put where they are
 * needed instead of being driven there, and the world is then stepped until the triggers and
 * panels have answered. A rolling number has two texts, the source with its final value and the
 * shown copy that climbs to it, and the tests read both.
 */
#include "content/count_up_text.hpp"
#include "content/finish_moment.hpp"
#include "content/race_position.hpp"
#include "content/racing_line.hpp"
#include "content/stunt_levels.hpp"
#include "platform/physics/rigidbody.hpp"
#include "stunt/vehicle_manager.hpp"

#include "shipped_level_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tolva {
namespace {

// Mode indices, as StartLevel and StuntLevel take them.
constexpr int kGT = 0;
constexpr int kRace = 3;

class FinishPayoffTest : public ::testing::Test, public test::ShippedLevelFixture {
protected:
    // Puts a car down at rest, facing the way the road runs there.
    static void Place(GameObject& car, const Vector3& position, const Quaternion& rotation) {
        car.transform()->SetPositionAndRotation(position, rotation);
        // Both velocities are cleared, or the car would carry its old motion away from the new
        // spot. An object without a Rigidbody is just moved.
        if (auto* body = car.GetComponent<Rigidbody>()) {
            body->SetVelocity(Vector3::zero());
            body->SetAngularVelocity(Vector3::zero());
        }
    }
    static void ToFinish(GameObject& car) {
        const GameObject* finish = GameObject::Find("Finish");
        ASSERT_NE(finish, nullptr);
        Place(car, finish->transform()->position(), finish->transform()->rotation());
    }
    // Onto the racing line, this share of the way along it.
    static void AlongTheLine(GameObject& car, float share) {
        const RacingLine* line = FindObjectOfType<RacingLine>();
        ASSERT_NE(line, nullptr);
        // The share runs from 0 to 1 and the index is cut down to a whole number: with 201 points,
        // 0.5 gives point 100 and 1 gives the last, 200. The line must have at least one point.
        const RacingLinePoint& p = line->points[static_cast<std::size_t>(share * (line->points.size() - 1))];
        // Points are stored in the line's own space, so position and rotation are both taken to
        // world space here. The car is lifted 0.6 along the road's up, which also holds on a
        // banked stretch.
        Place(car, line->transform()->TransformPoint(p.position + p.up * 0.6f),
              line->transform()->rotation() * Quaternion::LookRotation(p.forward, p.up));
    }
    // What the player reads on a rolling number: its shown copy.
    static std::string Shown(const Text& source) {
        // The "(no roll)" text is no number, so a missing roll fails the test in std::stoll or in
        // the comparison and cannot pass as a value.
        const auto* roll = source.GetComponentInChildren<CountUpText>(true);
        return roll != nullptr && roll->shown ? roll->shown->text : "(no roll)";
    }
    bool StepUntilShown(const Ref<GameObject>& panel, double seconds) {
        return world.StepUntil([&] { return panel && panel->activeInHierarchy(); }, static_cast<int>(seconds * 60));
    }
};

TEST_F(FinishPayoffTest, AWinRollsTheRewardUpAndTheBalanceBehindThePanelIsTheNewOne) {
    StartLevel(kGT);
    const int before = SaveData::Instance().Coins;
    // The speedometer reads the car's speed in km/h.
    car()->GetComponent<Rigidbody>()->SetVelocity(car()->transform()->forward() * 20.0f);
    world.Step();
    const int kmh = std::stoi(GameObject::Find("Speedometer")->transform()->Find("Speed")->gameObject()->GetComponent<Text>()->text);
    // 20 m/s times 3.6 is 72 km/h; the margin leaves room for the speed changing during the
    // stepped frame.
    EXPECT_NEAR(kmh, 72, 4);

    ToFinish(*car());
    // Taking the flag: a breath of slow motion and the fanfare, then back to full speed before the panel.
    const auto* moment = FindObjectOfType<FinishMoment>();
    ASSERT_NE(moment, nullptr);
    ASSERT_TRUE(world.StepUntil([] { return Time::timeScale() < 0.5f; }, 60));
    EXPECT_TRUE(moment->fanfare->isPlaying());
    const Gameplay_UI& ui = level()->gameplay_UI;
    EXPECT_FALSE(ui.levelCompletePanel->activeInHierarchy());
    world.StepSeconds(1.5);
    // Compared exactly: the time scale has to be put back to 1, not just eased close to it.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    ASSERT_TRUE(StepUntilShown(ui.levelCompletePanel, 10.0));
    const int after = SaveData::Instance().Coins;
    EXPECT_GT(after, before);
    EXPECT_EQ(ui.totalCoins->text, std::to_string(after)) << "the HUD's balance is the new one";
    EXPECT_EQ(ui.levelCompleteTotal->text, std::to_string(after));

    // The copies are read one frame after the panel opens, while they are still climbing; two
    // seconds later they must have reached their sources.
    world.Step();
    const std::string earned = ui.levelCompleteCoins->text;
    const long long rolling = std::stoll(Shown(*ui.levelCompleteCoins));
    EXPECT_LT(rolling, std::stoll(earned)) << "the reward counts up";
    EXPECT_LT(std::stoll(Shown(*ui.levelCompleteTotal)), after) << "the total climbs by it";
    world.StepSeconds(2.0);
    EXPECT_EQ(Shown(*ui.levelCompleteCoins), earned);
    EXPECT_EQ(Shown(*ui.levelCompleteTotal), std::to_string(after));
    EXPECT_EQ(Shown(*ui.totalCoins), std::to_string(after));
}

TEST_F(FinishPayoffTest, TheFailedPanelSaysTheChancesRanOut) {
    StartLevel(kGT);
    // With the count already at the level's limit, a single rescue is enough to end the run.
    level()->deadCount = StuntLevel(kGT, 0).survivalChances;
    car()->GetComponent<VehicleManager>()->Rescue();
    const Gameplay_UI& ui = level()->gameplay_UI;
    ASSERT_TRUE(StepUntilShown(ui.levelFailPanel, 10.0));
    const Transform* reason = ui.levelFailPanel->transform()->Find("Frame/Card/Reason");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->gameObject()->GetComponent<Text>()->text, "OUT OF CHANCES!");
}

TEST_F(FinishPayoffTest, TheRaceShowsThePlaceLiveAndTheFinishNamesIt) {
    StartLevel(kRace);
    const GameObject* badge = GameObject::Find("RacePositionBadge");
    ASSERT_NE(badge, nullptr);
    const auto* position = badge->GetComponent<RacePosition>();
    const int cars = position->cars();
    ASSERT_GE(cars, 2);
    const Text* shown = badge->transform()->Find("Position")->gameObject()->GetComponent<Text>();
    // The count includes the player, so starting behind the grid reads as last: "4 / 4" with four
    // cars.
    EXPECT_EQ(shown->text, std::to_string(cars) + " / " + std::to_string(cars)) << "the grid starts ahead";

    AlongTheLine(*car(), 0.5f);
    world.Step(2);
    EXPECT_EQ(shown->text, "1 / " + std::to_string(cars)) << "past them all";

    // A rival takes the flag first, then the player crosses.
    GameObject* rival = nullptr;
    for (VehicleManager* v : FindObjectsOfType<VehicleManager>()) {
        if (v->vehicleType == VehicleManager::VehicleType::AI) {
            rival = v->gameObject();
            break;
        }
    }
    ASSERT_NE(rival, nullptr);
    // At 0.7 of the line the rival is ahead of the player at 0.5, which drops the player to
    // second.
    AlongTheLine(*rival, 0.7f);
    world.Step(2);
    EXPECT_EQ(shown->text, "2 / " + std::to_string(cars));
    ToFinish(*rival);
    // These frames let the rival's finish register before the player is put on the same line.
    world.Step(3);
    ToFinish(*car());
    const Gameplay_UI& ui = level()->gameplay_UI;
    ASSERT_TRUE(StepUntilShown(ui.levelFailPanel, 10.0));
    EXPECT_EQ(shown->text, "2 / " + std::to_string(cars));
    EXPECT_FALSE(FindObjectOfType<FinishMoment>()->fanfare->isPlaying()) << "no fanfare for second place";
    const Transform* reason = ui.levelFailPanel->transform()->Find("Frame/Card/Reason");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->gameObject()->GetComponent<Text>()->text, "A RIVAL FINISHED FIRST: YOU CAME 2ND");
}

// The last digit picks the ending, except that 11, 12 and 13 take TH. The last two digits decide
// that, so 111 is TH while 101 is ST.
TEST(RacePlaces, ReadAsOrdinals) {
    const std::pair<int, const char*> cases[] = {{1, "1ST"},  {2, "2ND"},   {3, "3RD"},   {4, "4TH"},
                                                 {11, "11TH"}, {12, "12TH"}, {13, "13TH"}, {21, "21ST"},
                                                 {22, "22ND"}, {101, "101ST"}, {111, "111TH"}};
    for (const auto& [place, text] : cases) {
        EXPECT_EQ(RacePosition::Ordinal(place), text) << place;
    }
}

} // namespace
} // namespace tolva
