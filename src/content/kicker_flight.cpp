/*
 * Predicts how far a car flies off a kicker and, the other way round, how fast it must approach to
 * cover a distance. Measured flights are turned into speed factors by fitting a plain ballistic
 * path to them, with the lip height taken from the kicker's profile. Predictions interpolate those
 * factors by angle and speed and put the resulting lip speed back into the same ballistic formula.
 * The factors are the only shared state: computed on first use, then only read.
 */
#include "content/kicker_flight.hpp"

#include "platform/core/math.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolva {
namespace {

// In metres per second squared, so lengths here are metres and speeds metres per second.
constexpr float kGravity = 9.81f;
// The measured flights came off kickers of about this length; the fit replays them on our own profile.
constexpr float kFitKickerLength = 10.0f;

struct MeasuredFlight {
    float angleDeg;
    float speed;
    float shortest;
    float longest;
};

// Centre-of-mass flights onto the level of the kicker's foot, measured with the game's car.
constexpr std::array<MeasuredFlight, 4> kMeasured{{
    {15.0f, 25.0f, 35.0f, 36.0f},
    {15.0f, 35.0f, 66.0f, 71.0f},
    {25.0f, 25.0f, 40.0f, 49.0f},
    {25.0f, 35.0f, 89.0f, 101.0f},
}};

// Horizontal speed times the time until the path has dropped by `fall` below the lip; a negative
// fall means a higher landing. With 25 m/s, 15 degrees and no fall the result is about 31.9 m.
float BallisticDistance(float lipSpeed, float angleDeg, float fall) {
    const float a = angleDeg * Mathf::Deg2Rad;
    const float vx = lipSpeed * std::cos(a);
    const float vy = lipSpeed * std::sin(a);
    // A landing above the path's apex is never reached; the flight then ends where it would peak.
    const float disc = std::max(0.0f, vy * vy + 2.0f * kGravity * fall);
    return vx * (vy + std::sqrt(disc)) / kGravity;
}

float LipHeight(float angleDeg, float length) {
    return KickerProfile(angleDeg, length, length).up;
}

// The share of the approach speed that the ballistic path must leave the lip with to fly `distance`.
float FitSpeedFactor(float angleDeg, float speed, float distance) {
    // The flights were measured down to the level of the kicker's foot, so the drop equals the lip
    // height.
    const float fall = LipHeight(angleDeg, kFitKickerLength);
    float lo = 0.3f;
    float hi = 1.5f;
    // Distance grows with speed, so halving the bracket closes in on the factor; 40 rounds are
    // beyond float precision. A factor outside 0.3 to 1.5 would end at the nearer limit.
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (BallisticDistance(mid * speed, angleDeg, fall) < distance) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5f * (lo + hi);
}

struct SpeedFactors {
    // [angle 15/25][speed 25/35]
    float shortest[2][2];
    float longest[2][2];
};

const SpeedFactors& Factors() {
    static const SpeedFactors factors = [] {
        SpeedFactors f{};
        for (const MeasuredFlight& m : kMeasured) {
            // The lower measured angle or speed gives index 0, the higher one 1, so the flight at
            // 25 degrees and 35 m/s fills [1][1].
            const int ai = m.angleDeg > kMeasuredKickerMinAngle ? 1 : 0;
            const int si = m.speed > kMeasuredKickerMinSpeed ? 1 : 0;
            f.shortest[ai][si] = FitSpeedFactor(m.angleDeg, m.speed, m.shortest);
            f.longest[ai][si] = FitSpeedFactor(m.angleDeg, m.speed, m.longest);
        }
        return f;
    }();
    return factors;
}

// Blends along speed first, then along angle. At 20 degrees and 30 m/s both weights are 0.5 and
// the result is the mean of all four entries.
float Bilinear(const float (&table)[2][2], float angleDeg, float speed) {
    const float ta = Mathf::InverseLerp(kMeasuredKickerMinAngle, kMeasuredKickerMaxAngle, angleDeg);
    const float ts = Mathf::InverseLerp(kMeasuredKickerMinSpeed, kMeasuredKickerMaxSpeed, speed);
    const float low = Mathf::Lerp(table[0][0], table[0][1], ts);
    const float high = Mathf::Lerp(table[1][0], table[1][1], ts);
    return Mathf::Lerp(low, high, ta);
}

} // namespace

KickerProfilePoint KickerProfile(float angleDeg, float length, float along) {
    const float angle = std::max(0.0f, angleDeg) * Mathf::Deg2Rad;
    // The curved foot takes at most 60 % of the length, so a short kicker still ends in a straight
    // ramp.
    const float arc = std::min(kKickerTransitionArc, 0.6f * std::max(length, 0.0f));
    const float s = Mathf::Clamp(along, 0.0f, std::max(length, 0.0f));
    // Without a slope or a curve the radius below would be zero or a division by zero, so the
    // profile is flat.
    if (angle < 1e-4f || arc < 1e-4f) {
        return {s, 0.0f, 0.0f};
    }
    // Chosen so that the slope reaches the full angle just where the arc ends; the straight part
    // then continues without a kink.
    const float radius = arc / angle;
    if (s <= arc) {
        const float a = s / radius;
        return {radius * std::sin(a), radius * (1.0f - std::cos(a)), a * Mathf::Rad2Deg};
    }
    const float rest = s - arc;
    return {radius * std::sin(angle) + rest * std::cos(angle),
            radius * (1.0f - std::cos(angle)) + rest * std::sin(angle), angleDeg};
}

float MeasuredKickerLipHeight(float angleDeg) {
    return LipHeight(angleDeg, kFitKickerLength);
}

float KickerLipSpeed(const KickerLaunch& launch, FlightSpread spread) {
    const SpeedFactors& f = Factors();
    const float shortest = Bilinear(f.shortest, launch.angleDeg, launch.approachSpeed);
    const float longest = Bilinear(f.longest, launch.angleDeg, launch.approachSpeed);
    float factor = 0.5f * (shortest + longest);
    if (spread == FlightSpread::Short) {
        factor = shortest;
    } else if (spread == FlightSpread::Long) {
        factor = longest;
    }
    // A negative approach speed counts as standing still.
    return factor * std::max(0.0f, launch.approachSpeed);
}

float KickerFlightDistance(const KickerLaunch& launch, FlightSpread spread) {
    return BallisticDistance(KickerLipSpeed(launch, spread), launch.angleDeg, launch.lipHeight + launch.landingDrop);
}

// Uses the short end of the spread, so even the weakest predicted flight covers the distance.
// Returns 0 if the highest measured speed is not enough, and never a positive speed below the
// lowest measured one.
float KickerApproachSpeedFor(float angleDeg, float lipHeight, float landingDrop, float distance) {
    const auto flight = [&](float speed) {
        return KickerFlightDistance({angleDeg, speed, lipHeight, landingDrop}, FlightSpread::Short);
    };
    if (flight(kMeasuredKickerMaxSpeed) < distance) {
        return 0.0f;
    }
    if (flight(kMeasuredKickerMinSpeed) >= distance) {
        return kMeasuredKickerMinSpeed;
    }
    float lo = kMeasuredKickerMinSpeed;
    float hi = kMeasuredKickerMaxSpeed;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (flight(mid) < distance) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // The upper bound has passed the distance test at every step, while the midpoint might fall
    // just short.
    return hi;
}

} // namespace tolva
