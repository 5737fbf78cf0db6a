#pragma once

// Paths of node points and the timing vocabulary of the tweens that run along them.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <vector>

namespace tolva {

enum class PathType { Linear, CatmullRom };
enum class TweenEase { Linear, InOutSine };
enum class TweenLoop { None, Restart, PingPong };

// Where a tween stands after some seconds of its own clock.
struct TweenTiming {
    float duration = 1.0f; // seconds of one run
    TweenEase ease = TweenEase::Linear;
    TweenLoop loopType = TweenLoop::None;
    int loops = -1; // runs in all for Restart and PingPong (each leg of a ping-pong is a run); -1 forever

    struct Sample {
        float fraction = 0.0f;  // eased position along the run, 0..1
        bool backwards = false; // a ping-pong leg on its way back
        bool finished = false;  // the last run is over; fraction is where it ended
    };
    Sample At(double elapsed) const;
    // The number of runs, or -1 for a tween that loops for ever.
    int totalRuns() const;
};

float ApplyEase(TweenEase ease, float t);

// A curve through a list of points, evaluated by the fraction of its length, so a tween at constant
// speed moves at constant speed however unevenly the points are spaced.
class PathCurve {
public:
    PathCurve() = default;
    PathCurve(std::vector<Vector3> points, PathType type);

    const std::vector<Vector3>& points() const { return m_points; }
    PathType type() const { return m_type; }
    float length() const { return m_cumulative.empty() ? 0.0f : m_cumulative.back(); }

    // The point at this fraction (0..1, clamped) of the length; the first point of a path too short to
    // have a length; zero for a path without points.
    Vector3 PointAt(float fraction) const;
    // The unit direction of travel at this fraction, zero where the path has no length.
    Vector3 DirectionAt(float fraction) const;

private:
    Vector3 SegmentPoint(std::size_t segment, float t) const;
    Vector3 PointAtParameter(float parameter) const;

    std::vector<Vector3> m_points;
    PathType m_type = PathType::Linear;
    int m_samplesPerSegment = 1;
    // Length from the start up to each sample of the curve parameter (segments x samples + 1 entries).
    std::vector<float> m_cumulative;
};

// A path placed in a scene: node points given as world positions, or the positions of this object's
// children in order (so the path moves with its object).
class TweenPath : public Component {
public:
    TweenPath() = default;
    // A copy builds its own curve on first use.
    TweenPath(const TweenPath& other);

    PathType pathType = PathType::CatmullRom;
    std::vector<Vector3> nodes;     // world positions, used while nodesFromChildren is off
    bool nodesFromChildren = false; // the nodes are this object's children, in order

    // The ordered node points, in world positions.
    std::vector<Vector3> nodePoints() const;
    // The curve through the current node points.
    const PathCurve& curve() const;
    Vector3 PointAt(float fraction) const { return curve().PointAt(fraction); }
    Vector3 DirectionAt(float fraction) const { return curve().DirectionAt(fraction); }
    float length() const { return curve().length(); }

private:
    mutable PathCurve m_curve;
    mutable bool m_built = false;
};

} // namespace tolva
