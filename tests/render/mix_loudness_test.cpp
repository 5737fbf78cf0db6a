// The game's sound, rendered offline through the mixer the sound device plays, scene by scene: the
// menu's music, each stunt mode's first level driven by the autopilot to its finish, and the endless
// run. Every scene sits at one loudness and nothing reaches the mixer's limiter, so going from the menu
// into a level neither blasts nor buries the player.

#include "content/shipped_level_fixture.hpp"
#include "content/sound_bank.hpp"
#include "endless/gameplay_controller.hpp"
#include "platform/audio/audio.hpp"
#include "platform/kits/vehicle/ai_driver.hpp"
#include "render/mixer_audio_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tolva {
namespace {

constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 60;
// The game's loudness: the RMS of ten seconds of any scene, in dBFS.
constexpr double kTargetDbfs = -23.0;
constexpr double kToleranceDb = 1.5;

struct Loudness {
    double sumSquares = 0.0;
    long samples = 0;
    float peak = 0.0f;

    void Add(const std::vector<float>& block) {
        for (float s : block) {
            sumSquares += static_cast<double>(s) * s;
            peak = std::max(peak, std::fabs(s));
        }
        samples += static_cast<long>(block.size());
    }
    double rmsDb() const { return samples > 0 ? 10.0 * std::log10(sumSquares / samples + 1e-20) : -200.0; }
    double peakDb() const { return 20.0 * std::log10(peak + 1e-20f); }
};

// The sound of the scene running in `world`, a frame's worth rendered after each frame, through the
// backend and mixer the sound device uses.
class MixMeter {
public:
    MixMeter() {
        // As a windowed game does beside its first frames: a clip not yet made joins the mix later.
        SoundBank::Prepare();
        auto backend = std::make_unique<MixerAudioBackend>(kRate);
        m_backend = backend.get();
        AudioSystem::Get().SetBackend(std::move(backend));
    }
    ~MixMeter() { AudioSystem::Get().SetBackend(nullptr); }
    MixMeter(const MixMeter&) = delete;
    MixMeter& operator=(const MixMeter&) = delete;

    // Frames until `done` holds or `seconds` pass.
    Loudness Listen(test::TestWorld& world, double seconds, const std::function<bool()>& done = {}) {
        Loudness loudness;
        std::vector<float> block(static_cast<std::size_t>(kFrameSamples) * 2);
        for (int f = 0; f < static_cast<int>(seconds * 60.0) && !(done && done()); ++f) {
            world.Step();
            m_backend->mixer().Render(block.data(), kFrameSamples);
            loudness.Add(block);
        }
        return loudness;
    }

