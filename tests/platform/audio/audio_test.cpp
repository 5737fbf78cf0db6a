/*
 * Drives audio sources, the global listener and a fake device through simulated frames of 1/60 s
 * and checks what is playing, where, and what the device was told. Clip lengths are picked so that
 * a clip ends on a known frame, and tests look one frame before and at that frame. The fixture's
 * world moves time on, so playback state changes between steps or at direct calls. The last tests
 * cover clips whose samples are made only when read.
 */
#include "platform/audio/audio.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// A clip of `seconds` at a low rate, so tests stay small.
AudioClipPtr MakeClip(const char* name, float seconds) {
    // At 600 samples a second one simulated frame covers ten samples, so lengths such as 0.25 s
    // (150 samples, 15 frames) fall on whole frames. The clip is mono, so samples and sample
    // frames are the same number.
    constexpr int kRate = 600;
    return std::make_shared<AudioClip>(name, kRate, 1,
                                       std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0.25f));
}

// Writes down what the device side is told.
class RecordingBackend final : public AudioBackend {
public:
    // Keeps a reference to the caller's log, so the test can still read the entries after
    // ownership of the backend has moved to the audio system.
    explicit RecordingBackend(std::vector<std::string>& log) : m_log(log) {}
    void Play(AudioSource& s, const AudioClip& c, double from) override {
        // The start position is written in whole hundredths of a second, cut off rather than
        // rounded, so a start at 0.5 s reads "@50".
        m_log.push_back("play " + s.gameObject()->name + " " + c.name + " @" +
                        std::to_string(static_cast<int>(from * 100)));
    }
    void Stop(AudioSource& s) override { m_log.push_back("stop " + s.gameObject()->name); }
    void Pause(AudioSource& s) override { m_log.push_back("pause " + s.gameObject()->name); }
    void PlayOneShot(AudioSource& s, const AudioClip& c, float) override {
        m_log.push_back("once " + s.gameObject()->name + " " + c.name);
    }
    void SetListenerPause(bool paused) override { m_log.push_back(paused ? "listener paused" : "listener on"); }
    void SetListenerVolume(float) override {}
    // Overwritten on each call, so the count describes the latest sync and not a total.
    void Sync(const std::vector<AudioSource*>& sounding) override { lastSounding = sounding.size(); }

    std::size_t lastSounding = 0;

private:
    std::vector<std::string>& m_log;
};

// Plays its source when it starts, inside a frame, as scene controllers do.
class PlayOnStart : public Component {
public:
    // Needs an AudioSource on the same object, since the result of the lookup is used unchecked.
    void Start() override { GetComponent<AudioSource>()->Play(); }
};

class AudioTest : public ::testing::Test {
protected:
    // Turns playOnAwake off unless asked, because a source has it on by default and tests here
    // want playback to begin at their own Play call.
    AudioSource* MakeSource(const char* name, AudioClipPtr clip, bool playOnAwake = false) {
        AudioSource* source = GameObject::Create(name)->AddComponent<AudioSource>();
        source->playOnAwake = playOnAwake;
        source->clip = std::move(clip);
        return source;
    }
    TestWorld world;
};

// A one-second clip takes 60 frames: after 59 it stands at 59/60 s, and the 60th ends it and puts
// the time back to zero. At pitch 2 the same clip is used up in 30 frames.
TEST_F(AudioTest, AClipPlaysForItsLengthOverPitchThenStops) {
    AudioSource* source = MakeSource("Music", MakeClip("tune", 1.0f));
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    world.Step(59);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 59.0f / 60.0f, 1e-4f);
    world.Step();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);

    source->pitch = 2.0f;
    source->Play();
    world.Step(29);
    EXPECT_TRUE(source->isPlaying());
    world.Step();
    EXPECT_FALSE(source->isPlaying());

    // Started inside a frame, the clip still lasts a whole second from there.
    AudioSource* started = MakeSource("Splash", MakeClip("jingle", 1.0f));
    started->gameObject()->AddComponent<PlayOnStart>();
    // Start calls Play within this frame, and the frame's own 1/60 s must not be charged to the
    // clip. The time is therefore still 0 here and 60 further frames are needed.
    world.Step();
    EXPECT_TRUE(started->isPlaying());
    EXPECT_EQ(started->time(), 0.0f);
    world.Step(59);
    EXPECT_TRUE(started->isPlaying());
    world.Step();
    EXPECT_FALSE(started->isPlaying());
}

