/*
 * Holds all preferences in one in-memory map and mirrors it to a JSON file. Setters and deletes
 * touch only the map and mark it through Changed; Save and FlushIfDirty later encode the whole map
 * and replace the file in one step. Load resets everything, including unsaved changes, so it
 * belongs before the first use. Until it has named a file, changes live in memory only.
 */
#include "platform/io/player_prefs.hpp"

#include "platform/io/file_io.hpp"
#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <system_error>
#include <variant>

namespace tolva {
namespace {

using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

struct Store {
    Values values;
    std::filesystem::path file;
    bool dirty = false;
    // Counts changes, so a failed write is retried once something changes again.
    std::uint64_t changes = 0;
    // The value of changes when the last write failed; meaningful only while failed is set.
    std::uint64_t failedAtChange = 0;
    bool failed = false;
    // A bad file that could not be moved aside must not be overwritten.
    bool writeBlocked = false;
    bool warnedNoFile = false;
};

Store& State() {
    static Store store;
    return store;
}

// Every real change of the map must come through here. The counter is needed beside dirty because
// dirty stays set after a failed write and so cannot show that something new has changed.
void Changed() {
    Store& store = State();
    store.dirty = true;
    ++store.changes;
}

// Storing an equal value of the same type is not a change, so a game may set the same preference
// every frame without causing writes. A different type replaces the entry: setting 1.0f over the
// int 1 leaves only the float.
template <class T>
void Set(std::string_view key, T value) {
    Values& values = State().values;
    const auto it = values.find(key);
    if (it == values.end()) {
        values.emplace(std::string(key), Value(std::move(value)));
    } else if (const T* old = std::get_if<T>(&it->second); old != nullptr && *old == value) {
        return;
    } else {
        it->second = Value(std::move(value));
    }
    Changed();
}

// Gives nullptr both for a missing key and for a key of another type. The pointer leads into the
// map, so it must be used before the entry is changed or erased.
template <class T>
const T* Find(std::string_view key) {
    const Values& values = State().values;
    const auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

std::optional<int> AsInt(const nlohmann::ordered_json& v) {
    // Unsigned comes first because is_number_integer is true for unsigned numbers too. Read as a
    // signed 64-bit value, 18446744073709551615 would turn into -1 and pass the range check below.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(INT_MAX) ? std::optional<int>(static_cast<int>(u)) : std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        return i >= INT_MIN && i <= INT_MAX ? std::optional<int>(static_cast<int>(i)) : std::nullopt;
    }
    return std::nullopt;
}

// Whole numbers are accepted too, so a hand-written 1 under "floats" reads as 1.0f. The range is
// checked on the double because converting one beyond float's range, such as 1e39, is undefined.
std::optional<float> AsFloat(const nlohmann::ordered_json& v) {
    if (!v.is_number()) {
        return std::nullopt;
    }
    const auto d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) {
        return std::nullopt;
    }
    return static_cast<float>(d);
}

// Everything in the file must be understood; a file with anything else is kept aside, not half-read.
std::optional<Values> Decode(const nlohmann::ordered_json& doc, std::string& why) {
    if (!doc.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    Values values;
    // No section is required: an empty object decodes to an empty store.
    for (const auto& [section, entries] : doc.items()) {
        if (section != "ints" && section != "floats" && section != "strings") {
            why = "unknown section \"" + section + "\"";
            return std::nullopt;
        }
        if (!entries.is_object()) {
            why = "section \"" + section + "\" is not an object";
            return std::nullopt;
        }
        for (const auto& [key, entry] : entries.items()) {
            std::optional<Value> value;
            if (section == "ints") {
                if (auto i = AsInt(entry)) {
                    value = *i;
                }
            } else if (section == "floats") {
                if (auto f = AsFloat(entry)) {
                    value = *f;
                }
            } else if (entry.is_string()) {
                value = entry.get<std::string>();
            }
            // Still empty when the entry did not fit its section, for example 1.5 or 2147483648
            // under "ints".
            if (!value) {
                why = std::string("key \"")
                          .append(key)
                          .append("\" in \"")
                          .append(section)
                          .append("\" is of the wrong kind");
                return std::nullopt;
            }
            // The sections share one map, so a key under both "ints" and "floats" fails to insert
            // the second time, and the file is refused rather than one value picked.
            if (!values.emplace(key, std::move(*value)).second) {
                why = std::string("key \"").append(key).append("\" is stored twice");
                return std::nullopt;
            }
        }
    }
    return values;
}

// Writes all three sections even when they are empty. The map is sorted by key, so equal stores
// give the same text whatever order the keys were set in.
std::string Encode(const Values& values) {
    nlohmann::ordered_json doc = {{"ints", nlohmann::ordered_json::object()},
                                  {"floats", nlohmann::ordered_json::object()},
                                  {"strings", nlohmann::ordered_json::object()}};
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value)) {
            doc["ints"][key] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            // Stored as the float's exact double, so it reads back bit for bit.
            doc["floats"][key] = static_cast<double>(*f);
        } else {
            doc["strings"][key] = std::get<std::string>(value);
        }
    }
    return DumpJson(doc) + "\n";
}

