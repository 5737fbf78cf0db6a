#include "platform/kits/tweens/tween_path.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {
namespace {

// Enough chords per curved segment that arc length is within a fraction of a percent.
constexpr int kCurveSamplesPerSegment = 24;
// Knot spacing never drops to zero, so repeated points do not divide by zero.
constexpr float kMinimumKnotSpacing = 1e-4f;

Vector3 Mix(const Vector3& a, const Vector3& b, float ta, float tb, float t) {
    const float span = tb - ta;
    return a * ((tb - t) / span) + b * ((t - ta) / span);
}

float KnotSpacing(const Vector3& a, const Vector3& b) {
    // Centripetal spacing (square root of the chord) keeps the curve from looping or overshooting
    // between unevenly spaced points.
    return std::max(std::sqrt(Vector3::Distance(a, b)), kMinimumKnotSpacing);
}

} // namespace

float ApplyEase(TweenEase ease, float t) {
    t = Mathf::Clamp01(t);
    switch (ease) {
    case TweenEase::InOutSine:
        return 0.5f - 0.5f * std::cos(t * Mathf::PI);
    case TweenEase::Linear:
        break;
    }
    return t;
}

int TweenTiming::totalRuns() const {
    if (loopType == TweenLoop::None) {
        return 1;
    }
    return loops < 0 ? -1 : std::max(loops, 1);
}

TweenTiming::Sample TweenTiming::At(double elapsed) const {
    Sample sample;
    const int runs = totalRuns();
    elapsed = std::max(0.0, elapsed);
    double run = 0.0;
    double local = 0.0;
    if (duration <= 0.0f) {
        // A run of no length is over as soon as it starts.
        if (runs < 0) {
            sample.fraction = ApplyEase(ease, 1.0f);
            return sample;
        }
        run = runs - 1;
        local = 1.0;
        sample.finished = true;
    } else {
        run = std::floor(elapsed / duration);
        local = elapsed / duration - run;
        if (runs >= 0 && run >= runs) {
            run = runs - 1;
            local = 1.0;
            sample.finished = true;
        }
    }
    sample.backwards = loopType == TweenLoop::PingPong && std::fmod(run, 2.0) >= 1.0;
    const auto t = static_cast<float>(local);
    sample.fraction = ApplyEase(ease, sample.backwards ? 1.0f - t : t);
    return sample;
}

PathCurve::PathCurve(std::vector<Vector3> points, PathType type)
    : m_points(std::move(points)), m_type(type),
      m_samplesPerSegment(type == PathType::CatmullRom ? kCurveSamplesPerSegment : 1) {
    if (m_points.empty()) {
        return;
    }
    const std::size_t segments = m_points.size() - 1;
    const std::size_t samples = segments * static_cast<std::size_t>(m_samplesPerSegment);
    m_cumulative.reserve(samples + 1);
    m_cumulative.push_back(0.0f);
    Vector3 previous = m_points.front();
    for (std::size_t i = 1; i <= samples; ++i) {
        const Vector3 point = PointAtParameter(static_cast<float>(i) / static_cast<float>(m_samplesPerSegment));
        m_cumulative.push_back(m_cumulative.back() + Vector3::Distance(previous, point));
        previous = point;
    }
}

Vector3 PathCurve::SegmentPoint(std::size_t segment, float t) const {
    const Vector3& p1 = m_points[segment];
    const Vector3& p2 = m_points[segment + 1];
    if (m_type == PathType::Linear) {
        return Vector3::LerpUnclamped(p1, p2, t);
    }
    // The ends are mirrored, so the curve leaves its first point and reaches its last one heading
    // straight at its neighbour.
    const Vector3 p0 = segment > 0 ? m_points[segment - 1] : p1 * 2.0f - p2;
    const Vector3 p3 = segment + 2 < m_points.size() ? m_points[segment + 2] : p2 * 2.0f - p1;
    const float t0 = 0.0f;
    const float t1 = t0 + KnotSpacing(p0, p1);
    const float t2 = t1 + KnotSpacing(p1, p2);
    const float t3 = t2 + KnotSpacing(p2, p3);
    const float u = t1 + (t2 - t1) * t;
    const Vector3 a1 = Mix(p0, p1, t0, t1, u);
    const Vector3 a2 = Mix(p1, p2, t1, t2, u);
    const Vector3 a3 = Mix(p2, p3, t2, t3, u);
    const Vector3 b1 = Mix(a1, a2, t0, t2, u);
    const Vector3 b2 = Mix(a2, a3, t1, t3, u);
    return Mix(b1, b2, t1, t2, u);
}

Vector3 PathCurve::PointAtParameter(float parameter) const {
    const std::size_t segments = m_points.size() - 1;
    if (segments == 0) {
        return m_points.front();
    }
    parameter = Mathf::Clamp(parameter, 0.0f, static_cast<float>(segments));
    auto segment = static_cast<std::size_t>(parameter);
    if (segment >= segments) {
        segment = segments - 1;
    }
    return SegmentPoint(segment, parameter - static_cast<float>(segment));
}

Vector3 PathCurve::PointAt(float fraction) const {
    if (m_points.empty()) {
        return Vector3::zero();
    }
    const float total = length();
    if (total <= 0.0f) {
        return m_points.front();
    }
    const float distance = Mathf::Clamp01(fraction) * total;
    // The first sample whose length from the start reaches the distance.
    const auto upper = std::lower_bound(m_cumulative.begin() + 1, m_cumulative.end(), distance);
    const auto index = static_cast<std::size_t>(std::min(upper, m_cumulative.end() - 1) - m_cumulative.begin());
    const float before = m_cumulative[index - 1];
    const float span = m_cumulative[index] - before;
    const float local = span > 0.0f ? (distance - before) / span : 0.0f;
    const float parameter = (static_cast<float>(index - 1) + local) / static_cast<float>(m_samplesPerSegment);
    return PointAtParameter(parameter);
}

Vector3 PathCurve::DirectionAt(float fraction) const {
    const float total = length();
    if (total <= 0.0f) {
        return Vector3::zero();
    }
    // A short chord around the point; one-sided at the ends.
    const float step = std::min(0.05f, 0.005f * total) / total;
    const float a = Mathf::Clamp01(fraction - step);
    const float b = Mathf::Clamp01(fraction + step);
    return (PointAt(b) - PointAt(a)).normalized();
}

TweenPath::TweenPath(const TweenPath& other)
    : Component(other), pathType(other.pathType), nodes(other.nodes), nodesFromChildren(other.nodesFromChildren) {}

std::vector<Vector3> TweenPath::nodePoints() const {
    if (!nodesFromChildren) {
        return nodes;
    }
    std::vector<Vector3> points;
    const Transform* own = transform();
    if (own == nullptr) {
        return points;
    }
    points.reserve(static_cast<std::size_t>(own->childCount()));
    for (int i = 0; i < own->childCount(); ++i) {
        points.push_back(own->GetChild(i)->position());
    }
    return points;
}

const PathCurve& TweenPath::curve() const {
    std::vector<Vector3> points = nodePoints();
    // Rebuilt only when a node has moved or the settings changed, since building samples the curve.
    if (!m_built || m_curve.type() != pathType || m_curve.points() != points) {
        m_curve = PathCurve(std::move(points), pathType);
        m_built = true;
    }
    return m_curve;
}

} // namespace tolva
