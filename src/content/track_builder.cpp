/*
 * Turns a track description, a list of pieces such as straights, curves, loops and gaps, into road
 * sections, markers, jump predictions and meshes. TrackSampler walks the pieces in order with a
 * cursor of position, level heading, half width, distance and strip; a road piece describes its
 * centre line as a pose function, hands it to Sample and then moves the cursor to its own end. A
 * kicker stays pending until what follows is known, because the gap decides its approach speed.
 * After the last piece come the finish, the fall catcher and the landing check, and then
 * BuildTrack derives the racing line and both meshes from the collected geometry. Design problems
 * do not stop the build: they are logged and listed in the result's issues.
 */
#include "content/track_builder.hpp"

#include "content/detail/racing_line_builder.hpp"
#include "content/detail/track_mesher.hpp"
#include "content/detail/track_section.hpp"
#include "content/kicker_flight.hpp"
#include "platform/io/log.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace tolva {
namespace {

using detail::kDeckThickness;
using detail::kEdgeBand;
using detail::kGravity;
using detail::TrackSection;

constexpr float kStep = 2.5f;           // road samples; the racing line wants points no further apart
constexpr float kMaxTurnPerStep = 4.0f; // degrees of heading or pitch between samples
constexpr int kLoopSegments = 96;       // faceted loops cost speed even with smoothed normals
constexpr float kLandingMargin = 3.0f;  // the short flight must clear the gap's far edge by this
constexpr float kLandingSettle = 25.0f; // straight road a landed car needs beyond the long flight
constexpr float kDeadZoneBelow = 6.0f;  // dead zones stay this far under the road so driving never touches them
constexpr int kCollisionBudget = 10000; // triangles; the collision mesh's build cost grows with them

// Loops driven without throttle: the lowest and highest entry speeds that keep two wheels on the road
// all the way round, by radius.
struct LoopLimits {
    float radius;
    float cleanFrom;
    float cleanUpTo;
};
// Rows must stay sorted by radius, and LoopLimitsFor indexes exactly these three.
constexpr LoopLimits kLoopLimits[] = {{8.0f, 19.5f, 28.0f}, {12.0f, 24.0f, 36.0f}, {16.0f, 28.0f, 41.0f}};

// Interpolates between the two rows around the radius: 10 m lies halfway between 8 and 12, giving
// 21.75 to 32 m/s. The returned radius is the clamped one, which LoopRoad compares with the
// request to notice a loop outside the table.
LoopLimits LoopLimitsFor(float radius) {
    const float r = Mathf::Clamp(radius, kLoopLimits[0].radius, kLoopLimits[2].radius);
    const int i = r <= kLoopLimits[1].radius ? 0 : 1;
    const float t = Mathf::InverseLerp(kLoopLimits[i].radius, kLoopLimits[i + 1].radius, r);
    return {r, Mathf::Lerp(kLoopLimits[i].cleanFrom, kLoopLimits[i + 1].cleanFrom, t),
            Mathf::Lerp(kLoopLimits[i].cleanUpTo, kLoopLimits[i + 1].cleanUpTo, t)};
}

// 0..1 with zero slope at both ends and a straight middle; `edge` is the share of each eased end.
float EasedProgress(float t, float edge) {
    t = Mathf::Clamp01(t);
    // The lower bound keeps the divisions by e finite; the upper one keeps the two eased ends from
    // overlapping.
    const float e = Mathf::Clamp(edge, 1e-3f, 0.5f);
    // Integral of a speed that climbs from 0 to 1 along half a cosine wave over e. A full ramp
    // covers 0.5 * e, which is where the straight middle takes over.
    const auto rampArea = [e](float x) { return 0.5f * x - e / (2.0f * Mathf::PI) * std::sin(Mathf::PI * x / e); };
    float area = 0;
    if (t <= e) {
        area = rampArea(t);
    } else if (t <= 1.0f - e) {
        area = 0.5f * e + (t - e);
    } else {
        // The end mirrors the start: the whole area less what is still to be covered.
        area = (1.0f - e) - rampArea(1.0f - t);
    }
    // The whole area is 1 - e, so this scales the result to end at 1. With e = 0.3 and t = 0.5 the
    // area is 0.15 + 0.2 = 0.35, and 0.35 / 0.7 = 0.5. The middle then has a slope of 1 / 0.7,
    // which SlopeRoad relies on for its steepest pitch.
    return area / (1.0f - e);
}

// 0..1..0: rises smoothly over the first `edge`, holds, falls over the last.
float EasedPlateau(float t, float edge) {
    const float e = Mathf::Clamp(edge, 1e-3f, 0.5f);
    // Distance to the nearer end, so one curve serves both the rise and the fall. With an edge of
    // 0.25, t = 0.125 and t = 0.875 both give 0.5.
    const float x = std::min(Mathf::Clamp01(t), 1.0f - Mathf::Clamp01(t));
    if (x >= e) {
        return 1.0f;
    }
    return 0.5f - 0.5f * std::cos(Mathf::PI * x / e);
}

// Drops the vertical part of a direction. A vector with no horizontal part falls back to world
// forward, so the caller gets a usable heading in any case.
Vector3 Level(const Vector3& v) {
    const Vector3 flat{v.x, 0.0f, v.z};
    const Vector3 n = flat.normalized();
    return n == Vector3::zero() ? Vector3::forward() : n;
}

std::string PieceName(int index) {
    return "piece " + std::to_string(index);
}

// A sample of a piece: the road's centre, its normal before bank, and the bank.
struct Pose {
    Vector3 position;
    Vector3 up = Vector3::up();
    float bankDeg = 0;
};

// What a piece decides once for its whole length; Sample copies it into every section it emits.
struct PieceStyle {
    PieceKind kind = PieceKind::Straight;
    bool walls = false;
    bool kerbs = true;
    bool ramp = false;
    bool pillars = true;
    // Speed in m/s that the piece prescribes, 0 when it sets none. Loops and spirals set it here;
    // a kicker's is written into its sections later by Land.
    float fixedSpeed = 0;
    // NaN stands for no solid base, so it has to be tested with isnan, not with ==. Kickers are
    // the pieces that set it.
    float solidBaseY = NAN;
};

// A ramp whose jump is not worked out yet; Land consumes it.
struct PendingKicker {
    // Stays -1 when a gap has no kicker in front of it.
    int piece = -1;
    // Index the ramp's first section will get, so that Land can go back and set the approach speed
    // from there on.
    int firstSection = 0;
    float angleDeg = 0;
    // Road height before the ramp. Landing heights are measured from here, not from the lip.
    float footY = 0;
};

// Holds references to the description and both outputs, so these must outlive it. The cursor and
// the pending kicker carry over from piece to piece, so one sampler is good for one Run.
class TrackSampler {
public:
    TrackSampler(const TrackDescription& description, BuiltTrack& out, detail::TrackGeometry& geometry)
        : m_desc(description), m_out(out), m_geo(geometry) {}

