/*
 * Samples a recorded run at a given time and converts runs to and from a byte string. Encode
 * writes the fields through Writer and closes with a hash of all that came before; Decode checks
 * the magic, version and hash, then reads the same fields in the same order through Reader. Decode
 * fills a local run, so a refusal hands back nothing rather than a half-read run. PoseAt relies on
 * the poses being in time order, which Decode enforces.
 */
#include "stunt/ghost_run.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace tolva {

namespace {

constexpr char kMagic[8] = {'T', 'S', 'G', 'H', 'O', 'S', 'T', '\0'};
// One for time, three for position, four for rotation, then wheel spin and steer. Encode's list
// and Decode's indices both have to agree with it.
constexpr std::size_t kFloatsPerPose = 10;
constexpr std::uint32_t kMostCheckpoints = 1024;
constexpr std::uint32_t kLongestDigest = 128;

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // The unsigned type matters: a signed char holding 0xff would widen to 64 set bits and change
    // the hash.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

class Writer {
public:
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Shifting puts the low byte first whatever the host's byte order: 0x01020304 is
            // stored as 04 03 02 01.
            m_bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
        }
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            m_bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
        }
    }
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void Bytes(std::string_view bytes) { m_bytes.append(bytes); }
    std::string& bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool U32(std::uint32_t& v) {
        // The position moves only after such a check, so it never passes the end and left() cannot
        // wrap below zero.
        if (left() < 4) {
            return false;
        }
        v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        }
        m_at += 4;
        return true;
    }
    bool U64(std::uint64_t& v) {
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        // The low half comes first because Writer::U64 writes the low bytes first.
        if (!U32(lo) || !U32(hi)) {
            return false;
        }
        v = (static_cast<std::uint64_t>(hi) << 32) | lo;
        return true;
    }
    bool F32(float& v) {
        std::uint32_t bits = 0;
        if (!U32(bits)) {
            return false;
        }
        v = std::bit_cast<float>(bits);
        // A NaN or infinity fails just like a short read, so callers need only one test.
        return std::isfinite(v);
    }
    bool Bytes(std::size_t n, std::string_view& out) {
        if (left() < n) {
            return false;
        }
        // This is a view into the caller's buffer, not a copy, so Decode turns the track into its
        // own string.
        out = m_bytes.substr(m_at, n);
        m_at += n;
        return true;
    }
    std::size_t left() const { return m_bytes.size() - m_at; }
    std::size_t at() const { return m_at; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

std::optional<GhostRun> Refuse(std::string* error, std::string why) {
    if (error != nullptr) {
        *error = std::move(why);
    }
    return std::nullopt;
}

} // namespace

GhostPose GhostRun::PoseAt(float t) const {
    if (poses.empty()) {
        return {};
    }
    if (t <= poses.front().time) {
        return poses.front();
    }
    if (t >= poses.back().time) {
        return poses.back();
    }
    // The two early returns leave t strictly between the first and last times, so this is neither
    // begin() nor end(), and the sample before it exists. In ordered poses a.time <= t < b.time.
    const auto after =
        std::upper_bound(poses.begin(), poses.end(), t, [](float time, const GhostPose& p) { return time < p.time; });
    const GhostPose& b = *after;
    const GhostPose& a = *(after - 1);
    const float span = b.time - a.time;
    // Samples at 1.00 and 1.04 with t = 1.01 give k = 0.25, a quarter of the way from a to b.
    const float k = span > 0.0f ? (t - a.time) / span : 1.0f;
    GhostPose pose;
    pose.time = t;
    pose.position = Vector3::LerpUnclamped(a.position, b.position, k);
    pose.rotation = Quaternion::Slerp(a.rotation, b.rotation, k);
    // The spin is a running total that does not wrap at 360, so plain interpolation is right:
    // halfway from 350 to 370 is 360, not a turn backwards.
    pose.wheelSpin = a.wheelSpin + (b.wheelSpin - a.wheelSpin) * k;
    pose.steer = a.steer + (b.steer - a.steer) * k;
    return pose;
}

std::optional<float> GhostRun::CheckpointTime(std::size_t checkpoint) const {
    if (checkpoint >= checkpointTimes.size() || checkpointTimes[checkpoint] < 0.0f) {
        return std::nullopt;
    }
    return checkpointTimes[checkpoint];
}

