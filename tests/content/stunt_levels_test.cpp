#include "content/stunt_levels.hpp"

#include "content/track_checks.hpp"
#include "platform/io/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace tolva {
namespace {

using test::DistanceToLine;
using test::InBox;
using test::LineCrosses;
using test::MarkersOf;
using test::MeshDistance;
using test::MeshFaults;
using test::OpenEdge;

// What a mode ships: GT stunts, Mega ramp, Impossible tracks, Multiplayer race.
constexpr int kLevelsOfMode[kStuntModeCount] = {12, 10, 10, 8};
constexpr int kSpecialMode = -1;

// A shipped level: `mode` kSpecialMode for the special event levels, `level` indexing those.
struct LevelRef {
    int mode;
    int level;
};

const StuntLevelData& Data(const LevelRef& r) {
    return r.mode == kSpecialMode ? SpecialLevels()[static_cast<std::size_t>(r.level)].level
                                  : StuntLevel(r.mode, r.level);
}

// The mode whose scene plays the level.
int PlayedIn(const LevelRef& r) {
    return r.mode == kSpecialMode ? SpecialLevels()[static_cast<std::size_t>(r.level)].mode : r.mode;
}

std::vector<LevelRef> AllLevels() {
    std::vector<LevelRef> all;
    for (int m = 0; m < kStuntModeCount; ++m) {
        for (int l = 0; l < StuntLevelCount(m); ++l) {
            all.push_back({m, l});
        }
    }
    for (int e = 0; e < static_cast<int>(SpecialLevels().size()); ++e) {
        all.push_back({kSpecialMode, e});
    }
    return all;
}

std::string Name(const LevelRef& r) {
    if (r.mode == kSpecialMode) {
        return "event " + std::to_string(r.level + 1) + " " + SpecialLevels()[static_cast<std::size_t>(r.level)].title;
    }
    return "mode " + std::to_string(r.mode) + " level " + std::to_string(r.level + 1);
}

// Each level is built once for all the tests here.
const BuiltTrack& Built(const LevelRef& r) {
    static std::map<std::pair<int, int>, BuiltTrack> cache;
    const auto key = std::make_pair(r.mode, r.level);
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, BuildTrack(Data(r).track)).first;
    }
    return it->second;
}

template <typename T>
int Count(const TrackDescription& d) {
    return static_cast<int>(std::count_if(d.pieces.begin(), d.pieces.end(),
                                          [](const TrackPiece& p) { return std::holds_alternative<T>(p.shape); }));
}

// Clean loops, coasting in, by radius: the lowest and highest entry speeds.
void LoopRange(float radius, float& from, float& upTo) {
    const float r[] = {8, 12, 16};
    const float lo[] = {19.5f, 24.0f, 28.0f};
    const float hi[] = {28.0f, 36.0f, 41.0f};
    const int i = radius <= 12.0f ? 0 : 1;
    const float t = std::clamp((radius - r[i]) / (r[i + 1] - r[i]), 0.0f, 1.0f);
    from = lo[i] + (lo[i + 1] - lo[i]) * t;
    upTo = hi[i] + (hi[i + 1] - hi[i]) * t;
}

// The shortest measured flight off a kicker: 15 deg 35 m at 25 m/s, 66 m at 35; 25 deg 40 m and 89 m.
// Flights grow with the square of the speed, so speeds are interpolated by their squares.
float ShortestMeasuredFlight(float angle, float speed) {
    const float s = (speed * speed - 625.0f) / (1225.0f - 625.0f);
    const float at15 = 35.0f + (66.0f - 35.0f) * s;
    const float at25 = 40.0f + (89.0f - 40.0f) * s;
    return at15 + (at25 - at15) * (angle - 15.0f) / 10.0f;
}

TEST(StuntLevels, EachModeShipsItsLevelsAndFourEventsAreForSale) {
    for (int m = 0; m < kStuntModeCount; ++m) {
        EXPECT_EQ(StuntLevelCount(m), kLevelsOfMode[m]);
    }
    EXPECT_EQ(StuntLevelCount(-1), 0);
    EXPECT_EQ(StuntLevelCount(4), 0);
    ASSERT_EQ(SpecialLevels().size(), 4u);
    std::vector<int> modes;
    for (const SpecialLevelData& event : SpecialLevels()) {
        SCOPED_TRACE(event.title);
        EXPECT_FALSE(event.title.empty());
        EXPECT_GT(event.price, 0);
        modes.push_back(event.mode);
        EXPECT_EQ(event.level.rivals > 0, event.mode == 3) << "rivals race in the race scene only";
    }
    std::sort(modes.begin(), modes.end());
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3})) << "one event a stunt mode";
}

