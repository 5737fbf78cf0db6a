#pragma once

// The player's records beside the save: the best finishing time of each stunt level and the best distance
// of the day's endless run in BestTimes.json, and one ghost file per level. SavedGame.json never holds
// them, so its format stays as it is.
//
// BestTimes.json is small, versioned JSON:
//   {"format": "tolva-best-times", "version": 1,
//    "levels": {"gt-03": {"track": "<digest>", "seconds": 41.27}},
//    "daily": {"date": "2026-12-25", "metres": 1834.5}}
// A file that cannot be read, is of another format or version, or holds a refused entry is moved aside
// as BestTimes.json.corrupt-<UTC time> (the log says why) and the game goes on with what it could keep.
// Every write replaces the whole file atomically, off the frame.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolva {

class RunRecords {
public:
    static constexpr int kVersion = 1;

    // The data folder joined with "BestTimes.json".
    static std::filesystem::path bestTimesPath();
    // A level's key: its mode and number ("gt-03", "mega-01", "impossible-12", "multiplayer-02"), or
    // "event-2" for the second special event level; empty for a mode without levels.
    static std::string LevelKey(int mode, int levelIndex, int specialLevel);
    // The data folder joined with "Ghost-<key>.ghost".
    static std::filesystem::path GhostPath(std::string_view key);

    // The best time kept for the level when it was set on this track. A best set on another layout of the
    // level is stale: it is dropped (and logged), so a changed level starts without one.
    static std::optional<double> BestTime(const std::string& key, const std::string& track);
    // The best time kept for the level, whatever layout it was set on; for the level cards, which do not
    // build the tracks. A stale one goes the first time its level is played.
    static std::optional<double> StoredBestTime(const std::string& key);
    // Keeps a new best for the level; written at once.
    static void SetBestTime(const std::string& key, const std::string& track, double seconds);

    // The best distance of the daily run of `date` ("2026-12-25"); nothing for another day.
    static std::optional<double> DailyBest(const std::string& date);
    // Keeps the day's best distance when `metres` beats it (or the day is new); true when it did.
    static bool OfferDailyDistance(const std::string& date, double metres);

    // Moves a record file that must not be used aside as <file>.corrupt-<UTC time> and logs why; the game
    // then goes on without it.
    static void SetAside(const std::filesystem::path& file, std::string_view why);

    // The preference that shows or hides the ghosts of best runs (in prefs.json: a preference, not a
    // record of progress); on unless switched off.
    static bool GhostsEnabled();
    static void SetGhostsEnabled(bool enabled);

    // "0:41.2": minutes, seconds and tenths, tenths cut rather than rounded, as race clocks show them.
    static std::string FormatRunTime(double seconds);

    static void ResetForTests();
};

} // namespace tolva
