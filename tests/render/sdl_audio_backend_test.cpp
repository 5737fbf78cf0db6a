#include "render/sdl_audio_backend.hpp"

#include "support/test_world.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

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

} // namespace
} // namespace tolva
