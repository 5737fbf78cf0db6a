#pragma once

// How far a car flies off a kicker. The flight is the ballistic path of the car's state at the lip; the
// lip speed is fitted to flights measured with our Bullet car (15 and 25 degree kickers run up at 25 and
// 35 m/s), so it carries what the climb and the lip cost. Distances are horizontal, from the lip.

namespace tolva {

// The ramp's shape: a transition arc that bends the road up to the kicker's angle, then a straight ramp.
inline constexpr float kKickerTransitionArc = 5.0f;

// The measured box; outside it the fit is extrapolated from its nearest edge.
inline constexpr float kMeasuredKickerMinAngle = 15.0f;
inline constexpr float kMeasuredKickerMaxAngle = 25.0f;
inline constexpr float kMeasuredKickerMinSpeed = 25.0f;
inline constexpr float kMeasuredKickerMaxSpeed = 35.0f;

// A point of the kicker's profile, `along` metres of road from its foot: forward and up from the foot,
// and the road's pitch there (degrees, nose up positive).
struct KickerProfilePoint {
    float forward = 0;
    float up = 0;
    float pitchDeg = 0;
};

// `along` runs 0..length; the transition arc is kKickerTransitionArc long, or 60 % of a shorter kicker.
KickerProfilePoint KickerProfile(float angleDeg, float length, float along);

// The lip height of the kickers the flights were measured on (10 m of ramp at this angle).
float MeasuredKickerLipHeight(float angleDeg);

// The short end of the measured spread, the middle, the long end.
enum class FlightSpread { Short, Typical, Long };

struct KickerLaunch {
    float angleDeg = 15;      // the kicker's angle at its lip
    float approachSpeed = 25; // m/s at the kicker's foot
    float lipHeight = 2;      // lip above the kicker's foot, metres
    float landingDrop = 0;    // landing surface below the kicker's foot, metres (negative: above it)
};

// The speed and angle the car leaves the lip with, as the fitted ballistic path sees it.
float KickerLipSpeed(const KickerLaunch& launch, FlightSpread spread);
// Horizontal distance from the lip to where the path comes down on the landing surface.
float KickerFlightDistance(const KickerLaunch& launch, FlightSpread spread);

// The lowest approach speed in the measured 25..35 m/s whose short flight reaches `distance`; 0 when even
// 35 m/s falls short.
float KickerApproachSpeedFor(float angleDeg, float lipHeight, float landingDrop, float distance);

} // namespace tolva
