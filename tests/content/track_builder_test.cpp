/*
 * Builds small tracks from piece lists and checks the resulting meshes, racing line, markers,
 * jumps, speeds and reported issues. Each test describes a track through Track() or EveryPiece(),
 * runs BuildTrack() on it and measures the result with the shared checks from track_checks.hpp.
 * Most expectations are worked out from the pieces' own numbers, so changing a fixture means
 * working out its expected values again. Tests about geometry or speed usually assert first that
 * no issue was reported, because a faulty design still yields a track whose values would mislead.
 * LogCapture swaps the global log sink while it lives, which lets one test compare logged warnings
 * with the returned issues.
 */
#include "content/track_builder.hpp"

#include "content/kicker_flight.hpp"
#include "content/track_checks.hpp"
#include "platform/io/log.hpp"

#include "support/expect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tolva {
namespace {

using test::ExpectNear;

using test::DistanceToLine;
using test::InBox;
using test::LineCrosses;
using test::MarkersOf;
using test::MeshDistance;
using test::MeshFaults;
using test::OpenEdge;

// Used for the grip limit, where sideways acceleration v * v / radius is compared with a multiple
// of it.
constexpr float kGravity = 9.81f;

// Wraps a piece list in a description and leaves the other settings at their defaults. The start
// height is the road's own height, so the default of 0.5 reappears in the expected end heights: a
// climb of 8 ends at 8.5.
TrackDescription Track(std::vector<TrackPiece> pieces, float startHeight = 0.5f) {
    TrackDescription d;
    d.name = "fixture";
    d.start.position = {0.0f, startHeight, 0.0f};
    d.pieces = std::move(pieces);
    return d;
}

// One of every shape, joined the way levels join them.
TrackDescription EveryPiece() {
    // The heights cancel out: the second slope undoes the first one's 6, and the mega ramp undoes
    // the spiral's 8. The lengths matter as well, since several tests require this track to build
    // without a single issue; a shorter run-up or landing can bring one up.
    return Track({
        {Straight{80}, {.coins = 3, .checkpoint = true, .nitro = true}},
        {Curve{90, 50, 8}},
        {Slope{90, 6}},
        {Straight{40}},
        {Kicker{15, 10}, {.cameraVoiceOver = 0}},
        {Gap{15}, {.coins = 4}},
        {Straight{80}},
        {Narrow{40, 5}},
        {Hurdle{-0.8f, {1.0f, 1.5f, 1.0f}}},
        {Narrow{40, 5}},
        {Straight{60}, {.checkpoint = true}},
        {Slope{90, -6}},
        {Straight{110}},
        {Loop{12}, {.cameraVoiceOver = 1}},
        {Straight{60}},
        {Spiral{20, 1, 8, 15}, {.coins = 4}},
        {Straight{60}},
        {MegaRamp{8, 80}},
        {Straight{60}, {.coins = 3}},
    });
}

// Collects warnings for as long as it lives. The sink is global, so captures must end in the
// reverse order of their creation, which scoping gives for free.
class LogCapture {
public:
    LogCapture() {
        // The sink that was in place comes back from SetSink and is kept for the destructor.
        // Messages of other levels are dropped here, not passed on to the previous sink.
        m_previous = Debug::SetSink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warning) {
                m_warnings.emplace_back(text);
            }
        });
    }
    ~LogCapture() { Debug::SetSink(m_previous); }
    // The installed sink holds this object's address, so a copy would restore the old sink a
    // second time while the sink still wrote to the first object.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& warnings() const { return m_warnings; }

private:
    // The sink to put back at the end of the capture.
    Debug::LogSink m_previous;
    std::vector<std::string> m_warnings;
};

// Returns pointers into t.racingLine in driving order, so the track must outlive the result and
// its line must not change meanwhile. Pieces of the same kind are not told apart; callers needing
// that look at RacingLinePoint::piece.
std::vector<const RacingLinePoint*> PointsOf(const BuiltTrack& t, PieceKind kind) {
    std::vector<const RacingLinePoint*> out;
    for (const RacingLinePoint& p : t.racingLine) {
        if (p.kind == kind) {
            out.push_back(&p);
        }
    }
    return out;
}