TEST(StuntLevels, OutOfRangeLevelsGiveTheNearestOneAndSaySo) {
    std::vector<std::string> warnings;
    const Debug::LogSink previous = Debug::SetSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) {
            warnings.emplace_back(text);
        }
    });
    EXPECT_EQ(&StuntLevel(0, 70), &StuntLevel(0, 11));
    EXPECT_EQ(&StuntLevel(9, -3), &StuntLevel(3, 0));
    EXPECT_EQ(&StuntLevel(1, 1), &StuntLevel(1, 1));
    Debug::SetSink(previous);
    // One for each bad lookup, none for the good ones.
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(StuntLevels, EveryLevelBuildsCleanMeshes) {
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const BuiltTrack& t = Built(r);
        for (const std::string& issue : t.issues) {
            ADD_FAILURE() << issue;
        }
        EXPECT_TRUE(MeshFaults(*t.renderMesh).empty());
        EXPECT_TRUE(MeshFaults(*t.collisionMesh).empty());
        EXPECT_EQ(OpenEdge(*t.renderMesh), "");
        EXPECT_LT(t.collisionMesh->triangleCount(), 10000u);
    }
}

TEST(StuntLevels, RacingLinesAreContinuousAndOnTheRoad) {
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const BuiltTrack& t = Built(r);
        const MeshDistance toRoad(*t.collisionMesh, 3.0f);
        for (std::size_t i = 0; i < t.racingLine.size(); ++i) {
            const RacingLinePoint& p = t.racingLine[i];
            if (i > 0) {
                ASSERT_LE(Vector3::Distance(p.position, t.racingLine[i - 1].position), 3.0f) << "at " << p.distance;
            }
            if (!p.airborne) {
                ASSERT_LE(toRoad(p.position), 0.25f) << "off the road at " << p.distance;
            }
        }
    }
}

// The ground is a slab whose top is 5 cm under the level's ground height: a banked curve's inner edge
// that dipped below it would be cut off by the grass, kerb and all.
TEST(StuntLevels, TheRoadStaysAboveTheGroundItPassesOverBankedCurvesIncluded) {
    // Every level of the modes and every special event.
    std::vector<std::pair<std::string, const TrackDescription*>> levels;
    for (const LevelRef& r : AllLevels()) {
        levels.emplace_back(Name(r), &Data(r).track);
    }
    for (const auto& [name, description] : levels) {
        if (description->fallCatcher) {
            continue; // floating in the sky, nothing below
        }
        SCOPED_TRACE(name);
        const BuiltTrack built = BuildTrack(*description);
        const float groundTop = description->groundHeight - 0.05f;
        float lowest = 1e9f;
        float lowestAt = 0.0f;
        for (const RacingLinePoint& p : built.racingLine) {
            if (p.airborne) {
                continue;
            }
            const Vector3 centre = p.position - p.right * p.lateral;
            for (const float side : {-1.0f, 1.0f}) {
                const float y = (centre + p.right * (side * p.halfWidth)).y;
                if (y < lowest) {
                    lowest = y;
                    lowestAt = p.distance;
                }
            }
        }
        EXPECT_GE(lowest, groundTop + 0.03f) << "the road's edge is " << groundTop - lowest
                                             << " m into the ground at " << lowestAt << " m";
    }
}