    // What played before the part of the scene to measure.
    void Drain() {
        std::vector<float> block(static_cast<std::size_t>(kRate) * 2);
        m_backend->mixer().Render(block.data(), kRate);
    }

private:
    MixerAudioBackend* m_backend = nullptr;
};

// The scene's music on its own: its loop at its source's volume.
Loudness MusicAlone() {
    Loudness loudness;
    for (const AudioSource* source : FindObjectsOfType<AudioSource>()) {
        if (source->isPlaying() && source->clip && source->clip->name.starts_with("music_")) {
            SoftwareMixer mixer(kRate);
            mixer.Play(1, source->clip, 0.0, true);
            SoftwareMixer::SourceParams params;
            params.volume = source->volume;
            params.loop = true;
            mixer.SetParams(1, params);
            const auto frames = static_cast<int>(source->clip->length() * kRate);
            std::vector<float> block(static_cast<std::size_t>(frames) * 2);
            mixer.Render(block.data(), frames);
            loudness.Add(block);
        }
    }
    return loudness;
}

enum class Where { Menu, Stunt, Endless };
struct SceneCase {
    const char* name;
    Where where;
    int mode;
};

class MixLoudnessTest : public ::testing::TestWithParam<SceneCase>, public test::ShippedLevelFixture {
protected:
    // Brings the scene to where a player hears it: the menu behind the splash, a level with the
    // autopilot at the wheel, the endless run under way.
    void Reach(const SceneCase& c) {
        RegisterGameScenes();
        if (c.where == Where::Menu) {
            world.engine().StartScene(std::string(SceneName(Scenes::MySplashScreen)));
            ASSERT_TRUE(world.StepUntil(
                [] { return Engine::Get().activeSceneName() == SceneName(Scenes::MyMainMenu); }, 60 * 15));
        } else if (c.where == Where::Stunt) {
            StartLevel(c.mode);
            auto* driver = car()->GetComponent<AIDriver>();
            ASSERT_NE(driver, nullptr);
            driver->SetEnabled(true);
        } else {
            GameManager::Instance().currentMode = c.mode;
            world.engine().StartScene(std::string(kEndlessSceneName));
            ASSERT_TRUE(world.StepUntil(
                [] {
                    const GameplayController* run = GameplayController::Instance();
                    return run != nullptr && run->currentGameState == GameState::PLAYING;
                },
                60 * 20));
        }
        world.StepSeconds(1.0);
    }
};

TEST_P(MixLoudnessTest, TheSceneSitsAtTheGamesLoudnessAndNothingReachesTheLimiter) {
    const SceneCase& c = GetParam();
    MixMeter meter;
    Reach(c);
    if (HasFatalFailure()) {
        return;
    }
    meter.Drain();
    const Loudness mix = meter.Listen(world, 10.0);
    const Loudness music = MusicAlone();
    std::printf("%-12s mix %6.1f dBFS RMS, peak %5.1f dBFS; music alone %6.1f dBFS RMS\n", c.name, mix.rmsDb(),
                mix.peakDb(), music.rmsDb());
    EXPECT_NEAR(mix.rmsDb(), kTargetDbfs, kToleranceDb);
    EXPECT_LT(mix.peak, SoftwareMixer::kLimiterThreshold) << "peak " << mix.peakDb() << " dBFS";
    if (c.where == Where::Menu) {
        EXPECT_NEAR(music.rmsDb(), mix.rmsDb(), 1.0) << "the menu is its music";
        return;
    }
    // In play the music is a bed under the driving: heard, never louder than the game.
    EXPECT_LT(music.rmsDb(), mix.rmsDb() - 2.0);
    EXPECT_GT(music.rmsDb(), mix.rmsDb() - 8.0);

    if (c.where == Where::Stunt) {
        // To the flag and through the fanfare and cheering after it: the loudest moment of a level.
        const Loudness drive = meter.Listen(world, 150.0, [] { return GameManager::Instance().isFinished; });
        ASSERT_TRUE(GameManager::Instance().isFinished) << "the autopilot never reached the finish";
        const Loudness finish = meter.Listen(world, 5.0);
        std::printf("%-12s drive to the flag peak %5.1f dBFS; the finish %6.1f dBFS RMS, peak %5.1f dBFS\n", c.name,
                    drive.peakDb(), finish.rmsDb(), finish.peakDb());
        EXPECT_LT(drive.peak, SoftwareMixer::kLimiterThreshold) << "peak " << drive.peakDb() << " dBFS";
        EXPECT_LT(finish.peak, SoftwareMixer::kLimiterThreshold) << "peak " << finish.peakDb() << " dBFS";
        EXPECT_LT(finish.rmsDb(), kTargetDbfs + 6.0) << "a payoff, not a blast";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, MixLoudnessTest,
                         ::testing::Values(SceneCase{"Menu", Where::Menu, -1}, SceneCase{"GT", Where::Stunt, 0},
                                           SceneCase{"Mega", Where::Stunt, 1},
                                           SceneCase{"Impossible", Where::Stunt, 2},
                                           SceneCase{"Multiplayer", Where::Stunt, 3},
                                           SceneCase{"Endless", Where::Endless, 4}),
                         [](const ::testing::TestParamInfo<SceneCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace tolva
