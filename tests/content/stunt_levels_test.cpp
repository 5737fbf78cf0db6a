#include "content/stunt_levels.hpp"

#include "content/track_checks.hpp"
#include "platform/io/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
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

constexpr int kLevelsPerMode = 3;

struct LevelRef {
    int mode;
    int level;
};

std::vector<LevelRef> AllLevels() {
    std::vector<LevelRef> all;
    for (int m = 0; m < kStuntModeCount; ++m) {
        for (int l = 0; l < StuntLevelCount(m); ++l) {
            all.push_back({m, l});
        }
    }
    return all;
}

std::string Name(const LevelRef& r) {
    return "mode " + std::to_string(r.mode) + " level " + std::to_string(r.level + 1);
}

// Each level is built once for all the tests here.
const BuiltTrack& Built(const LevelRef& r) {
    static std::map<std::pair<int, int>, BuiltTrack> cache;
    const auto key = std::make_pair(r.mode, r.level);
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, BuildTrack(StuntLevel(r.mode, r.level).track)).first;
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

TEST(StuntLevels, FourModesOfThreeLevels) {
    for (int m = 0; m < kStuntModeCount; ++m) {
        EXPECT_EQ(StuntLevelCount(m), kLevelsPerMode);
    }
    EXPECT_EQ(StuntLevelCount(-1), 0);
    EXPECT_EQ(StuntLevelCount(4), 0);
}