TEST(StuntLevels, StuntSpeedsStayInsideWhatTheCarManages) {
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const TrackDescription& d = Data(r).track;
        const BuiltTrack& t = Built(r);
        std::vector<float> loopStarts;
        int previousPiece = -2;
        for (const RacingLinePoint& p : t.racingLine) {
            if (p.kind == PieceKind::Loop) {
                const Loop& loop = std::get<Loop>(d.pieces[static_cast<std::size_t>(p.piece)].shape);
                float from = 0;
                float upTo = 0;
                LoopRange(loop.radius, from, upTo);
                EXPECT_GE(p.targetSpeed, from);
                EXPECT_LE(p.targetSpeed, upTo);
                if (p.piece != previousPiece) {
                    loopStarts.push_back(p.distance);
                }
            }
            if (p.kind == PieceKind::Spiral) {
                EXPECT_GE(p.targetSpeed, 15.0f);
                EXPECT_LE(p.targetSpeed, 20.0f);
            }
            previousPiece = p.piece;
        }
        EXPECT_EQ(loopStarts.size(), static_cast<std::size_t>(Count<Loop>(d)));
        for (const RacingLinePoint& p : t.racingLine) {
            for (float start : loopStarts) {
                if (p.distance <= start && p.distance > start - 60.0f) {
                    EXPECT_FALSE(p.nitro) << "nitro " << start - p.distance << " m before a loop";
                }
            }
        }
    }
}

TEST(StuntLevels, EveryGapIsJumpableFromItsKicker) {
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const TrackDescription& d = Data(r).track;
        const BuiltTrack& t = Built(r);
        EXPECT_EQ(t.jumps.size(), static_cast<std::size_t>(Count<Kicker>(d)));
        for (const TrackJump& jump : t.jumps) {
            ASSERT_GE(jump.kickerPiece, 0);
            const TrackShape& before = d.pieces[static_cast<std::size_t>(jump.kickerPiece)].shape;
            ASSERT_TRUE(std::holds_alternative<Kicker>(before));
            const float angle = std::get<Kicker>(before).angleDeg;
            // Inside the measured kickers and speeds, and the shortest measured flight carries the
            // car's centre past the far edge with its rear wheels on the landing.
            EXPECT_GE(angle, 15.0f);
            EXPECT_LE(angle, 25.0f);
            EXPECT_GE(jump.approachSpeed, 25.0f);
            EXPECT_LE(jump.approachSpeed, 35.0f);
            EXPECT_GE(ShortestMeasuredFlight(angle, jump.approachSpeed), jump.gapLength + 1.5f);
            // The line reaches the kicker at that speed and holds it over the ramp.
            for (const RacingLinePoint& p : t.racingLine) {
                if (p.piece == jump.kickerPiece) {
                    EXPECT_FLOAT_EQ(p.targetSpeed, jump.approachSpeed);
                }
            }
        }
    }
}