TEST(TrackBuilder, EachPieceStartsWhereTheLastEnded) {
    // The road length of a kicker depends on its curved profile, so it is taken from KickerProfile
    // and not written as a number.
    const float lip = KickerProfile(15, 10, 10).forward;
    struct Case {
        const char* name;
        std::vector<TrackPiece> pieces;
        Vector3 end;
        Vector3 forward;
    };
    // Tracks start at (0, 0.5, 0) heading along +z. The chain shows the sums: 20 forward, then a
    // right turn of radius 20 to (20, 40) facing +x, then 10 more to (30, 40). A spiral's climb is
    // per turn and its sign does not follow the turning side: half a turn left at -6 ends 3 lower,
    // at -2.5. A jump ends below its start by the gap's drop alone, 0.5 - 2 = -1.5, whatever the
    // height of the lip.
    const Case cases[] = {
        {"straight", {{Straight{50}}}, {0, 0.5f, 50}, {0, 0, 1}},
        {"right turn", {{Curve{90, 50}}}, {50, 0.5f, 50}, {1, 0, 0}},
        {"left turn", {{Curve{-90, 50}}}, {-50, 0.5f, 50}, {-1, 0, 0}},
        {"climbing turn", {{Curve{90, 50, 0, 5}}}, {50, 5.5f, 50}, {1, 0, 0}},
        {"hairpin", {{Curve{180, 30, 10}}}, {60, 0.5f, 0}, {0, 0, -1}},
        {"slope", {{Slope{60, 8}}}, {0, 8.5f, 60}, {0, 0, 1}},
        {"mega ramp", {{MegaRamp{30, 150}}}, {0, -29.5f, 150}, {0, 0, 1}},
        {"full spiral", {{Spiral{20, 1, 10}}}, {0, 10.5f, 0}, {0, 0, 1}},
        {"half spiral right", {{Spiral{20, 0.5f, 10}}}, {40, 5.5f, 0}, {0, 0, -1}},
        {"half spiral left, down", {{Spiral{20, -0.5f, -6}}}, {-40, -2.5f, 0}, {0, 0, -1}},
        {"jump", {{Kicker{15, 10}}, {Gap{20, 2}}}, {0, -1.5f, lip + 20}, {0, 0, 1}},
        {"narrow", {{Narrow{40, 5}}}, {0, 0.5f, 40}, {0, 0, 1}},
        {"hurdle takes no road", {{Straight{30}}, {Hurdle{}}}, {0, 0.5f, 30}, {0, 0, 1}},
        {"chain", {{Straight{20}}, {Curve{90, 20}}, {Straight{10}}}, {30, 0.5f, 40}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltTrack t = BuildTrack(Track(c.pieces));
        ExpectNear(t.end.position, c.end, 0.05f);
        ExpectNear(t.end.forward, c.forward, 1e-3f);
        // front() is evaluated only when the check fails, which is when there is at least one
        // issue to show.
        EXPECT_TRUE(t.issues.empty()) << t.issues.front();
    }
}

TEST(TrackBuilder, MeshesAreSoundAndTheDrawnShellsClosed) {
    // The three variants cover the switches that add or remove geometry: pillars, fall catcher,
    // walls and kerbs.
    TrackDescription sky = EveryPiece();
    sky.start.position.y = 120.5f;
    sky.supports = false;
    sky.fallCatcher = true;
    TrackDescription walled = EveryPiece();
    walled.walls = true;
    walled.kerbs = false;
    for (const TrackDescription& d : {EveryPiece(), sky, walled}) {
        const BuiltTrack t = BuildTrack(d);
        // Both meshes are dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(t.renderMesh && t.collisionMesh);
        for (const std::string& fault : MeshFaults(*t.renderMesh)) {
            ADD_FAILURE() << "render: " << fault;
        }
        for (const std::string& fault : MeshFaults(*t.collisionMesh)) {
            ADD_FAILURE() << "collision: " << fault;
        }
        // Only the drawn mesh must be closed. The collision mesh is a surface with walls and has
        // open borders by design.
        EXPECT_EQ(OpenEdge(*t.renderMesh), "");
        // The loop below indexes materialSlots by submesh number, so both counts are settled
        // first.
        ASSERT_EQ(t.renderMesh->submeshes.size(), static_cast<std::size_t>(kTrackMaterialCount));
        EXPECT_EQ(t.materialSlots, (std::vector<std::string>{"Road", "Kerb", "Ramp", "Support"}));
        // No slot may be empty, even on the sky track without supports and the walled one without
        // kerbs.
        for (std::size_t s = 0; s < t.renderMesh->submeshes.size(); ++s) {
            EXPECT_FALSE(t.renderMesh->submeshes[s].empty()) << t.materialSlots[s];
        }
        EXPECT_EQ(t.renderMesh->uv.size(), t.renderMesh->vertices.size());
        EXPECT_EQ(t.renderMesh->colors.size(), t.renderMesh->vertices.size());
        // A handful of triangles per stretch of road: the surface and two walls.
        EXPECT_LE(t.collisionMesh->triangleCount(), 6 * t.racingLine.size());
        EXPECT_EQ(t.collisionMesh->submeshes.size(), 1u);
    }
}

TEST(TrackBuilder, KerbsStripeTheEdgesOnlyWhereAsked) {
    // The first straight switches its kerbs off for that piece alone, and the second keeps the
    // default. One track thus shows both cases, with the seam at z = 100.
    TrackDescription plain = Track({{Straight{100}, {.kerbs = false}}, {Straight{100}}});
    const BuiltTrack t = BuildTrack(plain);
    const auto& kerbs = t.renderMesh->submeshes[static_cast<std::size_t>(TrackMaterial::Kerb)];
    bool red = false;
    bool kerbOnFirstStraight = false;
    for (std::uint32_t i : kerbs) {
        const Color c = t.renderMesh->colors[i];
        const Vector3 p = t.renderMesh->vertices[i];
        // Kerb stripes alternate in colour, so a vertex counts as red by its strong red and weak
        // green parts. Stopping at z = 99 keeps the second straight's kerbs, which begin at the
        // seam, out of the count.
        if (c.r > 0.7f && c.g < 0.3f) {
            red = true;
            // The first straight's edges are road coloured; only the trim at the deck's very edge stays.
            kerbOnFirstStraight |= p.z < 99.0f && std::fabs(p.x) < 5.0f;
        }
    }
    EXPECT_TRUE(red);
    EXPECT_FALSE(kerbOnFirstStraight);
}

TEST(TrackBuilder, RacingLineIsContinuousAndOnTheRoad) {
    const BuiltTrack t = BuildTrack(EveryPiece());
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    // With a reach of 3, a point with no road nearby measures 3, well over the 0.25 allowed below.
    // The object refers to the collision mesh, so t must stay alive.
    const MeshDistance toRoad(*t.collisionMesh, 3.0f);
    int airborne = 0;
    for (std::size_t i = 0; i < t.racingLine.size(); ++i) {
        const RacingLinePoint& p = t.racingLine[i];
        if (i > 0) {
            const RacingLinePoint& q = t.racingLine[i - 1];
            EXPECT_LE(Vector3::Distance(p.position, q.position), 3.0f) << "at " << p.distance;
            // The running distance has to grow by the straight-line step between neighbours, to
            // within a centimetre. Speeds, braking and trigger positions are all judged by this
            // distance.
            EXPECT_NEAR(p.distance - q.distance, Vector3::Distance(p.position, q.position), 1e-2f);
            // Headings are compared only between two points on the road, because the direction may
            // change abruptly at take-off and landing.
            if (!p.airborne && !q.airborne) {
                EXPECT_LE(Vector3::Angle(p.forward, q.forward), 5.0f) << "kink at " << p.distance;
            }
        }
        EXPECT_NEAR(p.forward.magnitude(), 1.0f, 1e-3f);
        // Forward and up must stay at right angles, including in banked turns and upside down in
        // the loop.
        EXPECT_NEAR(Vector3::Dot(p.forward, p.up), 0.0f, 1e-2f);
        if (p.airborne) {
            ++airborne;
        } else {
            EXPECT_LE(toRoad(p.position), 0.25f) << "off the road at " << p.distance;
        }
    }
    // The track has a kicker and a gap, so without this check a line that never left the road
    // could pass.
    EXPECT_GT(airborne, 5);
}

TEST(TrackBuilder, LoopTurnsTheCarOverAndLetsItOutBesideTheEntry) {
    const BuiltTrack t = BuildTrack(Track({{Straight{150}}, {Loop{12}}, {Straight{60}}}));
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    const auto loop = PointsOf(t, PieceKind::Loop);
    // The fixed count is what the triangle sum at the end of this test rests on.
    ASSERT_EQ(loop.size(), 96u);
    // Starts below any real height, so the first loop point sets highest and the dereference after
    // the loop is valid.
    float top = -1e9f;
    const RacingLinePoint* highest = nullptr;
    for (const RacingLinePoint* p : loop) {
        if (p->position.y > top) {
            top = p->position.y;
            highest = p;
        }
        // Held at one speed inside the clean range measured for a 12 m loop.
        EXPECT_TRUE(p->fixedSpeed);
        EXPECT_GE(p->targetSpeed, 24.0f);
        EXPECT_LE(p->targetSpeed, 36.0f);
    }
    // The loop's size is its radius: the top lies 2 * 12 = 24 above the entry road at 0.5, at
    // 24.5.
    EXPECT_NEAR(top, 0.5f + 24.0f, 0.1f);
    // At the top the car hangs upside down; -0.99 allows a tilt of about 8 degrees.
    EXPECT_LT(highest->up.y, -0.99f);
    // Exit beside the entry: a whole road width and its trim over, with no overlap.
    const float offset = t.end.position.x;
    EXPECT_GE(offset, 10.6f);
    EXPECT_LE(offset, 12.0f);
    EXPECT_NEAR(t.end.position.y, 0.5f, 1e-3f);
    // Loops get walls: the collision mesh has more than the road surface there.
    const BuiltTrack bare = BuildTrack(Track({{Straight{150}}, {Loop{12}, {.walls = false}}, {Straight{60}}}));
    // The two tracks differ only in the loop's walls, so the road surface cancels out. What
    // remains is 96 steps with two walls of two triangles each, 384 in all.
    EXPECT_EQ(t.collisionMesh->triangleCount() - bare.collisionMesh->triangleCount(), 96u * 4u);
}

TEST(TrackBuilder, SpiralClimbsBetweenItsEnterAndExitTriggers) {
    // Two turns climbing 10 each lift the road from 0.5 to 20.5, and the last number is the bank
    // in degrees.
    const BuiltTrack t = BuildTrack(Track({{Straight{60}}, {Spiral{20, 2, 10, 15}}, {Straight{60}}}));
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    const auto spiral = PointsOf(t, PieceKind::Spiral);
    ASSERT_FALSE(spiral.empty());
    EXPECT_NEAR(spiral.front()->position.y, 0.5f, 0.1f);
    EXPECT_NEAR(spiral.back()->position.y, 20.5f, 0.1f);
    float maxBank = 0.0f;
    for (const RacingLinePoint* p : spiral) {
        EXPECT_TRUE(p->fixedSpeed);
        EXPECT_GE(p->targetSpeed, 15.0f);
        EXPECT_LE(p->targetSpeed, 18.0f);
        maxBank = std::max(maxBank, Vector3::Angle(p->up, Vector3::up()));
    }
    // The bank is measured as the angle between the line's up vector and the vertical, so its
    // largest value shows that the full 15 degrees is reached and not passed.
    EXPECT_NEAR(maxBank, 15.0f, 1.5f);
    const auto enter = MarkersOf(t, MarkerKind::SpiralEnter);
    const auto exit = MarkersOf(t, MarkerKind::SpiralExit);
    // Exactly one of each, checked with ASSERT because element 0 is read next.
    ASSERT_EQ(enter.size(), 1u);
    ASSERT_EQ(exit.size(), 1u);
    EXPECT_TRUE(LineCrosses(t, enter[0]));
    EXPECT_TRUE(LineCrosses(t, exit[0]));
    EXPECT_NEAR(enter[0].distance, spiral.front()->distance, 3.0f);
    EXPECT_NEAR(exit[0].distance, spiral.back()->distance, 3.0f);
    // The turn above passes over the entry trigger without touching it.
    for (const RacingLinePoint* p : spiral) {
        // One turn of radius 20 is about 126 m long. Skipping the first 20 m leaves out the car
        // driving out of the trigger but keeps the road that passes over it, 10 m higher.
        if (p->distance > enter[0].distance + 20.0f) {
            EXPECT_FALSE(InBox(enter[0], p->position, 1.5f)) << "at " << p->distance;
        }
    }
}

TEST(TrackBuilder, KickerSendsTheLineThroughTheAirOverItsGap) {
    // The road starts at 10.5 so that there is depth below the gap, and the gap drops by 2, which
    // puts the landing road at 8.5.
    const BuiltTrack t =
        BuildTrack(Track({{Straight{120}}, {Kicker{20, 10}}, {Gap{30, 2}, {.coins = 4}}, {Straight{120}}}, 10.5f));
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    ASSERT_EQ(t.jumps.size(), 1u);
    const TrackJump& jump = t.jumps[0];
    EXPECT_GE(jump.approachSpeed, 25.0f);
    EXPECT_LE(jump.approachSpeed, 35.0f);
    // Even the shortest of the three flights has to clear the gap by 1.5 m; the typical and long
    // ones must be at least as long.
    EXPECT_GE(jump.shortFlight, jump.gapLength + 1.5f);
    EXPECT_LE(jump.shortFlight, jump.typicalFlight);
    EXPECT_LE(jump.typicalFlight, jump.longFlight);
    const auto flight = PointsOf(t, PieceKind::Flight);
    // More than a few points are needed for the checks along the arc to mean anything, and front()
    // and back() need at least one.
    ASSERT_GT(flight.size(), 5u);
    // It takes off from the lip and comes down on the landing road beyond the gap.
    EXPECT_LT(Vector3::Distance(flight.front()->position, jump.lip), 3.0f);
    const float landingY = 10.5f - 2.0f;
    EXPECT_NEAR(flight.back()->position.y, landingY, 0.05f);
    // The track runs straight along +z, so a difference in z is the distance flown.
    EXPECT_GT(flight.back()->position.z - jump.lip.z, jump.gapLength);
    for (const RacingLinePoint* p : flight) {
        EXPECT_TRUE(p->airborne && p->fixedSpeed);
        // The flight may come down to the landing road but not dip below it.
        EXPECT_GE(p->position.y, landingY - 0.05f);
    }
    // The kicker is run at the jump's speed, and the run-up reaches it.
    for (const RacingLinePoint* p : PointsOf(t, PieceKind::Kicker)) {
        // Equality is intended: the flight was worked out for this very speed, so the kicker's
        // points must carry the same value.
        EXPECT_FLOAT_EQ(p->targetSpeed, jump.approachSpeed);
    }
    // Coins hang on the flight, and a car that falls short lands in a dead zone the flight never touches.
    for (const TrackMarker& coin : MarkersOf(t, MarkerKind::Coin)) {
        EXPECT_GT(coin.position.z, jump.lip.z);
        EXPECT_LT(coin.position.z, jump.lip.z + jump.typicalFlight);
        EXPECT_LT(DistanceToLine(t, coin.position), 1.2f);
    }
    const auto dead = MarkersOf(t, MarkerKind::DeadZone);
    ASSERT_EQ(dead.size(), 1u);
    // The probe sits halfway across the 30 m gap, 3 below the landing road, where a car that falls
    // short would drop.
    EXPECT_TRUE(InBox(dead[0], {0.0f, landingY - 3.0f, jump.lip.z + 15.0f}));
    for (const RacingLinePoint& p : t.racingLine) {
        // The 1 m margin stands for the size of the car around its line point.
        EXPECT_FALSE(InBox(dead[0], p.position, 1.0f)) << "at " << p.distance;
    }
}

TEST(TrackBuilder, KickerWithoutAGapLandsOnTheRoadBelowItsLip) {
    // With no gap piece the road continues directly below the lip.
    const BuiltTrack t = BuildTrack(Track({{Straight{120}}, {Kicker{15, 10}}, {Straight{120}}}, 5.5f));
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    ASSERT_EQ(t.jumps.size(), 1u);
    EXPECT_EQ(t.jumps[0].gapLength, 0.0f);
    EXPECT_NEAR(t.end.position.y, 5.5f, 1e-3f);
    // The kicker still takes up its own length of road, so the two straights of 120 are separated
    // by its forward length.
    EXPECT_NEAR(t.end.position.z, 120.0f + KickerProfile(15, 10, 10).forward + 120.0f, 0.05f);
    EXPECT_FALSE(PointsOf(t, PieceKind::Flight).empty());
}

TEST(TrackBuilder, NarrowStretchFloatsOverADeadZone) {
    // The road is 80 up, which leaves depth for the dead zone below. Its width of 4 gives the half
    // width of 2 expected at the end.
    const BuiltTrack t = BuildTrack(Track({{Straight{60}}, {Narrow{60, 4}}, {Straight{60}}}, 80.5f));
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    const auto narrow = PointsOf(t, PieceKind::Narrow);
    ASSERT_FALSE(narrow.empty());
    EXPECT_NEAR(narrow.back()->halfWidth, 2.0f, 1e-3f);
    float previous = narrow.front()->halfWidth;
    for (const RacingLinePoint* p : narrow) {
        // The half width may change by at most 0.7 between neighbouring points, so it has to
        // taper.
        EXPECT_LE(std::fabs(p->halfWidth - previous), 0.7f) << "the road narrows in a step";
        previous = p->halfWidth;
    }
    const auto dead = MarkersOf(t, MarkerKind::DeadZone);
    ASSERT_EQ(dead.size(), 1u);
    for (const RacingLinePoint* p : narrow) {
        // Whatever slides off either side falls into it; driving on the road never touches it.
        EXPECT_TRUE(InBox(dead[0], p->position - Vector3::up() * 10.0f + p->right * 4.0f));
        EXPECT_TRUE(InBox(dead[0], p->position - Vector3::up() * 10.0f - p->right * 4.0f));
        // The 3 m margin keeps the box well clear of a car that is still on the road.
        EXPECT_FALSE(InBox(dead[0], p->position, 3.0f));
    }
}

TEST(TrackBuilder, RacingLinePassesHurdlesOnTheWiderSide) {
    struct Case {
        float lateral;
        float width;
        float roadWidth;
    };
    // The last case is the tightest. A hurdle 1 m wide at -0.8, grown by the 1 m margin below,
    // covers -2.3 to 0.7, while the line must stay within 2.5 - 0.9 = 1.6 of the middle. That
    // leaves only 0.7 to 1.6 on the right and nothing on the left.
    const Case cases[] = {{0.0f, 1.5f, 10.0f}, {-2.0f, 1.5f, 10.0f}, {2.5f, 2.0f, 10.0f}, {-0.8f, 1.0f, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lateral) + " on " + std::to_string(c.roadWidth));
        TrackDescription d = Track({{Straight{80}}, {Hurdle{c.lateral, {c.width, 1.5f, 1.0f}}}, {Straight{80}}});
        d.roadWidth = c.roadWidth;
        const BuiltTrack t = BuildTrack(d);
        ASSERT_TRUE(t.issues.empty()) << t.issues.front();
        const auto hurdles = MarkersOf(t, MarkerKind::Hurdle);
        ASSERT_EQ(hurdles.size(), 1u);
        // Half a car and a little air between the line and the hurdle, and the car stays on the road.
        float previous = 0.0f;
        for (const RacingLinePoint& p : t.racingLine) {
            // The probe is half a metre above the road, so it meets the body of the hurdle and not
            // just its base.
            EXPECT_FALSE(InBox(hurdles[0], p.position + p.up * 0.5f, 1.0f)) << "into the hurdle at " << p.distance;
            // The road runs straight along z at x = 0, so x must equal the lateral offset, sign
            // included.
            EXPECT_NEAR(p.position.x, p.lateral, 1e-3f);
            EXPECT_LE(std::fabs(p.lateral), 0.5f * c.roadWidth - 0.9f);
            // Limits the sideways change per point. Since previous starts at 0, the line also has
            // to begin near the middle of the road.
            EXPECT_LE(std::fabs(p.lateral - previous), 0.35f) << "the line swerves at " << p.distance;
            previous = p.lateral;
        }
    }
}

