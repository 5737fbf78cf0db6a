// The special event levels as the game plays them: each in its mode's scene on its own, driven to the
// finish by the autopilot, paying its reward and opening nothing in the mode it borrows.

#include "content/stunt_levels.hpp"
#include "content/view_sight.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"

#include "shipped_level_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tolva {
namespace {

class SpecialLevelTest : public ::testing::TestWithParam<int>, public test::ShippedLevelFixture {};

TEST_P(SpecialLevelTest, IsPlayedOnItsOwnAndWonByTheAutopilot) {
    const SpecialLevelData& event = SpecialLevels()[static_cast<std::size_t>(GetParam())];
    GameManager::Instance().selectedSpecialLevel = GetParam();
    StartLevel(event.mode);
    ASSERT_EQ(level()->modeProps.front().gameplay_Level_Props.size(), 1u) << "the event is the scene's only level";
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

INSTANTIATE_TEST_SUITE_P(Events, SpecialLevelTest,
                         ::testing::Range(0, static_cast<int>(SpecialLevels().size())),
                         [](const ::testing::TestParamInfo<int>& p) { return "Event" + std::to_string(p.param + 1); });

} // namespace
} // namespace tolva
