/*
 * Turns the state of a running stunt level into printed messages, one for each event. Watch polls
 * the level, the finish animation, the ghost tracker and the result panels, and compares what it
 * finds with members that remember what was already told, so a state that lasts many frames is
 * printed once. LevelStarted clears that memory and has to run before the first Watch of a new
 * level, or coins and deaths would be counted from the last one. WhereOnTheLine keeps no state and
 * also serves the log of the view watch.
 */
#include "autoplay_stunt.hpp"

#include "content/racing_line.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/text.hpp"
#include "core/run_records.hpp"
#include "stunt/best_run_tracker.hpp"
#include "stunt/coins_pickup.hpp"
#include "stunt/ghost_car.hpp"
#include "stunt/finish_animation.hpp"
#include "stunt/tolva_game_controller.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolva {

namespace {

// Flushing after each line keeps the messages already told when the output goes to a pipe or a
// file and the run is killed.
void Say(const std::string& line) {
    std::printf("autoplay: %s\n", line.c_str());
    std::fflush(stdout);
}

std::string TextOf(const Ref<Text>& text) {
    return text ? text->text : std::string();
}

// An object switched on under a hidden parent does not count as shown, and neither does an empty
// reference.
bool Shown(const Ref<GameObject>& object) {
    return object && object->activeInHierarchy();
}

// What the result card says of the run's time, and where a new best went.
std::string RunTime(bool won) {
    const BestRunTracker* tracker = BestRunTracker::instance.get();
    if (!won || tracker == nullptr || !tracker->finished()) {
        return {};
    }
    const std::string card = TextOf(tracker->levelCompleteTime);
    // The files are told by name without their folder, so the message does not depend on where the
    // data is kept.
    if (tracker->newBest()) {
        return "; \"" + card + "\", ghost and best time kept in " +
               RunRecords::GhostPath(tracker->levelKey()).filename().string() + " and " +
               RunRecords::bestTimesPath().filename().string();
    }
    return "; \"" + card + "\"";
}

} // namespace

std::string WhereOnTheLine(const Tolva_GameController& level) {
    const RacingLine* line = FindObjectOfType<RacingLine>();
    if (line == nullptr || line->points.empty() || !level.activeCar) {
        return "";
    }
    // The points are in the line's own space, so the car is brought there once instead of moving
    // each point to the world.
    const Vector3 car = line->transform()->InverseTransformPoint(level.activeCar->transform()->position());
    const RacingLinePoint* nearest = &line->points.front();
    for (const RacingLinePoint& p : line->points) {
        // Squared distances sort like real ones and need no root. With two points equally near,
        // the earlier one on the line stays.
        if ((p.position - car).sqrMagnitude() < (nearest->position - car).sqrMagnitude()) {
            nearest = &p;
        }
    }
    // Indexed by the point's kind without a bounds check, so the names must follow the order of
    // that enumeration, and a new kind needs its name here too.
    static const char* const kinds[] = {"straight", "curve",  "slope",  "kicker", "mega ramp",
                                        "loop",     "spiral", "flight", "narrow", "run-out"};
    // Starts with a blank so that it can be appended to a message. A distance of 412.7, piece 8
    // and kind 7 give " at 412 m, piece 9 (flight)".
    return " at " + std::to_string(static_cast<int>(nearest->distance)) + " m, piece " +
           std::to_string(nearest->piece + 1) + " (" + kinds[static_cast<int>(nearest->kind)] + ")";
}

void StuntLevelNarrator::LevelStarted() {
    m_stunt = false;
    m_finishCamerasSeen.clear();
    // WatchOutcome subtracts this from the coins held at the end, so it must be read before the
    // level pays anything.
    m_coinsAtStart = SaveData::Instance().Coins;
    m_deaths = 0;
    m_outcomeTold = false;
    m_ghostTold = false;
    m_gapsTold = 0;
}

void StuntLevelNarrator::Watch() {
    // WatchStunts and WatchOutcome dereference the controller without asking again; this check is
    // what lets them.
    if (!Tolva_GameController::instance) {
        return;
    }
    WatchStunts();
    WatchFinishCameras();
    WatchGhost();
    WatchOutcome();
}