    void Run() {
        m_position = m_desc.start.position;
        m_forward = Level(m_desc.start.forward);
        m_halfWidth = HalfWidthFor(0.0f);
        m_geo.groundHeight = m_desc.groundHeight;
        m_geo.supports = m_desc.supports;
        for (int i = 0; i < static_cast<int>(m_desc.pieces.size()); ++i) {
            Piece(i, m_desc.pieces[static_cast<std::size_t>(i)]);
        }
        // A kicker at the very end has no piece behind it to settle it, so it lands here, over a
        // gap of zero length.
        if (m_kicker) {
            Land(m_kicker->piece, -1, Gap{0.0f, 0.0f});
        }
        if (m_geo.sections.empty()) {
            // A track needs road to stand on; a short straight keeps every consumer working.
            Issue("the track has no road; a straight stands in");
            // Index -1 marks road that belongs to no described piece.
            StraightRoad(-1, 20.0f, 0.0f, PieceOptions{}, PieceKind::Straight);
        }
        // Finish comes before the fall catcher, whose area has to take in the run-out's sections
        // too.
        Finish();
        FallCatcher();
        CheckLandings();
    }

private:
    // A width of zero or less means the track's own road width, and nothing gets narrower than 3
    // m: with a 10 m road, 0 gives 5 and 2 gives 1.5.
    float HalfWidthFor(float width) const {
        const float w = width > 0.0f ? width : m_desc.roadWidth;
        return 0.5f * std::max(w, 3.0f);
    }
    // Up cross forward, in this order, gives +x for a heading of +z. It needs m_forward to stay
    // horizontal, which is why headings pass through Level.
    Vector3 Right() const { return Vector3::Cross(Vector3::up(), m_forward).normalized(); }
    Quaternion LevelRotation() const { return Quaternion::LookRotation(m_forward, Vector3::up()); }

    void Issue(const std::string& text) {
        const std::string line = m_desc.name + ": " + text;
        Debug::LogWarning(line);
        m_out.issues.push_back(line);
    }

    // An option set on the piece wins over everything else, so a loop can switch off the walls it
    // would have by default. Without one, walls appear if either the piece kind or the whole track
    // asks for them.
    PieceStyle Style(PieceKind kind, const PieceOptions& options, bool wallsByDefault) const {
        PieceStyle s;
        s.kind = kind;
        s.walls = options.walls.value_or(wallsByDefault || m_desc.walls);
        s.kerbs = options.kerbs.value_or(m_desc.kerbs);
        s.pillars = m_desc.supports;
        return s;
    }

    // Settles a pending kicker before anything but a gap, so the new piece starts on a fresh strip
    // at the height of the ramp's foot. Then the shape picks its builder.
    void Piece(int index, const TrackPiece& piece) {
        if (m_kicker && !std::holds_alternative<Gap>(piece.shape)) {
            Land(m_kicker->piece, -1, Gap{0.0f, 0.0f});
        }
        const PieceOptions& o = piece.options;
        // A new shape type needs its own branch in this chain: without one it still compiles, but
        // adds nothing to the track.
        std::visit(
            [&](const auto& shape) {
                using T = std::decay_t<decltype(shape)>;
                if constexpr (std::is_same_v<T, Straight>) {
                    StraightRoad(index, shape.length, shape.width, o, PieceKind::Straight);
                } else if constexpr (std::is_same_v<T, Narrow>) {
                    NarrowRoad(index, shape, o);
                } else if constexpr (std::is_same_v<T, Curve>) {
                    CurveRoad(index, shape, o);
                } else if constexpr (std::is_same_v<T, Slope>) {
                    SlopeRoad(index, shape, o);
                } else if constexpr (std::is_same_v<T, Kicker>) {
                    KickerRamp(index, shape, o);
                } else if constexpr (std::is_same_v<T, MegaRamp>) {
                    MegaRampRoad(index, shape, o);
                } else if constexpr (std::is_same_v<T, Loop>) {
                    LoopRoad(index, shape, o);
                } else if constexpr (std::is_same_v<T, Spiral>) {
                    SpiralRoad(index, shape, o);
                } else if constexpr (std::is_same_v<T, Gap>) {
                    if (m_kicker) {
                        Land(m_kicker->piece, index, shape);
                    } else {
                        Issue(PieceName(index) + ": a gap without a kicker before it");
                        m_kicker = PendingKicker{-1, static_cast<int>(m_geo.sections.size()), 0.0f, m_position.y};
                        Land(-1, index, shape);
                    }
                } else if constexpr (std::is_same_v<T, Hurdle>) {
                    HurdleMarker(index, shape);
                }
            },
            piece.shape);
    }