TEST(StuntLevels, EveryLevelPlacesWhatAStuntLevelNeeds) {
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const StuntLevelData& data = Data(r);
        const BuiltTrack& t = Built(r);
        const MeshDistance toRoad(*t.collisionMesh, 3.0f);

        const auto spawn = MarkersOf(t, MarkerKind::Spawn);
        ASSERT_EQ(spawn.size(), 1u);
        EXPECT_NEAR(toRoad(spawn[0].position), 1.0f, 0.05f);

        const auto checkpoints = MarkersOf(t, MarkerKind::CheckPoint);
        EXPECT_GE(checkpoints.size(), 2u);
        EXPECT_LE(checkpoints.size(), 4u);
        const auto nitro = MarkersOf(t, MarkerKind::Nitro);
        EXPECT_GE(nitro.size(), 1u);
        EXPECT_LE(nitro.size(), 4u);
        const auto coins = MarkersOf(t, MarkerKind::Coin);
        EXPECT_GE(coins.size(), 10u);
        EXPECT_LE(coins.size(), 30u);
        const auto cameras = MarkersOf(t, MarkerKind::CameraAngle);
        EXPECT_GE(cameras.size(), 1u);
        EXPECT_LE(cameras.size(), 3u);
        const auto finish = MarkersOf(t, MarkerKind::Finish);
        ASSERT_EQ(finish.size(), 1u);
        EXPECT_EQ(MarkersOf(t, MarkerKind::FinishPark).size(), 1u);
        EXPECT_EQ(MarkersOf(t, MarkerKind::IntroCamera).size(), 3u);
        EXPECT_EQ(MarkersOf(t, MarkerKind::SpiralEnter).size(), static_cast<std::size_t>(Count<Spiral>(data.track)));
        EXPECT_EQ(MarkersOf(t, MarkerKind::SpiralExit).size(), static_cast<std::size_t>(Count<Spiral>(data.track)));

        // Triggers the car must pass through lie across the line; pickups hang on it.
        for (MarkerKind kind : {MarkerKind::CheckPoint, MarkerKind::CameraAngle, MarkerKind::Finish,
                                MarkerKind::SpiralEnter, MarkerKind::SpiralExit}) {
            for (const TrackMarker& m : MarkersOf(t, kind)) {
                EXPECT_TRUE(LineCrosses(t, m)) << "marker " << static_cast<int>(kind) << " at " << m.distance;
            }
        }
        for (const TrackMarker& m : cameras) {
            EXPECT_GE(m.voiceOver, 0);
            EXPECT_LE(m.voiceOver, 2);
        }
        for (const auto* list : {&coins, &nitro}) {
            for (const TrackMarker& m : *list) {
                EXPECT_LT(DistanceToLine(t, m.position), 1.2f) << "pickup off the line at " << m.distance;
            }
        }
        if (!t.jumps.empty()) {
            const bool coinInTheAir = std::any_of(coins.begin(), coins.end(),
                                                  [&](const TrackMarker& c) { return toRoad(c.position) > 2.5f; });
            EXPECT_TRUE(coinInTheAir);
        }
        // Nothing on the line kills the car: dead zones and hurdles stay clear of it by half a car.
        for (const TrackMarker& m : t.markers) {
            if (m.kind != MarkerKind::DeadZone && m.kind != MarkerKind::Hurdle) {
                continue;
            }
            for (const RacingLinePoint& p : t.racingLine) {
                ASSERT_FALSE(InBox(m, p.position, 1.0f)) << "the line runs into a marker at " << p.distance;
            }
        }
        // Multiplayer grids hold every rival.
        EXPECT_GE(MarkersOf(t, MarkerKind::RivalSpawn).size(), static_cast<std::size_t>(data.rivals));
    }
}

// What makes a level hard, read off its data and its built track.
struct Difficulty {
    float length = 0;     // metres to the finish
    float slack = 0;      // time budget over the drive and the stunt cameras' slow motion
    float narrowest = 0;  // metres of road
    float longestGap = 0; // metres
    int stunts = 0;       // kickers, loops, spirals, mega ramps and hurdles
    int chances = 0;
};

Difficulty DifficultyOf(const LevelRef& r) {
    const StuntLevelData& data = Data(r);
    const BuiltTrack& t = Built(r);
    Difficulty d;
    d.length = t.finishDistance;
    const float slowMotion = kCameraVolumeGameSeconds / kCameraVolumeTimeScale - kCameraVolumeGameSeconds;
    const float cameras = static_cast<float>(MarkersOf(t, MarkerKind::CameraAngle).size());
    d.slack = static_cast<float>(data.timeInSeconds) / (t.driveSeconds + cameras * slowMotion);
    d.narrowest = data.track.roadWidth;
    for (const TrackPiece& p : data.track.pieces) {
        if (const auto* n = std::get_if<Narrow>(&p.shape)) {
            d.narrowest = std::min(d.narrowest, n->width);
        }
        if (const auto* s = std::get_if<Straight>(&p.shape); s != nullptr && s->width > 0.0f) {
            d.narrowest = std::min(d.narrowest, s->width);
        }
    }
    for (const TrackJump& j : t.jumps) {
        d.longestGap = std::max(d.longestGap, j.gapLength);
    }
    d.stunts = Count<Kicker>(data.track) + Count<Loop>(data.track) + Count<Spiral>(data.track) +
               Count<MegaRamp>(data.track) + Count<Hurdle>(data.track);
    d.chances = data.survivalChances;
    return d;
}

std::string Table(int mode) {
    std::ostringstream out;
    out << "level  length  slack  narrowest  gap  stunts  chances  budget  drive\n";
    for (int l = 0; l < StuntLevelCount(mode); ++l) {
        const Difficulty d = DifficultyOf({mode, l});
        out << std::setw(5) << l + 1 << std::setw(8) << std::fixed << std::setprecision(0) << d.length << std::setw(7)
            << std::setprecision(2) << d.slack << std::setw(11) << std::setprecision(1) << d.narrowest << std::setw(5)
            << std::setprecision(0) << d.longestGap << std::setw(8) << d.stunts << std::setw(9) << d.chances
            << std::setw(8) << StuntLevel(mode, l).timeInSeconds << std::setw(7) << std::setprecision(1)
            << Built({mode, l}).driveSeconds << "\n";
    }
    return out.str();
}

