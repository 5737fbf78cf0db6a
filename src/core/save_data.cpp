/*
 * Turns the process-wide progress record into JSON and back, tolerating damaged input member by
 * member. LoadFrom walks the object through a MemberReader, which writes good values straight into
 * the record's fields and counts and logs the refused ones. List entries go through
 * PlayerOrDefaults or IntOrDefault, which always return something, so positions hold. ToJson
 * writes the same member names, so a name changed on one side must change on the other. Instance
 * hands out the single shared record.
 */
#include "core/save_data.hpp"

#include "platform/io/log.hpp"

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolva {

namespace {

using Json = nlohmann::ordered_json;

// Gives the number only when it is a JSON integer that fits an int. 3000000000 is refused rather
// than wrapped, and so is 5.0, because the library keeps it as a float.
std::optional<int> AsInt(const Json& value) {
    // The unsigned test has to come first: is_number_integer is also true for unsigned values, and
    // reading a very large one as int64 could turn it negative and slip it past the range check.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(v);
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
            return static_cast<int>(v);
        }
    }
    return std::nullopt;
}

// Reads members one by one; a refused one keeps its field (or, inside a list, takes its default) and
// is named in a warning by its path ("Players[2].isLocked").
class MemberReader {
public:
    // Holds references to the object and the counter, so both must outlive the reader. The prefix
    // is used only to build paths for warnings and needs its own trailing dot.
    MemberReader(const Json& object, std::string prefix, int& refused)
        : m_object(object), m_prefix(std::move(prefix)), m_refused(refused) {}

    void Int(const char* name, int& field) {
        Read(name, [&](const Json& v) {
            const auto parsed = AsInt(v);
            if (parsed) {
                field = *parsed;
            }
            return parsed.has_value();
        });
    }
    void Bool(const char* name, bool& field) {
        Read(name, [&](const Json& v) {
            if (v.is_boolean()) {
                field = v.get<bool>();
            }
            return v.is_boolean();
        });
    }
    void String(const char* name, std::string& field) {
        Read(name, [&](const Json& v) {
            if (v.is_string()) {
                field = v.get<std::string>();
            }
            return v.is_string();
        });
    }
    // A list read entry by entry: a bad entry takes its default in its place and the good ones stay,
    // so one bad vehicle does not cost the player the others, and the lists stay in step by index.
    template <class Item, class ParseItem>
    void List(const char* name, std::vector<Item>& field, ParseItem parseItem) {
        // The new list is built aside and moved in at the end, so a value that is not an array
        // leaves the old list untouched. An accepted array replaces the whole list, length
        // included; an empty one clears it.
        Read(name, [&](const Json& v) {
            if (!v.is_array()) {
                return false;
            }
            std::vector<Item> items;
            items.reserve(v.size());
            for (std::size_t i = 0; i < v.size(); ++i) {
                items.push_back(parseItem(v[i], m_prefix + name + "[" + std::to_string(i) + "]", m_refused));
            }
            field = std::move(items);
            return true;
        });
    }
    // Shared path of all the typed readers: a missing member is skipped without a count, and a
    // present one is refused when parse returns false. The parse function must therefore leave the
    // field alone before returning false. An explicit null counts as present and is refused here.
    template <class Parse>
    void Read(const char* name, Parse parse) {
        auto it = m_object.find(name);
        if (it == m_object.end()) {
            return;
        }
        if (!parse(*it)) {
            Refuse(m_refused, m_prefix + name, "its value is kept as it was");
        }
    }

    // Static so that the entry parsers, which have no reader for the list itself, report and count
    // in the same way.
    static void Refuse(int& refused, const std::string& path, const char* outcome) {
        ++refused;
        Debug::LogWarning("SavedGame.json: member '" + path + "' has a value of the wrong type or out of range; " +
                          outcome);
    }

private:
    const Json& m_object;
    std::string m_prefix;
    int& m_refused;
};

// Keeps the slot of a bad entry, so later counters do not shift: [3, "x", 7] becomes [3, 0, 7]
// with one refusal.
int IntOrDefault(const Json& value, const std::string& path, int& refused) {
    if (const auto v = AsInt(value)) {
        return *v;
    }
    MemberReader::Refuse(refused, path, "it takes the default 0");
    return 0;
}

// One garage entry: each good member is taken, each bad one takes its default.
PlayerProps PlayerOrDefaults(const Json& value, const std::string& path, int& refused) {
    PlayerProps p;
    if (!value.is_object()) {
        MemberReader::Refuse(refused, path, "the entry takes the defaults");
        return p;
    }
    // Refusals inside the entry are counted apart and added once it is read. An entry whose
    // playerRange is text and whose isLocked is a number adds 2 and keeps its other three members,
    // while an entry that is not an object adds 1.
    int entryRefused = 0;
    MemberReader read(value, path + ".", entryRefused);
    read.String("playerName", p.playerName);
    read.Int("playerHealth", p.playerHealth);
    read.Int("playerDamage", p.playerDamage);
    read.Int("playerRange", p.playerRange);
    read.Bool("isLocked", p.isLocked);
    refused += entryRefused;
    return p;
}

Json PlayerToJson(const PlayerProps& p) {
    Json j;
    j["playerName"] = p.playerName;
    j["playerHealth"] = p.playerHealth;
    j["playerDamage"] = p.playerDamage;
    j["playerRange"] = p.playerRange;
    j["isLocked"] = p.isLocked;
    return j;
}