    // Emits the sections of one piece from its pose function over u in 0..1.
    void Sample(int piece, int steps, float length, float width, const PieceStyle& style,
                const std::function<Pose(float)>& pose) {
        // At least one step, since u divides by the count.
        steps = std::max(1, steps);
        const float target = HalfWidthFor(width);
        // On a continuing strip the width blends from the previous piece's; a new strip starts at
        // full width, having nothing to join.
        const float from = m_newStrip ? target : m_halfWidth;
        // The blend takes half the piece, between 1 and 20 m: 15 m on a 30 m piece, 20 m on a 60 m
        // one.
        const float taper = std::max(1.0f, std::min(20.0f, 0.5f * length));
        // The previous piece already left a section at the joint, so u = 0 is emitted only when a
        // strip begins. This needs pose(0) to lie at the cursor.
        const int first = m_newStrip ? 0 : 1;
        for (int i = first; i <= steps; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(steps);
            const Pose p = pose(u);
            constexpr float du = 1e-3f;
            // Direction of travel from two poses close to either side of u. At the ends the clamps
            // make it one-sided, so the pose function is never asked for a u outside 0..1.
            Vector3 forward =
                (pose(std::min(1.0f, u + du)).position - pose(std::max(0.0f, u - du)).position).normalized();
            if (forward == Vector3::zero()) {
                forward = m_forward;
            }
            // Takes the part of the normal along the road out of it, leaving it square to the
            // road; where nothing remains, world up stands in.
            Vector3 up = (p.up - forward * Vector3::Dot(p.up, forward)).normalized();
            if (up == Vector3::zero()) {
                up = Vector3::up();
            }
            // The bank turns the squared normal about the direction of travel, so it has to come
            // after the step above.
            up = (Quaternion::AngleAxis(p.bankDeg, forward) * up).normalized();
            TrackSection s;
            s.position = p.position;
            s.forward = forward;
            s.up = up;
            s.right = Vector3::Cross(up, forward).normalized();
            const float grow = Mathf::Clamp01(u * length / taper);
            // Smoothstep, so the edges run parallel to the road at both ends of the blend. Ten
            // metres into a 20 m blend the width is exactly halfway.
            s.halfWidth = Mathf::Lerp(from, target, grow * grow * (3.0f - 2.0f * grow));
            // Needs the half width and the right vector, so it comes after both.
            LiftAboveGround(s);
            // Across a gap nothing is added here, because Land has already counted the gap's
            // length.
            if (!m_geo.sections.empty() && !m_newStrip) {
                m_distance += Vector3::Distance(p.position, m_geo.sections.back().position);
            }
            s.distance = m_distance;
            s.piece = piece;
            s.kind = style.kind;
            s.strip = m_strip;
            s.walls = style.walls;
            s.kerbs = style.kerbs;
            s.ramp = style.ramp;
            s.pillars = style.pillars;
            s.solidBaseY = style.solidBaseY;
            s.fixedSpeed = style.fixedSpeed;
            m_geo.sections.push_back(s);
            m_newStrip = false;
        }
        // The next piece blends from this width. The position is left to the caller, which has to
        // move the cursor to pose(1).
        m_halfWidth = target;
    }

    // A banked section turns about the road's centre, so on the ground its inner edge would sink into the
    // grass, kerb and all: such a section is raised just enough for its lower edge, trim included, to
    // clear the ground. The bank eases in and out, and so does the lift.
    void LiftAboveGround(TrackSection& s) const {
        if (m_desc.fallCatcher) {
            return; // floating in the sky: nothing below
        }
        const float reach = s.halfWidth + kEdgeBand;
        // Takes the lower of the two edges, so a bank to either side is covered.
        const float lowest = std::min((s.position + s.right * reach).y, (s.position - s.right * reach).y);
        // Level with the road's flat stretches, which lie on the ground's height 5 cm over its top.
        const float floor = m_desc.groundHeight;
        // Only where the centre sits on the ground: a road above it has room, one below is a design fault.
        if (lowest < floor && s.position.y >= m_desc.groundHeight - 1e-3f) {
            // With a reach of 6 m and a 10 degree bank the low edge hangs about 1.04 m down, and
            // the centre rises by as much. Only the section moves; the cursor needs no lift,
            // because the bank is back to zero where a piece ends.
            s.position.y += floor - lowest;
        }
    }

    // The stricter of the two sampling limits wins. A 90 degree curve of 20 m radius is 31.4 m
    // long, which asks for 13 steps, but its turn asks for 23, so it gets 23.
    static int StepsFor(float length, float turnDeg) {
        return std::max({1, static_cast<int>(std::ceil(length / kStep)),
                         static_cast<int>(std::ceil(std::fabs(turnDeg) / kMaxTurnPerStep))});
    }

    void StraightRoad(int index, float length, float width, const PieceOptions& o, PieceKind kind) {
        length = std::max(length, 0.5f);
        const Vector3 start = m_position;
        const Vector3 forward = m_forward;
        // The run-out has walls by default, other straights only if the track or the piece asks
        // for them.
        PieceStyle style = Style(kind, o, kind == PieceKind::RunOut);
        Sample(index, StepsFor(length, 0.0f), length, width, style,
               [&](float u) { return Pose{start + forward * (length * u)}; });
        m_position = start + forward * length;
    }

