#include "content/sound_bank.hpp"

#include "platform/core/math.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace tolva {

namespace {

constexpr int kEffectRate = 44100;
constexpr int kMusicRate = 32000;
constexpr float kTau = 2.0f * Mathf::PI;

// A generator of its own, so that making sounds never moves the game's random sequence.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed == 0 ? 1u : seed) {}
    float Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t m_state;
};

// One-pole filters: enough to colour noise and soften saws.
class LowPass {
public:
    float Process(float x, float cutoff, int rate) {
        if (cutoff != m_cutoff) {
            m_cutoff = cutoff;
            m_a = 1.0f - std::exp(-kTau * cutoff / static_cast<float>(rate));
        }
        m_y += m_a * (x - m_y);
        return m_y;
    }

private:
    float m_y = 0.0f;
    float m_cutoff = -1.0f;
    float m_a = 0.0f;
};

class HighPass {
public:
    float Process(float x, float cutoff, int rate) { return x - m_low.Process(x, cutoff, rate); }

private:
    LowPass m_low;
};

float Saw(float phase) {
    return 2.0f * (phase - std::floor(phase)) - 1.0f;
}

float Square(float phase) {
    return phase - std::floor(phase) < 0.5f ? 1.0f : -1.0f;
}

float Sine(float phase) {
    return std::sin(kTau * phase);
}

// Attack, then exponential decay with the given half-life.
float Pluck(float t, float attack, float halfLife) {
    if (t < 0.0f) {
        return 0.0f;
    }
    if (t < attack) {
        return t / attack;
    }
    return std::exp2(-(t - attack) / halfLife);
}

float Frequency(int midiNote) {
    return 440.0f * std::exp2(static_cast<float>(midiNote - 69) / 12.0f);
}

std::vector<float> Buffer(float seconds, int rate) {
    return std::vector<float>(static_cast<std::size_t>(seconds * static_cast<float>(rate)), 0.0f);
}

void Normalise(std::vector<float>& samples, float peak) {
    float loudest = 0.0f;
    for (float s : samples) {
        loudest = std::max(loudest, std::fabs(s));
    }
    if (loudest > 1e-6f) {
        for (float& s : samples) {
            s *= peak / loudest;
        }
    }
}

// ---- levels ---------------------------------------------------------------------------------------------------

// Every clip is made at the loudness of its kind, so the scenes' volumes are the whole of the balance
// and a newly synthesised sound cannot come in 10 dB hotter than the rest. Loudness is RMS in dBFS,
// how loud a sound is heard rather than its peaks: of a one-shot's loudest 0.4 s, of a loop's whole
// length (a loop is heard whole, over and over).
struct Level {
    std::string_view name;
    float dbfs;
    bool loop = false;
};

constexpr float kMusicLevel = -19.0f;
constexpr float kEffectLevel = -16.0f;
constexpr Level kLevels[] = {
    {SoundBank::kEngine, -18.0f, true},
    {SoundBank::kEngineV8, -18.0f, true},
    {SoundBank::kEngineV12, -18.0f, true},
    {SoundBank::kEngineDiesel, -18.0f, true},
    {SoundBank::kEngineBuggy, -18.0f, true},
    {SoundBank::kSkid, -20.0f, true},
    {SoundBank::kCheckpoint, kEffectLevel},
    {SoundBank::kCoin, kEffectLevel},
    {SoundBank::kNitro, kEffectLevel},
    {SoundBank::kCrash, kEffectLevel},
    {SoundBank::kCheer, kEffectLevel},
    {SoundBank::kCountdownBeep, -18.0f},
    {SoundBank::kCountdownGo, -18.0f},
    {SoundBank::kClick, -20.0f},
    {SoundBank::kClickBack, -20.0f},
    {SoundBank::kVoiceAmazing, kEffectLevel},
    {SoundBank::kVoiceImpressive, kEffectLevel},
    {SoundBank::kVoiceRockOn, kEffectLevel},
    {SoundBank::kFanfare, kEffectLevel},
    {SoundBank::kBolt, kEffectLevel},
    {SoundBank::kMagnet, kEffectLevel},
    {SoundBank::kMusicMenu, kMusicLevel, true},
    {SoundBank::kMusicRace, kMusicLevel, true},
    {SoundBank::kMusicMega, kMusicLevel, true},
    {SoundBank::kMusicSky, kMusicLevel, true},
    {SoundBank::kMusicDuel, kMusicLevel, true},
    {SoundBank::kMusicEndless, kMusicLevel, true},
};

