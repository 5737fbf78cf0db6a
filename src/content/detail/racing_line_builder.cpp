/*
 * Turns finished track geometry into the line a car should drive, with a position, target speed
 * and boost flag at each point, and places the track's markers along it. Road sections become line
 * points, and each gap with a known flight is filled with a ballistic arc. The line is then bent
 * round hurdles, measured, given speeds the car can hold and brake for, and marked for nitro. All
 * stages work in place on the output's racing line, each relying on what earlier ones wrote.
 * Problems with a course are recorded as issues and do not stop the build.
 */
#include "content/detail/racing_line_builder.hpp"

#include "platform/io/log.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace tolva::detail {
namespace {

constexpr float kBrake = 5.0f;             // m/s², well inside what the brakes give, so a driver never locks up
constexpr float kNitroSpeed = 50.0f;       // the boost's target speed
constexpr float kNitroClearance = 60.0f;   // never boost within this of a loop, a kicker or a slower stretch
constexpr float kNitroShortestRun = 30.0f; // shorter boosts gain nothing worth the bar
// Upper limit for the spacing of flight points along the estimated path: a 40 m flight gets 20 of
// them.
constexpr float kFlightStep = 2.0f;
constexpr float kApproachReach = 150.0f; // a stunt faster than cruise lifts the ceiling this far before it
constexpr float kContactShare = 0.3f;    // keep at least this much of gravity's grip over crests
constexpr float kSpawnDistance = 5.0f;   // the car's rear wheels must stand on the road
// Distance between rows of the starting grid, two rivals to a row.
constexpr float kGridRow = 8.0f;
constexpr float kHurdleClearance = 1.6f; // line to hurdle edge: half a car and a margin
constexpr float kEdgeClearance = 1.1f;   // line to road edge
constexpr float kWeaveHold = 8.0f;       // the line holds its offset this far either side of a hurdle
constexpr float kWeaveBlend = 30.0f;     // and blends back over this
constexpr int kGripWindow = 2;           // points either side whose bend limits a point's speed

// Pull fades with speed, from 5 m/s² at rest to 3.2 at 20 m/s, and stays at the floor of 0.5 from
// 50 m/s upwards.
float EngineAcceleration(float speed) {
    return std::max(0.5f, 5.0f - 0.09f * speed);
}

// Holds references to its inputs and output, so all three must outlive it. One instance serves one
// build, since its point indices are never reset.
class LineBuilder {
public:
    LineBuilder(const TrackDescription& d, const TrackGeometry& g, BuiltTrack& out) : m_desc(d), m_geo(g), m_out(out) {}

    // The order matters. Weaving moves points, so distances are measured after it; curvature and
    // braking need those distances; nitro reads the final target speeds; and markers are found by
    // distance along the finished line.
    void Run() {
        Collect();
        Weave();
        Distances();
        Speeds();
        Nitro();
        PlaceMarkers();
        MarkerDistances();
    }

private:
    std::vector<RacingLinePoint>& line() { return m_out.racingLine; }

    // Logs the problem and also keeps it in the output, so a caller can inspect it after the
    // build.
    void Issue(const std::string& text) {
        const std::string message = m_desc.name + ": " + text;
        Debug::LogWarning(message);
        m_out.issues.push_back(message);
    }

    // A section with a speed above zero is a stunt that must be run at exactly that speed. The
    // speed stages treat such a point as fixed and do not lower it before the finish.
    static RacingLinePoint FromSection(const TrackSection& s) {
        RacingLinePoint p;
        p.position = s.position;
        p.forward = s.forward;
        p.up = s.up;
        p.right = s.right;
        p.halfWidth = s.halfWidth;
        p.kind = s.kind;
        p.piece = s.piece;
        p.fixedSpeed = s.fixedSpeed > 0.0f;
        p.targetSpeed = s.fixedSpeed;
        return p;
    }

