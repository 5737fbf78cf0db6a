// The special event levels as the game plays them: each in its mode's scene on its own, driven to the
// finish by the autopilot, paying its reward and opening nothing in the mode it borrows.

#include "content/stunt_levels.hpp"
#include "content/vehicles.hpp"
#include "content/view_sight.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"

#include "shipped_level_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

struct EventCase {
    int event;
    int vehicle; // 0-based, as the session holds it
};

class SpecialLevelTest : public ::testing::TestWithParam<EventCase>, public test::ShippedLevelFixture {};

TEST_P(SpecialLevelTest, IsPlayedOnItsOwnAndWonByTheAutopilot) {
    const SpecialLevelData& event = SpecialLevels()[static_cast<std::size_t>(GetParam().event)];
    GameManager::Instance().selectedSpecialLevel = GetParam().event;
    GameManager::Instance().selectedPlayer = GetParam().vehicle;
    StartLevel(event.mode);
    ASSERT_EQ(level()->modeProps.front().gameplay_Level_Props.size(), 1u) << "the event is the scene's only level";
    ASSERT_EQ(level()->currentPlayer, GetParam().vehicle) << "the chosen car drives";
    car()->GetComponent<AIDriver>()->SetEnabled(true);
    // The chase camera shows the car the whole drive, as on every regular level.
    int played = 0;
    int hidden = 0;
    const bool over = world.StepUntil(
        [&] {
            const ViewSight sight = CurrentSight();
            played += sight.playing ? 1 : 0;
            hidden += sight.playing && !sight.carSeen ? 1 : 0;
            return level()->isGameComplete || level()->isLevelComplete ||
                   GameObject::Find("LevelFailPanel") != nullptr;
        },
        60 * (event.level.timeInSeconds + 30));
    ASSERT_TRUE(over) << "the drive never ended";
    EXPECT_GT(played, 60 * 10);
    EXPECT_EQ(hidden, 0) << "frames the car was out of sight, of " << played;
    EXPECT_TRUE(level()->isGameComplete) << event.title << " was not won";
    world.StepSeconds(3.0);
    SaveData& save = SaveData::Instance();
    EXPECT_GE(save.Coins, event.level.winReward);
    EXPECT_EQ(*UnlockCounter(save, event.mode), 1) << "an event opens no level of the mode it is played in";
}

// Each event in the garage's first car and in its last.
std::vector<EventCase> Events() {
    std::vector<EventCase> cases;
    for (int e = 0; e < static_cast<int>(SpecialLevels().size()); ++e) {
        cases.push_back({e, 0});
        cases.push_back({e, static_cast<int>(Vehicles().size()) - 1});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Events, SpecialLevelTest, ::testing::ValuesIn(Events()),
                         [](const ::testing::TestParamInfo<EventCase>& p) {
                             return "Event" + std::to_string(p.param.event + 1) + "_Vehicle" +
                                    std::to_string(p.param.vehicle + 1);
                         });

} // namespace
} // namespace tolva
