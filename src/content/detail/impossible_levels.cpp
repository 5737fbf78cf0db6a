/*
 * Builds the ten Impossible levels as plain data, in play order. Each track starts from the
 * ImpossibleTrack preset, gets its road as one list joined from single pieces and two-piece jumps,
 * and is then wrapped by Rules with its rewards, chances, time and instruction text. The pieces
 * have to be in place before Rules is called, because it is handed a copy of the track. One last
 * pass over the finished vector gives the levels their common scenery. The function keeps no
 * state, so each call returns a fresh table.
 */
#include "content/detail/level_recipe.hpp"

#include <string>

namespace tolva::detail {

// Impossible tracks: the floating road narrows from 8 m to 4.5, blocks crowd it and the gaps grow.
std::vector<StuntLevelData> ImpossibleLevels() {
    std::vector<StuntLevelData> levels;
    // Ties the preset to the numbered name: track(3) gives a track called "Impossible 3" that
    // starts at height 120.5 with an 8 m road and no supports.
    const auto track = [](int n) { return ImpossibleTrack("Impossible " + std::to_string(n)); };

    TrackDescription l1 = track(1);
    // Join takes piece vectors, so a single piece goes through One, while a Jump brings two
    // pieces, its kicker and its gap. Ten Ones and one Jump make twelve pieces here. List order is
    // the order along the road. The named options in a piece's braces must keep their declaration
    // order, such as coins before nitro, or standard C++ rejects them.
    l1.pieces = Join({
        One({Straight{80}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 50}, {.coins = 2}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Narrow{60, 6}, {.coins = 3}}),
        One({Straight{40}}),
        One({Hurdle{-2.0f, {1.5f, 1.5f, 1.0f}, 1.2f}}),
        One({Straight{60}}),
        Jump(15, 12, 4, 0),
        One({Straight{80}, {.checkpoint = true}}),
        One({Curve{-90, 50}}),
        One({Straight{70}, {.coins = 3}}),
    });
    // The level holds its own copy of l1, so an edit to l1 after this call would not reach it. The
    // numbers are a win reward of 320, a lose reward of 50, 5 chances and 61 seconds.
    levels.push_back(
        Rules(l1, 320, 50, 5, 61, "The road floats in the sky. Stay on it, dodge the blocks, jump the gap!"));