const Level* LevelOf(std::string_view name) {
    for (const Level& level : kLevels) {
        if (level.name == name) {
            return &level;
        }
    }
    return nullptr;
}

// Brings the clip to `dbfs`, then keeps its peaks under the ceiling: a sharp hit ends up a little below
// its level rather than leaving no room for what sounds with it.
void ToLevel(std::vector<float>& samples, int rate, const Level& level) {
    const double loudness = level.loop ? SoundBank::Loudness(samples) : SoundBank::ShortTermLoudness(samples, rate);
    if (loudness < -90.0) {
        return;
    }
    float gain = std::pow(10.0f, (level.dbfs - static_cast<float>(loudness)) / 20.0f);
    float peak = 0.0f;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    if (peak * gain > SoundBank::kPeakCeiling) {
        gain = SoundBank::kPeakCeiling / peak;
    }
    for (float& s : samples) {
        s *= gain;
    }
}

// Short fades at both ends of a one-shot: no click when it starts or stops.
void Fade(std::vector<float>& samples, int rate, float seconds = 0.004f) {
    const auto n = std::min(samples.size() / 2, static_cast<std::size_t>(seconds * static_cast<float>(rate)));
    for (std::size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(n);
        samples[i] *= g;
        samples[samples.size() - 1 - i] *= g;
    }
}

// Makes a loop seamless: the last `seconds` are blended into the start, and then cut off.
void CrossfadeLoop(std::vector<float>& samples, int rate, float seconds) {
    const auto n = static_cast<std::size_t>(seconds * static_cast<float>(rate));
    if (samples.size() <= 2 * n) {
        return;
    }
    const std::size_t body = samples.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(n);
        samples[i] = samples[i] * g + samples[body + i] * (1.0f - g);
    }
    samples.resize(body);
}

// How long a clip is, fixed before it is made: the game needs a clip's length long before (and often
// without) hearing it. A loop loses its crossfade to its start.
struct Shape {
    float seconds = 0.0f;
    float crossfade = 0.0f;
};

int FramesOf(Shape shape, int rate) {
    const auto frames = static_cast<std::size_t>(shape.seconds * static_cast<float>(rate));
    const auto fade = static_cast<std::size_t>(shape.crossfade * static_cast<float>(rate));
    return static_cast<int>(frames > 2 * fade ? frames - fade : frames);
}

// ---- effects --------------------------------------------------------------------------------------------------

constexpr Shape kEngineShape{1.05f, 0.05f};

// What tells one engine from another at idle: how often it fires (whole cycles per second, so the
// loop has no seam), how its harmonics stack, how sharp each firing stroke is and how much exhaust
// noise each stroke pushes.
struct EngineVoice {
    float firing = 55.0f; // Hz
    float fundamental = 0.55f;
    float second = 0.35f;
    float saw = 0.11f;   // a buzz four times up
    float square = 0.08f; // a rasp an octave down
    float strokeSharpness = 6.0f;
    float noise = 1.0f;
    float noiseCutoff = 900.0f;
    float lope = 0.0f; // an uneven beat every other cycle, as a cross-plane V8 burbles
    std::uint32_t seed = 11;
};

std::vector<float> Engine(const EngineVoice& voice) {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kEngineShape.seconds, rate);
    Noise noise(voice.seed);
    LowPass rumble;
    const float f = voice.firing;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float phase = f * t;
        float s = voice.fundamental * Sine(phase) + voice.second * Sine(2.0f * phase + 0.1f) +
                  voice.saw * Saw(phase * 4.0f) + 0.15f * Sine(3.0f * phase) + voice.square * Square(phase * 0.5f);
        // Each firing stroke pushes a puff of noise.
        const float stroke = std::pow(0.5f + 0.5f * Sine(phase * 2.0f), voice.strokeSharpness);
        s += rumble.Process(noise.Next(), voice.noiseCutoff, rate) * voice.noise * (0.5f + 1.5f * stroke);
        s *= 1.0f - voice.lope * (0.5f + 0.5f * Sine(phase * 0.5f));
        out[i] = s;
    }
    CrossfadeLoop(out, rate, kEngineShape.crossfade);
    Normalise(out, 0.8f);
    return out;
}

// The voices, each differing from the four-cylinder only where it says.
constexpr EngineVoice kFourCylinder{};
constexpr EngineVoice kV8{.firing = 40.0f, .fundamental = 0.7f, .second = 0.45f, .saw = 0.06f, .square = 0.2f,
                          .noise = 1.2f, .noiseCutoff = 600.0f, .lope = 0.45f, .seed = 13};
