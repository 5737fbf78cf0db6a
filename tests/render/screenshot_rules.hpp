#pragma once

// What a screenshot of a windowed run must not be, judged from its pixels and from the note the game
// wrote beside it (shots.tsv: the scene, whether a level was played, whether the car was in sight).

#include "platform/graphics/material.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tolva::test {

struct DominantColour {
    // The colour of the commonest bucket (channels cut to 4 bits), as 0..255 per channel.
    int r = 0, g = 0, b = 0;
    // The share of the picture in that bucket, 0..1.
    double share = 0.0;
    // Rec. 601 luma of the bucket's colour, 0..255.
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

DominantColour Dominant(const Texture2D& picture);

// A view gone blind: more than half the picture is one colour, and a dark one (the inside of the track,
// the underside of a ramp, a black clear colour).
bool MostlyOneDarkColour(const Texture2D& picture);

struct ShotNote {
    std::string file;
    std::string scene;
    bool playing = false;
    bool carSeen = false;
};

// One line of shots.tsv ("shot-0001.png<TAB>scene<TAB>playing|idle<TAB>car-seen|car-hidden"); nothing
// for a line of another shape.
std::optional<ShotNote> ParseShotNote(std::string_view line);

} // namespace tolva::test