    // A straight with its own width and no pillars, plus a dead zone beneath. The next piece
    // widens again through the blend in Sample.
    void NarrowRoad(int index, const Narrow& n, const PieceOptions& o) {
        const float length = std::max(n.length, 1.0f);
        const Vector3 start = m_position;
        const Vector3 forward = m_forward;
        PieceStyle style = Style(PieceKind::Narrow, o, false);
        style.pillars = false;
        Sample(index, StepsFor(length, 0.0f), length, n.width, style,
               [&](float u) { return Pose{start + forward * (length * u)}; });
        m_position = start + forward * length;
        const float halfWidth = HalfWidthFor(n.width);
        TrackMarker dz;
        dz.kind = MarkerKind::DeadZone;
        dz.rotation = LevelRotation();
        // Reaches 12 m past each road edge and 4 m past each end.
        dz.size = {2.0f * halfWidth + 24.0f, 6.0f, length + 8.0f};
        // The position is the box's middle: 6 + 3 = 9 m down puts its top 6 m under the road.
        dz.position = start + forward * (0.5f * length) - Vector3::up() * (kDeadZoneBelow + 0.5f * dz.size.y);
        dz.piece = index;
        m_out.markers.push_back(dz);
    }

    // Swings the start point round a centre beside the road. A positive angle puts the centre on
    // the right and turns right, a negative one mirrors it.
    void CurveRoad(int index, const Curve& c, const PieceOptions& o) {
        const float radius = std::max(c.radius, 5.0f);
        const float sign = c.angleDeg >= 0.0f ? 1.0f : -1.0f;
        const float turn = std::fabs(c.angleDeg);
        const float arc = radius * turn * Mathf::Deg2Rad;
        const Vector3 start = m_position;
        const Vector3 centre = start + Right() * (sign * radius);
        const Vector3 arm = start - centre;
        // The bank eases over 20 m at each end, or a quarter of the curve if that is shorter:
        // about 0.13 of a 157 m arc, but 0.25, or 10 m, of a 40 m one.
        const float bankEdge = std::min(0.25f, 20.0f / std::max(arc, 1.0f));
        PieceStyle style = Style(PieceKind::Curve, o, false);
        const float rise = c.rise;
        // The sign follows the turn, so a positive bank leans the road into the curve on either
        // side.
        const float bank = -sign * c.bankDeg;
        const float length = std::sqrt(arc * arc + rise * rise);
        Sample(index, StepsFor(length, turn), length, 0.0f, style, [&](float u) {
            const Quaternion q = Quaternion::AngleAxis(sign * turn * u, Vector3::up());
            // With an edge of 0.5 the climb has no straight middle: it starts and ends level, and
            // is steepest halfway at twice the average grade.
            return Pose{centre + q * arm + Vector3::up() * (rise * EasedProgress(u, 0.5f)), Vector3::up(),
                        bank * EasedPlateau(u, bankEdge)};
        });
        // Must equal the pose at u = 1, where the eased rise is complete, or the next piece would
        // start with a step.
        m_position = centre + Quaternion::AngleAxis(sign * turn, Vector3::up()) * arm + Vector3::up() * rise;
        // Level keeps rounding in the rotation from tilting the heading over many curves.
        m_forward = Level(Quaternion::AngleAxis(sign * turn, Vector3::up()) * m_forward);
    }

    void SlopeRoad(int index, const Slope& s, const PieceOptions& o) {
        const float length = std::max(s.length, 1.0f);
        const Vector3 start = m_position;
        const Vector3 forward = m_forward;
        const float rise = s.rise;
        PieceStyle style = Style(PieceKind::Slope, o, false);
        // A little over the straight line between the ends, as the eased road is longer than that.
        const float road = std::sqrt(length * length + rise * rise) * 1.05f;
        // An edge of 0.3 makes the middle 1 / 0.7 times as steep as the average. A rise of 10 m
        // over 50 m peaks at atan(10 / 35), about 16 degrees.
        const float steepest = std::atan(std::fabs(rise) / (length * 0.7f)) * Mathf::Rad2Deg;
        // The pitch goes up to its peak and back down, hence twice the steepest angle. In the
        // example that asks for 8 steps, while 53.5 m of road asks for 22, so length decides.
        Sample(index, StepsFor(road, 2.0f * steepest), road, 0.0f, style, [&](float u) {
            return Pose{start + forward * (length * u) + Vector3::up() * (rise * EasedProgress(u, 0.3f))};
        });
        m_position = start + forward * length + Vector3::up() * rise;
    }

    void KickerRamp(int index, const Kicker& k, const PieceOptions& o) {
        const float length = std::max(k.length, 2.0f);
        const float angle = k.angleDeg;
        // An angle outside the range is reported but still built as given. The message spells out
        // its own 15..25, so it has to change along with the constants.
        if (angle < kMeasuredKickerMinAngle || angle > kMeasuredKickerMaxAngle) {
            Issue(PieceName(index) + ": kicker angle " + FormatFixed(angle, 1) +
                  " lies outside the measured 15..25 degrees");
        }
        const Vector3 start = m_position;
        const Vector3 forward = m_forward;
        PieceStyle style = Style(PieceKind::Kicker, o, false);
        style.ramp = true;
        style.pillars = false;
        style.solidBaseY = start.y - kDeckThickness;
        // Recorded before Sample runs, while the section count still is the index of the ramp's
        // first section.
        m_kicker = PendingKicker{index, static_cast<int>(m_geo.sections.size()), angle, start.y};
        // The whole bend sits in the transition arc, so sample it as finely as if the ramp bent throughout.
        const float arc = std::min(kKickerTransitionArc, 0.6f * length);
        // Where the arc is capped at 0.6 of the length, a 20 degree ramp counts as 33 degrees of
        // turn and gets at least 9 steps.
        Sample(index, StepsFor(length, angle * length / arc), length, 0.0f, style, [&](float u) {
            const KickerProfilePoint p = KickerProfile(angle, length, length * u);
            return Pose{start + forward * p.forward + Vector3::up() * p.up};
        });
        const KickerProfilePoint lip = KickerProfile(angle, length, length);
        m_position = start + forward * lip.forward + Vector3::up() * lip.up;
        // The frame stays level: only the gap that follows reads the lip's pitch, from the kicker itself.
    }

