#pragma once

#include <string>

namespace tolva {

// What a player could see of their own car in the frame just drawn.
struct ViewSight {
    // A level is being driven: not the intro, a pause, a crash or past the finish.
    bool playing = false;
    // Some of the car's bounds are inside the screen camera's picture, in front of it, with no part of
    // the track between the camera and the car.
    bool carSeen = false;
};

// The view of the frame just drawn, from what the game knows (the car, its bounds, the camera that
// draws the screen and the track's colliders), not from the pixels.
ViewSight CurrentSight();

// One line that goes beside a screenshot: the scene, whether a level is played and whether the car is
// in sight ("MyGamePlayGT\tplaying\tcar-seen"), so a check over the pictures knows what each should show.
std::string SightNote();

// Watches, frame by frame while a level is played, whether a player could see their car. Autoplay sums
// it up, so a run over every level shows where the view goes blind.
class ViewWatch {
public:
    // Call once at the end of every frame of a level.
    void Frame();
    // "view: the car was out of sight in N of M frames played (longest L s)".
    void Print() const;

private:
    int m_watched = 0;
    int m_hidden = 0;
    double m_hiddenSince = -1.0;
    double m_longest = 0.0;
};

} // namespace tolva
