#pragma once

// Sound: clips, sources that play them, the global listener, and the backend that makes them heard.
//
// The model keeps the playback state itself, so every run sees the same thing whether a device plays
// the sound or not: a clip plays for its length divided by the pitch, in real time (the game's time
// scale does not slow it), and only while the listener is not paused; then it stops by itself unless it
// loops. The backend only mirrors that state onto a device (the windowed build's mixer); headless runs
// keep the silent one.

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/ref.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tolva {

// Samples of a sound, interleaved by channel. A clip may be made lazily: its length is known at once, its
// samples are synthesised the first time something reads them (from any thread; one synthesis), so a
// headless run, which only needs the length, never pays for making sounds it does not play.
class AudioClip {
public:
    using Synthesiser = std::function<std::vector<float>()>;

    AudioClip() = default;
    AudioClip(std::string clipName, int sampleRate, int channels, std::vector<float> samples);
    // The synthesiser must give frames * channels samples; a wrong count is cut or padded with silence
    // (and logged), so the length the game already relied on stays true.
    AudioClip(std::string clipName, int sampleRate, int channels, int frames, Synthesiser synthesise);
    // A copy holds the samples themselves.
    AudioClip(const AudioClip& other);
    AudioClip& operator=(const AudioClip&) = delete;

    std::string name;
    int sampleRate = 44100;
    int channels = 1;

    const std::vector<float>& samples() const;
    bool synthesised() const { return m_ready.load(std::memory_order_acquire); }
    int frames() const { return m_frames; }
    // Seconds at pitch 1.
    float length() const;

private:
    int m_frames = 0;
    mutable std::vector<float> m_samples;
    mutable Synthesiser m_synthesise;
    mutable std::mutex m_making;
    mutable std::atomic<bool> m_ready{true};
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioSource : public Component {
public:
    AudioSource() = default;
    // A copy has the configuration; it is not playing.
    AudioSource(const AudioSource& other);

    AudioClipPtr clip;
    float volume = 1.0f;
    // Playback speed; 0 holds the clip where it is.
    float pitch = 1.0f;
    bool loop = false;
    // Starts the clip whenever the source is enabled.
    bool playOnAwake = true;
    bool mute = false;
    // 0 plain stereo, 1 fully positioned in the world.
    float spatialBlend = 0.0f;

    // Starts the clip from the beginning. An enabled source on an active object is needed, and a clip.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    // Plays a clip once over whatever plays, at volume * volumeScale.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);

    // The clip or a one-shot is sounding (also while the listener is paused).
    bool isPlaying() const;
    // The clip is paused by Pause().
    bool isPaused() const { return m_paused; }
    // Position in the clip, in seconds.
    float time() const { return static_cast<float>(m_time); }
    void SetTime(float seconds);
    // One-shots still sounding.
    int oneShotCount() const { return static_cast<int>(m_oneShots.size()); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    struct OneShot {
        AudioClipPtr clip;
        float volumeScale;
        double time;
        std::uint64_t startFrame;
    };

    // Moves playback on by `seconds` of listener time; true while anything still sounds.
    bool Advance(double seconds, std::uint64_t frame);

    bool m_playing = false;
    bool m_paused = false;
    double m_time = 0.0;
    std::uint64_t m_startFrame = 0;
    std::vector<OneShot> m_oneShots;
};

// The global listener. Its pause silences every source and stops their clocks.
class AudioListener : public Component {
public:
    static bool pause();
    static void SetPause(bool paused);
    // 0..1, multiplies every source.
    static float volume();
    static void SetVolume(float volume);
};

// What the device side is told. Every call mirrors a change that the model has already made.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // The source's clip starts at `fromTime` seconds (or resumes there after a pause).
    virtual void Play(AudioSource& source, const AudioClip& clip, double fromTime) = 0;
    virtual void Stop(AudioSource& source) = 0;
    virtual void Pause(AudioSource& source) = 0;
    virtual void PlayOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) = 0;
    virtual void SetListenerPause(bool paused) = 0;
    virtual void SetListenerVolume(float volume) = 0;
    // Once a frame, with every source that sounds, so the device can follow volume, pitch and mute.
    virtual void Sync(const std::vector<AudioSource*>& sounding) = 0;
};

// Keeps the device silent; the model's state is the same as with a real device.
class SilentAudioBackend final : public AudioBackend {
public:
    void Play(AudioSource&, const AudioClip&, double) override {}
    void Stop(AudioSource&) override {}
    void Pause(AudioSource&) override {}
    void PlayOneShot(AudioSource&, const AudioClip&, float) override {}
    void SetListenerPause(bool) override {}
    void SetListenerVolume(float) override {}
    void Sync(const std::vector<AudioSource*>&) override {}
};

// Runs the sources' clocks each frame, after the sequences.
class AudioSystem : public EngineSystem {
public:
    AudioSystem();

    static AudioSystem& Get();

    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *m_backend; }

    bool listenerPaused() const { return m_listenerPaused; }
    void SetListenerPaused(bool paused);
    float listenerVolume() const { return m_listenerVolume; }
    void SetListenerVolume(float volume);

    // Sources that sound join the clock.
    void Track(AudioSource& source);

    void AfterSequences(float scaledDt, float unscaledDt) override;

private:
    std::unique_ptr<AudioBackend> m_backend;
    std::vector<Ref<AudioSource>> m_sounding;
    bool m_listenerPaused = false;
    float m_listenerVolume = 1.0f;
};

} // namespace tolva