    // Builds a crest arc, a straight incline if the drop leaves room for one, an arc back to level
    // and a flat run-out. The length in the description is horizontal and covers all four.
    void MegaRampRoad(int index, const MegaRamp& m, const PieceOptions& o) {
        const float drop = std::max(m.dropHeight, 1.0f);
        const float alpha = Mathf::Clamp(m.angleDeg, 10.0f, 45.0f) * Mathf::Deg2Rad;
        // Arcs soft enough to crest at walking pace and to bottom out at mega speed without a kink.
        float top = 40.0f;
        float bottom = 70.0f;
        // An arc of radius r that turns through alpha drops r * (1 - cos(alpha)). At 45 degrees
        // the two full arcs take about 32.2 m together.
        const float arcsDrop = (top + bottom) * (1.0f - std::cos(alpha));
        float steep = 0.0f;
        if (drop < arcsDrop) {
            // Too little drop for full arcs: both radii shrink by the same share, which keeps the
            // angle and uses up the drop exactly. A 16.1 m drop at 45 degrees halves them to 20
            // and 35 m.
            top *= drop / arcsDrop;
            bottom *= drop / arcsDrop;
        } else {
            // The incline makes up the rest: a 50 m drop at 45 degrees leaves 17.8 m, or about
            // 25.1 m along the slope.
            steep = (drop - arcsDrop) / std::sin(alpha);
        }
        const float used = (top + bottom) * std::sin(alpha) + steep * std::cos(alpha);
        float runOut = m.length - used;
        // The arcs and the incline come first and the run-out gets what is left, so a short ramp
        // ends up longer than described.
        if (runOut < 15.0f) {
            Issue(PieceName(index) + ": mega ramp too short for its drop; its run-out grows to 15 m");
            runOut = 15.0f;
        }
        const float topArc = top * alpha;
        const float bottomArc = bottom * alpha;
        const float descent = topArc + steep + bottomArc;
        const float total = descent + runOut;
        // Maps metres along the road to forward and up offsets from the start. Each branch starts
        // from the end point of the one before, so the profile has no gaps, and equal steps in s
        // are equal steps along the road.
        const auto profile = [=](float s) -> Vector2 {
            if (s <= topArc) {
                const float a = s / top;
                return {top * std::sin(a), top * (std::cos(a) - 1.0f)};
            }
            const Vector2 p1{top * std::sin(alpha), top * (std::cos(alpha) - 1.0f)};
            if (s <= topArc + steep) {
                const float t = s - topArc;
                return {p1.x + t * std::cos(alpha), p1.y - t * std::sin(alpha)};
            }
            const Vector2 p2{p1.x + steep * std::cos(alpha), p1.y - steep * std::sin(alpha)};
            if (s <= descent) {
                // The slope angle runs from -alpha at the foot of the incline to 0, where the road
                // is level again.
                const float theta = -alpha + (s - topArc - steep) / bottom;
                return {p2.x + bottom * (std::sin(theta) + std::sin(alpha)),
                        p2.y - bottom * (std::cos(theta) - std::cos(alpha))};
            }
            const Vector2 p3{p2.x + bottom * std::sin(alpha), p2.y - bottom * (1.0f - std::cos(alpha))};
            return {p3.x + (s - descent), p3.y};
        };
        const Vector3 start = m_position;
        const Vector3 forward = m_forward;
        PieceStyle ramp = Style(PieceKind::MegaRamp, o, false);
        ramp.ramp = true;
        // Sampled as finely as its tighter arc needs.
        const float tightest = std::min(top, bottom);
        // Counts the descent as if all of it bent at the tighter radius. For the 50 m drop, 111.5
        // m at 40 m radius is 160 degrees or 40 steps, but the length asks for 45.
        const int descentSteps = StepsFor(descent, descent / tightest * Mathf::Rad2Deg);
        Sample(index, descentSteps, descent, 0.0f, ramp, [&](float u) {
            const Vector2 p = profile(u * descent);
            return Pose{start + forward * p.x + Vector3::up() * p.y};
        });
        // A second Sample call, because the flat part is not a ramp. It continues the same strip,
        // so the shared joint is not emitted twice.
        PieceStyle run = ramp;
        run.ramp = false;
        const Vector2 end = profile(total);
        Sample(index, StepsFor(runOut, 0.0f), runOut, 0.0f, run, [&](float u) {
            const Vector2 p = profile(descent + u * runOut);
            return Pose{start + forward * p.x + Vector3::up() * p.y};
        });
        m_position = start + forward * end.x + Vector3::up() * end.y;
    }

    // Drives a full circle that drifts sideways, so the road leaves beside its own entry with the
    // heading unchanged.
    void LoopRoad(int index, const Loop& l, const PieceOptions& o) {
        const LoopLimits limits = LoopLimitsFor(l.radius);
        if (std::fabs(limits.radius - l.radius) > 1e-3f) {
            Issue(PieceName(index) + ": loop radius " + FormatFixed(l.radius, 1) +
                  " m lies outside the measured 8..16 m");
        }
        // Without a given speed, 15 percent over the lower limit, kept 2 m/s below the upper one:
        // 27.6 m/s for a radius of 12 m.
        float entry = l.entrySpeed > 0.0f ? l.entrySpeed : std::min(limits.cleanFrom * 1.15f, limits.cleanUpTo - 2.0f);
        if (entry < limits.cleanFrom || entry > limits.cleanUpTo) {
            // Reported before the clamp, so the message shows the speed that was asked for.
            Issue(PieceName(index) + ": loop entry speed " + FormatFixed(entry, 1) + " m/s leaves the clean range");
            entry = Mathf::Clamp(entry, limits.cleanFrom, limits.cleanUpTo);
        }
        const float radius = limits.radius;
        const float side = l.side < 0 ? -1.0f : 1.0f;
        // The exit runs beside the entry, a whole deck plus a hand's breadth over, so the two never touch.
        const float offset = side * (2.0f * (std::max(m_halfWidth, HalfWidthFor(0.0f)) + kEdgeBand) + 0.3f);
        const Vector3 start = m_position;
        const Vector3 forward = m_forward;
        const Vector3 right = Right();
        PieceStyle style = Style(PieceKind::Loop, o, true);
        style.ramp = true;
        style.pillars = false;
        style.fixedSpeed = entry;
        const float length = 2.0f * Mathf::PI * radius;
        Sample(index, kLoopSegments, length, 0.0f, style, [&](float u) {
            const float phi = 2.0f * Mathf::PI * u;
            // The sideways speed goes with 1 - cos(phi), which is zero at the bottom, so the road
            // enters and leaves straight. At the top, phi = pi, half of the offset is done.
            const float drift = offset * (phi - std::sin(phi)) / (2.0f * Mathf::PI);
            return Pose{start + forward * (radius * std::sin(phi)) + Vector3::up() * (radius * (1.0f - std::cos(phi))) +
                            right * drift,
                        forward * -std::sin(phi) + Vector3::up() * std::cos(phi)};
        });
        m_position = start + right * offset;
    }