constexpr EngineVoice kV12{.firing = 90.0f, .fundamental = 0.45f, .second = 0.4f, .saw = 0.3f, .square = 0.02f,
                           .strokeSharpness = 2.0f, .noise = 0.35f, .noiseCutoff = 2500.0f, .seed = 17};
constexpr EngineVoice kDiesel{.firing = 35.0f, .fundamental = 0.5f, .second = 0.2f, .saw = 0.15f, .square = 0.1f,
                              .strokeSharpness = 24.0f, .noise = 2.2f, .noiseCutoff = 1800.0f, .seed = 19};
constexpr EngineVoice kAirCooled{.firing = 70.0f, .fundamental = 0.35f, .second = 0.25f, .saw = 0.2f, .square = 0.45f,
                                 .strokeSharpness = 10.0f, .noise = 1.4f, .noiseCutoff = 3200.0f, .seed = 29};

constexpr Shape kSkidShape{1.1f, 0.1f};
// Tyres scrubbing: squealing band-limited noise with a slow wobble.
std::vector<float> Skid() {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kSkidShape.seconds, rate);
    Noise noise(23);
    LowPass low;
    HighPass high;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float wobble = 1.0f + 0.15f * Sine(3.0f * t) + 0.07f * Sine(7.0f * t);
        const float band = low.Process(high.Process(noise.Next(), 900.0f, rate), 2600.0f * wobble, rate);
        const float squeal = 0.25f * Sine(1150.0f * wobble * t) + 0.1f * Sine(2300.0f * wobble * t);
        out[i] = band * 2.5f + squeal;
    }
    CrossfadeLoop(out, rate, kSkidShape.crossfade);
    Normalise(out, 0.7f);
    return out;
}

constexpr Shape kCheckpointShape{0.75f, 0.0f};
// A bell-like rising pair: the sound of a gate passed.
std::vector<float> Checkpoint() {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kCheckpointShape.seconds, rate);
    const int notes[2] = {88, 95}; // E6, B6
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        float s = 0.0f;
        for (int n = 0; n < 2; ++n) {
            const float start = 0.09f * static_cast<float>(n);
            const float local = t - start;
            const float f = Frequency(notes[n]);
            const float env = Pluck(local, 0.003f, 0.12f);
            // Inharmonic partials make it ring like a bell rather than beep.
            s += env * (Sine(f * local) + 0.45f * Sine(2.76f * f * local) * Pluck(local, 0.002f, 0.05f) +
                        0.2f * Sine(5.4f * f * local) * Pluck(local, 0.001f, 0.02f));
        }
        out[i] = s;
    }
    Fade(out, rate);
    Normalise(out, 0.85f);
    return out;
}

constexpr Shape kCoinShape{0.36f, 0.0f};
// The classic coin: two quick square-wave notes, the second held a little.
std::vector<float> Coin() {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kCoinShape.seconds, rate);
    LowPass soften;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const bool second = t >= 0.06f;
        const float f = Frequency(second ? 88 : 83); // B5 then E6
        const float local = second ? t - 0.06f : t;
        const float env = second ? Pluck(local, 0.002f, 0.07f) : 1.0f;
        out[i] = soften.Process(Square(f * t) * env, 6000.0f, rate);
    }
    Fade(out, rate);
    Normalise(out, 0.75f);
    return out;
}

constexpr Shape kNitroShape{1.3f, 0.0f};
// A rush of air rising in pitch over a deep roar.
std::vector<float> Nitro() {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kNitroShape.seconds, rate);
    Noise noise(37);
    LowPass air;
    LowPass roar;
    float phase = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float sweep = 500.0f + 5000.0f * std::min(1.0f, t / 0.9f);
        const float env = Mathf::Clamp01(t / 0.05f) * (t > 0.9f ? std::exp2(-(t - 0.9f) / 0.1f) : 1.0f);
        phase += (70.0f + 40.0f * t) / static_cast<float>(rate);
        const float body = roar.Process(Saw(phase) + 0.5f * noise.Next(), 400.0f, rate);
        out[i] = env * (air.Process(noise.Next(), sweep, rate) * 1.6f + body * 0.8f);
    }
    Fade(out, rate);
    Normalise(out, 0.85f);
    return out;
}