TEST(TrackBuilder, ElevatedRoadStandsOnPillarsUnlessItFloats) {
    // Finds the lowest drawn vertex: pillars show up as geometry reaching the ground at y = 0.
    const auto lowest = [](const BuiltTrack& t) {
        float y = 1e9f;
        for (const Vector3& v : t.renderMesh->vertices) {
            y = std::min(y, v.y);
        }
        return y;
    };
    TrackDescription held = Track({{Straight{100}}}, 20.5f);
    EXPECT_NEAR(lowest(BuildTrack(held)), 0.0f, 1e-3f);
    TrackDescription floating = held;
    floating.supports = false;
    // The road is at 20.5, so without pillars nothing may hang more than 1.5 below it.
    EXPECT_GT(lowest(BuildTrack(floating)), 19.0f);
    // At ground level there is nothing to hold up.
    EXPECT_NEAR(lowest(BuildTrack(Track({{Straight{100}}}))), 0.0f, 1e-3f);
}

TEST(TrackBuilder, PillarsNeverStandOnRoadBelow) {
    // A road that climbs and doubles back over itself.
    TrackDescription d =
        Track({{Straight{60}}, {Slope{100, 12}}, {Curve{180, 25}}, {Straight{100}}, {Curve{180, 25}}, {Straight{150}}});
    // Two right half turns of radius 25 bring the road back to x = 0 at z = 60, heading along +z
    // again. The last straight then runs 12 above the slope and the first turn's entry, so pillars
    // placed without regard to the road below would land on it.
    const BuiltTrack t = BuildTrack(d);
    const auto& support = t.renderMesh->submeshes[static_cast<std::size_t>(TrackMaterial::Support)];
    for (std::uint32_t i : support) {
        const Vector3 v = t.renderMesh->vertices[i];
        // Only vertices at ground level are pillar feet; everything higher is skipped.
        if (v.y > 0.01f) {
            continue;
        }
        // A pillar's foot on the ground: no road passes over it lower than the deck it holds.
        for (const RacingLinePoint& p : t.racingLine) {
            const float dx = p.position.x - v.x;
            const float dz = p.position.z - v.z;
            // Compares squared horizontal distances, which saves the square root. The extra 0.3
            // widens the road a little on each side.
            if (dx * dx + dz * dz < (p.halfWidth + 0.3f) * (p.halfWidth + 0.3f)) {
                EXPECT_GT(p.position.y, 1.0f) << "a pillar stands on the road at " << p.distance;
            }
        }
    }
}