TEST_F(AudioTest, ALoopKeepsPlayingAndWrapsItsTime) {
    AudioSource* source = MakeSource("Engine", MakeClip("hum", 1.0f));
    source->loop = true;
    source->Play();
    // 150 frames are 2.5 s, which is two full rounds of the one-second clip and half of a third.
    world.Step(150);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.5f, 1e-4f);
}

TEST_F(AudioTest, TheGamesTimeScaleDoesNotSlowAudioButTheListenerPauseFreezesIt) {
    AudioSource* source = MakeSource("Voice", MakeClip("line", 1.0f));
    Time::SetTimeScale(0.0f);
    source->Play();
    // Half a second passes for the audio although scaled time stands still.
    world.Step(30);
    EXPECT_NEAR(source->time(), 0.5f, 1e-4f);

    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
    // Ten seconds of frames, far beyond the clip's end, must leave a source that still counts as
    // playing at the same place.
    world.Step(600);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.5f, 1e-4f);
    // Started while paused, a one-shot waits too.
    source->PlayOneShot(MakeClip("click", 0.1f));
    // The click lasts six frames, so it would be long over by now if the pause did not hold it.
    world.Step(60);
    EXPECT_EQ(source->oneShotCount(), 1);

    AudioListener::SetPause(false);
    // From 0.5 s, 29 frames bring the clip to 59/60 s while the click runs out after six. The next
    // frame ends the clip.
    world.Step(29);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 0);
    world.Step();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, AOneShotPlaysOverTheClipWithoutInterruptingIt) {
    AudioSource* music = MakeSource("Music", MakeClip("tune", 2.0f));
    music->Play();
    world.Step(30);
    // Two one-shots from one source overlap and are counted separately. Each lasts 15 frames, and
    // the clip's own time is not reset by them.
    music->PlayOneShot(MakeClip("coin", 0.25f), 0.5f);
    music->PlayOneShot(MakeClip("coin", 0.25f));
    EXPECT_EQ(music->oneShotCount(), 2);
    EXPECT_NEAR(music->time(), 0.5f, 1e-4f);
    world.Step(15);
    EXPECT_EQ(music->oneShotCount(), 0);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NEAR(music->time(), 0.75f, 1e-4f);

    // A source that only plays a one-shot is playing for as long as it lasts.
    AudioSource* sfx = MakeSource("Sfx", nullptr);
    // There is no clip here, so isPlaying can be true only because of the one-shot, which lasts 30
    // frames.
    sfx->PlayOneShot(MakeClip("boom", 0.5f));
    EXPECT_TRUE(sfx->isPlaying());
    world.Step(30);
    EXPECT_FALSE(sfx->isPlaying());
    // Stop silences the one-shots as well.
    music->PlayOneShot(MakeClip("coin", 0.25f));
    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->oneShotCount(), 0);
}

TEST_F(AudioTest, PauseKeepsThePlaceAndSwitchingTheSourceOffStopsIt) {
    AudioSource* source = MakeSource("Nitro", MakeClip("burn", 1.0f));
    source->Play();
    // Twelve frames put the clip at 0.2 s. The 60 paused frames that follow would end it if they
    // counted, and after UnPause 48 more are needed to reach 60.
    world.Step(12);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    world.Step(60);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2f, 1e-4f);
    world.Step(47);
    EXPECT_TRUE(source->isPlaying());
    world.Step();
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    // Emptied so that the warning checked below can only come from the refused Play on the
    // disabled source.
    world.ClearLog();
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(world.LogContains("cannot play", LogLevel::Warning));

    source->SetEnabled(true);
    // The source is enabled again, so the missing clip is now the reason Play fails, with a
    // warning of its own.
    source->clip = nullptr;
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(world.LogContains("no clip", LogLevel::Warning));
}

TEST_F(AudioTest, PlayOnAwakeStartsTheClipWheneverTheSourceIsEnabled) {
    AudioClipPtr clip = MakeClip("engine", 1.0f);
    AudioSource* source = nullptr;
    // The builder never sets playOnAwake, so this relies on its default. Clip and loop are set
    // before the source wakes, which is why it has something to play at once.
    world.BuildScene("Garage", [&] {
        GameObject* car = GameObject::Create("Car");
        source = car->AddComponent<AudioSource>();
        source->clip = clip;
        source->loop = true;
    });
    EXPECT_TRUE(source->isPlaying());
    // Moves the loop to 0.5 s, so that a time of 0 after reactivation proves a fresh start and not
    // a resume.
    world.Step(30);
    source->gameObject()->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    source->gameObject()->SetActive(true);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);

    // A copy has the configuration but not the playback.
    source->playOnAwake = false;
    // The original is still playing at this point. With playOnAwake off the copy has no reason to
    // start by itself, so any playback on it would have been copied.
    GameObject* copy = Instantiate(source->gameObject());
    AudioSource* copied = copy->GetComponent<AudioSource>();
    EXPECT_EQ(copied->clip, clip);
    EXPECT_TRUE(copied->loop);
    EXPECT_FALSE(copied->isPlaying());
}