    // Null means that no flight leaves this strip. Collect then carries straight on with the next
    // strip's sections.
    const TrackFlight* FlightFrom(int strip) const {
        for (const TrackFlight& f : m_geo.flights) {
            if (f.fromStrip == strip) {
                return &f;
            }
        }
        return nullptr;
    }

    // Samples the arc from lip to landing. The lip itself is already the last road point, so
    // sampling starts at step 1. Each point holds the approach speed, and the road width is
    // carried over from the take-off section.
    void AddFlight(const TrackFlight& f, float halfWidth) {
        const float a = f.angleDeg * Mathf::Deg2Rad;
        const float vx = f.lipSpeed * std::cos(a);
        const float vy = f.lipSpeed * std::sin(a);
        // Positive root of vy·t + fall = ½·g·t². The clamp covers a landing higher than the arc
        // can reach, where the root becomes zero and the flight ends at its peak.
        const float tLand = (vy + std::sqrt(std::max(0.0f, vy * vy + 2.0f * kGravity * f.fall))) / kGravity;
        const float path = f.touchdown + std::fabs(vy) * tLand;
        const int steps = std::max(2, static_cast<int>(std::ceil(path / kFlightStep)));
        for (int k = 1; k <= steps; ++k) {
            const float t = tLand * static_cast<float>(k) / static_cast<float>(steps);
            RacingLinePoint p;
            p.position = f.lip + f.forward * (vx * t) + Vector3::up() * (vy * t - 0.5f * kGravity * t * t);
            p.forward = (f.forward * vx + Vector3::up() * (vy - kGravity * t)).normalized();
            // World up with its forward part removed, so the frame stays at right angles to the
            // path as the car pitches over.
            p.up = (Vector3::up() - p.forward * Vector3::Dot(Vector3::up(), p.forward)).normalized();
            p.right = Vector3::Cross(p.up, p.forward).normalized();
            p.halfWidth = halfWidth;
            p.airborne = true;
            p.fixedSpeed = true;
            p.targetSpeed = f.approachSpeed;
            p.kind = PieceKind::Flight;
            p.piece = f.piece;
            line().push_back(p);
            m_source.push_back(-1);
        }
    }

    // Road sections in order, with the flight over each gap; the landing road before touchdown is skipped.
    void Collect() {
        // Needs at least one section: with an empty line m_finish would stay -1, and Distances
        // uses it as an index.
        const auto& s = m_geo.sections;
        const int n = static_cast<int>(s.size());
        for (int i = 0; i < n; ++i) {
            line().push_back(FromSection(s[static_cast<std::size_t>(i)]));
            m_source.push_back(i);
            if (i == m_geo.finishSection) {
                m_finish = static_cast<int>(line().size()) - 1;
            }
            if (i + 1 >= n || s[static_cast<std::size_t>(i + 1)].strip == s[static_cast<std::size_t>(i)].strip) {
                continue;
            }
            const TrackFlight* f = FlightFrom(s[static_cast<std::size_t>(i)].strip);
            if (f == nullptr) {
                continue;
            }
            AddFlight(*f, s[static_cast<std::size_t>(i)].halfWidth);
            const int landing = s[static_cast<std::size_t>(i + 1)].strip;
            // Walks past landing road that the car flies over, measured from the lip along the
            // flight direction. The last section of the landing strip is kept even if touchdown
            // lies beyond it, so the line always returns to the road.
            int j = i + 1;
            while (j + 1 < n && s[static_cast<std::size_t>(j + 1)].strip == landing &&
                   Vector3::Dot(s[static_cast<std::size_t>(j)].position - f->lip, f->forward) < f->touchdown) {
                // A finish on skipped road has no line point of its own, so it moves to the last
                // point of the flight.
                if (j == m_geo.finishSection) {
                    m_finish = static_cast<int>(line().size()) - 1;
                }
                ++j;
            }
            // The loop's own increment brings i back to j, the first landing section to keep.
            i = j - 1;
        }
        if (m_finish < 0) {
            m_finish = static_cast<int>(line().size()) - 1;
        }
    }

