#pragma once

// The voices the device plays, mixed in software: each source's clip and its one-shots, resampled for
// pitch and the device's rate, at the source's volume and pan. The main thread changes voices, the
// audio thread renders; a mutex keeps them apart.

#include "platform/audio/audio.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolva {

class SoftwareMixer {
public:
    using SourceId = std::uint64_t;
    // Above this the output bends softly towards full scale instead of clipping; a balanced mix stays
    // under it.
    static constexpr float kLimiterThreshold = 0.8f;
    using ClipData = std::shared_ptr<const AudioClip>;

    struct SourceParams {
        float volume = 1.0f;
        float pitch = 1.0f;
        bool mute = false;
        bool loop = false;
        float pan = 0.0f; // -1 left .. 1 right
    };

    explicit SoftwareMixer(int deviceRate);

    // The source's clip, from `fromSeconds` (replacing what the source played before).
    void Play(SourceId source, ClipData clip, double fromSeconds, bool loop);
    // The source's clip and all its one-shots.
    void Stop(SourceId source);
    // The clip only; one-shots play on.
    void Pause(SourceId source);
    void PlayOneShot(SourceId source, ClipData clip, float volumeScale);
    void SetParams(SourceId source, const SourceParams& params);
    // Voices of sources outside `sounding` end, except paused clips.
    void KeepOnly(const std::unordered_set<SourceId>& sounding);

    // The game's listener pause: silence, and no voice moves on.
    void SetListenerPaused(bool paused);
    void SetListenerVolume(float volume);
    // The window was put away: the same as the listener pause, but the game does not know of it.
    void SetSuspended(bool suspended);

    // Audio thread: fills `frames` interleaved stereo frames.
    void Render(float* stereo, int frames);

    std::size_t voiceCount() const;
    int deviceRate() const { return m_rate; }

private:
    struct Voice {
        SourceId source = 0;
        ClipData clip;
        double position = 0.0; // in clip frames
        float volumeScale = 1.0f;
        bool oneShot = false;
        bool paused = false;
        bool loop = false;
    };

    int m_rate;
    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;
    std::unordered_map<SourceId, SourceParams> m_params;
    bool m_listenerPaused = false;
    bool m_suspended = false;
    float m_listenerVolume = 1.0f;
};

} // namespace tolva
