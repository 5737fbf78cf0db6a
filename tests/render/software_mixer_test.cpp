/*
 * Renders short stretches from a SoftwareMixer into memory and compares the samples with values
 * worked out by hand, so no audio device is involved. Ramp clips turn each sample into a position,
 * which is how pitch, looping and pausing are checked; constant clips serve for loudness. Voices
 * advance only as frames are rendered, so the number of frames asked for in one step decides where
 * the next one picks up.
 */
#include "render/software_mixer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tolva {
namespace {

// At 1000 Hz one output frame lasts a millisecond, so a ramp at this rate and normal pitch reads
// as the time played in seconds.
constexpr int kRate = 1000;

// A mono ramp: frame i holds i / 1000, so what is heard tells where in the clip the voice is.
SoftwareMixer::ClipData Ramp(int frames, int rate = kRate) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<std::size_t>(i)] = static_cast<float>(i) / 1000.0f;
    }
    return std::make_shared<const AudioClip>("ramp", rate, 1, std::move(samples));
}

// Left channel of `frames` rendered frames, with a centred pan's gain taken out.
std::vector<float> RenderLeft(SoftwareMixer& mixer, int frames) {
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    mixer.Render(stereo.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) {
        // Frames are interleaved left then right, so the left channel sits at the even indices.
        left.push_back(stereo[static_cast<std::size_t>(i) * 2]);
    }
    return left;
}

TEST(SoftwareMixer, PlaysTheClipFromWhereItIsToldAtThePitchItIsGiven) {
    struct Case {
        float pitch;
        int clipRate;
        double from;
        float expectedAt10; // the clip value heard at output frame 10
    };
    const Case cases[] = {
        {1.0f, kRate, 0.0, 0.010f},     {2.0f, kRate, 0.0, 0.020f}, // twice as fast
        {0.5f, kRate, 0.0, 0.005f},                                 // half speed
        {1.0f, 2 * kRate, 0.0, 0.020f},                             // a clip at twice the device rate
        {1.0f, kRate, 0.1, 0.110f},                                 // resumed 0.1 s in
    };
    for (const Case& c : cases) {
        SoftwareMixer mixer(kRate);
        mixer.SetParams(1, {1.0f, c.pitch, false, false, 0.0f});
        // Output frame 10 is 10 ms in: a clip at 2000 Hz has reached its frame 20 by then, heard
        // as 0.020. Starting 0.1 s in adds 100 frames at 1000 Hz, which gives 0.110.
        mixer.Play(1, Ramp(400, c.clipRate), c.from, false);
        const std::vector<float> left = RenderLeft(mixer, 20);
        EXPECT_NEAR(left[10], c.expectedAt10, 1e-4f) << "pitch " << c.pitch << " rate " << c.clipRate;
    }
}

TEST(SoftwareMixer, AClipEndsUnlessItLoopsAndALoopWrapsRound) {
    SoftwareMixer mixer(kRate);
    mixer.Play(1, Ramp(100), 0.0, false);
    mixer.Play(2, Ramp(100), 0.0, true);
    mixer.SetParams(2, {0.0f, 1.0f, false, true, 0.0f}); // silent, just to see it keep going
    // Longer than both 100-frame clips, so the voice that does not loop is gone and the looping
    // one is still counted, although its volume is zero.
    RenderLeft(mixer, 150);
    EXPECT_EQ(mixer.voiceCount(), 1u);

    SoftwareMixer looping(kRate);
    looping.Play(1, Ramp(100), 0.0, true);
    const std::vector<float> left = RenderLeft(looping, 150);
    EXPECT_NEAR(left[99], 0.099f, 1e-4f);
    // Frame 99 is the clip's last; output frame 100 is back at clip frame 0, and 120 at clip frame
    // 20.
    EXPECT_NEAR(left[100], 0.0f, 1e-4f);
    EXPECT_NEAR(left[120], 0.020f, 1e-4f);
}

