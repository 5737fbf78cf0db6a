/*
 * Defines the eight race courses as plain data and returns them in race order, 1 to 8. Each course
 * starts from the shared track lambda, receives its pieces in driving order, and only then goes to
 * RaceRules, so the rules are built from the complete course. The options beside a piece ask for
 * markers, which the racing line builder later places along that piece. Each course ends on a
 * Straight with nitro and coins, because the line builder lets a boost run right over the finish.
 */
#include "content/detail/level_recipe.hpp"

#include <string>

namespace tolva::detail {

// Multiplayer race: longer courses, more rivals and faster ones, on a road that narrows from 14 m to 12.
std::vector<StuntLevelData> RaceLevels() {
    std::vector<StuntLevelData> levels;
    // The rival count given here is written again as the fourth argument of RaceRules. The two
    // agree in all eight races, so change them together. The name set here also prefixes the
    // warnings raised while the racing line is built.
    const auto track = [](int n, int rivals, float width) {
        TrackDescription t = RaceTrack("Race " + std::to_string(n), rivals);
        t.roadWidth = width;
        return t;
    };

    TrackDescription l1 = track(1, 3, 14);
    // A checkpoint stands at the first line point of its piece, so a gate just after a curve is
    // made by flagging the Straight that follows it. The 6 of the first Slope is cancelled by the
    // -6 of the second.
    l1.pieces = Join({
        One({Straight{200}, {.coins = 4, .nitro = true}}),
        One({Curve{90, 80, 8}, {.coins = 3}}),
        One({Straight{150}, {.checkpoint = true}}),
        One({Curve{90, 80, 8}}),
        One({Slope{100, 6}}),
        One({Straight{50}}),
        Jump(15, 16, 4, 0),
        One({Straight{100}}),
        One({Slope{100, -6}, {.checkpoint = true}}),
        One({Curve{90, 80, 8}}),
        One({Straight{300}, {.coins = 4, .nitro = true}}),
    });
    // From race to race the second argument rises from 350 to 1550, the third from 60 to 200 in
    // steps of 20, and the fifth from 0.80 to 0.97. Keep these ramps rising when retuning one
    // race.
    levels.push_back(RaceRules(l1, 350, 60, 3, 0.80f, 106, "Beat the rivals to the finish line!"));

    TrackDescription l2 = track(2, 3, 14);
    l2.pieces = Join({
        One({Straight{300}, {.coins = 4, .nitro = true}}),
        One({Curve{-90, 80, 8}, {.coins = 3}}),
        One({Straight{160}, {.checkpoint = true}}),
        One({Curve{-90, 80, 8}}),
        One({Straight{120}}),
        Jump(15, 18, 4, 0),
        One({Straight{100}, {.checkpoint = true}}),
        One({Curve{90, 70, 8}, {.coins = 2}}),
        One({Straight{360}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(RaceRules(l2, 480, 80, 3, 0.85f, 105, "Three rivals who have been practising. Use your nitro!"));

    // A cameraVoiceOver of 0 is a real choice, not "off": the line builder places a camera marker
    // for zero and above, and none for a negative value.
    TrackDescription l3 = track(3, 4, 13.5f);
    l3.pieces = Join({
        One({Straight{150}, {.coins = 4, .nitro = true}}),
        One({Curve{90, 80, 8}, {.coins = 2}}),
        One({Straight{140}, {.checkpoint = true}}),
        One({Loop{16}, {.cameraVoiceOver = 0}}),
        One({Straight{80}}),
        One({Curve{-90, 70, 8}, {.coins = 3}}),
        One({Straight{150}, {.checkpoint = true, .nitro = true}}),
        One({Curve{-90, 70, 8}}),
        One({Slope{100, 6}}),
        One({Straight{50}}),
        Jump(15, 18, 4, 1),
        One({Straight{100}}),
        One({Slope{100, -6}}),
        One({Straight{153}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(
        RaceRules(l3, 620, 100, 4, 0.89f, 120, "Four rivals now. Save your nitro for the long straights!"));

    // The 8 in the Spiral is matched by the -8 of the later Slope. Races 5, 7 and 8 pair them the
    // same way, so edit both values together.
    TrackDescription l4 = track(4, 4, 13.5f);
    l4.pieces = Join({
        One({Straight{300}, {.coins = 4, .nitro = true}}),
        One({Curve{-90, 70, 8}, {.coins = 2}}),
        One({Straight{140}, {.checkpoint = true}}),
        One({Spiral{24, -1, 8, 15}, {.coins = 3, .cameraVoiceOver = 0}}),
        One({Straight{120}}),
        Jump(18, 22, 4, 1),
        One({Straight{100}, {.checkpoint = true}}),
        One({Slope{120, -8}}),
        One({Curve{90, 70, 8}, {.coins = 2}}),
        One({Straight{376}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(
        RaceRules(l4, 770, 120, 4, 0.92f, 126, "Up the spiral and off the jump: the rivals will not wait."));

    // The last Straight asks for coins, a checkpoint and nitro at once. Each option is handled on
    // its own, so they combine freely on one piece.
    TrackDescription l5 = track(5, 5, 13);
    l5.pieces = Join({
        One({Straight{250}, {.coins = 4, .nitro = true}}),
        One({Curve{90, 70, 10}, {.coins = 2}}),
        One({Straight{140}, {.checkpoint = true}}),
        One({Loop{16, 0, -1}, {.cameraVoiceOver = 0}}),
        One({Straight{80}}),
        One({Spiral{24, -1, 8, 15}, {.coins = 4, .cameraVoiceOver = 1}}),
        One({Straight{100}, {.checkpoint = true}}),
        Jump(18, 22, 4, 2),
        One({Straight{100}}),
        One({Slope{120, -8}}),
        One({Curve{90, 70, 10}}),
        One({Straight{328}, {.coins = 4, .checkpoint = true, .nitro = true}}),
    });
    levels.push_back(RaceRules(l5, 930, 140, 5, 0.93f, 140, "Five fast rivals. Only perfect nitro wins this one!"));

    // Two Curves of -90 with a single Straight between them turn the course right round, 180
    // degrees in all. The second Jump leaves out its last argument and takes the default.
    TrackDescription l6 = track(6, 5, 13);
    l6.pieces = Join({
        One({Straight{260}, {.coins = 4, .nitro = true}}),
        One({Curve{-90, 70, 10}, {.coins = 2}}),
        One({Straight{250}, {.checkpoint = true, .nitro = true}}),
        One({Curve{-90, 70, 10}}),
        One({Straight{140}}),
        One({Loop{16, 0, -1}, {.coins = 3, .cameraVoiceOver = 0}}),
        One({Straight{100}, {.checkpoint = true}}),
        Jump(18, 24, 4, 1),
        One({Straight{100}}),
        One({Curve{90, 70, 10}}),
        One({Straight{150}}),
        Jump(15, 20, 3),
        One({Straight{300}, {.coins = 4, .nitro = true}}),
    });
    levels.push_back(
        RaceRules(l6, 1100, 160, 5, 0.94f, 128, "A hairpin, a loop and a jump, with five rivals on your tail."));

    TrackDescription l7 = track(7, 5, 12.5f);
    l7.pieces = Join({
        One({Straight{260}, {.coins = 4, .nitro = true}}),
        One({Curve{90, 70, 10}, {.coins = 2}}),
        One({Straight{140}, {.checkpoint = true}}),
        One({Loop{16}, {.cameraVoiceOver = 0}}),
        One({Straight{80}}),
        One({Curve{-90, 70, 10}}),
        One({Straight{120}, {.checkpoint = true}}),
        Jump(18, 24, 4, 1),
        One({Straight{100}}),
        One({Spiral{24, -1, 8, 15}, {.coins = 4, .cameraVoiceOver = 2}}),
        One({Straight{100}, {.checkpoint = true}}),
        One({Slope{120, -8}}),
        One({Curve{90, 70, 10}}),
        One({Straight{300}, {.coins = 4, .nitro = true}}),
    });
    levels.push_back(
        RaceRules(l7, 1300, 180, 5, 0.945f, 146, "Loop, jump, spiral: the longest race, and the rivals know it."));

    // The Spiral's second value is 1 here, while the spirals of races 4, 5 and 7 use -1.
    TrackDescription l8 = track(8, 5, 12);
    l8.pieces = Join({
        One({Straight{280}, {.coins = 4, .nitro = true}}),
        One({Curve{-90, 70, 10}, {.coins = 2}}),
        One({Straight{140}, {.checkpoint = true}}),
        One({Loop{16}, {.cameraVoiceOver = 0}}),
        One({Straight{80}}),
        One({Curve{90, 70, 10}}),
        One({Straight{120}}),
        Jump(20, 26, 4, 1),
        One({Straight{100}, {.checkpoint = true}}),
        One({Spiral{24, 1, 8, 15}, {.coins = 4, .cameraVoiceOver = 2}}),
        One({Straight{100}}),
        One({Slope{120, -8}}),
        One({Curve{90, 70, 10}, {.checkpoint = true}}),
        One({Straight{320}, {.coins = 4, .nitro = true}}),
    });
    levels.push_back(
        RaceRules(l8, 1550, 200, 5, 0.97f, 144, "The championship race. Every metre and every boost counts!"));
    return levels;
}

} // namespace tolva::detail