    // Road points carry rising section numbers and flight points -1, so a section skipped under a
    // flight maps to the first road point after touchdown. A section past the end maps to the last
    // point.
    int PointOfSection(int section) const {
        for (std::size_t i = 0; i < m_source.size(); ++i) {
            if (m_source[i] >= section) {
                return static_cast<int>(i);
            }
        }
        return static_cast<int>(m_source.size()) - 1;
    }

    // Moves the line off the centre to pass each hurdle on its wider side, blending in and out.
    void Weave() {
        if (m_geo.obstacles.empty()) {
            return;
        }
        // Measured along the centre line, since the points have no distance yet and are about to
        // move.
        std::vector<float> along(line().size(), 0.0f);
        for (std::size_t i = 1; i < line().size(); ++i) {
            along[i] = along[i - 1] + Vector3::Distance(line()[i].position, line()[i - 1].position);
        }
        struct Pass {
            float at;
            float offset;
        };
        std::vector<Pass> passes;
        for (const TrackObstacle& o : m_geo.obstacles) {
            const int p = PointOfSection(o.section);
            // Works out the free band on each side of the hurdle. With a half width of 6 and a
            // hurdle 2 wide at lateral 1, the left band runs from -4.9 to -1.6 and the right from
            // 3.6 to 4.9, so the left side wins.
            const float hw = line()[static_cast<std::size_t>(p)].halfWidth;
            const float leftLo = -hw + kEdgeClearance;
            const float leftHi = o.lateral - 0.5f * o.width - kHurdleClearance;
            const float rightLo = o.lateral + 0.5f * o.width + kHurdleClearance;
            const float rightHi = hw - kEdgeClearance;
            const bool useLeft = (leftHi - leftLo) > (rightHi - rightLo);
            const float lo = useLeft ? leftLo : rightLo;
            const float hi = useLeft ? leftHi : rightHi;
            if (hi < lo) {
                Issue("no room for a car beside the hurdle at " + FormatFixed(along[static_cast<std::size_t>(p)], 0) +
                      " m");
            }
            // Takes the offset nearest the centre inside the chosen band, -1.6 in the example
            // above. If the band is empty, its lower end is used, after the issue has been raised.
            passes.push_back({along[static_cast<std::size_t>(p)], Mathf::Clamp(0.0f, lo, std::max(lo, hi))});
        }
        for (std::size_t i = 0; i < line().size(); ++i) {
            RacingLinePoint& p = line()[i];
            // Flight points must stay on their arc, and loops keep their own path.
            if (p.airborne || p.kind == PieceKind::Loop) {
                continue;
            }
            float weight = 0.0f;
            float sum = 0.0f;
            for (const Pass& pass : passes) {
                const float gap = std::fabs(along[i] - pass.at);
                float w = 0.0f;
                if (gap <= kWeaveHold) {
                    w = 1.0f;
                } else if (gap < kWeaveHold + kWeaveBlend) {
                    // Cosine ease from full offset to none. At 23 m from the hurdle, half way
                    // through the blend, the weight is 0.5.
                    w = 0.5f + 0.5f * std::cos(Mathf::PI * (gap - kWeaveHold) / kWeaveBlend);
                }
                weight += w;
                sum += w * pass.offset;
            }
            if (weight <= 0.0f) {
                continue;
            }
            const float room = std::max(0.0f, p.halfWidth - kEdgeClearance);
            // Dividing by at least 1 lets a lone hurdle fade out: weight 0.5 and offset 2 give 1.
            // Where hurdles overlap and the weights exceed 1, it becomes an average. The clamp
            // keeps the result on the road even then.
            p.lateral = Mathf::Clamp(sum / std::max(1.0f, weight), -room, room);
            p.position += p.right * p.lateral;
        }
    }

    void Distances() {
        for (std::size_t i = 1; i < line().size(); ++i) {
            line()[i].distance = line()[i - 1].distance + Vector3::Distance(line()[i].position, line()[i - 1].position);
        }
        m_out.finishDistance = line()[static_cast<std::size_t>(m_finish)].distance;
    }