constexpr Shape kCrashShape{1.4f, 0.0f};
// A hit: a thump that drops in pitch, a burst of crunching noise and a metal ring.
std::vector<float> Crash() {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kCrashShape.seconds, rate);
    Noise noise(41);
    LowPass crunch;
    float thump = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        thump += (40.0f + 110.0f * std::exp2(-t / 0.04f)) / static_cast<float>(rate);
        float s = 1.2f * Sine(thump) * Pluck(t, 0.001f, 0.09f);
        s += crunch.Process(noise.Next(), 3500.0f - 2500.0f * Mathf::Clamp01(t), rate) * 1.8f * Pluck(t, 0.001f, 0.12f);
        // Debris: a few later rattles.
        for (int k = 1; k <= 3; ++k) {
            const float at = 0.12f * static_cast<float>(k) + 0.03f * static_cast<float>(k * k);
            s += noise.Next() * 0.5f * Pluck(t - at, 0.001f, 0.03f);
        }
        s += 0.25f * (Sine(523.0f * t) + Sine(1361.0f * t) + 0.6f * Sine(2213.0f * t)) * Pluck(t, 0.001f, 0.25f);
        out[i] = s;
    }
    Fade(out, rate);
    Normalise(out, 0.95f);
    return out;
}

constexpr Shape kCheerShape{2.8f, 0.0f};
// A crowd cheering: many voices of band-passed noise rising and falling on their own, a few whistles.
std::vector<float> Cheer() {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kCheerShape.seconds, rate);
    constexpr int kVoices = 12;
    Noise noise(53);
    LowPass lows[kVoices];
    HighPass highs[kVoices];
    float centres[kVoices];
    float rates[kVoices];
    Noise pick(59);
    for (int v = 0; v < kVoices; ++v) {
        centres[v] = 500.0f + 900.0f * (0.5f + 0.5f * pick.Next());
        rates[v] = 1.5f + 2.5f * (0.5f + 0.5f * pick.Next());
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float swell = Mathf::Clamp01(t / 0.3f) * Mathf::Clamp01((2.8f - t) / 1.2f);
        float s = 0.0f;
        for (int v = 0; v < kVoices; ++v) {
            const float level = 0.6f + 0.4f * Sine(rates[v] * t + static_cast<float>(v) * 0.37f);
            s += lows[v].Process(highs[v].Process(noise.Next(), centres[v] * 0.6f, rate), centres[v] * 1.6f, rate) *
                 level;
        }
        // Two whistles sliding up.
        s += 0.15f * Sine((2200.0f + 600.0f * Mathf::Clamp01(t - 0.4f)) * t) * Pluck(t - 0.4f, 0.05f, 0.25f);
        s += 0.12f * Sine((2600.0f + 500.0f * Mathf::Clamp01(t - 1.1f)) * t) * Pluck(t - 1.1f, 0.05f, 0.2f);
        out[i] = s * swell;
    }
    Fade(out, rate);
    Normalise(out, 0.8f);
    return out;
}

std::vector<float> Beep(float frequency, float seconds) {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(seconds, rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float env = Mathf::Clamp01(t / 0.005f) * Mathf::Clamp01((seconds - t) / 0.04f);
        out[i] = env * (0.7f * Sine(frequency * t) + 0.3f * Square(frequency * t) * 0.5f);
    }
    Fade(out, rate);
    Normalise(out, 0.7f);
    return out;
}

// A brassy stab that rises through a chord and swells on its top note: the crowd-pleasing sting under
// a stunt caption. Each caption has its own chord, so the three are told apart by ear.
std::vector<float> Sting(const std::array<int, 3>& chord, float seconds) {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(seconds, rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        float s = 0.0f;
        for (std::size_t n = 0; n < chord.size(); ++n) {
            const float local = t - 0.07f * static_cast<float>(n);
            if (local < 0.0f) {
                continue;
            }
            const float f = Frequency(chord[n]);
            // The last note is held and swells; the others are short stabs.
            const bool top = n + 1 == chord.size();
            const float env = top ? Mathf::Clamp01(local / 0.03f) * Mathf::Clamp01((seconds - t) / 0.25f)
                                  : Pluck(local, 0.005f, 0.09f);
            const float vibrato = top ? 1.0f + 0.006f * Sine(5.5f * local) : 1.0f;
            s += env * (0.6f * Saw(f * vibrato * local) + 0.4f * Square(0.5f * f * local));
        }
        out[i] = s;
    }
    Fade(out, rate);
    Normalise(out, 0.75f);
    return out;
}

constexpr float kClickSeconds = 0.07f;
// A UI tick: a click of noise and a short pitched blip.
std::vector<float> Click(float frequency) {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kClickSeconds, rate);
    Noise noise(67);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        out[i] = noise.Next() * Pluck(t, 0.0005f, 0.002f) + Sine(frequency * t) * Pluck(t, 0.001f, 0.012f);
    }
    Fade(out, rate, 0.002f);
    Normalise(out, 0.6f);
    return out;
}