void StuntLevelNarrator::WatchGhost() {
    const BestRunTracker* tracker = BestRunTracker::instance.get();
    if (tracker == nullptr) {
        return;
    }
    if (!m_ghostTold && tracker->ghost() != nullptr && tracker->ghost()->run) {
        m_ghostTold = true;
        Say("the ghost of the best run (" + RunRecords::FormatRunTime(tracker->ghost()->run->finishSeconds) +
            ", from " + RunRecords::GhostPath(tracker->levelKey()).filename().string() + ") rides along");
    }
    // m_gapsTold is the count told and also the index of the next gap, so several gaps added since
    // the last look come out in order. This relies on the list only growing during a level.
    for (; m_gapsTold < tracker->gaps.size(); ++m_gapsTold) {
        const BestRunTracker::CheckpointGap& gap = tracker->gaps[m_gapsTold];
        const std::string shown = tracker->gapText ? tracker->gapText->text : std::string();
        // Nearness to zero is tested before the sign: -0.04 is level, -0.3 is ahead and 0.3 is
        // behind.
        Say("checkpoint " + std::to_string(gap.checkpoint + 1) + ": " + shown + " against the ghost (" +
            (std::fabs(gap.gap) < 0.05f ? "level" : gap.gap < 0.0f ? "ahead" : "behind") + ")");
    }
}

void StuntLevelNarrator::WatchStunts() {
    const Tolva_GameController& level = *Tolva_GameController::instance;
    const bool stunt = GameManager::Instance().isStunt;
    // Only the change from off to on is told; a second slow motion is told again because m_stunt
    // drops in between.
    if (stunt && !m_stunt) {
        // The camera volume shows its caption in the same notice that starts the slow motion.
        const std::string caption = TextOf(level.gameplay_UI.voiceOverText);
        Say("stunt camera in slow motion, voice-over \"" + caption + "\"");
    }
    m_stunt = stunt;
    if (level.deadCount > m_deaths) {
        m_deaths = level.deadCount;
        Say("the car crashed" + WhereOnTheLine(level) + "; respawn " + std::to_string(m_deaths));
    }
}

void StuntLevelNarrator::WatchFinishCameras() {
    const FinishAnimation* finish = FindObjectOfType<FinishAnimation>();
    if (finish == nullptr) {
        return;
    }
    auto tell = [this](const std::vector<Ref<GameObject>>& cams, const char* reel) {
        for (const Ref<GameObject>& cam : cams) {
            // Both reels share one list of names, so a camera switched off and on again is not
            // repeated.
            if (Shown(cam) && std::find(m_finishCamerasSeen.begin(), m_finishCamerasSeen.end(), cam->name) ==
                                  m_finishCamerasSeen.end()) {
                m_finishCamerasSeen.push_back(cam->name);
                Say(std::string("finish camera ") + cam->name + " (" + reel + ")");
            }
        }
    };
    tell(finish->victoryCams, "victory");
    tell(finish->defeatCams, "defeat");
}

void StuntLevelNarrator::WatchOutcome() {
    const Tolva_GameController& level = *Tolva_GameController::instance;
    const Gameplay_UI& ui = level.gameplay_UI;
    const bool won = Shown(ui.levelCompletePanel) || Shown(ui.gameCompletePanel);
    const bool lost = Shown(ui.levelFailPanel);
    // The first frame with a result panel tells the outcome; with no panel up the level is still
    // being driven.
    if (m_outcomeTold || (!won && !lost)) {
        return;
    }
    m_outcomeTold = true;
    // A coin really picked up has lost its model; the counter is what the level itself shows.
    int placed = 0;
    int picked = 0;
    for (CoinsPickup* coin : FindObjectsOfType<CoinsPickup>()) {
        ++placed;
        // The coin's first child is its model. A coin without children counts as placed but never
        // as picked.
        Transform* model = coin->transform()->childCount() > 0 ? coin->transform()->GetChild(0) : nullptr;
        picked += model != nullptr && !model->gameObject()->activeSelf() ? 1 : 0;
    }
    // The rewarded interstitial pays the win reward twice before the panel comes.
    const char* doubled = level.rewardedInterShown ? " (the reward doubled by a video)" : "";
    // With 500 coins at the start and 1700 now, this says "paid 1200 coins".
    Say(std::string("level ") + (won ? "won" : "lost") + "; paid " +
        std::to_string(SaveData::Instance().Coins - m_coinsAtStart) + " coins" + doubled + "; clock " +
        TextOf(ui.levelTime) +
        "; coins picked " + std::to_string(picked) + " of " + std::to_string(placed) + "; counter " +
        TextOf(level.coinsText) + "; deaths " + std::to_string(level.deadCount) + RunTime(won));
}

} // namespace tolva
