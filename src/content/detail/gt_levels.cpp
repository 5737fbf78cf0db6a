/*
 * Builds the twelve GT levels as data and returns them in the order they are pushed. For each one
 * a local helper makes a track with its name and road width, the piece list is joined from single
 * pieces and jumps, and Rules combines the track with four numbers and a hint into a
 * StuntLevelData. Scenery is set last, in one pass over the finished list. The levels share
 * patterns in their numbers, so changing one piece can call for a matching change further along
 * the same track.
 */
#include "content/detail/level_recipe.hpp"

#include <string>

namespace tolva::detail {

// GT stunts: from one jump on a wide road to long narrow courses that chain loops, spirals and gaps.
std::vector<StuntLevelData> GtLevels() {
    std::vector<StuntLevelData> levels;
    // Starts from what GtTrack sets up and replaces the road width. The number only goes into the
    // label, "GT 3" for track(3, 10.0f); a level's place in the list comes from the order of the
    // push_back calls.
    const auto track = [](int n, float width) {
        TrackDescription t = GtTrack("GT " + std::to_string(n));
        t.roadWidth = width;
        return t;
    };

    TrackDescription l1 = track(1, 10.0f);
    // Like the other levels, this one opens and closes on a Straight with three coins and nitro,
    // and no piece in between has nitro. Marks left out keep their defaults; those given must
    // follow the order in which the struct declares them, or the designated initializers do not
    // compile. The second numbers of the two slopes cancel out, 5 and -5.
    l1.pieces = Join({
        One({Straight{110}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 60, 6}, {.coins = 3}}),
        One({Straight{50}, {.checkpoint = true}}),
        One({Slope{80, 5}}),
        One({Straight{40}}),
        Jump(15, 12, 4, 0),
        One({Straight{80}, {.coins = 2}}),
        One({Slope{80, -5}}),
        One({Curve{90, 60, 6}}),
        One({Straight{120}, {.coins = 3, .checkpoint = true, .nitro = true}}),
    });
    // The first two numbers rise with every level, from 250 and 40 here to 1400 and 200 in the
    // last. The third is 3 up to level 6 and 2 from level 7. The fourth follows no such series
    // (67, 94, 114, then 96), so it cannot be continued by pattern for a new level.
    levels.push_back(Rules(l1, 250, 40, 3, 67,
                           "Reach the finish before the clock runs out. Take the ramp flat out to clear the gap!"));