constexpr Shape kBoltShape{0.42f, 0.0f};
// A spark: a square chirp that leaps up an octave and back, over a crackle of bright noise.
std::vector<float> Bolt() {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kBoltShape.seconds, rate);
    Noise noise(83);
    HighPass crackle;
    LowPass soften;
    float phase = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float chirp = 620.0f * std::exp2(std::min(t / 0.06f, 1.0f) - std::max(0.0f, (t - 0.12f) / 0.3f));
        phase += chirp / static_cast<float>(rate);
        const float tone = soften.Process(Square(phase), 5000.0f, rate) * Pluck(t, 0.002f, 0.09f);
        // The crackle comes in short bursts, as an arc does.
        const float bursts = Square(t * 37.0f) > 0.0f ? 1.0f : 0.25f;
        const float spark = crackle.Process(noise.Next(), 3000.0f, rate) * Pluck(t, 0.001f, 0.06f) * bursts;
        out[i] = tone * 0.8f + spark * 0.9f;
    }
    Fade(out, rate);
    Normalise(out, 0.8f);
    return out;
}

constexpr Shape kMagnetShape{0.7f, 0.0f};
// A hum that swells and climbs, with a metallic ring on top: something pulling.
std::vector<float> Magnet() {
    const int rate = kEffectRate;
    std::vector<float> out = Buffer(kMagnetShape.seconds, rate);
    float phase = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float f = 110.0f + 330.0f * Mathf::Clamp01(t / 0.5f);
        phase += f / static_cast<float>(rate);
        const float env = Mathf::Clamp01(t / 0.15f) * Mathf::Clamp01((kMagnetShape.seconds - t) / 0.2f);
        const float hum = 0.6f * Saw(phase) + 0.4f * Sine(2.0f * phase) + 0.25f * Sine(3.0f * phase + 0.2f);
        const float ring = 0.3f * Sine(1870.0f * t) * Pluck(t - 0.35f, 0.003f, 0.12f);
        out[i] = hum * env * (0.8f + 0.2f * Sine(9.0f * t)) + ring;
    }
    Fade(out, rate);
    Normalise(out, 0.8f);
    return out;
}

// ---- music ----------------------------------------------------------------------------------------------------

struct Song {
    float bpm = 120.0f;
    int bars = 4;
    // One chord per bar: root (MIDI) and whether it is minor.
    std::vector<std::pair<int, bool>> chords;
    // Sixteen steps per bar: 'k' kick, 's' snare, 'h' hat, '.' rest; one pattern for every bar.
    std::string drums;
    // Bass steps per bar (1: play the root, 5: the fifth, 8: the octave, 0: rest).
    std::vector<int> bass;
    bool arpeggio = false;
    std::uint32_t seed = 1;
};

// Adds `voice(t)` for `length` seconds starting at `start` into a loop buffer, wrapping its tail round
// to the beginning so the loop has no seam.
void Place(std::vector<float>& loop, int rate, float start, float length, const std::function<float(float)>& voice) {
    const auto first = static_cast<std::size_t>(start * static_cast<float>(rate));
    const auto count = static_cast<std::size_t>(length * static_cast<float>(rate));
    for (std::size_t i = 0; i < count; ++i) {
        loop[(first + i) % loop.size()] += voice(static_cast<float>(i) / static_cast<float>(rate));
    }
}

Shape MusicShape(const Song& song) {
    const float bar = 60.0f / song.bpm * 4.0f;
    return {bar * static_cast<float>(song.bars), 0.0f};
}