std::string GhostRun::Encode() const {
    Writer out;
    out.Bytes(std::string_view(kMagic, sizeof kMagic));
    out.U32(kVersion);
    out.U32(static_cast<std::uint32_t>(track.size()));
    out.Bytes(track);
    out.F32(finishSeconds);
    out.U32(static_cast<std::uint32_t>(checkpointTimes.size()));
    for (float t : checkpointTimes) {
        out.F32(t);
    }
    out.U32(static_cast<std::uint32_t>(poses.size()));
    for (const GhostPose& p : poses) {
        for (float v : {p.time, p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z,
                        p.rotation.w, p.wheelSpin, p.steer}) {
            out.F32(v);
        }
    }
    // The hash is taken before U64 appends it, so it covers everything but itself.
    out.U64(Fnv1a(out.bytes()));
    return std::move(out.bytes());
}

std::optional<GhostRun> GhostRun::Decode(std::string_view bytes, std::string* error) {
    Reader in(bytes);
    std::string_view magic;
    if (!in.Bytes(sizeof kMagic, magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) {
        return Refuse(error, "is not a ghost file");
    }
    std::uint32_t version = 0;
    if (!in.U32(version)) {
        return Refuse(error, "is cut short");
    }
    // Tested before the sum, so a file of another version is named as such even if its layout ends
    // differently.
    if (version != kVersion) {
        return Refuse(error, "is a ghost of version " + std::to_string(version) + ", this game reads version " +
                                 std::to_string(kVersion));
    }
    // The sum goes first: a damaged file is told as damaged, not by whichever number broke first.
    if (bytes.size() < in.at() + 8) {
        return Refuse(error, "is cut short");
    }
    // At least 20 bytes are left here, 12 of header and 8 of sum, so the subtraction cannot wrap.
    Reader sum(bytes.substr(bytes.size() - 8));
    std::uint64_t stored = 0;
    sum.U64(stored);
    if (stored != Fnv1a(bytes.substr(0, bytes.size() - 8))) {
        return Refuse(error, "is damaged or cut short (its check sum does not match)");
    }
    Reader body(bytes.substr(0, bytes.size() - 8));
    // Skips the header already checked; magic is reused only to receive the unwanted view.
    body.Bytes(in.at(), magic);

    GhostRun run;
    std::uint32_t count = 0;
    std::string_view track;
    if (!body.U32(count) || count == 0 || count > kLongestDigest || !body.Bytes(count, track)) {
        return Refuse(error, "has no track digest");
    }
    run.track = std::string(track);
    if (!body.F32(run.finishSeconds) || run.finishSeconds <= 0.0f) {
        return Refuse(error, "has no finishing time");
    }
    // The bytes must be there before the resize, so the list never grows beyond what the file
    // holds.
    if (!body.U32(count) || count > kMostCheckpoints || body.left() < std::size_t{count} * 4) {
        return Refuse(error, "has a damaged checkpoint list");
    }
    run.checkpointTimes.resize(count);
    for (float& t : run.checkpointTimes) {
        if (!body.F32(t)) {
            return Refuse(error, "has a checkpoint time that is not a number");
        }
    }
    // The poses must fill the rest exactly: a count of 2 needs 80 bytes left, and extra bytes are
    // refused too.
    if (!body.U32(count) || count == 0 || count > GhostRun::kMostPoses ||
        body.left() != std::size_t{count} * kFloatsPerPose * 4) {
        return Refuse(error, "has a damaged list of poses");
    }
    run.poses.resize(count);
    float previous = -1.0f;
    for (GhostPose& p : run.poses) {
        float v[kFloatsPerPose];
        for (float& f : v) {
            if (!body.F32(f)) {
                return Refuse(error, "has a pose that is not a number");
            }
        }
        // The test below is on the squared length: a length of 1.004 gives about 1.008 and passes,
        // while 1.01 gives 1.0201 and is refused. Normalising then removes the small error that
        // passed.
        const Quaternion q{v[4], v[5], v[6], v[7]};
        // A stored rotation is a unit quaternion; one far from it is damage that no normalising should hide.
        if (std::fabs(Quaternion::Dot(q, q) - 1.0f) > 0.01f) {
            return Refuse(error, "has a pose whose rotation is not a rotation");
        }
        p = GhostPose{v[0], {v[1], v[2], v[3]}, Quaternion::Normalize(q), v[8], v[9]};
        // Equal times are allowed; only a step back is refused.
        if (p.time < previous) {
            return Refuse(error, "has poses out of time order");
        }
        previous = p.time;
    }
    return run;
}

} // namespace tolva
