/*
 * Keeps the best time of each level and one day's best distance in a JSON file, with a copy in
 * memory. Calls that read or change a record go through Loaded(), which reads the file once per
 * path, puts its entries through the same checks as the setters, and moves a file it can't accept
 * out of the way. A change is made in memory first, then Write() hands the whole set to the
 * background writer. BestTime gives a time only for the track it was stored with.
 */
#include "core/run_records.hpp"

#include "core/daily_run.hpp"
#include "platform/io/application.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"
#include "platform/io/player_prefs.hpp"

#include <cmath>
#include <cstdio>
#include <map>

namespace tolva {

namespace {

constexpr std::string_view kFormat = "tolva-best-times";
constexpr std::string_view kGhostsPref = "GhostCar";
// No stunt level takes a day; a longer time is a damaged number, not a run.
constexpr double kLongestRun = 24.0 * 3600.0;
// Further than any car goes in a day at top speed.
constexpr double kLongestDistance = 1.0e7;

struct LevelBest {
    std::string track;
    double seconds = 0.0;
};

struct DailyBestOf {
    std::string date;
    double metres = 0.0;
};

struct Records {
    // The file the records were read from: a new data folder (each test has its own) reads afresh.
    std::optional<std::filesystem::path> loadedFrom;
    std::map<std::string, LevelBest, std::less<>> levels;
    // Only one day is held: a distance accepted for another date takes its place.
    std::optional<DailyBestOf> daily;
};

Records& State() {
    static Records records;
    return records;
}

// Accepts the keys LevelKey makes, such as "gt-01" or "event-3". The empty key it gives for a run
// without a record is refused, so nothing is stored under it.
bool IsKey(std::string_view key) {
    if (key.empty() || key.size() > 32) {
        return false;
    }
    for (char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
            return false;
        }
    }
    return true;
}

// Lower-case hex only, 1 to 128 characters. An empty string fails, which is how a missing "track"
// member is caught.
bool IsDigest(std::string_view track) {
    if (track.empty() || track.size() > 128) {
        return false;
    }
    for (char c : track) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string FormatAmount(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Zero is no time, whereas IsDistance accepts 0 metres.
bool IsTime(double seconds) {
    return std::isfinite(seconds) && seconds > 0.0 && seconds < kLongestRun;
}

bool IsDistance(double metres) {
    return std::isfinite(metres) && metres >= 0.0 && metres < kLongestDistance;
}

// A number member, or NaN when it is missing or not a number (which every check below refuses).
double Number(const nlohmann::ordered_json& object, const char* member) {
    const auto it = object.find(member);
    if (!object.is_object() || it == object.end() || !it->is_number()) {
        return std::nan("");
    }
    return it->get<double>();
}

// A string member, or empty when it is missing or not a string (which every check below refuses).
std::string String(const nlohmann::ordered_json& object, const char* member) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(member);
    if (it == object.end() || !it->is_string()) {
        return {};
    }
    return it->get<std::string>();
}

// Reads the records; what is refused is named in `why` and counted.
int ReadRecords(const nlohmann::ordered_json& json, Records& into, std::string& why) {
    int refused = 0;
    if (const auto levels = json.find("levels"); levels != json.end()) {
        if (!levels->is_object()) {
            why = "\"levels\" is not an object";
            return 1;
        }
        for (const auto& [key, entry] : levels->items()) {
            const std::string track = String(entry, "track");
            const double seconds = Number(entry, "seconds");
            if (!IsKey(key) || !IsDigest(track) || !IsTime(seconds)) {
                // Overwritten by each refusal, so the message names the last one and the caller
                // adds the count of the others.
                why = "the entry \"" + key + "\" is not a level's best time";
                ++refused;
                continue;
            }
            into.levels[key] = LevelBest{track, seconds};
        }
    }
    if (const auto daily = json.find("daily"); daily != json.end()) {
        const std::string date = String(*daily, "date");
        const double metres = Number(*daily, "metres");
        if (!DailyRun::IsDate(date) || !IsDistance(metres)) {
            why = "\"daily\" is not a day's best distance";
            ++refused;
        } else {
            into.daily = DailyBestOf{date, metres};
        }
    }
    return refused;
}

nlohmann::ordered_json ToJson(const Records& records) {
    nlohmann::ordered_json json;
    json["format"] = kFormat;
    json["version"] = RunRecords::kVersion;
    nlohmann::ordered_json levels = nlohmann::ordered_json::object();
    for (const auto& [key, best] : records.levels) {
        levels[key] = {{"track", best.track}, {"seconds", best.seconds}};
    }
    json["levels"] = std::move(levels);
    if (records.daily) {
        json["daily"] = {{"date", records.daily->date}, {"metres", records.daily->metres}};
    }
    return json;
}

void Write() {
    const std::filesystem::path path = RunRecords::bestTimesPath();
    // The records become text before the call returns, so later changes to them can't alter this
    // write. The callback holds its own copy of the path because it may run after this function
    // has ended.
    BackgroundWriter::Shared().Replace(path, DumpJson(ToJson(State())), [path](bool written) {
        if (!written) {
            Debug::LogError("Best times not saved --> " + path.string());
        }
    });
}

Records& Loaded() {
    Records& records = State();
    const std::filesystem::path path = RunRecords::bestTimesPath();
    // An empty loadedFrom equals no path, so the first call after a start or a reset goes on to
    // read.
    if (records.loadedFrom == path) {
        return records;
    }
    records = Records{};
    // Set before the file is looked at, so that a missing or refused file leaves empty records in
    // use and isn't read again on each call.
    records.loadedFrom = path;
    std::error_code ec;
    // With an error code the check doesn't throw; a path that can't be examined counts as no file.
    if (!std::filesystem::exists(path, ec)) {
        return records;
    }
    const std::optional<std::string> text = ReadFile(path);
    // This wording stands when ReadFile returns nothing, since ParseJson isn't called then.
    std::string error = "cannot be read";
    std::optional<nlohmann::ordered_json> json = text ? ParseJson(*text, &error) : std::nullopt;
    if (json && !json->is_object()) {
        json.reset();
        error = "is not a JSON object";
    }
    if (json && String(*json, "format") != kFormat) {
        json.reset();
        error = "is not a best-times file";
    }
    if (json) {
        const double version = Number(*json, "version");
        // A missing version comes back as NaN, which is unequal to everything, so it is refused
        // here too and reported as "none".
        if (version != RunRecords::kVersion) {
            json.reset();
            error = "is of version " + (std::isfinite(version) ? FormatAmount(version) : std::string("none")) +
                    ", this game reads version " + std::to_string(RunRecords::kVersion);
        }
    }
    if (!json) {
        RunRecords::SetAside(path, error);
        return records;
    }
    std::string why;
    const int refused = ReadRecords(*json, records, why);
    if (refused > 0) {
        // The refused bytes stay in the set-aside copy; the file is written again with what was kept.
        RunRecords::SetAside(path, why + (refused > 1 ? " (and " + std::to_string(refused - 1) + " more)" : ""));
        // Has to come after SetAside, which waits for pending writes of this path and would then
        // move the new file away.
        Write();
    }
    return records;
}

} // namespace

std::filesystem::path RunRecords::bestTimesPath() {
    return Application::persistentDataPath() / "BestTimes.json";
}

std::string RunRecords::LevelKey(int mode, int levelIndex, int specialLevel) {
    static const char* const kModes[] = {"gt", "mega", "impossible", "multiplayer"};
    char number[16];
    // A special level wins over mode and level index: specialLevel 2 gives "event-3" whatever the
    // other two hold.
    if (specialLevel >= 0) {
        std::snprintf(number, sizeof number, "%d", specialLevel + 1);
        return std::string("event-") + number;
    }
    // Endless, mode 4, has no level key and gets an empty string; this check also keeps the index
    // inside kModes.
    if (mode < 0 || mode > 3 || levelIndex < 0) {
        return {};
    }
    // Counted from one and padded to two digits: mode 0, level index 0 gives "gt-01".
    std::snprintf(number, sizeof number, "%02d", levelIndex + 1);
    return std::string(kModes[mode]) + "-" + number;
}

std::filesystem::path RunRecords::GhostPath(std::string_view key) {
    return Application::persistentDataPath() / ("Ghost-" + std::string(key) + ".ghost");
}

std::optional<double> RunRecords::BestTime(const std::string& key, const std::string& track) {
    Records& records = Loaded();
    const auto it = records.levels.find(key);
    if (it == records.levels.end()) {
        return std::nullopt;
    }
    // Times on different layouts can't be compared, so a mismatch deletes the record and saves at
    // once. Asking with the wrong track therefore loses the stored time.
    if (it->second.track != track) {
        Debug::LogWarning("Best time of " + key + " was set on another layout of the level; it is dropped");
        records.levels.erase(it);
        Write();
        return std::nullopt;
    }
    return it->second.seconds;
}

// Takes no track and so drops nothing: the time returned may belong to another layout of the
// level.
std::optional<double> RunRecords::StoredBestTime(const std::string& key) {
    const Records& records = Loaded();
    const auto it = records.levels.find(key);
    return it != records.levels.end() ? std::optional<double>(it->second.seconds) : std::nullopt;
}

void RunRecords::SetBestTime(const std::string& key, const std::string& track, double seconds) {
    if (!IsKey(key) || !IsDigest(track) || !IsTime(seconds)) {
        Debug::LogError("Best time refused: " + key + " " + std::to_string(seconds));
        return;
    }
    // Replaces what is stored without comparing, even a faster time, so the caller has to decide
    // first whether this one is better.
    Loaded().levels[key] = LevelBest{track, seconds};
    Write();
}

std::optional<double> RunRecords::DailyBest(const std::string& date) {
    const Records& records = Loaded();
    if (!records.daily || records.daily->date != date) {
        return std::nullopt;
    }
    return records.daily->metres;
}

bool RunRecords::OfferDailyDistance(const std::string& date, double metres) {
    if (!DailyRun::IsDate(date) || !IsDistance(metres)) {
        return false;
    }
    Records& records = Loaded();
    // Equalling the day's best is not a new best. With 500 m stored, 500 is turned down and 501
    // taken; the first run of a date is taken even at 0 m.
    if (records.daily && records.daily->date == date && records.daily->metres >= metres) {
        return false;
    }
    records.daily = DailyBestOf{date, metres};
    Write();
    return true;
}

void RunRecords::SetAside(const std::filesystem::path& file, std::string_view why) {
    // A write of this file still on its way would land after the move and be taken for the good file.
    BackgroundWriter::Shared().WaitFor(file);
    const std::filesystem::path target = AsideName(file, "corrupt");
    if (MoveFile(file, target)) {
        Debug::LogWarning(file.string() + " " + std::string(why) + "; moved it to " + target.string());
    } else {
        Debug::LogWarning(file.string() + " " + std::string(why) + "; it is not used");
    }
}

bool RunRecords::GhostsEnabled() {
    // Ghosts are on until the player's preferences say otherwise.
    return PlayerPrefs::GetInt(kGhostsPref, 1) != 0;
}

void RunRecords::SetGhostsEnabled(bool enabled) {
    PlayerPrefs::SetInt(kGhostsPref, enabled ? 1 : 0);
}

std::string RunRecords::FormatRunTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        return "-:--.-";
    }
    // Cuts to tenths instead of rounding, so 83.48 s is 834 tenths and shows as "1:23.4". The
    // small addition keeps a product that lands just under a whole tenth from losing one.
    const long long tenths = static_cast<long long>(std::floor(seconds * 10.0 + 1e-6));
    char text[32];
    // Minutes are not carried into hours: 3600 s shows as "60:00.0".
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, (tenths / 10) % 60, tenths % 10);
    return text;
}

void RunRecords::ResetForTests() {
    // Writes still on their way finish before the memory is cleared; the next call then reads from
    // the file again.
    BackgroundWriter::Shared().Flush();
    State() = Records{};
}

} // namespace tolva
