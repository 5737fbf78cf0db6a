// The ghost file: what is written reads back the same, the pose between samples follows the run, and
// whatever is not a whole ghost of this version is refused with a reason.

#include "stunt/ghost_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tolva::test {
namespace {

// A car driving a quarter circle of radius 50 m at 30 m/s, sampled as the game samples it.
GhostRun QuarterCircle() {
    GhostRun run;
    // Sixteen characters, which the fixed offsets further down count on: another length would move
    // the fields after the digest.
    run.track = "0123456789abcdef";
    // The negative entry stands for a checkpoint that was not passed.
    run.checkpointTimes = {1.25f, -1.0f, 2.5f};
    const float duration = 0.5f * 3.14159265f * 50.0f / 30.0f;
    for (float t = 0.0f; t <= duration; t += GhostRun::kSampleInterval) {
        const float angle = t * 30.0f / 50.0f;
        GhostPose pose;
        pose.time = t;
        pose.position = {50.0f - 50.0f * std::cos(angle), 0.5f, 50.0f * std::sin(angle)};
        pose.rotation = Quaternion::Euler(0.0f, angle * 57.2957795f, 0.0f);
        pose.wheelSpin = std::fmod(t * 30.0f / 0.35f * 57.2957795f, 360.0f);
        pose.steer = 8.0f;
        run.poses.push_back(pose);
    }
    // The finish is the last sample's time, which can fall a little short of the computed duration
    // because the loop moves in whole sample steps.
    run.finishSeconds = run.poses.back().time;
    return run;
}

TEST(GhostRun, ReadsBackWhatWasWritten) {
    const GhostRun run = QuarterCircle();
    std::string error;
    const std::optional<GhostRun> back = GhostRun::Decode(run.Encode(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->track, run.track);
    EXPECT_EQ(back->finishSeconds, run.finishSeconds);
    EXPECT_EQ(back->checkpointTimes, run.checkpointTimes);
    ASSERT_EQ(back->poses.size(), run.poses.size());
    for (std::size_t i = 0; i < run.poses.size(); ++i) {
        EXPECT_EQ(back->poses[i].time, run.poses[i].time);
        EXPECT_EQ(back->poses[i].position, run.poses[i].position);
        // Only the angle between the two rotations is bounded; the other pose fields must come
        // back exactly.
        EXPECT_LT(Quaternion::Angle(back->poses[i].rotation, run.poses[i].rotation), 0.01f);
        EXPECT_EQ(back->poses[i].wheelSpin, run.poses[i].wheelSpin);
        EXPECT_EQ(back->poses[i].steer, run.poses[i].steer);
    }
    EXPECT_EQ(back->CheckpointTime(0), std::optional<float>(1.25f));
    EXPECT_FALSE(back->CheckpointTime(1)) << "a checkpoint the run did not pass has no time";
    EXPECT_FALSE(back->CheckpointTime(7));
}

TEST(GhostRun, PoseBetweenSamplesStaysOnThePath) {
    const GhostRun run = QuarterCircle();
    // Half-way between samples, where interpolation is furthest from a sample.
    for (float t = 0.5f * GhostRun::kSampleInterval; t < run.finishSeconds; t += 0.37f) {
        const float angle = t * 30.0f / 50.0f;
        const Vector3 truth{50.0f - 50.0f * std::cos(angle), 0.5f, 50.0f * std::sin(angle)};
        const GhostPose pose = run.PoseAt(t);
        // A straight chord of length c strays from the arc by about c * c / (8 * 50), so 5 cm
        // leaves room for a chord of about 4.5 m, or 0.15 s of driving.
        EXPECT_LT(Vector3::Distance(pose.position, truth), 0.05f) << "at " << t;
        EXPECT_LT(Quaternion::Angle(pose.rotation, Quaternion::Euler(0.0f, angle * 57.2957795f, 0.0f)), 0.5f);
    }
    // Before the start and after the finish the ghost holds its end poses.
    EXPECT_EQ(run.PoseAt(-3.0f).position, run.poses.front().position);
    EXPECT_EQ(run.PoseAt(run.finishSeconds + 10.0f).position, run.poses.back().position);
    EXPECT_EQ(GhostRun{}.PoseAt(1.0f).position, Vector3::zero()) << "an empty run has a harmless pose";
}

void PutF32(std::string& bytes, std::size_t at, float value) {
    // Overwrites four bytes in place, in the machine's own byte order; the file keeps its length
    // as long as at + 4 does not pass the end.
    bytes.replace(at, 4, reinterpret_cast<const char*>(&value), 4);
}

// Offsets in the file written by QuarterCircle(): magic 8, version 4, digest length 4, digest 16.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kFinishAt = 8 + 4 + 4 + 16;

// A file whose sum is made right again after a change, so the check behind the sum is what refuses it.
std::string Resummed(std::string bytes) {
    // This is 64-bit FNV-1a over everything but the last eight bytes, which hold the sum itself.
    // It has to match what Encode() writes, and the input needs at least eight bytes or the loop
    // bound wraps round.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < bytes.size() - 8; ++i) {
        // Without the unsigned cast a byte of 0x80 or more would be sign-extended and disturb the
        // upper bits of the hash.
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 0x100000001b3ull;
    }
    for (int i = 0; i < 8; ++i) {
        // The sum is stored low byte first: i = 0 takes bits 0 to 7, i = 7 takes bits 56 to 63.
        bytes[bytes.size() - 8 + static_cast<std::size_t>(i)] = static_cast<char>((hash >> (8 * i)) & 0xffu);
    }
    return bytes;
}

// One way to spoil a good file: apply gets its own copy to change, and reason is a piece of the
// message Decode() must give.
struct Damage {
    const char* what;
    std::function<std::string(std::string)> apply;
    const char* reason;
};

TEST(GhostRun, RefusesWhatIsNotAWholeGhostOfThisVersion) {
    const std::string good = QuarterCircle().Encode();
    const Damage cases[] = {
        {"an empty file", [](std::string) { return std::string(); }, "is not a ghost file"},
        {"another kind of file", [](std::string) { return std::string("{\"format\": \"tolva-best-times\"}"); },
         "is not a ghost file"},
        {"cut after the magic", [](std::string b) { return b.substr(0, 10); }, "is cut short"},
        {"cut in the poses", [](std::string b) { return b.substr(0, b.size() / 2); }, "check sum"},
        {"one byte short", [](std::string b) { return b.substr(0, b.size() - 1); }, "check sum"},
        {"a flipped bit", [](std::string b) { b[b.size() / 2] ^= 0x10; return b; }, "check sum"},
        {"an older version",
         [](std::string b) {
             // The sum is not renewed here, so getting "version 0" shows that the version is
             // looked at before the sum.
             b.replace(kVersionAt, 1, 1, static_cast<char>(0));
             return b;
         },
         "version 0"},
        {"a finishing time that is not a number",
         [](std::string b) {
             PutF32(b, kFinishAt, std::nanf(""));
             return Resummed(b);
         },
         "no finishing time"},
        {"a pose list longer than the file",
         [](std::string b) {
             const std::size_t count = kFinishAt + 4 + 4 + 3 * 4;
             // Third byte of the four-byte pose count. Stored low byte first, 0x7f there stands
             // for 0x7f0000, or 8,323,072 poses, far more than the file holds.
             b.replace(count + 2, 1, 1, static_cast<char>(0x7f));
             return Resummed(b);
         },
         "list of poses"},
        {"a rotation that is not a rotation",
         [](std::string b) {
             const std::size_t firstPose = kFinishAt + 4 + 4 + 3 * 4 + 4;
             // A pose starts with its time and three position floats, so floats 4 to 7 are the
             // rotation: bytes 72 to 87 of the file. With all four at zero it has no length and
             // cannot be normalised.
             for (std::size_t k = 4; k < 8; ++k) {
                 PutF32(b, firstPose + 4 * k, 0.0f);
             }
             return Resummed(b);
         },
         "not a rotation"},
    };
    for (const Damage& c : cases) {
        std::string error;
        EXPECT_FALSE(GhostRun::Decode(c.apply(good), &error)) << c.what;
        // Finding the reason in the message makes sure the file was refused by the intended check
        // and not by an earlier one.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(GhostRun, RefusesPosesOutOfTimeOrder) {
    GhostRun run = QuarterCircle();
    // Encode() writes the swapped samples as they are and sums them, so the sum holds and the time
    // order is what gets the file refused.
    std::swap(run.poses[3], run.poses[4]);
    std::string error;
    EXPECT_FALSE(GhostRun::Decode(run.Encode(), &error));
    EXPECT_NE(error.find("out of time order"), std::string::npos) << error;
}

} // namespace
} // namespace tolva::test
