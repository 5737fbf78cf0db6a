#pragma once

// The audio model's device side: SDL2_mixer opens the sound device and hands us its stream, which the
// software mixer fills with the voices the model says are sounding.

#include "platform/audio/audio.hpp"
#include "render/software_mixer.hpp"

#include <map>
#include <memory>
#include <string>

namespace tolva {

class SdlAudioBackend final : public AudioBackend {
public:
    // Opens the device; nothing (and a warning) when there is none, so the game runs on silently.
    static std::unique_ptr<SdlAudioBackend> Open();
    ~SdlAudioBackend() override;

    void Play(AudioSource& source, const AudioClip& clip, double fromTime) override;
    void Stop(AudioSource& source) override;
    void Pause(AudioSource& source) override;
    void PlayOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) override;
    void SetListenerPause(bool paused) override;
    void SetListenerVolume(float volume) override;
    void Sync(const std::vector<AudioSource*>& sounding) override;

    // The window lost focus: the device goes quiet without the game knowing.
    void SetSuspended(bool suspended) { m_mixer.SetSuspended(suspended); }
    SoftwareMixer& mixer() { return m_mixer; }

private:
    explicit SdlAudioBackend(int rate) : m_mixer(rate) {}
    // The clip as something the audio thread can hold: the source's own pointer when it is that clip,
    // else a copy kept for the process (sound-bank clips live that long anyway).
    SoftwareMixer::ClipData Hold(const AudioSource& source, const AudioClip& clip);
    static void Fill(void* self, unsigned char* stream, int bytes);

    SoftwareMixer m_mixer;
    struct Copy {
        std::shared_ptr<const AudioClip> clip;
        std::string name;
        std::size_t samples = 0;
        int rate = 0;
    };
    std::map<const AudioClip*, std::weak_ptr<const AudioClip>> m_known;
    std::map<const AudioClip*, Copy> m_copies;
    // Sources whose own clip was still being made when they started: they join the mix, at the point the
    // model has reached, in the first sync after it is ready, so no frame waits for a synthesis.
    std::map<SoftwareMixer::SourceId, std::shared_ptr<const AudioClip>> m_waiting;
};

} // namespace tolva