TEST(SoftwareMixer, PausesHoldTheirPlaceAndTheListenerSilencesEverything) {
    SoftwareMixer mixer(kRate);
    mixer.Play(1, Ramp(1000), 0.0, false);
    RenderLeft(mixer, 50);
    mixer.SetListenerPaused(true);
    EXPECT_EQ(RenderLeft(mixer, 50)[10], 0.0f);
    mixer.SetListenerPaused(false);
    // The 50 frames rendered before the pause leave the clip at frame 50. Rendering this one moves
    // it to 51, the value expected after the suspension below.
    EXPECT_NEAR(RenderLeft(mixer, 1)[0], 0.050f, 1e-4f) << "the pause did not move the clip on";

    mixer.SetSuspended(true);
    EXPECT_EQ(RenderLeft(mixer, 10)[5], 0.0f);
    mixer.SetSuspended(false);
    EXPECT_NEAR(RenderLeft(mixer, 1)[0], 0.051f, 1e-4f);

    // A paused source's clip waits; its one-shots play on.
    mixer.Pause(1);
    // The ten-frame clip is used up by the ten frames rendered next, so the one voice counted
    // afterwards is the paused clip.
    mixer.PlayOneShot(1, Ramp(10), 1.0f);
    EXPECT_NEAR(RenderLeft(mixer, 10)[5], 0.005f, 1e-4f);
    EXPECT_EQ(mixer.voiceCount(), 1u);
    mixer.Play(1, Ramp(1000), 0.052, false);
    EXPECT_NEAR(RenderLeft(mixer, 1)[0], 0.052f, 1e-4f);
}

TEST(SoftwareMixer, SourcesTheModelNoLongerHearsAreDropped) {
    SoftwareMixer mixer(kRate);
    mixer.Play(1, Ramp(1000), 0.0, true);
    mixer.Play(2, Ramp(1000), 0.0, true);
    mixer.Play(3, Ramp(1000), 0.0, true);
    mixer.Pause(3);
    // The list names just source 1. Source 3 survives because it is paused, and it takes an
    // explicit Stop to remove it.
    mixer.KeepOnly({1});
    EXPECT_EQ(mixer.voiceCount(), 2u) << "1 sounds, 3 is paused, 2 is gone";
    mixer.Stop(3);
    EXPECT_EQ(mixer.voiceCount(), 1u);
}

TEST(SoftwareMixer, VolumeMutePanAndTheListenerVolumeScaleTheOutput) {
    // Each call gets a fresh mixer and a constant clip of 0.5, so the result is 0.5 times the
    // gains under test.
    auto level = [](SoftwareMixer::SourceParams params, float listener, float oneShotScale) {
        SoftwareMixer mixer(kRate);
        mixer.SetListenerVolume(listener);
        mixer.SetParams(1, params);
        mixer.PlayOneShot(1, std::make_shared<const AudioClip>("dc", kRate, 1, std::vector<float>(10, 0.5f)),
                          oneShotScale);
        std::vector<float> stereo(4);
        mixer.Render(stereo.data(), 2);
        return std::make_pair(stereo[0], stereo[1]);
    };
    EXPECT_NEAR(level({1.0f, 1.0f, false, false, 0.0f}, 1.0f, 1.0f).first, 0.5f, 1e-4f);
    // 0.5 from the clip, times volume 0.5, listener 0.5 and one-shot scale 0.8, comes to 0.1.
    EXPECT_NEAR(level({0.5f, 1.0f, false, false, 0.0f}, 0.5f, 0.8f).first, 0.1f, 1e-4f);
    EXPECT_EQ(level({1.0f, 1.0f, true, false, 0.0f}, 1.0f, 1.0f).first, 0.0f);
    const auto right = level({1.0f, 1.0f, false, false, 1.0f}, 1.0f, 1.0f);
    EXPECT_NEAR(right.first, 0.0f, 1e-4f);
    // Panned fully right, the right channel is louder than the 0.5 that a centred voice gives on
    // the left.
    EXPECT_GT(right.second, 0.5f);
}

TEST(SoftwareMixer, ManyLoudVoicesBendInsteadOfClipping) {
    SoftwareMixer mixer(kRate);
    for (SoftwareMixer::SourceId id = 1; id <= 8; ++id) {
        mixer.PlayOneShot(id, std::make_shared<const AudioClip>("dc", kRate, 1, std::vector<float>(10, 0.9f)), 1.0f);
    }
    std::vector<float> stereo(4);
    mixer.Render(stereo.data(), 2);
    // Eight voices of 0.9 add up to 7.2. The output must stay within 1.0 and still be loud, so
    // turning everything far down would fail as well.
    EXPECT_LE(stereo[0], 1.0f);
    EXPECT_GT(stereo[0], 0.8f);
}

} // namespace
} // namespace tolva