std::vector<float> Music(const Song& song) {
    const int rate = kMusicRate;
    const float beat = 60.0f / song.bpm;
    const float step = beat / 4.0f;
    const float bar = beat * 4.0f;
    std::vector<float> loop = Buffer(MusicShape(song).seconds, rate);
    Noise noise(song.seed);

    for (int b = 0; b < song.bars; ++b) {
        const auto& chord = song.chords[static_cast<std::size_t>(b) % song.chords.size()];
        const int root = chord.first;
        const bool minor = chord.second;
        const int third = root + (minor ? 3 : 4);
        const int fifth = root + 7;
        const float barStart = bar * static_cast<float>(b);
        // Pad: three detuned saws per chord note, softened, swelling over the bar.
        for (int note : {root + 12, third + 12, fifth + 12}) {
            const float f = Frequency(note);
            LowPass soften;
            Place(loop, rate, barStart, bar + 0.3f, [&, f](float t) {
                const float env =
                    Mathf::Clamp01(t / 0.08f) * std::exp2(-t / 3.0f) * Mathf::Clamp01((bar + 0.3f - t) / 0.3f);
                const float s = Saw(f * t) + Saw(f * 1.004f * t + 0.3f) + Saw(f * 0.996f * t + 0.6f);
                return soften.Process(s, 1400.0f, rate) * env * 0.07f;
            });
        }
        // Bass.
        for (std::size_t s = 0; s < song.bass.size(); ++s) {
            const int degree = song.bass[s];
            if (degree == 0) {
                continue;
            }
            const int note = (degree == 5 ? fifth : root) - 12 + (degree == 8 ? 12 : 0);
            const float f = Frequency(note);
            LowPass warm;
            Place(loop, rate, barStart + step * static_cast<float>(s), step * 1.9f, [&, f](float t) {
                const float env = Pluck(t, 0.004f, 0.12f);
                return warm.Process(Square(f * t) * 0.6f + Saw(f * t) * 0.4f, 700.0f, rate) * env * 0.5f;
            });
        }
        // Arpeggio for the busier songs: chord notes two octaves up on every other step.
        if (song.arpeggio) {
            const int notes[4] = {root + 24, third + 24, fifth + 24, third + 24};
            for (int s = 0; s < 16; s += 2) {
                const float f = Frequency(notes[(s / 2) % 4]);
                Place(loop, rate, barStart + step * static_cast<float>(s), step * 2.0f, [f](float t) {
                    return (Square(f * t) * 0.5f + Sine(f * t) * 0.5f) * Pluck(t, 0.002f, 0.05f) * 0.12f;
                });
            }
        }
        // Drums.
        for (std::size_t s = 0; s < song.drums.size(); ++s) {
            const float at = barStart + step * static_cast<float>(s);
            switch (song.drums[s]) {
            case 'k': {
                float phase = 0.0f;
                Place(loop, rate, at, 0.35f, [&phase, rate](float t) {
                    phase += (48.0f + 110.0f * std::exp2(-t / 0.025f)) / static_cast<float>(rate);
                    return Sine(phase) * Pluck(t, 0.001f, 0.07f) * 0.9f;
                });
                break;
            }
            case 's': {
                HighPass bright;
                Place(loop, rate, at, 0.25f, [&](float t) {
                    return (bright.Process(noise.Next(), 1200.0f, rate) * Pluck(t, 0.001f, 0.045f) * 0.5f +
                            Sine(185.0f * t) * Pluck(t, 0.001f, 0.03f) * 0.35f);
                });
                break;
            }
            case 'h': {
                HighPass thin;
                Place(loop, rate, at, 0.06f, [&](float t) {
                    return thin.Process(noise.Next(), 7000.0f, rate) * Pluck(t, 0.0005f, 0.012f) * 0.25f;
                });
                break;
            }
            default:
                break;
            }
        }
    }
    Normalise(loop, 0.6f);
    return loop;
}

Song MenuSong() {
    Song song;
    song.bpm = 100.0f;
    song.chords = {{60, false}, {67, false}, {57, true}, {65, false}}; // C G Am F
    song.drums = "k...h...s...h.h.";
    song.bass = {1, 0, 0, 0, 0, 0, 5, 0, 8, 0, 0, 0, 5, 0, 0, 0};
    song.seed = 71;
    return song;
}

Song RaceSong() {
    Song song;
    song.bpm = 140.0f;
    song.chords = {{57, true}, {65, false}, {60, false}, {67, false}}; // Am F C G
    song.drums = "k.h.s.h.k.khs.hh";
    song.bass = {1, 0, 1, 0, 8, 0, 1, 0, 1, 0, 5, 0, 8, 0, 5, 0};
    song.arpeggio = true;
    song.seed = 73;
    return song;
}

// The mega ramp's loop: a hard, fast rock beat under minor chords.
Song MegaSong() {
    Song song;
    song.bpm = 150.0f;
    song.chords = {{64, true}, {60, false}, {67, false}, {62, false}}; // Em C G D
    song.drums = "k.hkskh.k.hks.hs";
    song.bass = {1, 1, 0, 1, 8, 0, 1, 1, 0, 1, 5, 0, 8, 0, 5, 5};
    song.seed = 89;
    return song;
}

