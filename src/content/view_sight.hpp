#pragma once

// What a player could see of their own car in the frame just drawn, from what the game knows (the car,
// its bounds, the camera that draws the screen and the track's colliders), not from the pixels. Autoplay
// counts it frame by frame, screenshots carry it in their notes, and the level tests check it.

#include <string>

namespace tolva {

struct ViewSight {
    // A level is being driven: not the intro, a pause, a crash or past the finish.
    bool playing = false;
    // Some of the car's bounds are inside the screen camera's picture, in front of it, with no part of
    // the track between the camera and the car.
    bool carSeen = false;
};

ViewSight CurrentSight();

// One line that goes beside a screenshot: the scene, whether a level is played and whether the car is
// in sight ("MyGamePlayGT\tplaying\tcar-seen"), so a check over the pictures knows what each should show.
std::string SightNote();

} // namespace tolva
