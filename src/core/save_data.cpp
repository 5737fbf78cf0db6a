#include "core/save_data.hpp"

#include "platform/io/log.hpp"

#include <limits>
#include <optional>

namespace tolva {

namespace {

using Json = nlohmann::ordered_json;

std::optional<int> AsInt(const Json& value) {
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

std::optional<std::vector<int>> AsIntList(const Json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<int> out;
    out.reserve(value.size());
    for (const Json& item : value) {
        const auto v = AsInt(item);
        if (!v) {
            return std::nullopt;
        }
        out.push_back(*v);
    }
    return out;
}

std::optional<PlayerProps> AsPlayer(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    PlayerProps p;
    if (auto it = value.find("playerName"); it != value.end()) {
        if (!it->is_string()) {
            return std::nullopt;
        }
        p.playerName = it->get<std::string>();
    }
    for (auto [key, field] : {std::pair{"playerHealth", &p.playerHealth}, std::pair{"playerDamage", &p.playerDamage},
                              std::pair{"playerRange", &p.playerRange}}) {
        if (auto it = value.find(key); it != value.end()) {
            const auto v = AsInt(*it);
            if (!v) {
                return std::nullopt;
            }
            *field = *v;
        }
    }
    if (auto it = value.find("isLocked"); it != value.end()) {
        if (!it->is_boolean()) {
            return std::nullopt;
        }
        p.isLocked = it->get<bool>();
    }
    return p;
}

// Reads members one by one; a refused one keeps its field and is named in a warning.
class MemberReader {
public:
    explicit MemberReader(const Json& object) : m_object(object) {}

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
    template <class Parse>
    void Read(const char* name, Parse parse) {
        auto it = m_object.find(name);
        if (it == m_object.end()) {
            return;
        }
        if (!parse(*it)) {
            ++m_refused;
            Debug::LogWarning(std::string("SavedGame.json: member '") + name +
                              "' has a value of the wrong type or out of range; its value is kept as it was");
        }
    }
    int refused() const { return m_refused; }

private:
    const Json& m_object;
    int m_refused = 0;
};

Json PlayerToJson(const PlayerProps& p) {
    Json j;
    j["playerName"] = p.playerName;
    j["playerHealth"] = p.playerHealth;
    j["playerDamage"] = p.playerDamage;
    j["playerRange"] = p.playerRange;
    j["isLocked"] = p.isLocked;
    return j;
}

std::unique_ptr<SaveData>& InstanceSlot() {
    static std::unique_ptr<SaveData> instance;
    return instance;
}

} // namespace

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
    Json players = Json::array();
    for (const PlayerProps& p : Players) {
        players.push_back(PlayerToJson(p));
    }
    j["Players"] = std::move(players);
    Json info;
    info["rewardVideoCount"] = rewardedInfo.rewardVideoCount;
    info["vehicleVideoCount"] = rewardedInfo.vehicleVideoCount;
    j["rewardedInfo"] = std::move(info);
    j["hashOfSaveData"] = hashOfSaveData;
    return j;
}

int SaveData::LoadFrom(const nlohmann::ordered_json& object) {
    MemberReader read(object);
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
    // A list is taken whole or not at all: one bad entry keeps the list that was there.
    read.Read("Players", [&](const Json& v) {
        if (!v.is_array()) {
            return false;
        }
        std::vector<PlayerProps> players;
        for (const Json& item : v) {
            auto p = AsPlayer(item);
            if (!p) {
                return false;
            }
            players.push_back(std::move(*p));
        }
        Players = std::move(players);
        return true;
    });
    read.Read("rewardedInfo", [&](const Json& v) {
        if (!v.is_object()) {
            return false;
        }
        RewardedInfo info = rewardedInfo;
        for (auto [key, field] : {std::pair{"rewardVideoCount", &info.rewardVideoCount},
                                  std::pair{"vehicleVideoCount", &info.vehicleVideoCount}}) {
            if (auto it = v.find(key); it != v.end()) {
                auto list = AsIntList(*it);
                if (!list) {
                    return false;
                }
                *field = std::move(*list);
            }
        }
        rewardedInfo = std::move(info);
        return true;
    });
    read.String("hashOfSaveData", hashOfSaveData);
    return read.refused();
}

} // namespace tolva
