#pragma once

// Keeps the progress record in SavedGame.json in the data folder. Saves are atomic: a crash or a full
// disk leaves the old file or the new one, never a mix. A file that cannot be read is moved aside
// before anything overwrites it.

#include <filesystem>
#include <string>
#include <string_view>

namespace tolva {

class Tolva_SaveLoad {
public:
    // The data folder joined with "SavedGame.json"; computed once, when first used.
    static const std::filesystem::path& filePath();

    // Refreshes the record's digest and writes it. A failed write is logged and leaves the old file.
    static void SaveProgress();
    // Fills the record from the file, or writes the record as a new file when there is none.
    static void LoadProgress();
    // Deletes the file if it exists; the record in memory is untouched.
    static void DeleteProgress();
    // Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes.
    static std::string HashGenerator(std::string_view text);

    static void ResetForTests();
};

} // namespace tolva