TEST(StuntLevels, TimeBudgetsAreAboutOneAndAHalfDrives) {
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const float slack = DifficultyOf(r).slack;
        EXPECT_GE(slack, 1.45f) << Data(r).timeInSeconds << " s; " << Table(PlayedIn(r));
        EXPECT_LE(slack, 1.8f) << Data(r).timeInSeconds << " s; " << Table(PlayedIn(r));
        if (r.mode != kSpecialMode && r.level == 0) {
            // The first level of a mode leaves the most slack.
            EXPECT_GE(slack, 1.55f);
        }
    }
}

TEST(StuntLevels, RulesPayMoreForLaterLevels) {
    for (int m = 0; m < kStuntModeCount; ++m) {
        SCOPED_TRACE("mode " + std::to_string(m));
        int previousWin = 0;
        for (int l = 0; l < StuntLevelCount(m); ++l) {
            const StuntLevelData& d = StuntLevel(m, l);
            EXPECT_GT(d.winReward, previousWin);
            previousWin = d.winReward;
        }
    }
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const StuntLevelData& d = Data(r);
        EXPECT_GT(d.loseReward, 0);
        EXPECT_LT(d.loseReward, d.winReward);
        EXPECT_GE(d.survivalChances, 1);
        EXPECT_FALSE(d.levelInstruction.empty());
        EXPECT_FALSE(d.isKillingIncluded);
        EXPECT_FALSE(d.isObjecttiveIncluded);
    }
}

// Through a mode the tracks grow longer, the clock tighter, the road narrower, the gaps and the stunt
// count bigger and the chances fewer; never easier from one level to the next, and harder by the end.
TEST(StuntLevels, DifficultyRisesThroughEachMode) {
    for (int m = 0; m < kStuntModeCount; ++m) {
        SCOPED_TRACE("mode " + std::to_string(m) + "\n" + Table(m));
        for (int l = 1; l < StuntLevelCount(m); ++l) {
            SCOPED_TRACE("level " + std::to_string(l + 1));
            const Difficulty before = DifficultyOf({m, l - 1});
            const Difficulty now = DifficultyOf({m, l});
            EXPECT_GE(now.length, before.length);
            EXPECT_LE(now.slack, before.slack + 0.01f);
            EXPECT_LE(now.narrowest, before.narrowest);
            EXPECT_GE(now.longestGap, before.longestGap);
            EXPECT_GE(now.stunts, before.stunts);
            EXPECT_LE(now.chances, before.chances);
        }
        const Difficulty first = DifficultyOf({m, 0});
        const Difficulty last = DifficultyOf({m, StuntLevelCount(m) - 1});
        EXPECT_GE(last.length, first.length * 1.3f);
        EXPECT_LE(last.slack, first.slack - 0.1f);
        EXPECT_GT(last.stunts, first.stunts);
        if (m != 3) {
            // A race's gaps stay small: the field jumps together.
            EXPECT_GT(last.longestGap, first.longestGap);
        }
        EXPECT_LT(last.narrowest, first.narrowest);
    }
}

// A level's layout: its pieces in order, each with the way it turns. Two levels with the same layout
// would play alike whatever their lengths.
std::string Layout(const TrackDescription& d) {
    std::string layout;
    for (const TrackPiece& p : d.pieces) {
        std::visit(
            [&](const auto& shape) {
                using T = std::decay_t<decltype(shape)>;
                if constexpr (std::is_same_v<T, Straight>) {
                    layout += "S";
                } else if constexpr (std::is_same_v<T, Curve>) {
                    layout += shape.angleDeg >= 0 ? "R" : "L";
                } else if constexpr (std::is_same_v<T, Slope>) {
                    layout += shape.rise >= 0 ? "/" : "\\";
                } else if constexpr (std::is_same_v<T, Kicker>) {
                    layout += "K";
                } else if constexpr (std::is_same_v<T, MegaRamp>) {
                    layout += "M";
                } else if constexpr (std::is_same_v<T, Loop>) {
                    layout += shape.side >= 0 ? "O" : "o";
                } else if constexpr (std::is_same_v<T, Spiral>) {
                    layout += shape.turns >= 0 ? "@" : "&";
                } else if constexpr (std::is_same_v<T, Gap>) {
                    layout += "_";
                } else if constexpr (std::is_same_v<T, Narrow>) {
                    layout += "n";
                } else if constexpr (std::is_same_v<T, Hurdle>) {
                    layout += "h";
                }
            },
            p.shape);
    }
    return layout;
}

