// The endless road's dice: a free run draws what the engine's generator gives, the daily run draws the
// same from the same day whatever else was drawn, and another day gives another road.

#include "core/daily_run.hpp"
#include "endless/road_dice.hpp"
#include "platform/io/random.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tolva::test {
namespace {

// What the traffic is dealt: a lane, a distance ahead and a speed per vehicle placed.
std::vector<float> Deal(int vehicles) {
    std::vector<float> dealt;
    for (int i = 0; i < vehicles; ++i) {
        dealt.push_back(static_cast<float>(RoadDice::Range(RoadDice::Draw::Traffic, 0, 5)));
        dealt.push_back(static_cast<float>(RoadDice::Range(RoadDice::Draw::Traffic, 150, 500)));
        dealt.push_back(RoadDice::Range(RoadDice::Draw::Traffic, 20.0f, 30.0f));
    }
    return dealt;
}

class RoadDiceTest : public ::testing::Test {
protected:
    ~RoadDiceTest() override {
        RoadDice::UseEngineRandom();
        DailyRun::ResetForTests();
    }
};

TEST_F(RoadDiceTest, AFreeRunDrawsWhatTheEnginesGeneratorGives) {
    RoadDice::UseEngineRandom();
    EXPECT_FALSE(RoadDice::daily());
    Random::InitState(77);
    const std::vector<float> dealt = Deal(50);
    Random::InitState(77);
    std::vector<float> engine;
    for (int i = 0; i < 50; ++i) {
        engine.push_back(static_cast<float>(Random::Range(0, 5)));
        engine.push_back(static_cast<float>(Random::Range(150, 500)));
        engine.push_back(Random::Range(20.0f, 30.0f));
    }
    EXPECT_EQ(dealt, engine) << "a free run plays as it did before the daily run existed";
}

TEST_F(RoadDiceTest, TheSameDayDealsTheSameTrafficAndTheNextDayAnother) {
    RoadDice::UseDaySeed(DailyRun::Seed("2026-12-25"));
    EXPECT_TRUE(RoadDice::daily());
    const std::vector<float> first = Deal(200);

    // A second run of the day, after the engine's generator and the reactions stream were used meanwhile.
    Random::InitState(12345);
    for (int i = 0; i < 37; ++i) {
        Random::Range(0, 100);
        RoadDice::Range(RoadDice::Draw::Reactions, 0, 100);
    }
    RoadDice::UseDaySeed(DailyRun::Seed("2026-12-25"));
    for (int i = 0; i < 11; ++i) {
        RoadDice::Range(RoadDice::Draw::Reactions, 0, 2); // knocks during the run shift no vehicle
    }
    EXPECT_EQ(Deal(200), first);

    RoadDice::UseDaySeed(DailyRun::Seed("2026-12-26"));
    const std::vector<float> nextDay = Deal(200);
    EXPECT_NE(nextDay, first);
    int same = 0;
    for (std::size_t i = 0; i < first.size(); i += 3) {
        same += first[i] == nextDay[i] ? 1 : 0;
    }
    EXPECT_LT(same, 80) << "lanes of the two days agree about as often as chance says (1 in 5), not mostly";
}

} // namespace
} // namespace tolva::test