TEST(TrackBuilder, TargetSpeedsKeepGripAndCanBeBrakedFor) {
    const BuiltTrack t = BuildTrack(
        Track({{Straight{200}}, {Curve{90, 30}}, {Straight{150}}, {Curve{-120, 60}}, {Slope{70, 8}}, {Straight{100}}}));
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    for (const RacingLinePoint& p : t.racingLine) {
        if (p.kind == PieceKind::Curve) {
            // Piece numbers count from 0, so 1 is the tight turn of radius 30 and the other curve,
            // piece 3, has radius 60.
            const float radius = p.piece == 1 ? 30.0f : 60.0f;
            // The speed allowed follows from v * v / radius: about 18.4 m/s for radius 30 and 26
            // m/s for radius 60.
            EXPECT_LE(p.targetSpeed * p.targetSpeed / radius, 1.15f * kGravity) << "at " << p.distance;
        }
        EXPECT_LE(p.targetSpeed, 34.0f + 1e-3f);
    }
    const auto& line = t.racingLine;
    // Checks that each drop in speed can be braked for, from v0 * v0 - v1 * v1 = 2 * a * ds with a
    // = 6 and a little slack. Slowing from 34 to 18.4 therefore needs about 68 m. Points past the
    // finish are not held to this.
    for (std::size_t i = 0; i + 1 < line.size() && line[i + 1].distance <= t.finishDistance; ++i) {
        const float ds = line[i + 1].distance - line[i].distance;
        const float v0 = line[i].targetSpeed;
        const float v1 = line[i + 1].targetSpeed;
        EXPECT_LE(v0 * v0 - v1 * v1, 2.0f * 6.0f * ds + 1.0f) << "braking too hard at " << line[i].distance;
    }
    // Slower in the tight turn than in the wide one.
    float tight = 99.0f;
    float wide = 99.0f;
    for (const RacingLinePoint& p : line) {
        if (p.kind == PieceKind::Curve) {
            (p.piece == 1 ? tight : wide) = std::min(p.piece == 1 ? tight : wide, p.targetSpeed);
        }
    }
    // The grip limits alone are more than 7 m/s apart, so 5 leaves some room. If no curve points
    // were found, both would still be 99 and the check would fail.
    EXPECT_LT(tight + 5.0f, wide);
}

