#pragma once

// A recorded run of a stunt level: the car's pose about thirty times a second on the run's clock, the
// clock at each checkpoint, the finishing time and the digest of the track it was driven on. Played back
// as the ghost of the level's best run.
//
// The ghost file, little-endian:
//   "TSGHOST\0"  magic, 8 bytes
//   u32          version (1)
//   u32          n, then n bytes: the track digest (lower-case hex)
//   f32          finishing time, seconds
//   u32          c, then c x f32: the clock at checkpoint i, or -1 where it was not passed
//   u32          p, then p x 10 f32: time, position xyz, rotation xyzw, wheel spin (degrees), steer (degrees)
//   u64          FNV-1a 64 of every byte before it
// Samples come in time order. Anything else (a short file, a wrong sum, a number that is not finite) is
// refused whole.

#include "platform/core/math.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

struct GhostPose {
    float time = 0.0f;
    Vector3 position;
    Quaternion rotation;
    // How far the wheels have rolled since the start, degrees.
    float wheelSpin = 0.0f;
    // The front wheels' steering angle, degrees, positive to the right.
    float steer = 0.0f;
};

class GhostRun {
public:
    static constexpr std::uint32_t kVersion = 1;
    // About thirty samples a second: the pose between two is interpolated.
    static constexpr float kSampleInterval = 1.0f / 30.0f;
    // An hour of samples: far beyond any level, and it keeps a damaged count from asking for gigabytes.
    static constexpr std::uint32_t kMostPoses = 3600 * 30;
    // The largest file a ghost of kMostPoses can make, with room for its header.
    static constexpr std::uintmax_t kLargestFile = std::uintmax_t{kMostPoses} * 40 + 64 * 1024;

    std::string track;
    float finishSeconds = 0.0f;
    // The run's clock at each of the level's checkpoints, by their order in the level; -1 where not passed.
    std::vector<float> checkpointTimes;
    std::vector<GhostPose> poses;

    // The pose at time t: interpolated between the samples around it, held at either end.
    GhostPose PoseAt(float t) const;
    // The clock at checkpoint i, or nothing when the run did not pass it.
    std::optional<float> CheckpointTime(std::size_t checkpoint) const;

    std::string Encode() const;
    // Refuses whatever is not a whole ghost of this version, with the reason in *error.
    static std::optional<GhostRun> Decode(std::string_view bytes, std::string* error = nullptr);
};

} // namespace tolva