TEST_F(AudioTest, TheBackendIsToldEveryChangeAndWhatSoundsEachFrame) {
    std::vector<std::string> log;
    auto backend = std::make_unique<RecordingBackend>(log);
    // The raw pointer is taken before ownership moves away, because the test still has to read
    // lastSounding from the backend.
    RecordingBackend* device = backend.get();
    AudioSystem::Get().SetBackend(std::move(backend));
    // Drops whatever was written while the backend was being installed, so the final comparison
    // starts at the Horn's first call.
    log.clear();

    AudioSource* source = MakeSource("Horn", MakeClip("honk", 1.0f));
    source->Play();
    world.Step(30);
    EXPECT_EQ(device->lastSounding, 1u);
    source->Pause();
    // The device has no call for resuming: it is told to play again from the kept position, hence
    // "@50" after 30 frames.
    source->UnPause();
    source->PlayOneShot(MakeClip("beep", 0.1f));
    AudioListener::SetPause(true);
    // Repeating the current state must not reach the device, so the log holds a single "listener
    // paused".
    AudioListener::SetPause(true);
    AudioListener::SetPause(false);
    source->Stop();
    world.Step();
    EXPECT_EQ(device->lastSounding, 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"play Horn honk @0", "pause Horn", "play Horn honk @50", "once Horn beep",
                                             "listener paused", "listener on", "stop Horn"}));
}

} // namespace
} // namespace tolva

namespace tolva {
namespace {

TEST(LazyAudioClip, PlaysForItsLengthWithoutBeingMadeAndIsMadeOnceWhenRead) {
    test::TestWorld world;
    std::atomic<int> made{0};
    // 300 sample frames at 600 a second give 0.5 s, and two channels make that 600 floats. The
    // length is known without running the function.
    auto clip = std::make_shared<AudioClip>("lazy", 600, 2, 300, [&made] {
        ++made;
        return std::vector<float>(600, 0.5f);
    });
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    AudioSource* source = GameObject::Create("speaker")->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->Play();
    world.StepSeconds(0.25f);
    EXPECT_TRUE(source->isPlaying());
    // Brings the total to 0.75 s, past the 0.5 s length.
    world.StepSeconds(0.5f);
    EXPECT_FALSE(source->isPlaying()) << "a silent run still ends the clip after its length";
    EXPECT_EQ(made.load(), 0) << "nothing heard, nothing made";

    // Two threads asking at once get the one synthesis.
    std::thread other([&clip] { clip->samples(); });
    // Races with the other thread on purpose; whichever comes first, the counter must end at one.
    // It is atomic because either thread may run the function.
    const std::vector<float>& samples = clip->samples();
    other.join();
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(samples.size(), 600u);
    EXPECT_TRUE(clip->synthesised());
    const AudioClip copy(*clip);
    EXPECT_EQ(copy.samples(), samples);
}

TEST(LazyAudioClip, ASynthesiserThatMissesItsLengthIsCutOrPaddedToIt) {
    test::TestWorld world;
    // Told to hold 10 samples but given 25, the clip keeps the first 10. The next one gets 2 of 4
    // and is filled up with zeros.
    const AudioClip longer("longer", 100, 1, 10, [] { return std::vector<float>(25, 1.0f); });
    EXPECT_EQ(longer.samples(), std::vector<float>(10, 1.0f));
    const AudioClip shorter("shorter", 100, 1, 4, [] { return std::vector<float>{1.0f, 1.0f}; });
    EXPECT_EQ(shorter.samples(), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));
    int warnings = 0;
    for (const test::LogLine& line : world.log()) {
        warnings += line.text.find("the length it was given holds") != std::string::npos ? 1 : 0;
    }
    // One warning for each of the two clips, the one cut and the one padded.
    EXPECT_EQ(warnings, 2);
}

} // namespace
} // namespace tolva