    // The fastest speed at which the car keeps grip and contact here, from the line's curvature.
    float GripLimit(int i) const {
        // The tangents at i-1 and i+1 reach two points either way, so the ends of the line and
        // points close to a flight have no usable curvature and fall back to cruise.
        const int n = static_cast<int>(m_out.racingLine.size());
        if (i < 2 || i + 2 >= n) {
            return m_desc.cruiseSpeed;
        }
        const auto& l = m_out.racingLine;
        for (int k = i - 2; k <= i + 2; ++k) {
            if (l[static_cast<std::size_t>(k)].airborne) {
                return m_desc.cruiseSpeed;
            }
        }
        const auto tangent = [&](int k) {
            return (l[static_cast<std::size_t>(k + 1)].position - l[static_cast<std::size_t>(k - 1)].position)
                .normalized();
        };
        const float span = l[static_cast<std::size_t>(i + 1)].distance - l[static_cast<std::size_t>(i - 1)].distance;
        if (span < 1e-3f) {
            return m_desc.cruiseSpeed;
        }
        // Change of direction per metre, pointing towards the inside of the bend. Its part along
        // up tells dips from crests, and its part along right gives the sideways demand.
        const Vector3 curvature = (tangent(i + 1) - tangent(i - 1)) / span;
        const RacingLinePoint& p = l[static_cast<std::size_t>(i)];
        const float mu = p.halfWidth < 3.5f ? 0.8f : 1.1f;
        const float kn = Vector3::Dot(curvature, p.up);
        const float kl = Vector3::Dot(curvature, p.right);
        const float g = kGravity;
        // Force per unit mass the road must give: v²·curvature against gravity; with V = v², every
        // condition is linear in V.
        float best = m_desc.cruiseSpeed * m_desc.cruiseSpeed * 4.0f;
        // Solves coefficient·V + constant >= 0 for V. A coefficient of zero or more sets no upper
        // limit. A negative constant gives zero, which the floor on the returned speed lifts to 2
        // m/s.
        const auto bound = [&](float coefficient, float constant) {
            if (coefficient < 0.0f) {
                best = std::min(best, std::max(0.0f, constant / -coefficient));
            }
        };
        // Keeps the car pressed to the road. Over a crest of radius 100 m, with gravity taken as
        // 10, V may reach 0.7·10·100 = 700, about 26 m/s.
        bound(kn, g * p.up.y - kContactShare * g);
        // The sideways force must stay within mu times the normal force, one test for each
        // direction. On a flat bend of radius 70 m with mu 1.1 and gravity taken as 10, V may
        // reach 770, about 27.7 m/s. Banking enters through the tilt of up and right.
        bound(mu * kn - kl, g * (mu * p.up.y - p.right.y));
        bound(mu * kn + kl, g * (mu * p.up.y + p.right.y));
        return std::sqrt(std::max(best, 4.0f));
    }

