#include "content/sound_bank.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolva {
namespace {

bool IsLoop(std::string_view name) {
    return name.substr(0, 6) == "engine" || name == SoundBank::kSkid || name.substr(0, 6) == "music_";
}

TEST(SoundBank, EveryNamedSoundIsAudibleAndStaysWithinFullScale) {
    test::TestWorld world;
    for (std::string_view name : SoundBank::Names()) {
        const AudioClipPtr clip = SoundBank::Get(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->name, name);
        EXPECT_GT(clip->length(), 0.05f) << name;
        float peak = 0.0f;
        double energy = 0.0;
        for (float s : clip->samples()) {
            ASSERT_TRUE(std::isfinite(s)) << name;
            peak = std::max(peak, std::fabs(s));
            energy += static_cast<double>(s) * s;
        }
        EXPECT_LE(peak, 1.0f) << name;
        // Loops are steady and carry little peak over their loudness; loudness is what is heard.
        EXPECT_GT(SoundBank::ShortTermLoudness(clip->samples(), clip->sampleRate), -30.0) << name
                                                                                          << " is too quiet to hear";
        EXPECT_GT(energy / static_cast<double>(clip->samples().size()), 1e-4) << name << " is mostly silence";
    }
    // The length each clip announced before it was made is the length it has.
    for (const test::LogLine& line : world.log()) {
        EXPECT_EQ(line.text.find("the length it was given holds"), std::string::npos) << line.text;
    }
}

// The scenes' balance is set by volumes over clips of known loudness: a sound without a level, or one
// made louder than its level, would throw the whole mix.
TEST(SoundBank, EverySoundIsMadeAtItsLevelInTheMixWithItsPeaksUnderTheCeiling) {
    for (std::string_view name : SoundBank::Names()) {
        const auto level = SoundBank::LevelFor(name);
        ASSERT_TRUE(level.has_value()) << name << " has no level in the mix";
        EXPECT_EQ(level->wholeLength, IsLoop(name)) << name;
        const AudioClipPtr clip = SoundBank::Get(name);
        const auto& s = clip->samples();
        const double loudness =
            level->wholeLength ? SoundBank::Loudness(s) : SoundBank::ShortTermLoudness(s, clip->sampleRate);
        float peak = 0.0f;
        for (float x : s) {
            peak = std::max(peak, std::fabs(x));
        }
        EXPECT_LE(peak, SoundBank::kPeakCeiling + 1e-4f) << name;
        if (peak < SoundBank::kPeakCeiling - 1e-3f) {
            EXPECT_NEAR(loudness, level->dbfs, 0.1) << name;
        } else {
            // Held down by its peaks: a sharp sound, but not one that ends up far below its kind.
            EXPECT_LT(loudness, level->dbfs + 0.1) << name;
            EXPECT_GT(loudness, level->dbfs - 4.0) << name;
        }
    }
}

TEST(SoundBank, LoopsJoinWithoutAClickAndOneShotsStartAndEndQuietly) {
    for (std::string_view name : SoundBank::Names()) {
        const AudioClipPtr clip = SoundBank::Get(name);
        const auto& s = clip->samples();
        // The biggest step between neighbouring samples inside the clip: a seam must not jump further.
        float largestStep = 0.0f;
        for (std::size_t i = 1; i < s.size(); ++i) {
            largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
        }
        if (IsLoop(name)) {
            EXPECT_LE(std::fabs(s.front() - s.back()), largestStep + 1e-6f) << name;
        } else {
            EXPECT_LT(std::fabs(s.front()), 0.02f) << name;
            EXPECT_LT(std::fabs(s.back()), 0.02f) << name;
        }
    }
}

TEST(SoundBank, ClipsAreMadeOnceAndAnUnknownNameIsASilentClipWithOneWarning) {
    test::TestWorld world;
    EXPECT_EQ(SoundBank::Get(SoundBank::kCoin), SoundBank::Get(SoundBank::kCoin));
    const AudioClipPtr missing = SoundBank::Get("no_such_sound_here");
    ASSERT_NE(missing, nullptr);
    EXPECT_GT(missing->length(), 0.0f);
    for (float s : missing->samples()) {
        ASSERT_EQ(s, 0.0f);
    }
    SoundBank::Get("no_such_sound_here");
    int warnings = 0;
    for (const test::LogLine& line : world.log()) {
        warnings += line.text.find("no_such_sound_here") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);
}

TEST(SoundBank, TheMusicLoopsAreWholeBarsOfTheirTempo) {
    struct Case {
        std::string_view name;
        float bpm;
    };
    for (const Case& c : {Case{SoundBank::kMusicMenu, 100.0f}, Case{SoundBank::kMusicRace, 140.0f},
                          Case{SoundBank::kMusicMega, 150.0f}, Case{SoundBank::kMusicSky, 108.0f},
                          Case{SoundBank::kMusicDuel, 160.0f}, Case{SoundBank::kMusicEndless, 128.0f}}) {
        const float bars = SoundBank::Get(c.name)->length() / (4.0f * 60.0f / c.bpm);
        EXPECT_NEAR(bars, std::round(bars), 0.01f) << c.name;
        EXPECT_GE(std::round(bars), 4.0f) << c.name;
    }
}

} // namespace
} // namespace tolva
