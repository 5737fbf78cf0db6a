/*
 * Carries out the audio model's play, stop and pause calls on a SoftwareMixer, with volume and pan
 * derived from where a source lies relative to the ears. Play starts a clip at once, unless it is
 * the source's own and not yet synthesised; then it is parked in m_waiting. Sync refreshes the
 * parameters of the sources it is given, starts parked clips that have become ready, and forgets
 * parked sources missing from its list. Hold supplies the shared pointer through which the mixer
 * gets a clip.
 */
#include "render/mixer_audio_backend.hpp"

#include "platform/graphics/camera.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tolva {

namespace {

SoftwareMixer::SourceId IdOf(const AudioSource& source) {
    return source.GetInstanceID();
}

// Positioned sounds are full strength within this many metres and fall off as 1 / distance beyond.
constexpr float kMinDistance = 5.0f;

SoftwareMixer::SourceParams ParamsFor(const AudioSource& source, const Transform* ears) {
    SoftwareMixer::SourceParams params;
    params.volume = std::clamp(source.volume, 0.0f, 1.0f);
    params.pitch = source.pitch;
    params.mute = source.mute;
    params.loop = source.loop;
    const float blend = Mathf::Clamp01(source.spatialBlend);
    if (blend > 0.0f && ears != nullptr && source.transform() != nullptr) {
        const Vector3 local = ears->InverseTransformPoint(source.transform()->position());
        const float distance = local.magnitude();
        const float falloff = distance > kMinDistance ? kMinDistance / distance : 1.0f;
        // At 20 metres the falloff is 5 / 20 = 0.25; a blend of 0.5 then scales the volume by
        // 0.625.
        params.volume *= Mathf::Lerp(1.0f, falloff, blend);
        // The sideways share of the distance: 3 to the right and 4 ahead gives 3 / 5 = 0.6 before
        // blending. Near zero distance there is no direction to work out, so the pan stays
        // central.
        params.pan = distance > 1e-3f ? Mathf::Clamp(local.x / distance, -1.0f, 1.0f) * blend : 0.0f;
    }
    return params;
}

// The ears are the listener's object, else the main camera.
const Transform* Ears() {
    if (const AudioListener* listener = FindObjectOfType<AudioListener>()) {
        return listener->transform();
    }
    if (const Camera* camera = Camera::main()) {
        return camera->transform();
    }
    return nullptr;
}

} // namespace

SoftwareMixer::ClipData MixerAudioBackend::Hold(const AudioSource& source, const AudioClip& clip) {
    // A lazily made clip is made here, on the game's thread, never inside the audio callback.
    clip.samples();
    if (source.clip.get() == &clip) {
        // Remembered weakly so that a later call with this clip through another source can share
        // the pointer instead of copying.
        m_known[&clip] = source.clip;
        return source.clip;
    }
    if (auto it = m_known.find(&clip); it != m_known.end()) {
        if (auto held = it->second.lock(); held.get() == &clip) {
            return held;
        }
        m_known.erase(it);
    }
    Copy& copy = m_copies[&clip];
    // An address can be reused by another clip: the copy must still describe this one.
    if (!copy.clip || copy.name != clip.name || copy.samples != clip.samples().size() || copy.rate != clip.sampleRate) {
        copy.clip = std::make_shared<const AudioClip>(clip);
        copy.name = clip.name;
        copy.samples = clip.samples().size();
        copy.rate = clip.sampleRate;
    }
    return copy.clip;
}

void MixerAudioBackend::Play(AudioSource& source, const AudioClip& clip, double fromTime) {
    // The first buffer must already have the source's volume, not wait for the frame's sync.
    m_mixer.SetParams(IdOf(source), ParamsFor(source, Ears()));
    if (source.clip.get() == &clip && !clip.synthesised()) {
        // The old voice must not sound on while the new clip is being made.
        m_mixer.Stop(IdOf(source));
        m_waiting[IdOf(source)] = source.clip;
        return;
    }
    // A leftover wait could make Sync start the parked clip over this one.
    m_waiting.erase(IdOf(source));
    m_mixer.Play(IdOf(source), Hold(source, clip), fromTime, source.loop);
}

void MixerAudioBackend::Stop(AudioSource& source) {
    m_waiting.erase(IdOf(source));
    m_mixer.Stop(IdOf(source));
}

void MixerAudioBackend::Pause(AudioSource& source) {
    m_waiting.erase(IdOf(source));
    m_mixer.Pause(IdOf(source));
}

void MixerAudioBackend::PlayOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) {
    m_mixer.SetParams(IdOf(source), ParamsFor(source, Ears()));
    m_mixer.PlayOneShot(IdOf(source), Hold(source, clip), volumeScale);
}

void MixerAudioBackend::SetListenerPause(bool paused) {
    m_mixer.SetListenerPaused(paused);
}

void MixerAudioBackend::SetListenerVolume(float volume) {
    m_mixer.SetListenerVolume(volume);
}

void MixerAudioBackend::Sync(const std::vector<AudioSource*>& sounding) {
    const Transform* ears = Ears();
    std::unordered_set<SoftwareMixer::SourceId> ids;
    for (AudioSource* source : sounding) {
        const auto id = IdOf(*source);
        ids.insert(id);
        m_mixer.SetParams(id, ParamsFor(*source, ears));
        if (auto waiting = m_waiting.find(id); waiting != m_waiting.end() && waiting->second->synthesised()) {
            // The source may have been paused or given another clip since; the wait then ends
            // without a start.
            if (source->clip == waiting->second && !source->isPaused()) {
                m_mixer.Play(id, waiting->second, source->time(), source->loop);
            }
            m_waiting.erase(waiting);
        }
    }
    // Sources no longer sounding must not start later.
    std::erase_if(m_waiting, [&ids](const auto& entry) { return ids.count(entry.first) == 0; });
    m_mixer.KeepOnly(ids);
}

} // namespace tolva