    void Speeds() {
        auto& l = line();
        const int n = static_cast<int>(l.size());
        // Ceiling: cruise, lifted before a stunt that must be run faster, and the grip limit.
        m_grip.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Fixed points get a huge value so that they never lower the limit of the ordinary
            // points beside them.
            m_grip[static_cast<std::size_t>(i)] = l[static_cast<std::size_t>(i)].fixedSpeed ? 1e9f : GripLimit(i);
        }
        float nextFixed = 0.0f;
        float nextFixedAt = 1e9f;
        std::vector<float> ceiling(static_cast<std::size_t>(n), m_desc.cruiseSpeed);
        // Runs backwards so that each point knows the next fixed speed ahead. With a stunt at 500
        // m, the ceiling may rise from just after 350 m. A stunt slower than cruise changes
        // nothing here; the braking pass slows the approach.
        for (int i = n - 1; i >= 0; --i) {
            RacingLinePoint& p = l[static_cast<std::size_t>(i)];
            if (p.fixedSpeed) {
                nextFixed = p.targetSpeed;
                nextFixedAt = p.distance;
                continue;
            }
            float c = m_desc.cruiseSpeed;
            if (nextFixedAt - p.distance < kApproachReach) {
                c = std::max(c, nextFixed);
            }
            // The car spans a few metres of road: the tightest bend near a point limits it.
            float grip = 1e9f;
            for (int k = std::max(0, i - kGripWindow); k <= std::min(n - 1, i + kGripWindow); ++k) {
                grip = std::min(grip, m_grip[static_cast<std::size_t>(k)]);
            }
            ceiling[static_cast<std::size_t>(i)] = std::min(c, grip);
            p.targetSpeed = ceiling[static_cast<std::size_t>(i)];
        }
        // Braking: every point can slow to the next within the brakes; a held speed that cannot is a fault.
        std::set<int> reported;
        // Runs from the finish backwards, because each point needs the final speed of the one
        // after it.
        for (int i = m_finish - 1; i >= 0; --i) {
            RacingLinePoint& p = l[static_cast<std::size_t>(i)];
            const RacingLinePoint& next = l[static_cast<std::size_t>(i + 1)];
            const float ds = next.distance - p.distance;
            // From v² = next² + 2·a·ds. If the next point, 2 m on, is at 20 m/s, this one may be
            // at about 20.5.
            const float reach = std::sqrt(next.targetSpeed * next.targetSpeed + 2.0f * kBrake * ds);
            if (!p.fixedSpeed) {
                // Only ordinary points give way. A fixed speed more than 0.5 m/s too high is
                // reported once per piece, and not where the next point is fixed too.
                p.targetSpeed = std::min(p.targetSpeed, reach);
            } else if (p.targetSpeed > reach + 0.5f && !next.fixedSpeed && reported.insert(p.piece).second) {
                Issue("piece " + std::to_string(p.piece) + " ends too near a slower stretch to brake for it");
            }
        }
        // What a car driving the line reaches from a standing start, for the drive time and the checks.
        m_predicted.assign(static_cast<std::size_t>(n), 0.0f);
        std::set<int> slow;
        for (int i = 1; i < n; ++i) {
            const RacingLinePoint& prev = l[static_cast<std::size_t>(i - 1)];
            const RacingLinePoint& p = l[static_cast<std::size_t>(i)];
            float v = 0.0f;
            if (p.airborne) {
                v = p.targetSpeed;
            } else {
                const float ds = p.distance - prev.distance;
                const float v0 = m_predicted[static_cast<std::size_t>(i - 1)];
                const float climb = prev.forward.y;
                // The vertical part of forward is the sine of the slope, so climbing costs speed
                // and descending adds it. The floor of 1 below keeps the car creeping up a hill
                // too steep for its engine.
                const float v2 = v0 * v0 + 2.0f * (EngineAcceleration(v0) - kGravity * climb) * ds;
                v = std::min(std::sqrt(std::max(v2, 1.0f)), p.targetSpeed);
            }
            m_predicted[static_cast<std::size_t>(i)] = v;
            // Checks only the first point of a fixed stretch on the road, where the approach has
            // to have delivered the speed. A shortfall of up to 1 m/s is accepted.
            const bool entering = p.fixedSpeed && !p.airborne && !prev.fixedSpeed;
            if (entering && i <= m_finish && v < p.targetSpeed - 1.0f && slow.insert(p.piece).second) {
                Issue("piece " + std::to_string(p.piece) + " is reached at " + FormatFixed(v, 1) + " m/s, it needs " +
                      FormatFixed(p.targetSpeed, 1));
            }
        }
        float seconds = 0.0f;
        for (int i = 1; i <= m_finish; ++i) {
            const float ds = l[static_cast<std::size_t>(i)].distance - l[static_cast<std::size_t>(i - 1)].distance;
            const float v =
                0.5f * (m_predicted[static_cast<std::size_t>(i)] + m_predicted[static_cast<std::size_t>(i - 1)]);
            seconds += ds / std::max(v, 0.5f);
        }
        m_out.driveSeconds = seconds;
        // The run-out only brings a finished car to rest.
        const float finishSpeed = l[static_cast<std::size_t>(m_finish)].targetSpeed;
        const float runOut = l.back().distance - l[static_cast<std::size_t>(m_finish)].distance;
        for (int i = m_finish + 1; i < n; ++i) {
            RacingLinePoint& p = l[static_cast<std::size_t>(i)];
            // Fades speed evenly with distance: a finish at 30 m/s is down to 15 half way along
            // the run-out, and never below 2. It comes after the prediction, which still uses the
            // original targets.
            const float t =
                runOut > 0.0f ? (p.distance - l[static_cast<std::size_t>(m_finish)].distance) / runOut : 1.0f;
            p.targetSpeed = std::max(2.0f, finishSpeed * (1.0f - t));
            p.fixedSpeed = false;
        }
    }