    TrackDescription l2 = track(2, 10.0f);
    // cameraVoiceOver and the fourth argument of Jump form one count per level, from 0 in the
    // order the stunts come: the loop has 0 and the jump 1. Moving a numbered stunt means
    // renumbering its neighbours.
    l2.pieces = Join({
        One({Straight{80}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 50, 8}, {.coins = 3}}),
        One({Straight{100}, {.checkpoint = true}}),
        One({Loop{12}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{50}}),
        One({Curve{-90, 50, 8}}),
        One({Slope{80, 6}, {.checkpoint = true}}),
        One({Straight{40}}),
        Jump(18, 20, 5, 1),
        One({Straight{70}}),
        One({Slope{80, -6}}),
        One({Curve{-90, 50, 8}, {.coins = 2}}),
        One({Straight{70}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(
        Rules(l2, 330, 55, 3, 94, "Hold your speed into the loop, then fly the gap. No nitro before the loop!"));

    TrackDescription l3 = track(3, 10.0f);
    // The count runs loop 0, spiral 1, jump 2. The spiral's third number, 8, is balanced by the -8
    // of the later slope, so the two need changing together.
    l3.pieces = Join({
        One({Straight{70}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 45, 10}, {.coins = 2}}),
        One({Straight{100}, {.checkpoint = true}}),
        One({Loop{12}, {.cameraVoiceOver = 0}}),
        One({Straight{50}, {.coins = 2}}),
        One({Spiral{20, 1, 8, 15}, {.coins = 4, .cameraVoiceOver = 1}}),
        One({Straight{75}, {.checkpoint = true}}),
        Jump(20, 24, 5, 2),
        One({Straight{75}}),
        One({Slope{100, -8}}),
        One({Curve{90, 45, 10}, {.coins = 2}}),
        One({Straight{70}, {.coins = 3, .checkpoint = true, .nitro = true}}),
    });
    levels.push_back(Rules(l3, 420, 70, 3, 114, "Loop, spiral, jump: keep it clean and beat the clock."));

    TrackDescription l4 = track(4, 9.5f);
    // The second Jump leaves out its fourth argument and so stays outside the count, which ends
    // with the loop at 1. Each jump has a Straight before and after it, as in the other levels.
    l4.pieces = Join({
        One({Straight{90}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 55, 8}, {.coins = 3}}),
        One({Straight{90}, {.checkpoint = true}}),
        Jump(18, 26, 5, 0),
        One({Straight{80}}),
        One({Curve{90, 50, 8}}),
        One({Straight{100}, {.checkpoint = true}}),
        One({Loop{12, 0, -1}, {.coins = 4, .cameraVoiceOver = 1}}),
        One({Straight{60}, {.coins = 2}}),
        One({Curve{60, 45, 10}}),
        One({Straight{80}, {.checkpoint = true}}),
        Jump(15, 16, 3),
        One({Straight{125}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(Rules(l4, 500, 80, 3, 96, "A narrower road now. Fly the gap first, then the loop."));

    TrackDescription l5 = track(5, 9.5f);
    // The loop is entered from a Straight{100}, as is the first loop of every level that has one.
    // Keep that piece when reordering.
    l5.pieces = Join({
        One({Straight{80}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 50, 8}, {.coins = 2}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({Spiral{20, -1, 8, 15}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{80}}),
        Jump(20, 28, 5, 1),
        One({Straight{90}, {.checkpoint = true}}),
        One({Curve{-90, 50, 8}, {.coins = 2}}),
        One({Straight{100}}),
        One({Loop{12}, {.coins = 3}}),
        One({Straight{60}}),
        One({Slope{80, -8}}),
        One({Straight{110}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(Rules(l5, 580, 95, 3, 102, "Wind up the spiral and jump off the top of it!"));

    TrackDescription l6 = track(6, 9.0f);
    // The slopes of 6 and -6 enclose both jumps and the loop, so everything between them shifts if
    // only one is edited.
    l6.pieces = Join({
        One({Straight{100}, {.coins = 3, .nitro = true}}),
        One({Slope{80, 6}}),
        One({Straight{50}}),
        Jump(18, 30, 5, 0),
        One({Straight{90}, {.checkpoint = true}}),
        One({Curve{-90, 50, 8}, {.coins = 3}}),
        One({Straight{100}}),
        One({Loop{12, 0, -1}, {.coins = 3, .cameraVoiceOver = 1}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({Curve{90, 45, 10}}),
        One({Straight{70}}),
        Jump(15, 20, 4),
        One({Straight{80}}),
        One({Slope{80, -6}}),
        One({Straight{100}, {.coins = 3, .checkpoint = true, .nitro = true}}),
    });
    levels.push_back(Rules(l6, 660, 110, 3, 97, "Two jumps and a loop between them. Land straight, then go again."));

    TrackDescription l7 = track(7, 9.0f);
    // The second loop follows a Straight{50} and has -1 as its third number where the first keeps
    // the default. Levels 11 and 12 pair their loops in the same way.
    l7.pieces = Join({
        One({Straight{90}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 45, 10}, {.coins = 2}}),
        One({Straight{100}, {.checkpoint = true}}),
        One({Loop{14}, {.coins = 3, .cameraVoiceOver = 0}}),
        One({Straight{50}}),
        One({Loop{12, 0, -1}, {.coins = 3}}),
        One({Straight{70}, {.checkpoint = true}}),
        One({Curve{90, 45, 10}}),
        One({Straight{80}}),
        Jump(20, 32, 5, 1),
        One({Straight{90}, {.checkpoint = true}}),
        One({Curve{90, 50, 8}, {.coins = 2}}),
        One({Straight{210}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(Rules(l7, 750, 125, 2, 99, "A double loop! Keep the throttle steady all the way through."));

    TrackDescription l8 = track(8, 8.5f);
    // The one spiral whose second number is not 1 or -1. Its third is 10, hence the slope of -10
    // after the jump.
    l8.pieces = Join({
        One({Straight{100}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 45, 10}, {.coins = 2}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({Spiral{22, 1.25f, 10, 15}, {.coins = 4, .cameraVoiceOver = 0}}),
        One({Straight{90}}),
        Jump(20, 34, 5, 1),
        One({Straight{80}, {.checkpoint = true}}),
        One({Slope{100, -10}}),
        One({Straight{100}}),
        One({Loop{12}, {.coins = 3, .cameraVoiceOver = 2}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({Curve{-90, 45, 10}}),
        One({Straight{120}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(Rules(l8, 850, 140, 2, 117, "Spiral, jump, loop: the whole set on a narrow road."));

    TrackDescription l9 = track(9, 8.5f);
    // One slope pays for two earlier pieces: 6 from the first slope and 8 from the spiral make the
    // 14 that Slope{100, -14} takes off.
    l9.pieces = Join({
        One({Straight{100}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 50, 8}}),
        One({Straight{60}, {.coins = 2}}),
        One({Slope{80, 6}, {.checkpoint = true}}),
        One({Straight{50}}),
        Jump(20, 36, 5, 0),
        One({Straight{90}}),
        One({Curve{-90, 45, 10}, {.coins = 2}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({Spiral{20, 1, 8, 15}, {.coins = 4, .cameraVoiceOver = 1}}),
        One({Straight{80}}),
        Jump(18, 26, 4, 2),
        One({Straight{90}, {.checkpoint = true}}),
        One({Slope{100, -14}}),
        One({Curve{90, 50, 8}}),
        One({Straight{110}, {.coins = 3, .nitro = true}}),
    });
    // The hint matches the 36 in the first Jump, above the second number of every earlier one. The
    // largest per level goes 12, 20, 24, then up by two each time to 42 in level 12.
    levels.push_back(Rules(l9, 950, 155, 2, 122, "The longest jump yet, off a ramp on the hill. Flat out!"));

    TrackDescription l10 = track(10, 8.0f);
    // Only 70 of Straight lies between the loop and the first jump, which is what the hint refers
    // to. The spiral is unnumbered, so the last jump takes 2.
    l10.pieces = Join({
        One({Straight{100}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 45, 10}, {.coins = 2}}),
        One({Straight{100}, {.checkpoint = true}}),
        One({Loop{14, 0, -1}, {.coins = 3, .cameraVoiceOver = 0}}),
        One({Straight{70}}),
        Jump(20, 38, 5, 1),
        One({Straight{90}, {.checkpoint = true}}),
        One({Curve{-90, 40, 10}}),
        One({Straight{60}}),
        One({Spiral{20, -1, 8, 15}, {.coins = 4}}),
        One({Straight{80}, {.checkpoint = true}}),
        Jump(18, 28, 4, 2),
        One({Straight{80}}),
        One({Slope{100, -8}}),
        One({Curve{-90, 45, 10}, {.coins = 2}}),
        One({Straight{110}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(Rules(l10, 1080, 170, 2, 123, "Loop into a jump with no time to breathe. Eyes on the road!"));

    TrackDescription l11 = track(11, 8.0f);
    // The sum is the same as in level 9, 6 + 8 - 14 = 0. The second loop, with 16 the largest
    // first number of any loop here, has no voice-over number, so the jump follows the first loop
    // as 1.
    l11.pieces = Join({
        One({Straight{110}, {.coins = 3, .nitro = true}}),
        One({Curve{-90, 40, 10}, {.coins = 2}}),
        One({Straight{100}, {.checkpoint = true}}),
        One({Loop{12}, {.coins = 3, .cameraVoiceOver = 0}}),
        One({Straight{50}}),
        One({Loop{16, 0, -1}}),
        One({Straight{70}, {.coins = 2}}),
        One({Slope{80, 6}, {.checkpoint = true}}),
        One({Straight{50}}),
        Jump(20, 40, 5, 1),
        One({Straight{90}}),
        One({Curve{90, 40, 10}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({Spiral{22, 1, 8, 15}, {.coins = 4, .cameraVoiceOver = 2}}),
        One({Straight{80}}),
        One({Slope{100, -14}}),
        One({Curve{90, 45, 10}}),
        One({Straight{110}, {.coins = 3, .nitro = true}}),
    });
    // The 8.0 width is shared with levels 10 and 12; narrowing either would make this hint untrue.
    levels.push_back(Rules(l11, 1220, 185, 2, 129, "Two loops, a long jump and a spiral on the narrowest road."));

    TrackDescription l12 = track(12, 8.0f);
    // Breaks the balance kept by the other levels: the spiral's 10 has no slope against it. The
    // first Jump is also the only one given a fifth argument.
    l12.pieces = Join({
        One({Straight{110}, {.coins = 3, .nitro = true}}),
        One({Curve{90, 40, 10}, {.coins = 2}}),
        One({Straight{60}, {.checkpoint = true}}),
        One({Spiral{20, 1, 10, 15}, {.coins = 3, .cameraVoiceOver = 0}}),
        One({Straight{80}}),
        Jump(22, 42, 5, 1, 4),
        One({Straight{90}, {.checkpoint = true}}),
        One({Curve{-90, 40, 10}}),
        One({Straight{100}}),
        One({Loop{14}, {.coins = 3}}),
        One({Straight{50}}),
        One({Loop{12, 0, -1}}),
        One({Straight{80}, {.checkpoint = true}}),
        Jump(18, 30, 4, 2),
        One({Straight{90}}),
        One({Curve{-90, 45, 10}, {.coins = 2}}),
        One({Straight{230}, {.coins = 3, .nitro = true}}),
    });
    levels.push_back(Rules(l12, 1400, 200, 2, 128, "The GT final: every stunt in the book, and the clock is tight."));
    // Taken by reference so the stored levels change and not copies. A level pushed after this
    // loop would miss its scenery.
    for (StuntLevelData& level : levels) {
        level.scenery = kGtScenery;
    }
    return levels;
}

} // namespace tolva::detail
