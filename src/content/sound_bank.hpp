#pragma once

// The game's sounds and music, synthesised in code and kept for the process: nothing is downloaded or
// loaded from disk. A clip's length is known at once, its samples are made when first heard, so a
// headless run never makes any. Effects are mono at 44.1 kHz; the music loops are a few bars of
// chords, bass and drums that repeat without a seam.

#include "platform/audio/audio.hpp"

#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace tolva {

class SoundBank {
public:
    // Effects. The engine and skid sounds loop; the game bends the engine's pitch with the revs. One
    // engine per kind of car: a four-cylinder, a burbling V8, a smooth V12, a clattering diesel and a
    // buzzing air-cooled flat-four.
    static constexpr std::string_view kEngine = "engine";
    static constexpr std::string_view kEngineV8 = "engine_v8";
    static constexpr std::string_view kEngineV12 = "engine_v12";
    static constexpr std::string_view kEngineDiesel = "engine_diesel";
    static constexpr std::string_view kEngineBuggy = "engine_buggy";
    static constexpr std::string_view kSkid = "skid";
    static constexpr std::string_view kCheckpoint = "checkpoint";
    static constexpr std::string_view kCoin = "coin";
    static constexpr std::string_view kNitro = "nitro";
    static constexpr std::string_view kCrash = "crash";
    static constexpr std::string_view kCheer = "cheer";
    static constexpr std::string_view kCountdownBeep = "countdown_beep";
    static constexpr std::string_view kCountdownGo = "countdown_go";
    static constexpr std::string_view kClick = "click";
    static constexpr std::string_view kClickBack = "click_back";
    // Voice-over stings of the stunt captions, by caption: "AMAZING!", "IMPRESSIVE!", "ROCK ON!".
    static constexpr std::string_view kVoiceAmazing = "voice_amazing";
    static constexpr std::string_view kVoiceImpressive = "voice_impressive";
    static constexpr std::string_view kVoiceRockOn = "voice_rock_on";
    // The endless run's pickups: a bolt's electric zap, the magnet's rising hum.
    static constexpr std::string_view kBolt = "bolt";
    static constexpr std::string_view kMagnet = "magnet";
    // The win's fanfare as the car takes the flag.
    static constexpr std::string_view kFanfare = "fanfare";
    // Music loops: the menus', one for each stunt mode (GT stunts drive to the race loop, the Multiplayer
    // race to the duel) and the endless run's.
    static constexpr std::string_view kMusicMenu = "music_menu";
    static constexpr std::string_view kMusicRace = "music_race";
    static constexpr std::string_view kMusicMega = "music_mega";
    static constexpr std::string_view kMusicSky = "music_sky";
    static constexpr std::string_view kMusicDuel = "music_duel";
    static constexpr std::string_view kMusicEndless = "music_endless";

    // The loudness the named clip is made at: RMS in dBFS of its whole length for a loop, of its loudest
    // 0.4 s for a one-shot. Nothing for a sound the mix has no level for yet: it plays as synthesised.
    struct MixLevel {
        float dbfs;
        bool wholeLength;
    };
    static std::optional<MixLevel> LevelFor(std::string_view name);
    // RMS of all the samples, in dBFS.
    static double Loudness(const std::vector<float>& samples);
    // RMS of the loudest 0.4 s (all of it when shorter), in dBFS: how loud a short sound is heard.
    static double ShortTermLoudness(const std::vector<float>& samples, int rate);
    // No clip's peak goes above this: a clip is never clipped in the making.
    static constexpr float kPeakCeiling = 0.95f;

    // The named clip, the same pointer every time; its samples are made when first read. An unknown name gives a short
    // silent clip (and a warning once), so a typo in content is heard as nothing rather than a crash.
    static AudioClipPtr Get(std::string_view name);
    // Every name Get knows.
    static const std::vector<std::string_view>& Names();
    // Makes every clip's samples now, so the first coin of a race does not wait for its synthesis.
    static void Prepare();
    // The same on a thread of its own, for a game that will play sound: the first frame need not wait.
    // Destroying the thread stops it after the clip it is making.
    static std::jthread PrepareInBackground();
};

// The mix: the volume each kind of source plays at. With every clip at its level (SoundBank::Level)
// these put every scene at the game's one loudness, the music under the driving in play; the mix
// loudness test renders each scene and holds them there.
namespace sound_mix {
inline constexpr float kMenuMusic = 0.6f;
inline constexpr float kPlayMusic = 0.4f;
inline constexpr float kPlayerEngine = 0.35f;
inline constexpr float kRivalEngine = 0.35f;  // positioned: it fades with the rival's distance
inline constexpr float kEndlessEngine = 0.35f;
inline constexpr float kTimerTick = 0.3f;
inline constexpr float kCountdown = 0.5f;   // the start's three beeps
inline constexpr float kCountdownGo = 0.7f; // and its go
inline constexpr float kCoin = 0.4f;
inline constexpr float kPickup = 0.5f;
inline constexpr float kCheckpoint = 0.55f;
inline constexpr float kNitro = 0.5f;
inline constexpr float kCheer = 0.6f;
inline constexpr float kCrash = 0.7f;
inline constexpr float kFanfare = 0.7f;
inline constexpr float kVoice = 0.6f;
inline constexpr float kButton = 0.6f;
} // namespace sound_mix

} // namespace tolva
