/*
 * Keeps a list of playing voices and adds them up into an interleaved stereo buffer. Play and
 * PlayOneShot append voices, while volume, pitch and pan are stored per source and looked up by
 * Render for each voice it mixes. One mutex guards the list, the parameters and the pause flags,
 * so a change lands between two mixes. Voices that run out are removed by Render itself.
 */
#include "render/software_mixer.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

SoftwareMixer::SoftwareMixer(int deviceRate) : m_rate(std::max(1, deviceRate)) {}

void SoftwareMixer::Play(SourceId source, ClipData clip, double fromSeconds, bool loop) {
    if (!clip || clip->frames() == 0) {
        return;
    }
    std::lock_guard lock(m_mutex);
    // The source's one-shots survive; its earlier clip goes even when paused.
    std::erase_if(m_voices, [&](const Voice& v) { return v.source == source && !v.oneShot; });
    Voice voice;
    voice.source = source;
    // Seconds become clip frames: 1.5 s at 44100 Hz is 66150. A start past the end wraps in Render
    // when looping and otherwise ends the voice there.
    voice.position = std::max(0.0, fromSeconds) * clip->sampleRate;
    voice.loop = loop;
    voice.clip = std::move(clip);
    m_voices.push_back(std::move(voice));
    m_params[source].loop = loop;
}

void SoftwareMixer::Stop(SourceId source) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_voices, [&](const Voice& v) { return v.source == source; });
}

void SoftwareMixer::Pause(SourceId source) {
    std::lock_guard lock(m_mutex);
    for (Voice& v : m_voices) {
        if (v.source == source && !v.oneShot) {
            v.paused = true;
        }
    }
}

void SoftwareMixer::PlayOneShot(SourceId source, ClipData clip, float volumeScale) {
    if (!clip || clip->frames() == 0) {
        return;
    }
    std::lock_guard lock(m_mutex);
    Voice voice;
    voice.source = source;
    voice.clip = std::move(clip);
    voice.volumeScale = volumeScale;
    voice.oneShot = true;
    m_voices.push_back(std::move(voice));
}

void SoftwareMixer::SetParams(SourceId source, const SourceParams& params) {
    std::lock_guard lock(m_mutex);
    m_params[source] = params;
    for (Voice& v : m_voices) {
        if (v.source == source && !v.oneShot) {
            v.loop = params.loop;
        }
    }
}

void SoftwareMixer::KeepOnly(const std::unordered_set<SourceId>& sounding) {
    std::lock_guard lock(m_mutex);
    // Must come before the parameters are pruned, since an entry stays only while its source has a
    // voice.
    std::erase_if(m_voices, [&](const Voice& v) { return !v.paused && sounding.count(v.source) == 0; });
    for (auto it = m_params.begin(); it != m_params.end();) {
        const bool used =
            std::any_of(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.source == it->first; });
        it = used ? std::next(it) : m_params.erase(it);
    }
}

void SoftwareMixer::SetListenerPaused(bool paused) {
    std::lock_guard lock(m_mutex);
    m_listenerPaused = paused;
}

void SoftwareMixer::SetListenerVolume(float volume) {
    std::lock_guard lock(m_mutex);
    m_listenerVolume = std::clamp(volume, 0.0f, 1.0f);
}

void SoftwareMixer::SetSuspended(bool suspended) {
    std::lock_guard lock(m_mutex);
    m_suspended = suspended;
}

std::size_t SoftwareMixer::voiceCount() const {
    std::lock_guard lock(m_mutex);
    return m_voices.size();
}

void SoftwareMixer::Render(float* stereo, int frames) {
    std::fill(stereo, stereo + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    std::lock_guard lock(m_mutex);
    // The buffer is already zeroed, so this leaves silence, and no position moves.
    if (m_listenerPaused || m_suspended) {
        return;
    }
    for (Voice& voice : m_voices) {
        if (voice.paused) {
            continue;
        }
        // Testing with count first keeps operator[] from adding an entry for a source without
        // parameters.
        const SourceParams params = m_params.count(voice.source) != 0 ? m_params[voice.source] : SourceParams{};
        const AudioClip& clip = *voice.clip;
        const int channels = std::max(1, clip.channels);
        const auto length = static_cast<double>(clip.frames());
        // Clip frames per output frame: 44100 Hz on a 48000 Hz device at pitch 1 gives 0.91875. A
        // negative pitch counts as 0, so the voice stands still.
        const double step = std::max(0.0f, params.pitch) * static_cast<double>(clip.sampleRate) / m_rate;
        // Muting zeroes the gain only; the voice still moves on through its clip.
        const float gain = params.mute ? 0.0f : params.volume * voice.volumeScale * m_listenerVolume;
        // Equal-power pan.
        const float angle = (Mathf::Clamp(params.pan, -1.0f, 1.0f) + 1.0f) * Mathf::PI * 0.25f;
        // The factor makes the centre neutral: pan 0 gives 0.7071 * 1.4142 = 1 on both sides, pan
        // -1 gives 1.41 left and 0 right.
        const float left = gain * std::cos(angle) * 1.41421356f;
        const float right = gain * std::sin(angle) * 1.41421356f;
        const bool loops = !voice.oneShot && voice.loop;
        for (int f = 0; f < frames; ++f) {
            // Checked before each read so i0 stays inside the clip. The fmod keeps the fraction:
            // 100.5 in 100 frames becomes 0.5.
            if (voice.position >= length) {
                if (!loops) {
                    break;
                }
                voice.position = std::fmod(voice.position, length);
            }
            const auto i0 = static_cast<std::size_t>(voice.position);
            const double t = voice.position - static_cast<double>(i0);
            // The next frame for interpolation wraps round in a loop and holds the last one otherwise.
            std::size_t i1 = i0 + 1;
            if (i1 >= static_cast<std::size_t>(length)) {
                i1 = loops ? 0 : i0;
            }
            auto sample = [&](std::size_t frame, int channel) {
                return clip.samples()[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
            };
            const float l0 = sample(i0, 0), l1 = sample(i1, 0);
            const float r0 = channels > 1 ? sample(i0, 1) : l0, r1 = channels > 1 ? sample(i1, 1) : l1;
            const auto tf = static_cast<float>(t);
            stereo[f * 2] += (l0 + (l1 - l0) * tf) * left;
            stereo[f * 2 + 1] += (r0 + (r1 - r0) * tf) * right;
            voice.position += step;
        }
    }
    // Done after the mixing loop, because erasing within it would invalidate its iterators.
    std::erase_if(m_voices, [](const Voice& v) {
        const bool loops = !v.oneShot && v.loop;
        return !loops && v.position >= static_cast<double>(v.clip->frames());
    });
    // A soft knee instead of hard clipping when many sounds stack up.
    for (int i = 0; i < frames * 2; ++i) {
        const float x = stereo[i];
        constexpr float knee = kLimiterThreshold;
        constexpr float room = 1.0f - kLimiterThreshold;
        // An input of 1.0 gives 0.8 + 0.2 * tanh(1), about 0.95. The curve leaves the knee with
        // slope 1, so the two parts join without a corner.
        stereo[i] = std::fabs(x) < knee ? x : std::copysign(knee + room * std::tanh((std::fabs(x) - knee) / room), x);
    }
}

} // namespace tolva