TEST(TrackBuilder, NitroOnlyWhereItPaysAndNeverIntoALoop) {
    const BuiltTrack t = BuildTrack(Track({{Straight{600}}, {Loop{12}}, {Straight{400}}}));
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    // Stays negative if the line has no loop point, which the assertion below catches.
    float loopStart = -1.0f;
    for (const RacingLinePoint& p : t.racingLine) {
        if (p.kind == PieceKind::Loop) {
            loopStart = p.distance;
            break;
        }
    }
    ASSERT_GT(loopStart, 0.0f);
    int beforeLoop = 0;
    int afterLoop = 0;
    for (const RacingLinePoint& p : t.racingLine) {
        if (!p.nitro) {
            continue;
        }
        EXPECT_FALSE(p.fixedSpeed || p.airborne);
        // With the loop starting near 600, braking from 50 to 27.6 at 5 m/s2 takes about 174 m.
        // With the further 60 m, the last boosted point before the loop lies at about 367.
        if (p.distance < loopStart) {
            ++beforeLoop;
            // Room to boost to 50 m/s and brake back to the loop's speed, and 60 m more.
            EXPECT_LE(p.distance, loopStart - 60.0f - (50.0f * 50.0f - 27.6f * 27.6f) / (2.0f * 5.0f) + 0.5f);
        } else {
            ++afterLoop;
        }
    }
    // Both counts must be above zero, or a line without any nitro would satisfy the checks in the
    // loop.
    EXPECT_GT(beforeLoop, 0);
    EXPECT_GT(afterLoop, 0);
    // A short straight between two turns is no place for it.
    const BuiltTrack twisty =
        BuildTrack(Track({{Curve{90, 40}}, {Straight{80}}, {Curve{-90, 40}}, {Straight{30}}, {Curve{90, 30}}}));
    int boosted = 0;
    for (const RacingLinePoint& p : twisty.racingLine) {
        // The last 40 m before the finish are left out, since a boost there has no turn to brake
        // for.
        boosted += (p.nitro && p.distance < twisty.finishDistance - 40.0f) ? 1 : 0;
    }
    EXPECT_EQ(boosted, 0);
}

