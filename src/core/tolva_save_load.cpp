#include "core/tolva_save_load.hpp"

#include "core/save_data.hpp"
#include "platform/io/application.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/json_io.hpp"
#include "platform/io/log.hpp"

#include <openssl/evp.h>

#include <optional>

namespace tolva {

namespace {

std::optional<std::filesystem::path> g_filePath;
// Set when an unreadable file could not be moved aside, or a partly refused one could not be copied:
// saving would then destroy what the player had.
bool g_saveBlocked = false;

// Moves an unreadable file to <file>.corrupt-<UTC time>.
bool MoveAside(const std::filesystem::path& file, std::string_view why) {
    const std::filesystem::path target = AsideName(file, "corrupt");
    if (!MoveFile(file, target)) {
        Debug::LogError("Game Load Failed --> " + file.string() + " " + std::string(why) +
                        " and could not be moved aside; progress will not be saved this session so that it is "
                        "not overwritten");
        return false;
    }
    Debug::LogError("Game Load Failed --> " + file.string() + " " + std::string(why) + "; moved it to " +
                    target.string() + " and starting a new game");
    return true;
}

// A file that loaded with refused members keeps its bytes in <file>.refused-<UTC time> before the next
// save replaces them: the refused values (coins, bought cars) are then still there to be recovered.
bool KeepRefusedCopy(const std::filesystem::path& file, const std::string& bytes, int refused) {
    const std::filesystem::path target = AsideName(file, "refused");
    const std::string what = std::to_string(refused) + (refused == 1 ? " member" : " members");
    if (!WriteFileAtomic(target, bytes)) {
        Debug::LogError("Game Load Partial --> " + file.string() + ": " + what + " refused, and no copy could be " +
                        "kept at " + target.string() + "; progress will not be saved this session so that it is " +
                        "not overwritten");
        return false;
    }
    Debug::LogWarning("Game Load Partial --> " + file.string() + ": " + what + " refused; kept a copy of the " +
                      "file as it was at " + target.string());
    return true;
}

} // namespace

const std::filesystem::path& Tolva_SaveLoad::filePath() {
    if (!g_filePath) {
        g_filePath = Application::persistentDataPath() / "SavedGame.json";
    }
    return *g_filePath;
}

std::string Tolva_SaveLoad::HashGenerator(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        Debug::LogError("SHA-256 failed");
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

void Tolva_SaveLoad::SaveProgress() {
    SaveData& record = SaveData::Instance();
    // The digest covers everything but the profile, the avatar and the digest itself.
    const SaveData hashed(record.GTLevelsUnlocked, record.MegaLevelsUnlocked, record.ImpossibleLevelsUnlocked,
                          record.MultiplayerLevelsUnlocked, record.LevelsUnlocked, record.EventsUnlocked,
                          record.Coins, record.isSound, record.isMusic, record.isVibration, record.isRightControls,
                          record.Players, record.rewardedInfo);
    record.hashOfSaveData = HashGenerator(DumpJson(hashed.ToJson()));
    if (g_saveBlocked) {
        Debug::LogError("Game Save Skipped --> " + filePath().string() + " holds a save that could not be kept aside");
        return;
    }
    // Serialised now, so the file holds this moment's record; the disk work happens off the frame.
    BackgroundWriter::Shared().Replace(filePath(), DumpJson(record.ToJson()), [path = filePath()](bool written) {
        if (!written) {
            Debug::LogError("Game Save Failed --> " + path.string());
        }
    });
}

void Tolva_SaveLoad::LoadProgress() {
    const std::filesystem::path& path = filePath();
    // What is read, or moved aside, must be what was last saved.
    BackgroundWriter::Shared().WaitFor(path);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        const std::optional<std::string> text = ReadFile(path);
        std::optional<nlohmann::ordered_json> json;
        std::string error = "cannot be read";
        if (text) {
            json = ParseJson(*text, &error);
            if (json && !json->is_object()) {
                json.reset();
                error = "is not a JSON object";
            }
        }
        if (json) {
            const int refused = SaveData::Instance().LoadFrom(*json);
            if (refused > 0 && !KeepRefusedCopy(path, *text, refused)) {
                g_saveBlocked = true;
            }
            Debug::Log("Game Load Successful --> " + path.string());
            return;
        }
        if (!MoveAside(path, "is not a saved game (" + error + ")")) {
            g_saveBlocked = true;
            return;
        }
    }
    Debug::Log("New Game Creation Successful --> " + path.string());
    SaveProgress();
}

void Tolva_SaveLoad::DeleteProgress() {
    // A save still on its way would bring the file back after the delete.
    BackgroundWriter::Shared().WaitFor(filePath());
    std::error_code ec;
    if (std::filesystem::exists(filePath(), ec)) {
        std::filesystem::remove(filePath(), ec);
        if (ec) {
            Debug::LogError("Cannot delete " + filePath().string() + ": " + ec.message());
        }
    }
    // A deliberate delete also clears a kept file's protection: it is gone now.
    g_saveBlocked = false;
}

void Tolva_SaveLoad::ResetForTests() {
    BackgroundWriter::Shared().Flush();
    g_filePath.reset();
    g_saveBlocked = false;
}

} // namespace tolva