TEST(StuntLevels, NoTwoLevelsAreAlike) {
    const std::vector<LevelRef> all = AllLevels();
    for (std::size_t a = 0; a < all.size(); ++a) {
        for (std::size_t b = a + 1; b < all.size(); ++b) {
            const TrackDescription& x = Data(all[a]).track;
            const TrackDescription& y = Data(all[b]).track;
            EXPECT_NE(Layout(x), Layout(y)) << Name(all[a]) << " and " << Name(all[b]) << " share a layout";
            // And where they end up: the same layout bent the same way would finish at the same place.
            const BuiltTrack& tx = Built(all[a]);
            const BuiltTrack& ty = Built(all[b]);
            EXPECT_GT(Vector3::Distance(tx.end.position - x.start.position, ty.end.position - y.start.position), 5.0f)
                << Name(all[a]) << " and " << Name(all[b]) << " end at the same place";
        }
    }
}

// No road runs through another: points of the line far apart along it are far apart in space too,
// except a loop's own decks; and ground-level roads stay on the ground the level lays under them.
TEST(StuntLevels, RoadsNeverRunIntoEachOther) {
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const StuntLevelData& data = Data(r);
        const BuiltTrack& t = Built(r);
        const std::vector<RacingLinePoint>& line = t.racingLine;
        bool reported = false;
        for (std::size_t i = 0; i < line.size() && !reported; i += 2) {
            const RacingLinePoint& p = line[i];
            if (!data.track.fallCatcher) {
                EXPECT_LT(std::max(std::fabs(p.position.x), std::fabs(p.position.z)), 1400.0f)
                    << "off the ground at " << p.distance;
            }
            for (std::size_t j = i + 1; j < line.size() && !reported; j += 2) {
                const RacingLinePoint& q = line[j];
                if (q.distance - p.distance < 60.0f || p.kind == PieceKind::Loop || q.kind == PieceKind::Loop) {
                    continue;
                }
                const Vector3 d = q.position - p.position;
                const float across = std::sqrt(d.x * d.x + d.z * d.z);
                // A loop's exit road runs beside its entry, edge to edge; roads that overlap have met.
                if (std::fabs(d.y) < 6.0f && across < p.halfWidth + q.halfWidth) {
                    ADD_FAILURE() << "the road at " << p.distance << " m (piece " << p.piece
                                  << ") runs into the road at " << q.distance << " m (piece " << q.piece << "), "
                                  << across << " m apart across and " << std::fabs(d.y) << " m in height";
                    reported = true;
                }
            }
        }
    }
}

