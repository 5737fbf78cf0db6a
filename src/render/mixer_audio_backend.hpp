#pragma once

// The audio model mirrored onto the software mixer: what sounds in the model has a voice in the mixer,
// at the source's volume, pitch and pan. It owns no device: the sound device pulls the mix from it, and
// so can a test or a tool that renders a scene's sound offline to measure it.

#include "platform/audio/audio.hpp"
#include "render/software_mixer.hpp"

#include <map>
#include <memory>
#include <string>

namespace tolva {

class MixerAudioBackend : public AudioBackend {
public:
    explicit MixerAudioBackend(int rate) : m_mixer(rate) {}

    void Play(AudioSource& source, const AudioClip& clip, double fromTime) override;
    void Stop(AudioSource& source) override;
    void Pause(AudioSource& source) override;
    void PlayOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) override;
    void SetListenerPause(bool paused) override;
    void SetListenerVolume(float volume) override;
    void Sync(const std::vector<AudioSource*>& sounding) override;

    SoftwareMixer& mixer() { return m_mixer; }

private:
    // The clip as something the audio thread can hold: the source's own pointer when it is that clip,
    // else a copy kept for the process (sound-bank clips live that long anyway).
    SoftwareMixer::ClipData Hold(const AudioSource& source, const AudioClip& clip);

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
