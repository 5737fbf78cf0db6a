#pragma once

namespace tolva {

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