    // Nitro pays where the line is at cruise and there is road to boost to full speed and brake again
    // before the next slower stretch, stunt or loop; boosting over the finish line always pays.
    void Nitro() {
        // Reads the target speeds, so it must follow Speeds. Points from the finish onwards are
        // never flagged.
        auto& l = line();
        const float cruise = m_desc.cruiseSpeed;
        for (int i = 0; i < m_finish; ++i) {
            RacingLinePoint& p = l[static_cast<std::size_t>(i)];
            if (p.airborne || p.fixedSpeed || p.targetSpeed < cruise - 0.5f) {
                continue;
            }
            // Looks ahead to the first point that ends the free stretch, or to the finish. Points
            // lifted above cruise before a stunt still count as free.
            int j = i + 1;
            while (j < m_finish) {
                const RacingLinePoint& q = l[static_cast<std::size_t>(j)];
                if (q.airborne || q.fixedSpeed || q.targetSpeed < cruise - 0.5f) {
                    break;
                }
                ++j;
            }
            const RacingLinePoint& hazard = l[static_cast<std::size_t>(j)];
            const float room = hazard.distance - p.distance;
            if (j == m_finish) {
                p.nitro = true;
            } else {
                // Road needed to brake from boost speed to the hazard's speed. For a hazard at 20
                // m/s it is (2500 - 400) / 10 = 210 m, so with the clearance a boost needs 270 m
                // of room.
                const float brake = std::max(
                    0.0f, (kNitroSpeed * kNitroSpeed - hazard.targetSpeed * hazard.targetSpeed) / (2.0f * kBrake));
                p.nitro = room >= kNitroClearance + brake;
            }
        }
        // Drop runs too short to gain anything.
        int runStart = -1;
        // Goes one step past the last point so that a run reaching the end of the line is closed
        // and measured too.
        for (int i = 0; i <= static_cast<int>(l.size()); ++i) {
            const bool on = i < static_cast<int>(l.size()) && l[static_cast<std::size_t>(i)].nitro;
            if (on && runStart < 0) {
                runStart = i;
            } else if (!on && runStart >= 0) {
                const float length =
                    l[static_cast<std::size_t>(i - 1)].distance - l[static_cast<std::size_t>(runStart)].distance;
                if (length < kNitroShortestRun) {
                    for (int k = runStart; k < i; ++k) {
                        l[static_cast<std::size_t>(k)].nitro = false;
                    }
                }
                runStart = -1;
            }
        }
    }

    // The line at a distance: position interpolated, frame of the nearer point.
    RacingLinePoint At(float distance) const {
        // The binary search relies on distances that never decrease, as Distances leaves them.
        // Requests beyond either end return the end point with its own distance.
        const auto& l = m_out.racingLine;
        const auto it = std::lower_bound(l.begin(), l.end(), distance,
                                         [](const RacingLinePoint& p, float d) { return p.distance < d; });
        if (it == l.begin()) {
            return l.front();
        }
        if (it == l.end()) {
            return l.back();
        }
        const RacingLinePoint& b = *it;
        const RacingLinePoint& a = *(it - 1);
        const float span = b.distance - a.distance;
        const float t = span > 0.0f ? (distance - a.distance) / span : 0.0f;
        RacingLinePoint p = t < 0.5f ? a : b;
        p.position = Vector3::Lerp(a.position, b.position, t);
        p.distance = distance;
        p.lateral = Mathf::Lerp(a.lateral, b.lateral, t);
        return p;
    }