TEST(StuntLevels, OutOfRangeLevelsGiveTheNearestOneAndSaySo) {
    std::vector<std::string> warnings;
    const Debug::LogSink previous = Debug::SetSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) {
            warnings.emplace_back(text);
        }
    });
    EXPECT_EQ(&StuntLevel(0, 7), &StuntLevel(0, 2));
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
    std::vector<std::pair<std::string, const TrackDescription*>> levels;
    for (const LevelRef& r : AllLevels()) {
        levels.emplace_back(Name(r), &StuntLevel(r.mode, r.level).track);
    }
    for (const SpecialLevelData& special : SpecialLevels()) {
        levels.emplace_back(special.title, &special.level.track);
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
        const TrackDescription& d = StuntLevel(r.mode, r.level).track;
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
        const TrackDescription& d = StuntLevel(r.mode, r.level).track;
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
        const StuntLevelData& data = StuntLevel(r.mode, r.level);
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

TEST(StuntLevels, TimeBudgetsAreAboutOneAndAHalfDrives) {
    const float slowMotion = kCameraVolumeGameSeconds / kCameraVolumeTimeScale - kCameraVolumeGameSeconds;
    for (const LevelRef& r : AllLevels()) {
        SCOPED_TRACE(Name(r));
        const StuntLevelData& data = StuntLevel(r.mode, r.level);
        const BuiltTrack& t = Built(r);
        const float cameras = static_cast<float>(MarkersOf(t, MarkerKind::CameraAngle).size());
        const float drive = t.driveSeconds + cameras * slowMotion;
        const float ratio = static_cast<float>(data.timeInSeconds) / drive;
        EXPECT_GE(ratio, 1.45f) << data.timeInSeconds << " s for a " << drive << " s drive";
        EXPECT_LE(ratio, 1.8f) << data.timeInSeconds << " s for a " << drive << " s drive";
        if (r.level == 0) {
            // The first level of a mode leaves the most slack.
            EXPECT_GE(ratio, 1.55f);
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
            EXPECT_GT(d.loseReward, 0);
            EXPECT_LT(d.loseReward, d.winReward);
            EXPECT_GE(d.survivalChances, 1);
            EXPECT_FALSE(d.levelInstruction.empty());
            EXPECT_FALSE(d.isKillingIncluded);
            EXPECT_FALSE(d.isObjecttiveIncluded);
        }
    }
}

TEST(StuntLevels, FirstLevelsAreTheEasiest) {
    const auto stunts = [](const TrackDescription& d) {
        return Count<Kicker>(d) + Count<Loop>(d) + Count<Spiral>(d) + Count<MegaRamp>(d) + Count<Hurdle>(d);
    };
    for (int m = 0; m < kStuntModeCount; ++m) {
        SCOPED_TRACE("mode " + std::to_string(m));
        const TrackDescription& first = StuntLevel(m, 0).track;
        for (int l = 1; l < StuntLevelCount(m); ++l) {
            EXPECT_LE(stunts(first), stunts(StuntLevel(m, l).track));
            EXPECT_LE(Built({m, 0}).driveSeconds, Built({m, l}).driveSeconds);
        }
    }
}

TEST(StuntLevels, ModesHaveTheirOwnCharacter) {
    for (int l = 0; l < kLevelsPerMode; ++l) {
        SCOPED_TRACE("level " + std::to_string(l + 1));
        const auto heights = [](const BuiltTrack& t, float& lo, float& hi) {
            lo = 1e9f;
            hi = -1e9f;
            for (const RacingLinePoint& p : t.racingLine) {
                lo = std::min(lo, p.position.y);
                hi = std::max(hi, p.position.y);
            }
        };
        float lo = 0;
        float hi = 0;

        // GT: a ground-level course of some 600 to 900 metres.
        const BuiltTrack& gt = Built({0, l});
        heights(gt, lo, hi);
        EXPECT_LT(lo, StuntLevel(0, l).track.groundHeight + 1.0f);
        EXPECT_LT(hi, 30.0f);
        EXPECT_GE(gt.finishDistance, 600.0f);
        EXPECT_LE(gt.finishDistance, 950.0f);

        // Mega ramp: a drop of 30 m or more and a jump of 40 m or more.
        const TrackDescription& mega = StuntLevel(1, l).track;
        float biggestDrop = 0.0f;
        for (const TrackPiece& p : mega.pieces) {
            if (const auto* ramp = std::get_if<MegaRamp>(&p.shape)) {
                biggestDrop = std::max(biggestDrop, ramp->dropHeight);
            }
        }
        EXPECT_GE(biggestDrop, 30.0f);
        float longest = 0.0f;
        for (const TrackJump& j : Built({1, l}).jumps) {
            longest = std::max(longest, j.gapLength);
        }
        EXPECT_GE(longest, 40.0f);
        EXPECT_TRUE(mega.fallCatcher);

        // Impossible: floating in the sky, narrow stretches over dead zones, hurdles and gaps.
        const TrackDescription& sky = StuntLevel(2, l).track;
        const BuiltTrack& impossible = Built({2, l});
        heights(impossible, lo, hi);
        EXPECT_GE(lo - sky.groundHeight, 100.0f);
        EXPECT_FALSE(sky.supports);
        EXPECT_TRUE(sky.fallCatcher);
        EXPECT_GE(Count<Narrow>(sky), 1);
        EXPECT_GE(Count<Hurdle>(sky), 1);
        EXPECT_GE(Count<Gap>(sky), 1);
        EXPECT_GT(MarkersOf(impossible, MarkerKind::DeadZone).size(), static_cast<std::size_t>(Count<Narrow>(sky)));

        // Multiplayer: wide walled road and a grid for its rivals.
        const StuntLevelData& race = StuntLevel(3, l);
        EXPECT_GE(race.track.roadWidth, 12.0f);
        EXPECT_TRUE(race.track.walls);
        EXPECT_GE(race.rivals, 3);
        EXPECT_LE(race.rivals, 5);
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
    for (int l = 0; l < kLevelsPerMode; ++l) {
        SCOPED_TRACE("level " + std::to_string(l + 1));
        const StuntLevelData& race = StuntLevel(3, l);
        EXPECT_GT(race.rivalPace, previous);
        EXPECT_LE(race.rivalPace, 1.0f);
        previous = race.rivalPace;
        EXPECT_FALSE(race.isTimeBased);
        const BuiltTrack& t = Built({3, l});
        const float clean = LapSeconds(t, 1.0f);
        const float rivals = LapSeconds(t, race.rivalPace);
        // The player starts at the back of the grid, a couple of rows behind.
        const float gridDeficit = 3.0f;
        if (l == 0) {
            EXPECT_GT(rivals, clean + gridDeficit) << "a clean drive must win the first race";
        } else {
            EXPECT_LT(rivals, clean + gridDeficit + 0.05f * clean) << "later races are won with nitro";
        }
        // And the line gives the nitro somewhere to pay.
        EXPECT_TRUE(
            std::any_of(t.racingLine.begin(), t.racingLine.end(), [](const RacingLinePoint& p) { return p.nitro; }));
    }
}

} // namespace
} // namespace tolva
