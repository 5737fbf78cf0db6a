#pragma once

namespace tolva {

// Unit factors shared by the vehicle code of both the stunt levels and the endless run.
struct VehicleUtils {
    static constexpr float ToKiloNewtons = 0.001f;
    static constexpr float ToRPM = 9.549296f;
    static constexpr float ToKmh = 3.6f;
    static constexpr float ToMph = 2.2369354f;
    // km/h to m/s; speeds in km/h are divided or multiplied by it.
    static constexpr float ToMetersPerSecs = 1.0f / ToKmh;
};

} // namespace tolva