TEST(TrackBuilder, DesignFaultsAreReportedAndLogged) {
    // Each case names a fragment that at least one issue must contain; other issues may appear
    // beside it. Only the last case sets walls, which add triangles along its 5000 m of road.
    struct Case {
        const char* name;
        std::vector<TrackPiece> pieces;
        const char* says;
        bool walls = false;
    };
    const Case cases[] = {
        {"gap too long", {{Straight{150}}, {Kicker{15, 10}}, {Gap{80}}, {Straight{200}}}, "out of reach"},
        {"loop without run-up", {{Straight{20}}, {Loop{12}}, {Straight{50}}}, "is reached at"},
        {"kicker too steep", {{Straight{150}}, {Kicker{35, 10}}, {Gap{10}}, {Straight{200}}}, "outside the measured"},
        {"landing too short",
         {{Straight{150}}, {Kicker{25, 10}}, {Gap{20}}, {Straight{10}}, {Curve{90, 20}}, {Straight{50}}},
         "landing road"},
        {"loop too big", {{Straight{200}}, {Loop{20}}, {Straight{50}}}, "outside the measured 8..16"},
        {"loop too fast", {{Straight{200}}, {Loop{12, 40}}, {Straight{50}}}, "clean range"},
        {"hurdle blocks the road", {{Straight{50}}, {Hurdle{0, {9, 1.5f, 1}}}, {Straight{50}}}, "no room"},
        {"gap without kicker", {{Straight{50}}, {Gap{10}}, {Straight{100}}}, "without a kicker"},
        {"turn right after a loop", {{Straight{200}}, {Loop{12}}, {Curve{90, 15}}}, "too near a slower stretch"},
        {"no road at all", {}, "no road"},
        {"too many triangles", {{Straight{5000}}}, "budget", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the build so that it hears every warning, and destroyed at the end of
        // each round so that the next capture starts empty.
        LogCapture log;
        TrackDescription d = Track(c.pieces, 10.5f);
        d.walls = c.walls;
        const BuiltTrack t = BuildTrack(d);
        bool found = false;
        for (const std::string& issue : t.issues) {
            found |= issue.find(c.says) != std::string::npos;
        }
        EXPECT_TRUE(found) << (t.issues.empty() ? "no issues" : t.issues.front());
        // The log must carry the same texts as the issues, in the same order and number.
        EXPECT_EQ(log.warnings(), t.issues);
        // Faulty or not, the result is a usable track.
        EXPECT_FALSE(t.racingLine.empty());
        EXPECT_GT(t.collisionMesh->triangleCount(), 0u);
    }
    // The counterpart to the faulty designs: a sound track has to build without issues or
    // warnings.
    LogCapture log;
    EXPECT_TRUE(BuildTrack(EveryPiece()).issues.empty());
    EXPECT_TRUE(log.warnings().empty());
}

TEST(TrackBuilder, PieceOptionsPlaceMarkersOnTheLine) {
    TrackDescription d = Track({{Straight{100}, {.coins = 5, .checkpoint = true, .nitro = true}},
                                {Curve{90, 50}, {.cameraVoiceOver = 7}},
                                {Straight{100}, {.coins = 2, .checkpoint = true}}});
    d.gridSlots = 4;
    // The width of 14 gives the half width of 7 used for the checkpoint and grid checks below.
    d.roadWidth = 14;
    const BuiltTrack t = BuildTrack(d);
    ASSERT_TRUE(t.issues.empty()) << t.issues.front();
    const auto coins = MarkersOf(t, MarkerKind::Coin);
    ASSERT_EQ(coins.size(), 7u);
    for (const TrackMarker& coin : coins) {
        EXPECT_LT(DistanceToLine(t, coin.position), 1.2f);
        EXPECT_GT(DistanceToLine(t, coin.position), 0.5f) << "coins float at car height";
    }
    const auto checkpoints = MarkersOf(t, MarkerKind::CheckPoint);
    ASSERT_EQ(checkpoints.size(), 2u);
    for (const TrackMarker& m : checkpoints) {
        EXPECT_TRUE(LineCrosses(t, m));
        // Across the whole road, so no car can slip past it.
        EXPECT_TRUE(InBox(m, m.position + (m.rotation * Vector3::right()) * 7.0f));
    }
    const auto nitro = MarkersOf(t, MarkerKind::Nitro);
    ASSERT_EQ(nitro.size(), 1u);
    // The nitro marker belongs at the middle of its piece, 50 m along a straight of 100.
    EXPECT_NEAR(nitro[0].distance, 50.0f, 3.0f);
    EXPECT_LT(DistanceToLine(t, nitro[0].position), 1.2f);
    const auto cameras = MarkersOf(t, MarkerKind::CameraAngle);
    ASSERT_EQ(cameras.size(), 1u);
    // The piece asks for 7 but the marker must carry 2, so the number is not passed through
    // unchanged.
    EXPECT_EQ(cameras[0].voiceOver, 2);
    EXPECT_TRUE(LineCrosses(t, cameras[0]));

    const auto spawn = MarkersOf(t, MarkerKind::Spawn);
    ASSERT_EQ(spawn.size(), 1u);
    // The car spawns 1 m above the road, which is at 0.5.
    EXPECT_NEAR(spawn[0].position.y, 1.5f, 1e-3f);
    const auto grid = MarkersOf(t, MarkerKind::RivalSpawn);
    ASSERT_EQ(grid.size(), 4u);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // Rivals line up ahead of the player, stay at least 1.5 m inside the road's edge and keep
        // more than 4 m from the player and from one another, so no two cars start overlapping.
        EXPECT_GT(grid[i].distance, spawn[0].distance);
        EXPECT_LE(std::fabs(grid[i].lateral), 7.0f - 1.5f);
        EXPECT_GT(Vector3::Distance(grid[i].position, spawn[0].position), 4.0f);
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_GT(Vector3::Distance(grid[i].position, grid[j].position), 4.0f);
        }
    }
    const auto finish = MarkersOf(t, MarkerKind::Finish);
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_TRUE(LineCrosses(t, finish[0]));
    EXPECT_NEAR(finish[0].distance, t.finishDistance, 1.0f);
    const auto park = MarkersOf(t, MarkerKind::FinishPark);
    ASSERT_EQ(park.size(), 1u);
    // The parking spot needs road beyond the finish, so that a car can cross the line before it
    // stops.
    EXPECT_GT(park[0].distance, t.finishDistance + 5.0f);
    EXPECT_EQ(MarkersOf(t, MarkerKind::IntroCamera).size(), 3u);
}

TEST(TrackBuilder, DriveTimeFollowsTheLineFromAStandingStart) {
    const BuiltTrack straight = BuildTrack(Track({{Straight{500}}}));
    // At the top speed of 34 the 500 m would take 14.7 s. Getting there from rest must cost at
    // least 3 s more.
    EXPECT_GT(straight.driveSeconds, 500.0f / 34.0f + 3.0f);
    EXPECT_LT(straight.driveSeconds, 30.0f);
    const BuiltTrack twisty =
        BuildTrack(Track({{Straight{100}}, {Curve{180, 25}}, {Straight{100}}, {Curve{-180, 25}}, {Straight{100}}}));
    // The tracks differ in length, about 457 m against 500, so seconds per metre are compared and
    // not total times.
    EXPECT_GT(twisty.driveSeconds / twisty.finishDistance, straight.driveSeconds / straight.finishDistance);
}

} // namespace
} // namespace tolva
