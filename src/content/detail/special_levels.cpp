/*
 * Builds the event levels as plain data. Each one starts from a mode's track preset, gets its road
 * as a list of pieces joined in place, and is then wrapped in goal rules and pushed, with its
 * title and numbers, onto the vector that is returned. The first three events go through Rules,
 * while the race goes through RaceRules, which takes one more value. No road is sampled or meshed
 * at this stage.
 */
#include "content/detail/level_recipe.hpp"

#include <string>

namespace tolva::detail {

// Event levels: longer runs that string the modes' stunts together, for players with coins to spend.
std::vector<SpecialLevelData> EventLevels() {
    std::vector<SpecialLevelData> events;

    TrackDescription rush = GtTrack("Event: Loop Rush");
    // Jump yields a piece list of its own, so it stands beside the One wrappers, which turn a
    // single piece into a list; Join then makes one run of them all.
    rush.pieces = Join({
        One({Straight{130}, {.coins = 4, .nitro = true}}),
        One({Loop{12}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({Curve{90, 55, 6}, {.coins = 3}}),
        One({Straight{80}, {.nitro = true}}),
        One({Loop{12}, {.coins = 4}}),
        One({Straight{50}}),
        One({Slope{80, 5}, {.checkpoint = true}}),
        One({Straight{40}}),
        Jump(15, 14, 5, 1),
        One({Straight{80}}),
        One({Slope{80, -5}}),
        One({Curve{-90, 55, 6}, {.coins = 3}}),
        One({Straight{110}, {.coins = 4, .checkpoint = true, .nitro = true}}),
    });
    // The hint text counts the pieces above, two Loop entries and one Jump, so the two have to be
    // edited together.
    events.push_back({"LOOP RUSH", 0, 1500,
                      Rules(rush, 900, 100, 3, 93, "Two loops and a jump: hold your speed all the way round!")});

    TrackDescription sky = ImpossibleTrack("Event: Sky Sprint");
    sky.pieces = Join({
        One({Straight{100}, {.coins = 4, .nitro = true}}),
        One({Curve{90, 60, 0}, {.coins = 3}}),
        One({Straight{80}, {.checkpoint = true}}),
        Jump(15, 12, 4, 0),
        One({Straight{90}, {.coins = 3}}),
        One({Curve{-90, 60, 0}, {.checkpoint = true}}),
        One({Straight{120}, {.coins = 4, .nitro = true}}),
    });
    events.push_back({"SKY SPRINT", 2, 3000,
                      Rules(sky, 1200, 150, 4, 55, "A sprint through the clouds. Keep it straight over the gap!")});

    TrackDescription drop = MegaTrack("Event: Free Fall", 120.0f);
    drop.pieces = Join({
        One({Straight{40}, {.coins = 3}}),
        One({MegaRamp{60, 200}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(25, 70, 7, 1, 6),
        One({Straight{120}}),
        One({Curve{-90, 55, 8}, {.coins = 3}}),
        One({Straight{60}, {.nitro = true}}),
        One({Curve{-90, 55, 8}}),
        One({Straight{70}, {.checkpoint = true}}),
        One({MegaRamp{30, 130}}),
        One({Straight{40}}),
        Jump(22, 60, 6, 2, 3),
        One({Straight{110}, {.coins = 3}}),
    });
    // The hint's two towers and two gaps are the two MegaRamp pieces and the two Jump calls above.
    events.push_back(
        {"FREE FALL", 1, 5000, Rules(drop, 1600, 200, 3, 110, "Two towers, two giant gaps. Do not look down!")});

    TrackDescription prix = RaceTrack("Event: Grand Prix", 5);
    // This Loop gives its second and third values explicitly, whereas the loops of Loop Rush leave
    // them at their defaults.
    prix.pieces = Join({
        One({Straight{300}, {.coins = 4, .nitro = true}}),
        One({Curve{90, 80, 10}, {.coins = 3}}),
        One({Straight{250}, {.checkpoint = true, .nitro = true}}),
        One({Curve{90, 80, 10}}),
        One({Straight{140}}),
        One({Loop{16, 0, -1}, {.coins = 3, .cameraVoiceOver = 0}}),
        One({Straight{120}, {.checkpoint = true}}),
        Jump(18, 22, 4, 1),
        One({Straight{100}}),
        One({Curve{-90, 80, 10}}),
        One({Straight{320}, {.coins = 4, .nitro = true}}),
    });
    events.push_back(
        {"GRAND PRIX", 3, 8000,
         RaceRules(prix, 2200, 250, 5, 0.93f, 129, "The Grand Prix: five rivals and a purse worth winning.")});
    return events;
}

} // namespace tolva::detail