// The impossible tracks in the sky: slower and open, the arpeggio carrying it over a light beat.
Song SkySong() {
    Song song;
    song.bpm = 108.0f;
    song.chords = {{65, false}, {57, true}, {62, true}, {58, false}}; // F Am Dm Bb
    song.drums = "k.h.h.h.s.h.h.hh";
    song.bass = {1, 0, 0, 1, 5, 0, 0, 5, 8, 0, 0, 8, 5, 0, 1, 0};
    song.arpeggio = true;
    song.seed = 97;
    return song;
}

// The race against rivals: the fastest loop, pushing.
Song DuelSong() {
    Song song;
    song.bpm = 160.0f;
    song.chords = {{60, true}, {56, false}, {58, false}, {67, false}}; // Cm Ab Bb G
    song.drums = "k.hsk.hsk.hsk.ss";
    song.bass = {1, 0, 8, 0, 1, 0, 8, 0, 1, 0, 8, 0, 1, 5, 8, 5};
    song.arpeggio = true;
    song.seed = 101;
    return song;
}

Song EndlessSong() {
    Song song;
    song.bpm = 128.0f;
    song.chords = {{62, true}, {58, false}, {65, false}, {60, false}}; // Dm Bb F C
    song.drums = "k.h.s.h.k.h.s.hk";
    song.bass = {1, 0, 8, 0, 1, 0, 8, 0, 1, 0, 8, 0, 5, 0, 8, 0};
    song.arpeggio = true;
    song.seed = 79;
    return song;
}

struct Recipe {
    std::string_view name;
    int rate;
    int frames;
    AudioClip::Synthesiser make;
};

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        {SoundBank::kEngine, kEffectRate, FramesOf(kEngineShape, kEffectRate), [] { return Engine(kFourCylinder); }},
        {SoundBank::kEngineV8, kEffectRate, FramesOf(kEngineShape, kEffectRate), [] { return Engine(kV8); }},
        {SoundBank::kEngineV12, kEffectRate, FramesOf(kEngineShape, kEffectRate), [] { return Engine(kV12); }},
        {SoundBank::kEngineDiesel, kEffectRate, FramesOf(kEngineShape, kEffectRate), [] { return Engine(kDiesel); }},
        {SoundBank::kEngineBuggy, kEffectRate, FramesOf(kEngineShape, kEffectRate), [] { return Engine(kAirCooled); }},
        {SoundBank::kSkid, kEffectRate, FramesOf(kSkidShape, kEffectRate), Skid},
        {SoundBank::kCheckpoint, kEffectRate, FramesOf(kCheckpointShape, kEffectRate), Checkpoint},
        {SoundBank::kCoin, kEffectRate, FramesOf(kCoinShape, kEffectRate), Coin},
        {SoundBank::kNitro, kEffectRate, FramesOf(kNitroShape, kEffectRate), Nitro},
        {SoundBank::kCrash, kEffectRate, FramesOf(kCrashShape, kEffectRate), Crash},
        {SoundBank::kCheer, kEffectRate, FramesOf(kCheerShape, kEffectRate), Cheer},
        {SoundBank::kCountdownBeep, kEffectRate, FramesOf({0.16f}, kEffectRate), [] { return Beep(880.0f, 0.16f); }},
        {SoundBank::kCountdownGo, kEffectRate, FramesOf({0.5f}, kEffectRate), [] { return Beep(1760.0f, 0.5f); }},
        {SoundBank::kClick, kEffectRate, FramesOf({kClickSeconds}, kEffectRate), [] { return Click(1400.0f); }},
        {SoundBank::kClickBack, kEffectRate, FramesOf({kClickSeconds}, kEffectRate), [] { return Click(900.0f); }},
        {SoundBank::kVoiceAmazing, kEffectRate, FramesOf({0.9f}, kEffectRate), [] { return Sting({67, 71, 74}, 0.9f); }},
        {SoundBank::kVoiceImpressive, kEffectRate, FramesOf({1.0f}, kEffectRate),
         [] { return Sting({65, 69, 72}, 1.0f); }},
        {SoundBank::kVoiceRockOn, kEffectRate, FramesOf({0.8f}, kEffectRate), [] { return Sting({64, 67, 71}, 0.8f); }},
        // A major triad climbing to a held top note, lower and longer than the captions' stings.
        {SoundBank::kFanfare, kEffectRate, FramesOf({1.8f}, kEffectRate), [] { return Sting({60, 64, 67}, 1.8f); }},
        {SoundBank::kMusicMenu, kMusicRate, FramesOf(MusicShape(MenuSong()), kMusicRate),
         [] { return Music(MenuSong()); }},
        {SoundBank::kMusicRace, kMusicRate, FramesOf(MusicShape(RaceSong()), kMusicRate),
         [] { return Music(RaceSong()); }},
        {SoundBank::kBolt, kEffectRate, FramesOf(kBoltShape, kEffectRate), Bolt},
        {SoundBank::kMagnet, kEffectRate, FramesOf(kMagnetShape, kEffectRate), Magnet},
        {SoundBank::kMusicMega, kMusicRate, FramesOf(MusicShape(MegaSong()), kMusicRate),
         [] { return Music(MegaSong()); }},
        {SoundBank::kMusicSky, kMusicRate, FramesOf(MusicShape(SkySong()), kMusicRate),
         [] { return Music(SkySong()); }},
        {SoundBank::kMusicDuel, kMusicRate, FramesOf(MusicShape(DuelSong()), kMusicRate),
         [] { return Music(DuelSong()); }},
        {SoundBank::kMusicEndless, kMusicRate, FramesOf(MusicShape(EndlessSong()), kMusicRate),
         [] { return Music(EndlessSong()); }},
    };
    return recipes;
}

