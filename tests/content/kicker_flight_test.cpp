/*
 * Checks the kicker flight model against measured jumps, then checks the rules that other code can
 * lean on between and beyond those measurements. Flight distance is tested first, because the
 * approach speed test feeds its answer back into the same distance function to prove that the gap
 * is cleared. The last test covers the ramp's shape and ties its lip height to the one the flights
 * start from. The tests share no state and can run in any order.
 */
#include "content/kicker_flight.hpp"

#include "platform/core/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tolva {
namespace {

// Takes the lip height from the angle, so a test varies only angle, speed and drop. A positive
// drop puts the landing below the level case and a negative one above it.
KickerLaunch Launch(float angle, float speed, float drop = 0.0f) {
    return {angle, speed, MeasuredKickerLipHeight(angle), drop};
}

TEST(KickerFlight, ReplaysTheMeasuredFlights) {
    struct Measured {
        float angle;
        float speed;
        float shortest;
        float longest;
    };
    // Centre-of-mass flights of the game's car off 15 and 25 degree kickers.
    const Measured cases[] = {{15, 25, 35, 36}, {15, 35, 66, 71}, {25, 25, 40, 49}, {25, 35, 89, 101}};
    for (const Measured& m : cases) {
        SCOPED_TRACE(std::to_string(m.angle) + " deg at " + std::to_string(m.speed));
        const KickerLaunch launch = Launch(m.angle, m.speed);
        EXPECT_NEAR(KickerFlightDistance(launch, FlightSpread::Short), m.shortest, 0.2f);
        EXPECT_NEAR(KickerFlightDistance(launch, FlightSpread::Long), m.longest, 0.2f);
        const float typical = KickerFlightDistance(launch, FlightSpread::Typical);
        EXPECT_GT(typical, m.shortest);
        EXPECT_LT(typical, m.longest);
        // The climb and the lip cost speed: even the short end's path leaves slower than the car came in.
        EXPECT_LT(KickerLipSpeed(launch, FlightSpread::Short), m.speed);
        EXPECT_LT(KickerLipSpeed(launch, FlightSpread::Short), KickerLipSpeed(launch, FlightSpread::Long));
    }
}

TEST(KickerFlight, FlightsGrowWithSpeedAndWithALowerLanding) {
    // The angles and speeds run past the measured 15 to 25 degrees and 25 to 35, so growth must
    // also hold outside the measured range.
    for (float angle : {12.0f, 15.0f, 20.0f, 25.0f, 28.0f}) {
        // Starts again for each angle, so the first speed only has to give a flight longer than
        // zero.
        float previous = 0.0f;
        for (float speed = 18.0f; speed <= 40.0f; speed += 2.0f) {
            SCOPED_TRACE(std::to_string(angle) + " deg at " + std::to_string(speed));
            const float level = KickerFlightDistance(Launch(angle, speed), FlightSpread::Typical);
            EXPECT_GT(level, previous);
            previous = level;
            EXPECT_GT(KickerFlightDistance(Launch(angle, speed, 5.0f), FlightSpread::Typical), level);
            EXPECT_LT(KickerFlightDistance(Launch(angle, speed, -1.0f), FlightSpread::Typical), level);
            EXPECT_LE(KickerFlightDistance(Launch(angle, speed), FlightSpread::Short), level);
            EXPECT_GE(KickerFlightDistance(Launch(angle, speed), FlightSpread::Long), level);
        }
    }
    // A landing above the path's apex is never reached; the flight ends where it would peak.
    EXPECT_GT(KickerFlightDistance(Launch(15, 25, -30.0f), FlightSpread::Typical), 0.0f);
}

TEST(KickerFlight, ApproachSpeedIsTheLowestMeasuredSpeedThatClearsTheGap) {
    struct Case {
        float angle;
        float distance;
        bool reachable;
    };
    // Reach is judged by the short end of the spread at speed 35. At 15 degrees that is about 66,
    // so 65 can be cleared and 68 cannot; at 25 degrees it is about 89, so 95 is refused although
    // the long end reaches 101.
    const Case cases[] = {{15, 20, true}, {15, 50, true}, {15, 65, true}, {15, 68, false},
                          {20, 60, true}, {25, 88, true}, {25, 95, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.angle) + " deg over " + std::to_string(c.distance));
        const float lip = MeasuredKickerLipHeight(c.angle);
        const float v = KickerApproachSpeedFor(c.angle, lip, 0.0f, c.distance);
        if (!c.reachable) {
            // Zero is the answer for a gap that no measured speed clears, hence the exact
            // comparison.
            EXPECT_EQ(v, 0.0f);
            continue;
        }
        ASSERT_GE(v, 25.0f);
        ASSERT_LE(v, 35.0f);
        EXPECT_GE(KickerFlightDistance({c.angle, v, lip, 0.0f}, FlightSpread::Short), c.distance - 0.01f);
        // At the lower bound a slower car might clear the gap too: 15 degrees over 20 gives 25,
        // where even the short flight is about 35. Only above it must 0.2 less fall short.
        if (v > 25.0f) {
            EXPECT_LT(KickerFlightDistance({c.angle, v - 0.2f, lip, 0.0f}, FlightSpread::Short), c.distance);
        }
    }
}

TEST(KickerFlight, ProfileBendsUpOverItsTransitionArc) {
    const KickerProfilePoint foot = KickerProfile(20, 10, 0);
    // The arguments are angle, length and distance along the kicker. Here the arc takes the first
    // 5 of 10, and halfway through it the pitch is half of 20 degrees.
    const KickerProfilePoint half = KickerProfile(20, 10, 2.5f);
    const KickerProfilePoint arcEnd = KickerProfile(20, 10, 5);
    const KickerProfilePoint lip = KickerProfile(20, 10, 10);
    EXPECT_EQ(foot.up, 0.0f);
    EXPECT_NEAR(foot.pitchDeg, 0.0f, 1e-4f);
    EXPECT_NEAR(half.pitchDeg, 10.0f, 1e-3f);
    EXPECT_NEAR(arcEnd.pitchDeg, 20.0f, 1e-3f);
    EXPECT_NEAR(lip.pitchDeg, 20.0f, 1e-3f);
    // Straight beyond the arc, at the kicker's angle.
    EXPECT_NEAR((lip.up - arcEnd.up) / (lip.forward - arcEnd.forward), std::tan(20.0f * Mathf::Deg2Rad), 1e-3f);
    // Holds because the measured lip height matches a kicker of length 10; changing either side
    // alone breaks the match.
    EXPECT_NEAR(MeasuredKickerLipHeight(20), lip.up, 1e-5f);
    // A short kicker bends over most of its length; readings past the lip stay at the lip.
    EXPECT_NEAR(KickerProfile(15, 4, 2.4f).pitchDeg, 15.0f, 1e-3f);
    EXPECT_EQ(KickerProfile(15, 10, 14).up, KickerProfile(15, 10, 10).up);
}

} // namespace
} // namespace tolva