    void SpiralRoad(int index, const Spiral& sp, const PieceOptions& o) {
        const float radius = std::max(sp.radius, 8.0f);
        // Keeps the easing share below finite when the turns are zero. The direction is read from
        // the original value on the next line.
        const float turns = std::fabs(sp.turns) < 0.05f ? 0.05f : std::fabs(sp.turns);
        const float sign = sp.turns >= 0.0f ? 1.0f : -1.0f;
        const float climb = sp.climbPerTurn * turns;
        const float sweep = 360.0f * turns;
        const float arc = 2.0f * Mathf::PI * radius * turns;
        // Bank and climb ease over a quarter turn at each end, at most 0.4 of the whole: two turns
        // give 0.125, half a turn gives 0.4.
        const float edge = std::min(0.4f, 0.25f / turns);
        const Vector3 start = m_position;
        const Vector3 centre = start + Right() * (sign * radius);
        const Vector3 arm = start - centre;
        PieceStyle style = Style(PieceKind::Spiral, o, true);
        style.ramp = true;
        style.pillars = false;
        // A look-ahead driver holds 15-20 m/s round a 20 m helix at any bank; stay in the middle of that.
        style.fixedSpeed = Mathf::Clamp(std::sqrt(1.4f * kGravity * radius), 15.0f, 18.0f);
        const float bank = -sign * sp.bankDeg;
        const float length = std::sqrt(arc * arc + climb * climb);
        // Placed before Sample, so it is as wide as the incoming road; the exit marker comes after
        // it and uses the spiral's own width.
        Marker(MarkerKind::SpiralEnter, index, start, m_forward, 2.0f * m_halfWidth + 2.0f, 4.0f, 1.5f);
        Sample(index, StepsFor(length, sweep), length, 0.0f, style, [&](float u) {
            const Quaternion q = Quaternion::AngleAxis(sign * sweep * u, Vector3::up());
            return Pose{centre + q * arm + Vector3::up() * (climb * EasedProgress(u, edge)), Vector3::up(),
                        bank * EasedPlateau(u, edge)};
        });
        m_position = centre + Quaternion::AngleAxis(sign * sweep, Vector3::up()) * arm + Vector3::up() * climb;
        m_forward = Level(Quaternion::AngleAxis(sign * sweep, Vector3::up()) * m_forward);
        Marker(MarkerKind::SpiralExit, index, m_position, m_forward, 2.0f * m_halfWidth + 2.0f, 4.0f, 1.5f);
        // The tower the helix winds round, clear of the inner edge.
        const float towerRadius = radius - m_halfWidth - kEdgeBand - 1.5f;
        // A tight helix leaves no room for a tower, and then none is built.
        if (towerRadius >= 1.0f) {
            const float low = std::min(start.y, m_position.y);
            const float high = std::max(start.y, m_position.y);
            // With supports the tower stands on the ground, otherwise it hangs to 4 m under the
            // lower end. Its top is 1 m over the higher end.
            const float base = m_desc.supports ? m_desc.groundHeight : low - 4.0f;
            m_geo.columns.push_back({Vector3{centre.x, base, centre.z}, high + 1.0f - base, towerRadius});
        }
    }

