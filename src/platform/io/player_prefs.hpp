#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tolva {

// The key-value preference store. Each key holds one int, float or string; reading a key with another
// type than it was stored with gives the default. The store lives in prefs.json, whose format keeps
// the three types apart:
//   {"ints": {"IsFirsttime": 1}, "floats": {"volume": 0.5}, "strings": {"name": "Ann"}}
// Main thread only. Never throws.
class PlayerPrefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    // NaN and infinities are refused with a warning: JSON cannot hold them.
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the store now if it changed, also after an earlier failed write.
    static void Save();

    // Engine hooks.
    // Replaces the store with the content of file. A file that cannot be read or is not a store is
    // moved aside as <file>.corrupt-<UTC time> and the store starts empty; a missing file starts it empty.
    static void Load(const std::filesystem::path& file);
    // Called at the end of every frame, so a change reaches the disk by the end of its frame. A failed
    // write is retried with the next change or Save(), not every frame.
    static void FlushIfDirty();
    static void ResetForTests();
};

} // namespace tolva