// The static local is created on the first call, so the slot is ready even when another static
// initialiser asks for it.
std::unique_ptr<SaveData>& InstanceSlot() {
    static std::unique_ptr<SaveData> instance;
    return instance;
}

} // namespace

// The four mode counters come first in the argument list, before levelsUnlocked and
// eventsUnlocked, although the class declares those two first. All are ints, so a swapped pair
// would compile without complaint.
SaveData::SaveData(int gtLevels, int megaLevels, int impossibleLevels, int multiplayerLevels, int levelsUnlocked,
                   int eventsUnlocked, int coins, bool soundOn, bool musicOn, bool vibrationOn, bool rightControls,
                   const std::vector<PlayerProps>& _players, const RewardedInfo& _rewardedInfo)
    : LevelsUnlocked(levelsUnlocked), EventsUnlocked(eventsUnlocked), GTLevelsUnlocked(gtLevels),
      MegaLevelsUnlocked(megaLevels), ImpossibleLevelsUnlocked(impossibleLevels),
      MultiplayerLevelsUnlocked(multiplayerLevels), isSound(soundOn), isMusic(musicOn), isVibration(vibrationOn),
      isRightControls(rightControls), Coins(coins), Players(_players), rewardedInfo(_rewardedInfo) {}

SaveData& SaveData::Instance() {
    auto& slot = InstanceSlot();
    if (!slot) {
        slot = std::make_unique<SaveData>();
    }
    return *slot;
}

// The pointer leads into the given record, so a write through it changes the record directly, and
// it must not outlive that record. Callers have to test for nullptr before using it.
int* UnlockCounter(SaveData& save, int mode) {
    switch (mode) {
    case 0:
        return &save.GTLevelsUnlocked;
    case 1:
        return &save.MegaLevelsUnlocked;
    case 2:
        return &save.ImpossibleLevelsUnlocked;
    case 3:
        return &save.MultiplayerLevelsUnlocked;
    default:
        return nullptr;
    }
}

void SaveData::ResetForTests() {
    // In place, so references held by tests and scenes stay valid.
    Instance() = SaveData();
}

nlohmann::ordered_json SaveData::ToJson() const {
    Json j;
    j["LevelsUnlocked"] = LevelsUnlocked;
    j["EventsUnlocked"] = EventsUnlocked;
    j["SelectedAvatar"] = SelectedAvatar;
    j["GTLevelsUnlocked"] = GTLevelsUnlocked;
    j["MegaLevelsUnlocked"] = MegaLevelsUnlocked;
    j["ImpossibleLevelsUnlocked"] = ImpossibleLevelsUnlocked;
    j["MultiplayerLevelsUnlocked"] = MultiplayerLevelsUnlocked;
    j["ProfileName"] = ProfileName;
    j["ProfileCreated"] = ProfileCreated;
    j["isSound"] = isSound;
    j["isMusic"] = isMusic;
    j["isVibration"] = isVibration;
    j["isRightControls"] = isRightControls;
    j["Coins"] = Coins;
    // Starts as an explicit array so that an empty garage is written as []. A default Json would
    // be written as null, which LoadFrom refuses.
    Json players = Json::array();
    for (const PlayerProps& p : Players) {
        players.push_back(PlayerToJson(p));
    }
    j["Players"] = std::move(players);
    Json info;
    info["rewardVideoCount"] = rewardedInfo.rewardVideoCount;
    info["vehicleVideoCount"] = rewardedInfo.vehicleVideoCount;
    j["rewardedInfo"] = std::move(info);
    // Written as the field stands; the digest is not computed here, so it must be set before this
    // call.
    j["hashOfSaveData"] = hashOfSaveData;
    return j;
}

// Does not reset the record first, so loading over a used one keeps its old values for missing
// members. An argument that is not an object has no members to find: nothing changes and 0 is
// returned.
int SaveData::LoadFrom(const nlohmann::ordered_json& object) {
    int refused = 0;
    MemberReader read(object, "", refused);
    read.Int("LevelsUnlocked", LevelsUnlocked);
    read.Int("EventsUnlocked", EventsUnlocked);
    read.Int("SelectedAvatar", SelectedAvatar);
    read.Int("GTLevelsUnlocked", GTLevelsUnlocked);
    read.Int("MegaLevelsUnlocked", MegaLevelsUnlocked);
    read.Int("ImpossibleLevelsUnlocked", ImpossibleLevelsUnlocked);
    read.Int("MultiplayerLevelsUnlocked", MultiplayerLevelsUnlocked);
    read.String("ProfileName", ProfileName);
    read.Bool("ProfileCreated", ProfileCreated);
    read.Bool("isSound", isSound);
    read.Bool("isMusic", isMusic);
    read.Bool("isVibration", isVibration);
    read.Bool("isRightControls", isRightControls);
    read.Int("Coins", Coins);
    read.List("Players", Players, PlayerOrDefaults);
    read.Read("rewardedInfo", [&](const Json& v) {
        if (!v.is_object()) {
            return false;
        }
        // The nested reader shares the outer counter and the lambda still returns true, so a bad
        // list is counted once under its own path, such as "rewardedInfo.vehicleVideoCount", and
        // not again as a bad rewardedInfo.
        MemberReader lists(v, "rewardedInfo.", refused);
        lists.List("rewardVideoCount", rewardedInfo.rewardVideoCount, IntOrDefault);
        lists.List("vehicleVideoCount", rewardedInfo.vehicleVideoCount, IntOrDefault);
        return true;
    });
    read.String("hashOfSaveData", hashOfSaveData);
    return refused;
}

} // namespace tolva