TEST(StuntLevels, ModesHaveTheirOwnCharacter) {
    const auto heights = [](const BuiltTrack& t, float& lo, float& hi) {
        lo = 1e9f;
        hi = -1e9f;
        for (const RacingLinePoint& p : t.racingLine) {
            lo = std::min(lo, p.position.y);
            hi = std::max(hi, p.position.y);
        }
    };
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const StuntLevelData& data = Data(r);
        const BuiltTrack& t = Built(r);
        float lo = 0;
        float hi = 0;
        heights(t, lo, hi);
        switch (PlayedIn(r)) {
        case 0:
            // GT: a ground-level course of some 600 metres to a mile, never climbing far.
            EXPECT_LT(lo, data.track.groundHeight + 1.0f);
            EXPECT_LT(hi, 40.0f);
            EXPECT_GE(t.finishDistance, 600.0f);
            EXPECT_LE(t.finishDistance, 1700.0f);
            break;
        case 1: {
            // Mega ramp: a drop of 30 m or more and a jump of 40 m or more.
            float biggestDrop = 0.0f;
            for (const TrackPiece& p : data.track.pieces) {
                if (const auto* ramp = std::get_if<MegaRamp>(&p.shape)) {
                    biggestDrop = std::max(biggestDrop, ramp->dropHeight);
                }
            }
            EXPECT_GE(biggestDrop, 30.0f);
            EXPECT_GE(DifficultyOf(r).longestGap, 40.0f);
            EXPECT_TRUE(data.track.fallCatcher);
            break;
        }
        case 2:
            // Impossible: floating in the sky, narrow stretches over dead zones, hurdles and gaps.
            EXPECT_GE(lo - data.track.groundHeight, 100.0f);
            EXPECT_FALSE(data.track.supports);
            EXPECT_TRUE(data.track.fallCatcher);
            if (r.mode != kSpecialMode) {
                EXPECT_GE(Count<Narrow>(data.track), 1);
                EXPECT_GE(Count<Hurdle>(data.track), 1);
                EXPECT_GT(MarkersOf(t, MarkerKind::DeadZone).size(),
                          static_cast<std::size_t>(Count<Narrow>(data.track)));
            }
            EXPECT_GE(Count<Gap>(data.track), 1);
            break;
        case 3:
            // Multiplayer: wide walled road and a grid for its rivals.
            EXPECT_GE(data.track.roadWidth, 12.0f);
            EXPECT_TRUE(data.track.walls);
            EXPECT_GE(data.rivals, 3);
            EXPECT_LE(data.rivals, 5);
            break;
        }
    }
}

// Time along the line for a driver keeping `pace` of the target speed, except where the line holds a
// stunt's speed.
float LapSeconds(const BuiltTrack& t, float pace) {
    float seconds = 0.0f;
    for (std::size_t i = 1; i < t.racingLine.size() && t.racingLine[i].distance <= t.finishDistance; ++i) {
        const RacingLinePoint& p = t.racingLine[i];
        const float v = p.fixedSpeed ? p.targetSpeed : p.targetSpeed * pace;
        seconds += (p.distance - t.racingLine[i - 1].distance) / std::max(v, 1.0f);
    }
    return seconds;
}

TEST(StuntLevels, RivalsGetFasterThroughTheRaces) {
    float previous = 0.0f;
    int previousRivals = 0;
    std::vector<LevelRef> races;
    for (int l = 0; l < StuntLevelCount(3); ++l) {
        races.push_back({3, l});
    }
    for (const LevelRef& r : AllLevels()) {
        if (r.mode == kSpecialMode && PlayedIn(r) == 3) {
            races.push_back(r);
        }
    }
    float previousMargin = 1.0f;
    for (const LevelRef& r : races) {
        SCOPED_TRACE(Name(r));
        const StuntLevelData& race = Data(r);
        EXPECT_LE(race.rivalPace, 1.0f);
        EXPECT_FALSE(race.isTimeBased);
        const BuiltTrack& t = Built(r);
        const float clean = LapSeconds(t, 1.0f);
        const float rivals = LapSeconds(t, race.rivalPace);
        // What the rivals give away to a clean drive, as a share of it: less with every race.
        const float margin = (rivals - clean) / clean;
        // The player starts at the back of the grid, a couple of rows behind.
        const float gridDeficit = 3.0f;
        if (r.mode != kSpecialMode) {
            EXPECT_GT(race.rivalPace, previous);
            EXPECT_GE(race.rivals, previousRivals);
            EXPECT_LT(margin, previousMargin);
            previous = race.rivalPace;
            previousRivals = race.rivals;
            previousMargin = margin;
        }
        if (r.mode != kSpecialMode && r.level == 0) {
            EXPECT_GT(rivals, clean + gridDeficit) << "a clean drive must win the first race";
        } else if (r.mode == kSpecialMode || 2 * r.level >= StuntLevelCount(3)) {
            EXPECT_LT(rivals, clean + gridDeficit + 0.05f * clean) << "the later races are won with nitro";
        }
        // And the line gives the nitro somewhere to pay.
        EXPECT_TRUE(
            std::any_of(t.racingLine.begin(), t.racingLine.end(), [](const RacingLinePoint& p) { return p.nitro; }));
    }
}

} // namespace
} // namespace tolva
