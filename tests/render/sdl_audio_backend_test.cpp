#include "render/sdl_audio_backend.hpp"

#include "support/test_world.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tolva {
namespace {

AudioClipPtr Tone(const char* name, float seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 8000.0f), 0.25f);
    return std::make_shared<AudioClip>(name, 8000, 1, std::move(samples));
}

// The model drives the device: what sounds in the model has a voice in the mixer, and nothing else.
TEST(SdlAudioBackend, TheMixerFollowsWhatTheModelSaysIsSounding) {
    test::TestWorld world;
    // SDL's dummy device takes the stream at real time without a sound card.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    std::unique_ptr<SdlAudioBackend> opened = SdlAudioBackend::Open();
    if (!opened) {
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    }
    SdlAudioBackend* backend = opened.get();
    AudioSource* music = nullptr;
    AudioSource* effects = nullptr;
    world.BuildScene("Sound", [&] {
        GameObject* go = GameObject::Create("Speaker");
        music = go->AddComponent<AudioSource>();
        music->playOnAwake = false;
        music->loop = true;
        music->clip = Tone("music", 2.0f);
        effects = go->AddComponent<AudioSource>();
        effects->playOnAwake = false;
    });
    AudioSystem::Get().SetBackend(std::move(opened));

    music->Play();
    const AudioClipPtr coin = Tone("coin", 0.05f);
    effects->PlayOneShot(coin);
    world.Step();
    EXPECT_EQ(backend->mixer().voiceCount(), 2u);

    music->Pause();
    world.Step();
    EXPECT_EQ(backend->mixer().voiceCount(), 2u) << "a paused clip keeps its voice";
    music->Stop();
    world.StepSeconds(0.2); // the coin is over in the model by now
    EXPECT_EQ(backend->mixer().voiceCount(), 0u);

    AudioSystem::Get().SetBackend(nullptr);
}

// A clip still being made does not hold up the frame that plays it: it joins the mix once it is ready.
TEST(SdlAudioBackend, AClipNotYetMadeJoinsTheMixWhenReadyWithoutTheFrameMakingIt) {
    test::TestWorld world;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    std::unique_ptr<SdlAudioBackend> opened = SdlAudioBackend::Open();
    if (!opened) {
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    }
    SdlAudioBackend* backend = opened.get();
    int made = 0;
    auto lazy = std::make_shared<AudioClip>("music", 8000, 1, 16000, [&made] {
        ++made;
        return std::vector<float>(16000, 0.25f);
    });
    AudioSource* music = nullptr;
    world.BuildScene("Sound", [&] {
        music = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        music->playOnAwake = false;
        music->loop = true;
        music->clip = lazy;
    });
    AudioSystem::Get().SetBackend(std::move(opened));

    music->Play();
    world.Step(3);
    EXPECT_EQ(made, 0) << "the frame did not make the clip";
    EXPECT_EQ(backend->mixer().voiceCount(), 0u);
    lazy->samples(); // the background maker finishes
    world.Step();
    EXPECT_EQ(backend->mixer().voiceCount(), 1u);
    EXPECT_TRUE(music->isPlaying());

    AudioSystem::Get().SetBackend(nullptr);
}

// The frames of 32-bit float stereo in a file, whole frames only.
std::vector<std::pair<float, float>> StereoFrames(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::pair<float, float>> frames(bytes.size() / (2 * sizeof(float)));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::memcpy(&frames[i].first, bytes.data() + i * 2 * sizeof(float), sizeof(float));
        std::memcpy(&frames[i].second, bytes.data() + i * 2 * sizeof(float) + sizeof(float), sizeof(float));
    }
    return frames;
}

// What the model plays reaches the device's stream: SDL's disk driver writes the stream to a file at the
// pace of a real device, and a steady stereo tone must show up there as itself, left and right in their
// places, with nothing but silence before it starts.
TEST(SdlAudioBackend, TheDeviceStreamCarriesWhatTheModelPlays) {
    test::TestWorld world;
    const std::filesystem::path file = world.dataDir() / "device.raw";
    // SDL 2 reads the disk driver's file name from the environment only, not from a hint.
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "disk");
    std::unique_ptr<SdlAudioBackend> opened = SdlAudioBackend::Open();
    ::unsetenv("SDL_DISKAUDIOFILE");
    if (!opened) {
        GTEST_SKIP() << "SDL has no disk audio driver";
    }
    EXPECT_TRUE(world.LogContains("sound: disk at 44100 Hz", LogLevel::Info));
    constexpr float kLeft = 0.25f, kRight = -0.5f;
    std::vector<float> samples;
    for (int i = 0; i < 8000; ++i) {
        samples.insert(samples.end(), {kLeft, kRight});
    }
    AudioSource* music = nullptr;
    world.BuildScene("Sound", [&] {
        music = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        music->playOnAwake = false;
        music->loop = true;
        music->clip = std::make_shared<AudioClip>("music", 8000, 2, std::move(samples));
    });
    AudioSystem::Get().SetBackend(std::move(opened));
    music->Play();
    world.Step();

    auto isTone = [&](const std::pair<float, float>& frame) {
        return std::fabs(frame.first - kLeft) < 1e-4f && std::fabs(frame.second - kRight) < 1e-4f;
    };
    // The device thread writes a buffer every 23 ms; the deadline only bounds a broken callback.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        const auto frames = StereoFrames(file);
        heard = std::any_of(frames.begin(), frames.end(), isTone);
        if (!heard) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    AudioSystem::Get().SetBackend(nullptr); // closes the device, and with it the file

    EXPECT_TRUE(heard) << "the tone never reached the device";
    const auto frames = StereoFrames(file);
    const auto first = std::find_if(frames.begin(), frames.end(), isTone);
    ASSERT_NE(first, frames.end());
    EXPECT_TRUE(std::all_of(frames.begin(), first, [](const auto& f) { return f.first == 0.0f && f.second == 0.0f; }))
        << "before the tone the device had silence";
    EXPECT_TRUE(std::all_of(first, frames.end(), isTone)) << "once started, the looping tone never broke off";
}

} // namespace
} // namespace tolva