    // Settles a jump: picks the approach speed, predicts the flights, writes the speed back into
    // the ramp and moves the cursor across the gap. Needs a pending kicker, and the cursor at its
    // lip. Either piece index may be -1, for a gap without a kicker or a kicker without a gap.
    void Land(int kickerPiece, int gapPiece, const Gap& gap) {
        const PendingKicker k = *m_kicker;
        // Cleared at once, so that the next piece does not land the same kicker again.
        m_kicker.reset();
        const float length = std::max(gap.length, 0.0f);
        const Vector3 lip = m_position;
        const Vector3 forward = m_forward;
        const float lipHeight = lip.y - k.footY;
        const float distance = length + kLandingMargin;
        // Stays in force when there is no kicker to work a speed out from.
        float approach = m_desc.cruiseSpeed;
        if (kickerPiece >= 0) {
            // A taller lip or a lower landing only lengthen the flight: take no credit beyond what was measured.
            const float credit = std::min(lipHeight, MeasuredKickerLipHeight(k.angleDeg));
            // A landing below the foot counts as level; a raised one, with a negative drop, counts
            // in full because it shortens the flight.
            approach = KickerApproachSpeedFor(k.angleDeg, credit, std::min(gap.landingDrop, 0.0f), distance);
            if (approach <= 0.0f) {
                Issue(PieceName(gapPiece) + ": the " + FormatFixed(length, 1) + " m gap is out of reach of its kicker");
                approach = kMeasuredKickerMaxSpeed;
            }
        }
        // The flight predictions use the real lip height and drop, unlike the cautious values that
        // chose the speed.
        KickerLaunch launch{k.angleDeg, approach, lipHeight, gap.landingDrop};
        TrackJump jump;
        jump.kickerPiece = kickerPiece;
        jump.gapPiece = gapPiece;
        jump.angleDeg = k.angleDeg;
        jump.approachSpeed = approach;
        jump.lipHeight = lipHeight;
        jump.gapLength = length;
        jump.landingDrop = gap.landingDrop;
        jump.shortFlight = KickerFlightDistance(launch, FlightSpread::Short);
        jump.typicalFlight = KickerFlightDistance(launch, FlightSpread::Typical);
        jump.longFlight = KickerFlightDistance(launch, FlightSpread::Long);
        jump.lip = lip;
        m_out.jumps.push_back(jump);
        // Nothing has been sampled since the ramp, so everything from its first section on belongs
        // to it.
        for (std::size_t i = static_cast<std::size_t>(k.firstSection); i < m_geo.sections.size(); ++i) {
            m_geo.sections[i].fixedSpeed = approach;
        }

        detail::TrackFlight flight;
        // Read before the strip number goes up: this is the strip the car leaves.
        flight.fromStrip = m_strip;
        flight.piece = gapPiece >= 0 ? gapPiece : kickerPiece;
        flight.lip = lip;
        flight.forward = forward;
        flight.angleDeg = k.angleDeg;
        flight.lipSpeed = KickerLipSpeed(launch, FlightSpread::Typical);
        flight.approachSpeed = approach;
        // From lip to landing: a lip 1.5 m over the foot and a 2 m drop make 3.5 m.
        flight.fall = lipHeight + gap.landingDrop;
        flight.touchdown = jump.typicalFlight;
        m_geo.flights.push_back(flight);

        const float landingY = k.footY - gap.landingDrop;
        m_position = lip + forward * length;
        m_position.y = landingY;
        // The gap counts as travelled distance, so distances keep growing across strips.
        m_distance += length;
        ++m_strip;
        // Makes Sample emit the landing's first section, at full width and without adding distance
        // from the lip.
        m_newStrip = true;

        // A gap at ground level needs none: a car that falls short lands on the ground.
        const float top = std::min(k.footY, landingY) - 2.0f;
        if (length > 2.0f && top >= m_desc.groundHeight + 0.5f) {
            TrackMarker dz;
            dz.kind = MarkerKind::DeadZone;
            dz.rotation = LevelRotation();
            // At least 6 m deep, and over ground it reaches 2 m into it. With the foot at 10, the
            // landing at 8 and the ground at 0, it spans from 6 down to -2.
            const float bottom = m_desc.fallCatcher ? top - 6.0f : std::min(top - 6.0f, m_desc.groundHeight - 2.0f);
            // Stops half a metre short of the road at each end of the gap.
            dz.size = {2.0f * m_halfWidth + 24.0f, top - bottom, length - 1.0f};
            const Vector3 middle = lip + forward * (0.5f * length);
            dz.position = {middle.x, 0.5f * (top + bottom), middle.z};
            dz.piece = gapPiece;
            m_out.markers.push_back(dz);
        }
    }

    void HurdleMarker(int index, const Hurdle& h) {
        if (m_geo.sections.empty()) {
            Issue(PieceName(index) + ": a hurdle before any road");
            return;
        }
        // Stands on the last section so far, the end of the road before it. The reference stays
        // valid because nothing is added to the sections here.
        const TrackSection& at = m_geo.sections.back();
        TrackMarker m;
        m.kind = MarkerKind::Hurdle;
        m.size = h.size;
        m.lateral = h.lateral;
        m.sweep = std::max(h.sweep, 0.0f);
        m.rotation = Quaternion::LookRotation(at.forward, at.up);
        // Half the height along the road's own normal puts the hurdle's base on the surface, on
        // banked or sloping road too.
        m.position = at.position + at.right * h.lateral + at.up * (0.5f * h.size.y);
        m.piece = index;
        m_out.markers.push_back(m);
        // Points at that same section and widens the obstacle by the hurdle's sweep.
        m_geo.obstacles.push_back({static_cast<int>(m_geo.sections.size()) - 1, h.lateral, h.size.x + m.sweep});
    }

    // The road point is the middle of the marker's base. The box stands upright whatever the bank.
    void Marker(MarkerKind kind, int piece, const Vector3& roadPoint, const Vector3& forward, float width, float height,
                float depth) {
        TrackMarker m;
        m.kind = kind;
        m.rotation = Quaternion::LookRotation(forward, Vector3::up());
        m.size = {width, height, depth};
        m.position = roadPoint + Vector3::up() * (0.5f * height);
        m.piece = piece;
        m_out.markers.push_back(m);
    }

    void Finish() {
        // A track that ends in a gap finishes where the landing road would have started.
        const bool afterGap = m_newStrip;
        // With 40 sections this is 39, the last one, or after a gap 40, the first one the run-out
        // will add.
        m_geo.finishSection = static_cast<int>(m_geo.sections.size()) - (afterGap ? 0 : 1);
        // Kept because StraightRoad moves the cursor to the end of the run-out.
        const Vector3 finish = m_position;
        m_out.end.position = finish;
        m_out.end.forward = m_forward;
        m_out.end.up = Vector3::up();
        m_out.end.bankDeg = 0.0f;
        m_out.end.width = 2.0f * m_halfWidth;
        Marker(MarkerKind::Finish, -1, finish, m_forward, 2.0f * (m_halfWidth + kEdgeBand) + 2.0f, 6.0f, 2.0f);
        const float runOut = std::max(m_desc.finishRunOut, 20.0f);
        // Passing the current width keeps the road from tapering after the finish.
        StraightRoad(-1, runOut, 2.0f * m_halfWidth, PieceOptions{}, PieceKind::RunOut);
        TrackMarker park;
        park.kind = MarkerKind::FinishPark;
        park.rotation = LevelRotation();
        park.size = {2.0f, 1.5f, 4.4f};
        // Halfway down the run-out; 0.75 m is half the marker's height.
        park.position = finish + m_forward * (0.5f * runOut) + Vector3::up() * 0.75f;
        m_out.markers.push_back(park);
    }

