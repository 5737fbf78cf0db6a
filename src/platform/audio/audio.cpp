/*
 * Runs the clocks of clips and one-shots and passes changes on to a replaceable backend. Play()
 * and PlayOneShot() set the source's own state, enter it in the system's list with Track(), then
 * call the backend. Once a frame AfterSequences() moves the listed sources on through Advance(),
 * drops those with nothing left and hands the ones that isPlaying() reports to Sync(). Stop()
 * leaves the list alone; the next AfterSequences() finds the source idle and removes it. Samples
 * take a separate path: samples() makes them on demand, while the clocks need just length().
 */
#include "platform/audio/audio.hpp"

#include "platform/io/log.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

// Clocks are sums of 1/60 s steps; a clip that ends within this of the clock has ended.
constexpr double kTimeTolerance = 1e-9;

// Where a clock of `time` seconds stands in a clip of `length`: the clip is over when it returns false.
bool Wrap(double& time, double length, bool loop) {
    // A clock a hair short counts as finished: at length 0.5, a time of 0.4999999995 is over,
    // where a plain comparison would let the clip run one more frame.
    if (time + kTimeTolerance < length) {
        return true;
    }
    if (!loop) {
        time = 0.0;
        return false;
    }
    // A loop keeps its overshoot: time 2.25 in a clip of 2.0 becomes 0.25. With a zero length fmod
    // would give NaN, so the clock is put at 0 instead.
    time = length > 0.0 ? std::fmod(time, length) : 0.0;
    if (length - time <= kTimeTolerance) {
        time = 0.0;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// AudioClip

AudioClip::AudioClip(std::string clipName, int rate, int channelCount, std::vector<float> data)
    : name(std::move(clipName)), sampleRate(rate), channels(channelCount),
      m_frames(channelCount > 0 ? static_cast<int>(data.size() / static_cast<std::size_t>(channelCount)) : 0),
      m_samples(std::move(data)) {}

// m_ready is initialised from m_synthesise, which relies on the header declaring m_synthesise
// first. A negative frame count becomes 0.
AudioClip::AudioClip(std::string clipName, int rate, int channelCount, int frameCount, Synthesiser synthesise)
    : name(std::move(clipName)), sampleRate(rate), channels(channelCount), m_frames(std::max(0, frameCount)),
      m_synthesise(std::move(synthesise)), m_ready(m_synthesise == nullptr) {}

// Reading other.samples() makes a lazy clip synthesise now. The copy therefore needs no
// synthesiser, and its m_ready keeps the default true.
AudioClip::AudioClip(const AudioClip& other)
    : name(other.name), sampleRate(other.sampleRate), channels(other.channels), m_frames(other.m_frames),
      m_samples(other.samples()) {}

const std::vector<float>& AudioClip::samples() const {
    // The acquire pairs with the release store below: a thread that sees true also sees the
    // finished m_samples, without taking the lock.
    if (m_ready.load(std::memory_order_acquire)) {
        return m_samples;
    }
    std::lock_guard lock(m_making);
    // Another thread may have finished while this one waited for the lock, so the flag is tested
    // again; the mutex already orders the accesses, so relaxed is enough. If the synthesiser
    // throws, the flag stays false and the next reader tries again.
    if (!m_ready.load(std::memory_order_relaxed)) {
        std::vector<float> made = m_synthesise();
        // For 100 frames of 2 channels 200 samples are wanted: 150 get 50 zeros appended, 250 lose
        // the last 50.
        const std::size_t wanted = static_cast<std::size_t>(m_frames) * static_cast<std::size_t>(std::max(0, channels));
        if (made.size() != wanted) {
            Debug::LogWarning("AudioClip '" + name + "': made " + std::to_string(made.size()) + " samples for " +
                              std::to_string(wanted) + "; the length it was given holds");
            made.resize(wanted, 0.0f);
        }
        m_samples = std::move(made);
        m_synthesise = nullptr;
        // Set last, because readers skip the lock from here on and m_samples must not change
        // again.
        m_ready.store(true, std::memory_order_release);
    }
    return m_samples;
}

float AudioClip::length() const {
    return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0.0f;
}

// ---------------------------------------------------------------------------------------------------------------
// AudioSource

AudioSource::AudioSource(const AudioSource& other)
    : Component(other), clip(other.clip), volume(other.volume), pitch(other.pitch), loop(other.loop),
      playOnAwake(other.playOnAwake), mute(other.mute), spatialBlend(other.spatialBlend) {}

void AudioSource::Awake() {
    AudioSystem::Get();
}

// The clip test keeps a source without a clip from logging Play()'s warning. SetEnabled() sets
// m_enabled before it calls this hook, so the isActiveAndEnabled() check in Play() already sees
// the new value.
void AudioSource::OnEnable() {
    if (playOnAwake && clip != nullptr) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::Play() {
    const std::string& owner = gameObject() != nullptr ? gameObject()->name : name;
    if (clip == nullptr) {
        Debug::LogWarning("AudioSource on '" + owner + "' has no clip to play");
        return;
    }
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("AudioSource on '" + owner + "' cannot play while it is disabled or inactive");
        return;
    }
    // A playing or paused clip restarts from 0; one-shots already running are left alone.
    m_playing = true;
    m_paused = false;
    m_time = 0.0;
    m_startFrame = Time::frameCount();
    AudioSystem& system = AudioSystem::Get();
    system.Track(*this);
    system.backend().Play(*this, *clip, 0.0);
}

void AudioSource::Stop() {
    if (!m_playing && !m_paused && m_oneShots.empty()) {
        return;
    }
    m_playing = false;
    m_paused = false;
    m_time = 0.0;
    m_oneShots.clear();
    // Looks the system up without Get(), so that a stop with no engine or no audio system just
    // skips the backend.
    if (AudioSystem* system = Engine::Exists() ? Engine::Get().FindSystem<AudioSystem>() : nullptr) {
        system->backend().Stop(*this);
    }
}

void AudioSource::Pause() {
    if (!m_playing || m_paused) {
        return;
    }
    // m_playing stays true during a pause, so AfterSequences() keeps the source listed and
    // UnPause() need not call Track() again.
    m_paused = true;
    AudioSystem::Get().backend().Pause(*this);
}

void AudioSource::UnPause() {
    if (!m_playing || !m_paused || clip == nullptr) {
        return;
    }
    m_paused = false;
    // A new start frame makes Advance() skip the frame of the resume, as it does after Play().
    m_startFrame = Time::frameCount();
    AudioSystem::Get().backend().Play(*this, *clip, m_time);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    const std::string& owner = gameObject() != nullptr ? gameObject()->name : name;
    if (oneShot == nullptr) {
        Debug::LogWarning("AudioSource on '" + owner + "' was given no clip to play once");
        return;
    }
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("AudioSource on '" + owner + "' cannot play while it is disabled or inactive");
        return;
    }
    m_oneShots.push_back({oneShot, volumeScale, 0.0, Time::frameCount()});
    AudioSystem& system = AudioSystem::Get();
    system.Track(*this);
    system.backend().PlayOneShot(*this, *oneShot, volumeScale);
}

bool AudioSource::isPlaying() const {
    return (m_playing && !m_paused) || !m_oneShots.empty();
}

void AudioSource::SetTime(float seconds) {
    const double length = clip != nullptr ? clip->length() : 0.0;
    // Without a clip the position becomes 0. A paused source just stores it, and UnPause() hands
    // it to the backend later.
    m_time = std::clamp(static_cast<double>(seconds), 0.0, length);
    if (m_playing && !m_paused && clip != nullptr) {
        AudioSystem::Get().backend().Play(*this, *clip, m_time);
    }
}

bool AudioSource::Advance(double seconds, std::uint64_t frame) {
    // A negative pitch counts as 0, so clocks never run backwards. At pitch 2 a step of 0.5 s
    // moves the clip and the one-shots on by 1 s.
    const double step = seconds * std::max(0.0, static_cast<double>(pitch));
    // Whatever started during this frame has not sounded for a whole frame yet.
    if (m_playing && !m_paused && m_startFrame != frame) {
        m_time += step;
        if (!Wrap(m_time, clip != nullptr ? clip->length() : 0.0, loop)) {
            m_playing = false;
        }
    }
    for (std::size_t i = 0; i < m_oneShots.size();) {
        OneShot& shot = m_oneShots[i];
        if (shot.startFrame != frame) {
            shot.time += step;
        }
        // Tested even in the start frame, so a one-shot of zero length goes at once. After an
        // erase the next entry sits at i, so i stays.
        if (shot.time + kTimeTolerance >= shot.clip->length()) {
            m_oneShots.erase(m_oneShots.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return m_playing || !m_oneShots.empty();
}

// ---------------------------------------------------------------------------------------------------------------
// AudioListener

bool AudioListener::pause() {
    return AudioSystem::Get().listenerPaused();
}

void AudioListener::SetPause(bool paused) {
    AudioSystem::Get().SetListenerPaused(paused);
}

float AudioListener::volume() {
    return AudioSystem::Get().listenerVolume();
}

void AudioListener::SetVolume(float value) {
    AudioSystem::Get().SetListenerVolume(value);
}

// ---------------------------------------------------------------------------------------------------------------
// AudioSystem

AudioSystem::AudioSystem() : m_backend(std::make_unique<SilentAudioBackend>()) {}

AudioSystem& AudioSystem::Get() {
    return Engine::Get().System<AudioSystem>();
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // A null backend is replaced by the silent one, so backend() can dereference m_backend at any
    // time. The new backend then gets the current listener volume and pause.
    m_backend = backend != nullptr ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    m_backend->SetListenerVolume(m_listenerVolume);
    m_backend->SetListenerPause(m_listenerPaused);
}

void AudioSystem::SetListenerPaused(bool paused) {
    if (m_listenerPaused == paused) {
        return;
    }
    m_listenerPaused = paused;
    m_backend->SetListenerPause(paused);
}

void AudioSystem::SetListenerVolume(float value) {
    // std::clamp would let NaN through, so it is turned into 0 first.
    m_listenerVolume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    m_backend->SetListenerVolume(m_listenerVolume);
}

// A source listed twice would be advanced twice a frame and run at double speed, hence the search.
void AudioSystem::Track(AudioSource& source) {
    for (const Ref<AudioSource>& tracked : m_sounding) {
        if (tracked.get() == &source) {
            return;
        }
    }
    m_sounding.emplace_back(&source);
}

void AudioSystem::AfterSequences(float /*scaledDt*/, float unscaledDt) {
    const std::uint64_t frame = Time::frameCount();
    std::vector<AudioSource*> sounding;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_sounding.size(); ++i) {
        AudioSource* source = m_sounding[i].get();
        if (source == nullptr || source->isDestroyed()) {
            continue;
        }
        // A paused listener stops every clock; nothing ends while it is paused.
        const bool stillSounding =
            m_listenerPaused ? source->m_playing || !source->m_oneShots.empty() : source->Advance(unscaledDt, frame);
        if (!stillSounding) {
            continue;
        }
        // A source whose clip is paused and that has no one-shots stays listed but is left out of
        // Sync().
        if (source->isPlaying()) {
            sounding.push_back(source);
        }
        // Compacts the list in place and in order; kept never passes i, so no unread entry is
        // overwritten.
        m_sounding[kept++] = m_sounding[i];
    }
    m_sounding.resize(kept);
    m_backend->Sync(sounding);
}

} // namespace tolva