std::map<std::string, AudioClipPtr, std::less<>>& Made() {
    static std::map<std::string, AudioClipPtr, std::less<>> made;
    return made;
}

} // namespace

AudioClipPtr SoundBank::Get(std::string_view name) {
    auto& made = Made();
    if (auto it = made.find(name); it != made.end()) {
        return it->second;
    }
    for (const Recipe& recipe : Recipes()) {
        if (recipe.name == name) {
            AudioClip::Synthesiser make = recipe.make;
            if (const Level* level = LevelOf(name)) {
                make = [make = recipe.make, rate = recipe.rate, level = *level] {
                    std::vector<float> samples = make();
                    ToLevel(samples, rate, level);
                    return samples;
                };
            }
            auto clip = std::make_shared<AudioClip>(std::string(name), recipe.rate, 1, recipe.frames, std::move(make));
            made.emplace(std::string(name), clip);
            return clip;
        }
    }
    Debug::LogWarning("SoundBank: no sound named '" + std::string(name) + "'");
    auto silent = std::make_shared<AudioClip>(std::string(name), kEffectRate, 1, std::vector<float>(kEffectRate / 10));
    made.emplace(std::string(name), silent);
    return silent;
}

double SoundBank::ShortTermLoudness(const std::vector<float>& samples, int rate) {
    if (samples.empty()) {
        return -200.0;
    }
    const std::size_t window = std::min(samples.size(), static_cast<std::size_t>(0.4 * rate));
    const std::size_t hop = std::max<std::size_t>(1, static_cast<std::size_t>(0.1 * rate));
    // A running sum over the window, moved a hop at a time.
    std::vector<double> prefix(samples.size() + 1, 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        prefix[i + 1] = prefix[i] + static_cast<double>(samples[i]) * samples[i];
    }
    double loudest = 0.0;
    for (std::size_t start = 0; start + window <= samples.size(); start += hop) {
        loudest = std::max(loudest, (prefix[start + window] - prefix[start]) / static_cast<double>(window));
    }
    return 10.0 * std::log10(loudest + 1e-20);
}

double SoundBank::Loudness(const std::vector<float>& samples) {
    double energy = 0.0;
    for (float s : samples) {
        energy += static_cast<double>(s) * s;
    }
    return 10.0 * std::log10(energy / static_cast<double>(std::max<std::size_t>(1, samples.size())) + 1e-20);
}

std::optional<SoundBank::MixLevel> SoundBank::LevelFor(std::string_view name) {
    const Level* level = LevelOf(name);
    if (level == nullptr) {
        return std::nullopt;
    }
    return MixLevel{level->dbfs, level->loop};
}

const std::vector<std::string_view>& SoundBank::Names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const Recipe& recipe : Recipes()) {
            list.push_back(recipe.name);
        }
        return list;
    }();
    return names;
}

void SoundBank::Prepare() {
    for (std::string_view name : Names()) {
        Get(name)->samples();
    }
}

std::jthread SoundBank::PrepareInBackground() {
    std::vector<AudioClipPtr> clips;
    for (std::string_view name : Names()) {
        clips.push_back(Get(name));
    }
    // The clips are shared, so the thread never touches the bank's table; a clip wanted before its turn
    // is made by whoever asks first, and the other waits for it.
    return std::jthread([clips = std::move(clips)](const std::stop_token& stop) {
        for (const AudioClipPtr& clip : clips) {
            if (stop.stop_requested()) {
                return;
            }
            clip->samples();
        }
    });
}

} // namespace tolva