// Tries the plain name first, then the same name with -1, -2 and so on, so an earlier file set
// aside in the same moment is kept. symlink_status does not follow links, so a dangling link also
// counts as taken.
std::filesystem::path FreeAsideName(const std::filesystem::path& file) {
    const std::string base = file.string() + ".corrupt-" + UtcTimeForFileName();
    std::filesystem::path candidate = base;
    for (int n = 1; n < 1000; ++n) {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) {
            break;
        }
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

void Write(Store& store) {
    if (store.file.empty()) {
        // The store stays dirty without a file, so FlushIfDirty comes here every frame; the flag
        // keeps that to one warning.
        if (!store.warnedNoFile) {
            Debug::LogWarning("preferences have no file yet; changes stay in memory");
            store.warnedNoFile = true;
        }
        return;
    }
    if (store.writeBlocked) {
        return;
    }
    if (WriteFileAtomic(store.file, Encode(store.values))) {
        store.dirty = false;
        store.failed = false;
    } else {
        // dirty stays set, so the data still counts as unsaved. Noting the change count lets
        // FlushIfDirty tell whether anything is new since this attempt.
        store.failed = true;
        store.failedAtChange = store.changes;
    }
}

} // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    const int* value = Find<int>(key);
    return value != nullptr ? *value : defaultValue;
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const float* value = Find<float>(key);
    return value != nullptr ? *value : defaultValue;
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    // Also keeps NaN out of Set, where it would never equal the stored value and every call would
    // count as a change.
    if (!std::isfinite(value)) {
        Debug::LogWarning("preference \"" + std::string(key) + "\" not set: " + std::to_string(value) +
                          " cannot be stored");
        return;
    }
    Set(key, value);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* value = Find<std::string>(key);
    return value != nullptr ? *value : std::string(defaultValue);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

bool PlayerPrefs::HasKey(std::string_view key) {
    // True for a value of any type, so GetInt can still give its default for a key that exists as
    // a string.
    return State().values.contains(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Values& values = State().values;
    const auto it = values.find(key);
    if (it != values.end()) {
        values.erase(it);
        Changed();
    }
}

void PlayerPrefs::DeleteAll() {
    Values& values = State().values;
    if (!values.empty()) {
        values.clear();
        Changed();
    }
}

// Does not look at the failure mark, so an explicit save tries again even when nothing changed
// since the last failure.
void PlayerPrefs::Save() {
    Store& store = State();
    if (store.dirty) {
        Write(store);
    }
}

void PlayerPrefs::Load(const std::filesystem::path& file) {
    Store& store = State();
    // Also clears the failure, warning and blocked flags left by an earlier file.
    store = Store{};
    store.file = file;

    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file, ec);
    // A missing file is not created here: the store is clean, so nothing is written before the
    // first change. If the status cannot be determined, the type is not not_found and the read
    // below decides.
    if (status.type() == std::filesystem::file_type::not_found) {
        return;
    }
    std::string why;
    if (const std::optional<std::string> text = ReadFile(file); !text) {
        why = "it cannot be read";
    } else if (const auto doc = ParseJson(*text, &why)) {
        // The map is taken over only once the whole document has decoded, so a bad entry near the
        // end leaves no earlier values behind.
        if (auto values = Decode(*doc, why)) {
            store.values = std::move(*values);
            return;
        }
    }
    const std::filesystem::path aside = FreeAsideName(file);
    if (MoveFile(file, aside)) {
        Debug::LogError("preferences " + file.string() + " are unusable (" + why + "); moved them to " +
                        aside.string() + " and started empty");
    } else {
        // The unusable file is still in place, and the next write would replace it. Changes keep
        // working in memory for the rest of the run.
        store.writeBlocked = true;
        Debug::LogError("preferences " + file.string() + " are unusable (" + why + ") and could not be moved to " +
                        aside.string() + "; changes will not be saved");
    }
}

void PlayerPrefs::FlushIfDirty() {
    Store& store = State();
    // If the write at change 5 fails, later frames skip it while the count is still 5; the next
    // Changed makes it 6 and the write is tried again.
    if (!store.dirty || (store.failed && store.failedAtChange == store.changes)) {
        return;
    }
    Write(store);
}

void PlayerPrefs::ResetForTests() {
    State() = Store{};
}

} // namespace tolva
