/*
 * Times a run, records it and compares it with the stored best. Start loads the best time and
 * ghost under the level's key and layout digest; StartClock then opens the run, and without a key
 * it never opens. FixedUpdate records and advances m_clock, which also places the ghost in Update
 * and gives the checkpoint splits, so the three share one time line. RunFinished closes the run
 * once and stores time and recording if they beat the best.
 */
#include "stunt/best_run_tracker.hpp"

#include "core/game_manager.hpp"
#include "core/run_records.hpp"
#include "core/tags.hpp"
#include "core/tolva_save_load.hpp"
#include "platform/core/engine.hpp"
#include "platform/graphics/mesh.hpp"
#include "platform/io/background_writer.hpp"
#include "platform/io/file_io.hpp"
#include "platform/io/log.hpp"
#include "platform/kits/vehicle/wheel_collider.hpp"
#include "platform/physics/collider.hpp"
#include "stunt/ghost_car.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace tolva {

namespace {

// Game seconds the ghost stays at the line after its finish before it leaves the road to the player.
constexpr float kGhostLingers = 1.5f;
// A best must be beaten by more than the clock's own grain to count: a tie keeps the old ghost.
constexpr float kBeatBy = 0.001f;

// Collects values as raw bytes for hashing. Floats go in by bit pattern, so even the smallest
// change of a coordinate gives different bytes.
class DigestBytes {
public:
    void Float(float v) { Raw(std::bit_cast<std::uint32_t>(v)); }
    void Vector(const Vector3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Rotation(const Quaternion& q) {
        Float(q.x);
        Float(q.y);
        Float(q.z);
        Float(q.w);
    }
    void Raw(std::uint32_t v) { m_bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
    // The length goes first so that the end of a text cannot be confused with the data after it.
    void Text(std::string_view s) {
        Raw(static_cast<std::uint32_t>(s.size()));
        m_bytes.append(s);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// "-0.8 s" ahead of the ghost, "+1.3 s" behind it; a gap that rounds to nothing has no sign.
std::string SignedSeconds(float gap) {
    if (std::fabs(gap) < 0.05f) {
        return "0.0 s";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f s", static_cast<double>(gap));
    return text;
}

void Show(const Ref<Text>& label, const std::string& value) {
    if (label) {
        label->text = value;
    }
}

} // namespace

void BestRunTracker::Awake() {
    if (!instance) {
        instance = this;
    }
    if (gapText) {
        gapText->gameObject()->SetActive(false);
    }
}

void BestRunTracker::Start() {
    LoadBest();
}

void BestRunTracker::FixedUpdate() {
    const Tolva_GameController* level = Tolva_GameController::instance.get();
    if (!m_running || m_finished || level == nullptr || level->IsLevelOver()) {
        return;
    }
    // Recording comes before the clock moves on, so the first pose of a run is stamped 0.
    Record();
    m_clock += Time::fixedDeltaTime();
}

void BestRunTracker::Update() {
    GhostCar* riding = ghost();
    if (riding == nullptr) {
        return;
    }
    riding->ShowAt(m_clock);
    // A ghost that finished at 40.0 is hidden once the clock passes 41.5. The clock stands still
    // after the player's own finish, so a slower ghost stops where it was.
    if (m_ghostRun && m_clock > m_ghostRun->finishSeconds + kGhostLingers) {
        riding->gameObject()->SetActive(false);
    }
}

void BestRunTracker::OnDestroy() {
    if (instance.get() == this) {
        instance = nullptr;
    }
}

void BestRunTracker::Refs(RefVisitor& v) {
    v(gapText, levelCompleteTime, gameCompleteTime, m_ghost, m_checkpoints, m_wheels);
}

void BestRunTracker::LoadBest() {
    const Tolva_GameController* level = Tolva_GameController::instance.get();
    const GameManager& session = GameManager::Instance();
    if (level == nullptr) {
        return;
    }
    const Gameplay_Level_Props& props = level->CurrentLevelOrNone();
    m_key = RunRecords::LevelKey(session.currentMode, level->currentLevel, session.selectedSpecialLevel);
    if (m_key.empty() || !props.gameLevel) {
        // An empty key is what keeps StartClock from starting, and with it recording, splits and
        // saving for this level.
        m_key.clear();
        return;
    }
    m_track = TrackDigest(*props.gameLevel, props.spawnPoint.get());
    m_recording.track = m_track;
    m_best = RunRecords::BestTime(m_key, m_track);

    for (Collider* trigger : FindObjectsOfType<Collider>()) {
        if (trigger->CompareTag(Tags::checkPointTag)) {
            m_checkpoints.emplace_back(trigger->transform());
        }
    }
    // -1 marks a checkpoint not yet passed; CheckpointPassed takes any time from 0 up as already
    // set.
    m_recording.checkpointTimes.assign(m_checkpoints.size(), -1.0f);
    if (level->activeCar) {
        for (WheelCollider* wheel : level->activeCar->GetComponentsInChildren<WheelCollider>()) {
            m_wheels.emplace_back(wheel);
        }
    }

    const std::filesystem::path path = RunRecords::GhostPath(m_key);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return;
    }
    // A file far larger than any ghost is not read into memory to find that out.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    const std::optional<std::string> bytes = !ec && size <= GhostRun::kLargestFile ? ReadFile(path) : std::nullopt;
    std::string error = ec || size > GhostRun::kLargestFile ? "is far too large for a ghost" : "cannot be read";
    std::optional<GhostRun> run = bytes ? GhostRun::Decode(*bytes, &error) : std::nullopt;
    // The ghost's path comes from the key alone, so a level whose layout has changed still finds
    // its old file here; the digest tells them apart.
    if (run && run->track != m_track) {
        run.reset();
        error = "was recorded on another layout of the level";
    }
    if (!run) {
        RunRecords::SetAside(path, error);
        return;
    }
    // A best-times file lost or set aside leaves the ghost's own time as the one to beat.
    if (!m_best || run->finishSeconds < *m_best) {
        // The lower of the two times counts: a stored 41.2 with a ghost of 40.9 makes 40.9 the
        // time to beat.
        m_best = run->finishSeconds;
    }
    m_ghostRun = std::make_shared<const GhostRun>(std::move(*run));
    if (RunRecords::GhostsEnabled() && level->activeCar) {
        m_ghost = GhostCar::Create(*level->activeCar, m_ghostRun);
    }
}

void BestRunTracker::StartClock() {
    if (m_running || m_key.empty()) {
        return;
    }
    m_running = true;
    m_clock = 0.0f;
    m_nextSample = 0.0f;
}

void BestRunTracker::Record() {
    const Tolva_GameController* level = Tolva_GameController::instance.get();
    const GameObject* car = level != nullptr ? level->activeCar.get() : nullptr;
    float steer = 0.0f;
    // Takes the wheel turned furthest either way and keeps its sign: angles of -20, -18, 0 and 0
    // record -20.
    for (const Ref<WheelCollider>& wheel : m_wheels) {
        if (wheel && std::fabs(wheel->steerAngle) > std::fabs(steer)) {
            steer = wheel->steerAngle;
        }
    }
    // The spin adds up on each call, also when no pose is due, because poses may be sampled less
    // often than steps run. At 500 rpm a step of 0.02 s adds 60 degrees.
    if (!m_wheels.empty() && m_wheels.front()) {
        // Revolutions a minute to degrees over one step.
        m_wheelSpin = std::fmod(m_wheelSpin + m_wheels.front()->rpm() * 6.0f * Time::fixedDeltaTime(), 360.0f);
    }
    // A run longer than a ghost may hold keeps its first hour, which is all a ghost file reads back.
    if (car == nullptr || m_clock + 1e-4f < m_nextSample || m_recording.poses.size() >= GhostRun::kMostPoses) {
        // The small tolerance absorbs rounding in the summed clock; without it a sample due now
        // could slip to the next step.
        return;
    }
    // Moves on from the due time and not from the clock, so late samples do not shift the ones
    // after them.
    m_nextSample += GhostRun::kSampleInterval;
    const Transform* pose = car->transform();
    m_recording.poses.push_back({m_clock, pose->position(), pose->rotation(), m_wheelSpin, steer});
}

void BestRunTracker::CheckpointPassed(const Transform& checkpoint) {
    if (!m_running || m_finished) {
        return;
    }
    const auto it = std::find_if(m_checkpoints.begin(), m_checkpoints.end(),
                                 [&checkpoint](const Ref<Transform>& t) { return t.get() == &checkpoint; });
    if (it == m_checkpoints.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(it - m_checkpoints.begin());
    // After a respawn the car passes its checkpoint again; the split is the first pass.
    if (m_recording.checkpointTimes[index] >= 0.0f) {
        return;
    }
    // The split is stored before the ghost is looked at, so the recording has its checkpoint times
    // even when there is no ghost to compare with.
    m_recording.checkpointTimes[index] = m_clock;
    if (!m_ghostRun || !RunRecords::GhostsEnabled()) {
        return;
    }
    if (const std::optional<float> ghostTime = m_ghostRun->CheckpointTime(index)) {
        // Passing at 12.3 where the ghost passed at 13.1 gives -0.8, which is ahead.
        const float gap = m_clock - *ghostTime;
        gaps.push_back({static_cast<int>(index), gap});
        ShowGap(gap);
    }
}

void BestRunTracker::ShowGap(float gap) {
    if (!gapText) {
        return;
    }
    gapText->text = SignedSeconds(gap);
    gapText->color = gap <= 0.0f ? aheadColor : behindColor;
    gapText->gameObject()->SetActive(true);
    // The countdown of an earlier gap must be stopped first. With 2.5 s on show and a second gap 2
    // s after the first, the old countdown would hide the new text after half a second.
    StopCoroutine("HideGapLater");
    StartCoroutine("HideGapLater", HideGapLater());
}

// Waits in real time, so a slow-motion camera does not stretch the display. The label is tested
// again afterwards because it may have gone during the wait.
Sequence BestRunTracker::HideGapLater() {
    const WaitForSecondsRealtime shown{gapShownFor};
    co_await shown;
    if (gapText) {
        gapText->gameObject()->SetActive(false);
    }
}

void BestRunTracker::RunFinished() {
    if (!m_running || m_finished) {
        return;
    }
    Record();
    m_finished = true;
    m_recording.finishSeconds = m_clock;
    const std::string time = RunRecords::FormatRunTime(m_clock);
    // With a best of 41.200 a run of 41.1995 does not count, while 41.198 does. m_best keeps its
    // old value here, so previousBest() still answers with the time before this run.
    m_newBest = !m_best || m_clock < *m_best - kBeatBy;
    std::string shown;
    if (m_newBest) {
        shown = "NEW BEST " + time;
        RunRecords::SetBestTime(m_key, m_track, m_clock);
        const std::filesystem::path path = RunRecords::GhostPath(m_key);
        // The recording is encoded before the call, and the callback holds its own copy of the
        // path, so neither depends on this component staying alive until the write is done.
        BackgroundWriter::Shared().Replace(path, m_recording.Encode(), [path](bool written) {
            if (!written) {
                Debug::LogError("Ghost not saved --> " + path.string());
            }
        });
    } else {
        shown = "TIME " + time + "   BEST " + RunRecords::FormatRunTime(*m_best);
    }
    Show(levelCompleteTime, shown);
    Show(gameCompleteTime, shown);
}

GhostCar* BestRunTracker::ghost() const {
    return m_ghost.get();
}

// Times and ghosts are stored with this digest. Changing which fields go in, or their order, gives
// existing levels a new digest, and their stored ghosts are then set aside as belonging to another
// layout.
std::string BestRunTracker::TrackDigest(const GameObject& level, const Transform* spawn) {
    DigestBytes bytes;
    for (const Collider* collider : level.GetComponentsInChildren<Collider>(true)) {
        const GameObject* owner = collider->gameObject();
        const Transform* t = owner->transform();
        const detail::ShapeDesc shape = collider->shapeDesc();
        bytes.Text(owner->tag);
        // Two flags share one word: an active trigger gives 3, an active solid collider 2.
        // Inactive colliders are part of the digest too.
        bytes.Raw((collider->isTrigger ? 1u : 0u) | (owner->activeSelf() ? 2u : 0u));
        bytes.Raw(static_cast<std::uint32_t>(shape.kind));
        bytes.Vector(t->position());
        bytes.Rotation(t->rotation());
        bytes.Vector(t->localScale());
        bytes.Vector(shape.center);
        bytes.Vector(shape.size);
        bytes.Float(shape.radius);
        bytes.Float(shape.height);
        bytes.Raw(static_cast<std::uint32_t>(shape.direction));
        if (shape.mesh != nullptr) {
            // Counts go ahead of the vertices and of each submesh's indices, so moving an index
            // from one submesh to the next changes the bytes.
            bytes.Raw(static_cast<std::uint32_t>(shape.mesh->vertices.size()));
            for (const Vector3& v : shape.mesh->vertices) {
                bytes.Vector(v);
            }
            for (const std::vector<std::uint32_t>& submesh : shape.mesh->submeshes) {
                bytes.Raw(static_cast<std::uint32_t>(submesh.size()));
                for (std::uint32_t index : submesh) {
                    bytes.Raw(index);
                }
            }
        }
    }
    if (spawn != nullptr) {
        bytes.Vector(spawn->position());
        bytes.Rotation(spawn->rotation());
    }
    return Tolva_SaveLoad::HashGenerator(bytes.bytes());
}

} // namespace tolva