    // Appends to the output's markers. Callers set extra fields on the last marker straight
    // afterwards.
    void Add(MarkerKind kind, const Vector3& position, const Vector3& forward, const Vector3& up, const Vector3& size,
             int piece) {
        TrackMarker m;
        m.kind = kind;
        m.position = position;
        m.rotation = Quaternion::LookRotation(forward, up);
        m.size = size;
        m.piece = piece;
        m_out.markers.push_back(m);
    }

    void PlaceMarkers() {
        const auto& l = m_out.racingLine;
        // A quarter of the course replaces the usual 5 m on very short tracks.
        const RacingLinePoint spawn = At(std::min(kSpawnDistance, 0.25f * m_out.finishDistance));
        Add(MarkerKind::Spawn, spawn.position + spawn.up * 1.0f, spawn.forward, spawn.up, {1.8f, 1.4f, 4.4f},
            spawn.piece);
        for (int slot = 0; slot < m_desc.gridSlots; ++slot) {
            // Rivals line up ahead of the player in pairs: slots 0 and 1 stand 8 m in front, 2 and
            // 3 at 16 m. Even slots take the left lane, and lanes move inwards on a narrow road.
            const RacingLinePoint at = At(spawn.distance + kGridRow * static_cast<float>(slot / 2 + 1));
            const float lane = (slot % 2 == 0 ? -1.0f : 1.0f) * std::min(3.5f, std::max(0.0f, at.halfWidth - 2.0f));
            Add(MarkerKind::RivalSpawn, at.position + at.right * lane + at.up * 1.0f, at.forward, at.up,
                {1.8f, 1.4f, 4.4f}, at.piece);
            m_out.markers.back().lateral = lane;
        }
        // Must come before the intro cameras, which search the markers for the first stunt camera.
        // Without one, the middle of the course is shown.
        for (int piece = 0; piece < static_cast<int>(m_desc.pieces.size()); ++piece) {
            PieceMarkers(piece);
        }
        // Intro fly-over: behind the car, beside the first big stunt, over the finish.
        const RacingLinePoint& finish = l[static_cast<std::size_t>(m_finish)];
        Vector3 stunt = At(0.5f * m_out.finishDistance).position;
        for (const TrackMarker& m : m_out.markers) {
            if (m.kind == MarkerKind::CameraAngle) {
                stunt = m.position;
                break;
            }
        }
        const Vector3 car = spawn.position;
        IntroCamera(car - spawn.forward * 18.0f + Vector3::up() * 7.0f, car + spawn.forward * 10.0f);
        IntroCamera(stunt + spawn.right * 35.0f + Vector3::up() * 18.0f, stunt);
        IntroCamera(finish.position + finish.forward * 25.0f + finish.right * 12.0f + Vector3::up() * 10.0f,
                    finish.position);
    }

    void IntroCamera(const Vector3& from, const Vector3& lookAt) {
        TrackMarker m;
        m.kind = MarkerKind::IntroCamera;
        m.position = from;
        m.rotation = Quaternion::LookRotation(lookAt - from, Vector3::up());
        m.size = {0.5f, 0.5f, 0.5f};
        m_out.markers.push_back(m);
    }