    TrackDescription l2 = track(2);
    // The two jumps carry cameras 0 and 1. Along each road in this table the camera numbers count
    // up from 0 without a repeat, so a filmed stunt put in between means renumbering those behind
    // it.
    l2.pieces = Join({
        One({Straight{80}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 45}}),
        One({Narrow{40, 5.5f}, {.coins = 3}}),
        One({Hurdle{1.0f, {1.2f, 1.5f, 1.0f}}}),
        One({Narrow{40, 5.5f}, {.checkpoint = true}}),
        One({Straight{50}}),
        Jump(15, 16, 4, 0),
        One({Straight{80}}),
        One({Slope{90, -8}}),
        One({Curve{90, 45}, {.coins = 2}}),
        One({Straight{30}, {.checkpoint = true}}),
        One({Hurdle{2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}}),
        One({Straight{60}}),
        Jump(20, 20, 5, 1),
        One({Straight{120}, {.coins = 2}}),
    });
    levels.push_back(Rules(l2, 420, 70, 4, 86, "Narrow roads and blocks in the way. One slip and you fall!"));

    TrackDescription l3 = track(3);
    // With a single jump on this road, the spiral takes camera 1. It is a plain piece, so it names
    // cameraVoiceOver itself instead of passing the number through Jump.
    l3.pieces = Join({
        One({Straight{90}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 45}, {.coins = 2}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Narrow{50, 5.5f}, {.coins = 3}}),
        One({Hurdle{-1.2f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 5.5f}}),
        One({Straight{50}}),
        Jump(18, 22, 5, 0),
        One({Straight{80}, {.checkpoint = true}}),
        One({Curve{90, 45}}),
        One({Straight{50}}),
        One({Spiral{20, -1, -8, 12}, {.coins = 4, .cameraVoiceOver = 1}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Hurdle{2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}}),
        One({Straight{100}, {.coins = 2}}),
    });
    levels.push_back(Rules(l3, 520, 85, 4, 94, "Down the sky spiral without a wall to save you."));

    TrackDescription l4 = track(4);
    // A Jump ends with its gap and brings no landing, so road has to follow it. Each jump in this
    // table has a Straight of 50 or 60 in front and one of at least 80 behind; the 24 m gap here
    // sits between 50 and 80.
    l4.pieces = Join({
        One({Straight{80}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 45}}),
        One({Narrow{45, 5.0f}, {.coins = 3}}),
        One({Hurdle{1.1f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{45, 5.0f}, {.checkpoint = true}}),
        One({Straight{50}}),
        Jump(18, 24, 5, 0),
        One({Straight{80}}),
        One({Curve{-90, 45}, {.coins = 2}}),
        One({Straight{30}, {.checkpoint = true}}),
        One({Hurdle{-2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}}),
        One({Straight{60}}),
        Jump(20, 22, 4, 1),
        One({Straight{80}}),
        One({Curve{90, 45}}),
        One({Straight{100}, {.coins = 2, .nitro = true}}),
    });
    // The text quotes the layout: two Jumps, two Hurdles and the 5.0 width of both Narrow pieces.
    // Change one of those and the sentence has to change too.
    levels.push_back(Rules(l4, 630, 100, 4, 88, "Two jumps, two blocks, and a road only five metres wide."));

    TrackDescription l5 = track(5);
    // The hurdles at -1.1 and 1.1 mirror each other with a Narrow between them, which makes the
    // weave the instruction speaks of. Giving both the same sign would undo it.
    l5.pieces = Join({
        One({Straight{90}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 45}, {.coins = 2}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Narrow{45, 5.0f}, {.coins = 3}}),
        One({Hurdle{-1.1f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{45, 5.0f}}),
        One({Hurdle{1.1f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 5.0f}, {.checkpoint = true}}),
        One({Straight{50}}),
        Jump(20, 26, 5, 0),
        One({Straight{80}}),
        One({Spiral{20, 1, -8, 12}, {.coins = 4, .cameraVoiceOver = 1}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Curve{-90, 45}}),
        One({Straight{125}, {.coins = 2, .nitro = true}}),
    });
    // Chances fall in steps over the table, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, while both rewards rise
    // with each level.
    levels.push_back(Rules(l5, 740, 115, 3, 92, "Weave between the blocks, jump, then spiral down."));

    TrackDescription l6 = track(6);
    // Hurdles come in two forms, and this road has both. Those between Narrow pieces have a first
    // size of 1.0 or 1.2 and leave out the last value; those between Straights use 1.5 and set it.
    l6.pieces = Join({
        One({Straight{80}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 45}}),
        One({Narrow{50, 4.8f}, {.coins = 3}}),
        One({Hurdle{1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 4.8f}, {.checkpoint = true}}),
        One({Straight{50}}),
        Jump(20, 28, 5, 0),
        One({Straight{80}}),
        One({Curve{90, 45}, {.coins = 2}}),
        One({Straight{30}, {.checkpoint = true}}),
        One({Hurdle{2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}}),
        One({Straight{60}}),
        Jump(20, 24, 4, 1),
        One({Straight{80}}),
        One({Slope{90, -8}}),
        One({Narrow{60, 4.8f}, {.coins = 2, .checkpoint = true}}),
        One({Curve{90, 45}}),
        One({Straight{100}, {.nitro = true}}),
    });
    levels.push_back(Rules(l6, 860, 130, 3, 95, "A sweeping block guards the second jump. Time it!"));

    TrackDescription l7 = track(7);
    // Uses cameras 0, 1 and 2 in road order: first jump, spiral, second jump. Jump's camera range
    // ends at 2, so no number is left for a fourth filmed stunt.
    l7.pieces = Join({
        One({Straight{90}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 40}, {.coins = 2}}),
        One({Narrow{45, 4.8f}, {.checkpoint = true}}),
        One({Hurdle{-1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{45, 4.8f}, {.coins = 3}}),
        One({Straight{50}}),
        Jump(20, 30, 5, 0),
        One({Straight{80}}),
        One({Spiral{20, -1, -8, 12}, {.coins = 3, .cameraVoiceOver = 1}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Hurdle{-2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}}),
        One({Straight{60}}),
        Jump(20, 26, 4, 2),
        One({Straight{80}}),
        One({Curve{-90, 40}}),
        One({Narrow{50, 4.8f}, {.checkpoint = true}}),
        One({Straight{140}, {.coins = 2, .nitro = true}}),
    });
    levels.push_back(Rules(l7, 990, 150, 3, 111, "Blocks, a spiral and two gaps in the clouds."));

    TrackDescription l8 = track(8);
    // Here the spiral comes after the second jump, so the jump has camera 1 and the spiral 2, the
    // reverse of the level before. The checkpoint sits on the third Narrow, past both of the
    // narrow road's hurdles.
    l8.pieces = Join({
        One({Straight{90}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 40}}),
        One({Narrow{40, 4.6f}, {.coins = 3}}),
        One({Hurdle{1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 4.6f}}),
        One({Hurdle{-1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 4.6f}, {.checkpoint = true}}),
        One({Straight{50}}),
        Jump(20, 32, 5, 0),
        One({Straight{80}}),
        One({Curve{90, 40}, {.coins = 2}}),
        One({Straight{30}, {.checkpoint = true}}),
        One({Hurdle{2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}}),
        One({Straight{60}}),
        Jump(20, 28, 4, 1),
        One({Straight{80}}),
        One({Spiral{20, 1, -8, 12}, {.coins = 3, .cameraVoiceOver = 2}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Straight{130}, {.coins = 2, .nitro = true}}),
    });
    levels.push_back(Rules(l8, 1130, 170, 2, 109, "The road is barely wider than the car. Steady hands!"));

    TrackDescription l9 = track(9);
    // From level 3 on the first gap follows 16 + 2n metres: 22 at level 3, 34 here and 36 at level
    // 10. A level added in the middle would break that even climb.
    l9.pieces = Join({
        One({Straight{90}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 40}, {.coins = 2}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Narrow{45, 4.5f}, {.coins = 3}}),
        One({Hurdle{-1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{45, 4.5f}}),
        One({Straight{50}}),
        Jump(20, 34, 5, 0),
        One({Straight{80}, {.checkpoint = true}}),
        One({Spiral{20, -1, -8, 12}, {.coins = 3, .cameraVoiceOver = 1}}),
        One({Straight{40}}),
        One({Hurdle{-2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}}),
        One({Straight{60}}),
        Jump(22, 30, 4, 2),
        One({Straight{80}, {.checkpoint = true}}),
        One({Curve{-90, 40}}),
        One({Narrow{50, 4.5f}, {.coins = 2}}),
        One({Hurdle{1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 4.5f}}),
        One({Straight{100}, {.nitro = true}}),
    });
    levels.push_back(Rules(l9, 1290, 190, 2, 109, "Almost there: the longest gaps over the deepest drop."));

    TrackDescription l10 = track(10);
    // The other spirals in the table share 20, plus or minus 1, and -8; this one alone has 22,
    // -1.25 and -10. Both gaps, 36 and 32, are also the largest of their kind here.
    l10.pieces = Join({
        One({Straight{90}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 40}, {.coins = 2}}),
        One({Narrow{40, 4.5f}, {.checkpoint = true}}),
        One({Hurdle{1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 4.5f}}),
        One({Hurdle{-1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 4.5f}, {.coins = 3}}),
        One({Straight{50}}),
        Jump(22, 36, 5, 0),
        One({Straight{80}}),
        One({Curve{90, 40}}),
        One({Straight{30}, {.checkpoint = true}}),
        One({Hurdle{2.0f, {1.5f, 1.5f, 1.0f}, 1.5f}}),
        One({Straight{60}}),
        Jump(22, 32, 4, 1),
        One({Straight{80}}),
        One({Spiral{22, -1.25f, -10, 12}, {.coins = 3, .cameraVoiceOver = 2}}),
        One({Straight{40}, {.checkpoint = true}}),
        One({Narrow{50, 4.5f}, {.coins = 2}}),
        One({Hurdle{-1.0f, {1.0f, 1.5f, 1.0f}}}),
        One({Narrow{40, 4.5f}}),
        One({Straight{100}, {.nitro = true}}),
    });
    levels.push_back(Rules(l10, 1500, 210, 2, 112, "The hardest road in the sky. Narrow, blocked and broken."));
    // Rules leaves the scenery alone, so it is set here. The loop needs the reference, since
    // assigning to a copy would be lost, and it has to stay below the last push_back to reach
    // every level.
    for (StuntLevelData& level : levels) {
        level.scenery = kImpossibleScenery;
    }
    return levels;
}

} // namespace tolva::detail
