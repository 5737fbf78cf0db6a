#pragma once

// The one progress record of the process and its JSON form. Members are written in declaration order,
// so the order of the fields below is the order of the file.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tolva {

// One vehicle of the garage.
struct PlayerProps {
    std::string playerName;
    int playerHealth = 0;
    int playerDamage = 0;
    int playerRange = 0;
    bool isLocked = true;

    bool operator==(const PlayerProps&) const = default;
};

// Rewarded-video counters: per store offer and per vehicle.
struct RewardedInfo {
    std::vector<int> rewardVideoCount;
    std::vector<int> vehicleVideoCount;

    bool operator==(const RewardedInfo&) const = default;
};

class SaveData {
public:
    int LevelsUnlocked = 1;
    int EventsUnlocked = 0;
    int SelectedAvatar = 0;
    int GTLevelsUnlocked = 1;
    int MegaLevelsUnlocked = 1;
    int ImpossibleLevelsUnlocked = 1;
    int MultiplayerLevelsUnlocked = 1;
    std::string ProfileName;
    bool ProfileCreated = false;
    bool isSound = true;
    bool isMusic = true;
    bool isVibration = true;
    bool isRightControls = true;
    int Coins = 0;
    std::vector<PlayerProps> Players;
    RewardedInfo rewardedInfo;
    std::string hashOfSaveData;

    SaveData() = default;
    // Every value but the profile fields, the avatar and the digest, which keep their defaults. Only the
    // digest uses it. The lists are copied rather than shared: the record is serialised at once and
    // thrown away, so the two are the same to every observer.
    SaveData(int gtLevels, int megaLevels, int impossibleLevels, int multiplayerLevels, int levelsUnlocked,
             int eventsUnlocked, int coins, bool soundOn, bool musicOn, bool vibrationOn, bool rightControls,
             const std::vector<PlayerProps>& _players, const RewardedInfo& _rewardedInfo);

    // The one record of the process, created with the defaults on first use.
    static SaveData& Instance();
    static void ResetForTests();

    nlohmann::ordered_json ToJson() const;
    // Overwrites the fields in place from a JSON object. A member that is missing leaves its field as it
    // is; one of the wrong type, or a number that does not fit an int, does too, with a warning naming
    // it. In the lists a bad entry (or a bad member of a Players entry) takes its default and the rest
    // are kept. Unknown members are ignored. Returns the number of members and entries refused.
    int LoadFrom(const nlohmann::ordered_json& object);
};

// The stunt mode's unlock counter in the record (0 GT, 1 Mega ramp, 2 Impossible, 3 Multiplayer), or
// nullptr for any other mode.
int* UnlockCounter(SaveData& save, int mode);

} // namespace tolva