    // Handles one piece, using the first and last line points that carry its index. A piece
    // skipped entirely under a flight has none, which is an issue only if it asked for markers.
    void PieceMarkers(int piece) {
        const PieceOptions& o = m_desc.pieces[static_cast<std::size_t>(piece)].options;
        const auto& l = m_out.racingLine;
        int first = -1;
        int last = -1;
        for (int i = 0; i < static_cast<int>(l.size()); ++i) {
            if (l[static_cast<std::size_t>(i)].piece == piece) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        if (first < 0) {
            if (o.checkpoint || o.nitro || o.coins > 0 || o.cameraVoiceOver >= 0) {
                Issue("piece " + std::to_string(piece) + " has no racing line to put its markers on");
            }
            return;
        }
        const RacingLinePoint& a = l[static_cast<std::size_t>(first)];
        const RacingLinePoint& b = l[static_cast<std::size_t>(last)];
        if (o.checkpoint) {
            // Removes the weave offset, so the gate is centred on the road and spans its full
            // width.
            const Vector3 centre = a.position - a.right * a.lateral;
            Add(MarkerKind::CheckPoint, centre + a.up * 2.5f, a.forward, a.up,
                {2.0f * (a.halfWidth + kEdgeBand) + 2.0f, 5.0f, 2.0f}, piece);
        }
        if (o.nitro) {
            const RacingLinePoint m = At(0.5f * (a.distance + b.distance));
            Add(MarkerKind::Nitro, m.position + m.up * 1.0f, m.forward, m.up, {2.0f, 2.0f, 2.0f}, piece);
        }
        for (int k = 0; k < o.coins; ++k) {
            // Centres each coin in an equal share of the piece: four coins sit at 1/8, 3/8, 5/8
            // and 7/8 of its length.
            const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(o.coins);
            const RacingLinePoint c = At(Mathf::Lerp(a.distance, b.distance, t));
            const Vector3 lift = c.airborne ? Vector3::up() * 0.8f : c.up * 1.0f;
            Add(MarkerKind::Coin, c.position + lift, c.forward, c.airborne ? Vector3::up() : c.up, {1.5f, 1.5f, 1.5f},
                piece);
        }
        if (o.cameraVoiceOver >= 0) {
            // Kickers fire at the lip, as the car takes off; other stunts as the car comes in.
            const bool atLip = a.kind == PieceKind::Kicker || a.kind == PieceKind::Flight;
            const RacingLinePoint& at = a.kind == PieceKind::Kicker ? b : a;
            // Flattened to the horizontal, so the trigger box stands upright even where the road
            // climbs.
            const Vector3 forward = Vector3{at.forward.x, 0.0f, at.forward.z}.normalized();
            const Vector3 centre = at.position - at.right * at.lateral - forward * (atLip ? 3.0f : 4.0f);
            Add(MarkerKind::CameraAngle, centre + Vector3::up() * 3.0f, forward, Vector3::up(),
                {2.0f * at.halfWidth + 6.0f, 8.0f, 6.0f}, piece);
            m_out.markers.back().voiceOver = std::clamp(o.cameraVoiceOver, 0, 2);
        }
    }

    // Gives each marker the distance of the line point nearest to it in space. The value snaps to
    // a point and is not interpolated, and the intro cameras receive one as well.
    void MarkerDistances() {
        const auto& l = m_out.racingLine;
        for (TrackMarker& m : m_out.markers) {
            float best = 1e30f;
            for (const RacingLinePoint& p : l) {
                const float d = (p.position - m.position).sqrMagnitude();
                if (d < best) {
                    best = d;
                    m.distance = p.distance;
                }
            }
        }
    }

    const TrackDescription& m_desc;
    const TrackGeometry& m_geo;
    BuiltTrack& m_out;
    std::vector<int> m_source; // section of each line point; -1 in the air
    // Speed in m/s expected at each line point from a standing start.
    std::vector<float> m_predicted;
    std::vector<float> m_grip;
    // Index of the finish in the racing line, not in the sections; -1 until Collect has set it.
    int m_finish = -1;
};

} // namespace

// Reads the description and geometry and fills the line, markers, issues, finish distance and
// drive time of the result. Points and markers are appended, so the output's line should be empty
// on entry.
void BuildRacingLine(const TrackDescription& description, const TrackGeometry& geometry, BuiltTrack& out) {
    LineBuilder(description, geometry, out).Run();
}

} // namespace tolva::detail
