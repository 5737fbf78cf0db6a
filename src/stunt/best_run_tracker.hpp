#pragma once

// Times a stunt level's run and keeps the best one. The run's clock starts when play starts and runs in
// game time (a slow-motion stunt camera slows it with the car), through crashes and respawns, until the
// finish. While it runs the car's pose is recorded; a win that beats the level's best time keeps the new
// time and the recording as the level's ghost. When the level has a ghost (and ghosts are switched on),
// it rides along as a see-through car, and each checkpoint shows the gap to it.
//
// Sits on the level controller's object, after the controller, which tells it when play starts and when
// the level is won; the player's vehicle tells it of checkpoints.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"
#include "stunt/ghost_run.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolva {

class GhostCar;
class WheelCollider;

class BestRunTracker : public Component {
public:
    // The tracker of the running level.
    static inline Ref<BestRunTracker> instance;

    // --- configured ---
    // The HUD's gap to the ghost at the last checkpoint.
    Ref<Text> gapText;
    // The run's time on the result panels: "NEW BEST 0:41.2", or the time beside the best.
    Ref<Text> levelCompleteTime;
    Ref<Text> gameCompleteTime;
    // Real seconds a gap stays on the HUD.
    float gapShownFor = 2.5f;
    Color aheadColor = Color::FromBytes(92, 214, 60);
    Color behindColor = Color::FromBytes(235, 64, 52);

    // --- runtime ---
    struct CheckpointGap {
        int checkpoint = 0; // by order in the level
        float gap = 0.0f;   // seconds behind the ghost; negative when ahead
    };
    // Every gap shown in this run, in order.
    std::vector<CheckpointGap> gaps;

    // --- lifecycle ---
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;
    void Refs(RefVisitor& v) override;

    // --- operations ---
    // Play starts: the clock runs from here.
    void StartClock();
    // The player's vehicle passed a checkpoint of the level.
    void CheckpointPassed(const Transform& checkpoint);
    // The level is won: the clock stops and a beaten best is kept with its ghost.
    void RunFinished();

    // The run's clock, seconds of game time since play started.
    float clock() const { return m_clock; }
    const std::string& levelKey() const { return m_key; }
    const std::string& trackDigest() const { return m_track; }
    // The best time of the level before this run, if there was one.
    std::optional<double> previousBest() const { return m_best; }
    // The run just won beat the best (or was the first).
    bool newBest() const { return m_newBest; }
    bool finished() const { return m_finished; }
    // The ghost riding along, or null when the level has none or ghosts are off.
    GhostCar* ghost() const;
    // The run being recorded.
    const GhostRun& recording() const { return m_recording; }

    // A digest of a level's layout: every collider of the level (shape, mesh, trigger or solid, tag, pose)
    // and the spawn pose. A level built differently gives another digest, so its old ghost is not replayed.
    static std::string TrackDigest(const GameObject& level, const Transform* spawn);

private:
    void LoadBest();
    void Record();
    void ShowGap(float gap);
    Sequence HideGapLater();

    std::string m_key;
    std::string m_track;
    std::optional<double> m_best;
    std::shared_ptr<const GhostRun> m_ghostRun;
    Ref<GhostCar> m_ghost;
    // The level's checkpoints in creation order: a checkpoint's index is its place here.
    RefList<Transform> m_checkpoints;
    std::vector<Ref<WheelCollider>> m_wheels;
    GhostRun m_recording;
    float m_clock = 0.0f;
    float m_nextSample = 0.0f;
    float m_wheelSpin = 0.0f;
    bool m_running = false;
    bool m_finished = false;
    bool m_newBest = false;
};

} // namespace tolva