    void FallCatcher() {
        if (!m_desc.fallCatcher) {
            return;
        }
        // Starts from a real section, so the box does not take in the origin by accident.
        Bounds area = Bounds::FromMinMax(m_geo.sections.front().position, m_geo.sections.front().position);
        for (const TrackSection& s : m_geo.sections) {
            area.Encapsulate(s.position);
        }
        const float lowest = area.min().y - kDeckThickness;
        // Eight metres under the lowest deck, but no less than 3 m over the ground.
        const float top = std::max(lowest - 8.0f, m_desc.groundHeight + 3.0f);
        // True only when the ground pushed the zone up. With the lowest deck at 6 m over the
        // ground the top lands at 3, above 6 - 4 = 2, so it is reported; the zone is added all the
        // same.
        if (top > lowest - 4.0f) {
            Issue("the lowest road runs too near the ground for a dead zone under the track");
        }
        TrackMarker dz;
        dz.kind = MarkerKind::DeadZone;
        // Reaches 80 m past the outermost road centres on every side.
        dz.size = {area.size().x + 160.0f, 10.0f, area.size().z + 160.0f};
        dz.position = {area.center.x, top - 5.0f, area.center.z};
        m_out.markers.push_back(dz);
    }

    // Straight road after a gap lets a landed car settle; the long end of the flight must fit on it.
    void CheckLandings() {
        for (TrackJump& jump : m_out.jumps) {
            // Landing road starts after the gap, or after the kicker if it had none.
            const int from = (jump.gapPiece >= 0 ? jump.gapPiece : jump.kickerPiece) + 1;
            float room = 0.0f;
            bool reachedEnd = true;
            for (int i = from; i < static_cast<int>(m_desc.pieces.size()); ++i) {
                const TrackShape& shape = m_desc.pieces[static_cast<std::size_t>(i)].shape;
                if (const auto* s = std::get_if<Straight>(&shape)) {
                    room += s->length;
                } else if (const auto* n = std::get_if<Narrow>(&shape)) {
                    // Straights and narrows add their length, hurdles are passed over, and any
                    // other shape ends the count.
                    room += n->length;
                } else if (!std::holds_alternative<Hurdle>(shape)) {
                    reachedEnd = false;
                    break;
                }
            }
            // Nothing but straight road up to the finish, so the run-out is landing room as well.
            if (reachedEnd) {
                room += m_desc.finishRunOut;
            }
            jump.landingRoom = room;
            // A 32 m long flight over a 20 m gap touches down 12 m into the landing and needs 12 +
            // 25 = 37 m.
            const float needed = jump.longFlight - jump.gapLength + kLandingSettle;
            if (room < needed) {
                Issue(PieceName(jump.kickerPiece) + ": " + FormatFixed(room, 0) +
                      " m of landing road, the long flight needs " + FormatFixed(needed, 0) + " m");
            }
        }
    }

    const TrackDescription& m_desc;
    BuiltTrack& m_out;
    detail::TrackGeometry& m_geo;
    // The cursor: where the next piece starts.
    Vector3 m_position;
    // Kept horizontal; slopes and ramps change the height of the cursor, never this.
    Vector3 m_forward = Vector3::forward();
    float m_halfWidth = 5.0f;
    float m_distance = 0.0f;
    int m_strip = 0;
    // True at the start and after each jump, until Sample emits a section. The first piece needs
    // it to get its opening section.
    bool m_newStrip = true;
    // Holds a value from a kicker until Land settles it.
    std::optional<PendingKicker> m_kicker;
};

} // namespace

const char* TrackMaterialName(TrackMaterial material) {
    switch (material) {
    case TrackMaterial::Road:
        return "Road";
    case TrackMaterial::Kerb:
        return "Kerb";
    case TrackMaterial::Ramp:
        return "Ramp";
    case TrackMaterial::Support:
        return "Support";
    }
    // Reached only by a value outside the enumerators, which then counts as road.
    return "Road";
}

// The sampler has to run first, as the racing line and both meshes are built from the geometry it
// fills.
BuiltTrack BuildTrack(const TrackDescription& description) {
    BuiltTrack out;
    detail::TrackGeometry geometry;
    TrackSampler(description, out, geometry).Run();
    detail::BuildRacingLine(description, geometry, out);
    out.renderMesh = detail::BuildRenderMesh(geometry);
    out.collisionMesh = detail::BuildCollisionMesh(geometry);
    out.renderMesh->name = description.name + " track";
    out.collisionMesh->name = description.name + " track collision";
    // Slots are named in the numeric order of TrackMaterial, so the slot index is the material's
    // value.
    for (int i = 0; i < kTrackMaterialCount; ++i) {
        out.materialSlots.emplace_back(TrackMaterialName(static_cast<TrackMaterial>(i)));
    }
    const std::size_t triangles = out.collisionMesh->triangleCount();
    // Going over the budget is reported, but the mesh is still returned whole.
    if (triangles > static_cast<std::size_t>(kCollisionBudget)) {
        const std::string line = description.name + ": " + std::to_string(triangles) +
                                 " collision triangles, over the " + std::to_string(kCollisionBudget) + " budget";
        Debug::LogWarning(line);
        out.issues.push_back(line);
    }
    return out;
}

} // namespace tolva
