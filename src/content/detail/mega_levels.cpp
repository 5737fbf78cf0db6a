/*
 * Builds the ten Mega levels as plain data, in play order. A local helper adapts the MegaTrack
 * preset to each level's tower height and road width, the pieces are joined in driving order, and
 * Rules turns a copy of the track into the level that is appended. The roads share a skeleton: a
 * short straight, a big ramp, a checkpoint straight, a long jump, one or two curves and a smaller
 * ramp. Later levels add a second jump, and some a third ramp. Scenery is filled in at the end for
 * the whole table.
 */
#include "content/detail/level_recipe.hpp"

#include <string>

namespace tolva::detail {

// Mega ramp: ever higher towers, ever longer drops and gaps, and the road narrowing from 12 m to 10.
std::vector<StuntLevelData> MegaLevels() {
    std::vector<StuntLevelData> levels;
    // MegaTrack sets a width of 12, which is overwritten here so that each level states its own.
    // Towers follow 50 + 10n: 60 for level 1, 150 for level 10.
    const auto track = [](int n, float tower, float width) {
        TrackDescription t = MegaTrack("Mega " + std::to_string(n), tower);
        t.roadWidth = width;
        return t;
    };

    TrackDescription l1 = track(1, 60, 12);
    // The last Jump argument is the landing drop, 3 here. Added to the first numbers of both ramps
    // it gives 35 + 3 + 12 = 50, under the tower's 60. That sum stays below the tower height in
    // each level of the table, so check it when a ramp or a drop grows.
    l1.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{35, 150}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(20, 40, 6, 1, 3),
        One({Straight{110}, {.coins = 2}}),
        One({Curve{90, 60, 6}}),
        One({Straight{70}, {.checkpoint = true, .nitro = true}}),
        One({MegaRamp{12, 90}}),
        One({Straight{70}, {.coins = 3}}),
    });
    levels.push_back(Rules(l1, 280, 45, 3, 83, "Drop down the mega ramp and let gravity carry you over the gap!"));

    TrackDescription l2 = track(2, 70, 12);
    l2.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{40, 160}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(22, 50, 6, 1, 4),
        One({Straight{110}}),
        One({Curve{-90, 60, 6}, {.coins = 3}}),
        One({Straight{70}, {.checkpoint = true, .nitro = true}}),
        One({MegaRamp{14, 90}}),
        One({Straight{80}, {.coins = 3}}),
    });
    levels.push_back(Rules(l2, 380, 60, 3, 82, "A taller tower and a longer gap. Keep it straight off the kicker."));

    TrackDescription l3 = track(3, 80, 12);
    // The first level with a second jump. That jump passes no landing drop, so the default of 0
    // applies. Cameras are numbered the same way throughout the table: 0 on the big ramp, 1 on the
    // first jump, 2 on the second.
    l3.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{45, 170}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(22, 60, 7, 1, 5),
        One({Straight{120}}),
        One({Curve{-90, 60, 6}, {.coins = 3}}),
        One({Straight{60}, {.checkpoint = true, .nitro = true}}),
        One({MegaRamp{15, 100}}),
        One({Straight{40}}),
        Jump(20, 40, 5, 2),
        One({Straight{110}, {.coins = 2}}),
    });
    levels.push_back(Rules(l3, 480, 80, 3, 102, "Two big jumps. Hit each kicker straight and at speed."));

    TrackDescription l4 = track(4, 90, 11.5f);
    // Each first jump has a Straight of 50 as its run-up and each second jump one of 40, and at
    // least 90 of Straight follows the gap. Jump adds no landing itself, so without the 120 here
    // the curve would begin right behind the gap.
    l4.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{45, 170}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(25, 64, 7, 1, 6),
        One({Straight{120}}),
        One({Curve{90, 55, 8}, {.coins = 2}}),
        One({Straight{70}, {.checkpoint = true, .nitro = true}}),
        One({MegaRamp{20, 110}}),
        One({Straight{40}}),
        Jump(20, 44, 5, 2),
        One({Straight{100}}),
        One({Curve{90, 55, 8}, {.coins = 2}}),
        One({Straight{80}, {.nitro = true}}),
    });
    levels.push_back(Rules(l4, 580, 95, 3, 111, "Down, over, round and down again. Mind the turn after the landing."));

    TrackDescription l5 = track(5, 100, 11.5f);
    // No curve follows the second jump; its landing and the run to the finish are one Straight of
    // 260, the longest in the table.
    l5.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{50, 180}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(25, 68, 7, 1, 5),
        One({Straight{120}}),
        One({Curve{90, 55, 8}, {.coins = 3}}),
        One({Straight{60}, {.checkpoint = true, .nitro = true}}),
        One({MegaRamp{20, 110}}),
        One({Straight{40}}),
        Jump(20, 46, 5, 2, 2),
        One({Straight{260}, {.coins = 2, .nitro = true}}),
    });
    levels.push_back(Rules(l5, 690, 110, 3, 107, "The biggest drop of them all so far. Fly far, land straight!"));

    TrackDescription l6 = track(6, 110, 11);
    // Two 90 degree curves of the same sign with 60 of road between them add up to the 180 of the
    // U-turn. Flipping one sign would make an S-bend and leave the instruction wrong.
    l6.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{50, 180}, {.coins = 3, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(22, 72, 7, 1, 6),
        One({Straight{110}}),
        One({Curve{90, 55, 8}, {.coins = 2}}),
        One({Straight{60}, {.nitro = true}}),
        One({Curve{90, 55, 8}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({MegaRamp{25, 120}, {.coins = 3}}),
        One({Straight{40}}),
        Jump(22, 50, 5, 2, 2),
        One({Straight{110}, {.coins = 2}}),
    });
    // Chances drop from 3 to 2 at this level and stay there to the end, while the win reward keeps
    // rising.
    levels.push_back(Rules(l6, 800, 125, 2, 106, "A U-turn on the deck between two mega drops."));

    TrackDescription l7 = track(7, 120, 11);
    l7.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{55, 190}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(22, 75, 7, 1, 6),
        One({Straight{120}}),
        One({Curve{-90, 50, 8}, {.coins = 2}}),
        One({Straight{60}, {.checkpoint = true, .nitro = true}}),
        One({MegaRamp{25, 120}}),
        One({Straight{40}}),
        Jump(22, 52, 5, 2, 2),
        One({Straight{100}}),
        One({Curve{90, 50, 8}, {.coins = 2}}),
        One({Straight{80}, {.nitro = true}}),
    });
    // The text spells out the 75 passed to the first Jump, so the two have to change together.
    levels.push_back(Rules(l7, 920, 140, 2, 106, "Seventy-five metres of nothing. Trust the ramp!"));

    TrackDescription l8 = track(8, 130, 10.5f);
    // The three MegaRamp entries are the three drops of the instruction. The first two lead into
    // jumps; the last runs out onto the closing straight.
    l8.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{60, 200}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(25, 78, 7, 1, 6),
        One({Straight{120}}),
        One({Curve{90, 50, 8}, {.coins = 2}}),
        One({Straight{60}, {.checkpoint = true, .nitro = true}}),
        One({MegaRamp{25, 120}}),
        One({Straight{40}}),
        Jump(22, 54, 5, 2, 2),
        One({Straight{90}}),
        One({Curve{-90, 50, 8}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({MegaRamp{12, 90}, {.coins = 2}}),
        One({Straight{80}, {.nitro = true}}),
    });
    levels.push_back(Rules(l8, 1050, 160, 2, 115, "Three drops down the tower. The road is narrower at every step."));

    TrackDescription l9 = track(9, 140, 10.5f);
    // The Straights of 110 and 60 near the end stay separate because options belong to a whole
    // piece: the first carries the coins, the second the checkpoint ahead of the last ramp.
    l9.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{65, 210}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(25, 80, 7, 1, 6),
        One({Straight{120}}),
        One({Curve{-90, 50, 8}, {.coins = 2}}),
        One({Straight{60}, {.nitro = true}}),
        One({Curve{-90, 50, 8}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({MegaRamp{30, 130}}),
        One({Straight{40}}),
        Jump(25, 60, 6, 2, 3),
        One({Straight{110}, {.coins = 2}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({MegaRamp{12, 90}}),
        One({Straight{110}, {.nitro = true}}),
    });
    // Eighty and sixty are the gaps of the two jumps above, in road order.
    levels.push_back(Rules(l9, 1200, 180, 2, 120, "Eighty metres over the void, then sixty more."));

    TrackDescription l10 = track(10, 150, 10);
    // The table's extremes meet here: tower 150, first gap 82 and the narrowest road, 10. Ramps
    // and landing drops sum to 70 + 6 + 30 + 5 + 12 = 123, which leaves 27 of the tower's height.
    l10.pieces = Join({
        One({Straight{40}, {.coins = 2}}),
        One({MegaRamp{70, 220}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}, {.checkpoint = true}}),
        Jump(25, 82, 7, 1, 6),
        One({Straight{120}}),
        One({Curve{90, 50, 8}, {.coins = 2}}),
        One({Straight{60}, {.checkpoint = true, .nitro = true}}),
        One({MegaRamp{30, 130}}),
        One({Straight{40}}),
        Jump(25, 62, 6, 2, 5),
        One({Straight{120}}),
        One({Curve{90, 50, 8}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({MegaRamp{12, 90}, {.coins = 2}}),
        One({Straight{180}, {.nitro = true}}),
    });
    levels.push_back(
        Rules(l10, 1400, 200, 2, 118, "The mega final: the tallest tower and the longest gap in the game."));
    // Goes by reference so the stored levels themselves change. Without this pass they would keep
    // the default scenery, as Rules sets none.
    for (StuntLevelData& level : levels) {
        level.scenery = kMegaScenery;
    }
    return levels;
}

} // namespace tolva::detail
