#include "content/skies.hpp"

#include "content/shipped_level_fixture.hpp"
#include "platform/graphics/light.hpp"
#include "platform/graphics/render_settings.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tolva::test {
namespace {

// Each sky the level selection offers is a look of its own when the level is played under it: its
// dome, its fog and its sun, and the night's sun is the dimmest.
TEST(Skies, EachSkyLightsTheLevelInItsOwnWay) {
    std::set<std::string> domes;
    std::set<std::string> labels;
    float darkest = 10.0f;
    int darkestSky = -1;
    for (int i = 0; i < static_cast<int>(StuntSkies().size()); ++i) {
        const StuntSky& sky = StuntSkies()[static_cast<std::size_t>(i)];
        ShippedLevelFixture level;
        GameManager::Instance().selectedSky = i;
        level.StartLevel(0);
        ASSERT_TRUE(RenderSettings::skybox.has_value()) << sky.label;
        EXPECT_EQ(RenderSettings::skybox->name, sky.name);
        EXPECT_TRUE(RenderSettings::fog);
        EXPECT_EQ(RenderSettings::fogColor, sky.fog) << sky.label;
        EXPECT_FLOAT_EQ(RenderSettings::fogDensity, sky.fogDensity) << sky.label;
        ASSERT_TRUE(RenderSettings::sun) << sky.label;
        EXPECT_EQ(RenderSettings::sun->color, sky.sunColor) << sky.label;
        if (RenderSettings::sun->intensity < darkest) {
            darkest = RenderSettings::sun->intensity;
            darkestSky = i;
        }
        domes.insert(sky.name);
        labels.insert(sky.label);
    }
    EXPECT_EQ(StuntSkies().size(), 4u);
    EXPECT_EQ(domes.size(), StuntSkies().size()) << "no two skies share a dome";
    EXPECT_EQ(labels.size(), StuntSkies().size());
    EXPECT_EQ(darkestSky, 2) << "the night";
    // Each later sky opens later in a mode.
    for (std::size_t i = 1; i < StuntSkies().size(); ++i) {
        EXPECT_GT(StuntSkies()[i].levelToUnlock, StuntSkies()[i - 1].levelToUnlock);
    }
}

} // namespace
} // namespace tolva::test
