/*
 * Watches the active car each frame until its vehicle reports the finish, then latches so the
 * check runs once per component. First place starts a coroutine that plays the fanfare and lowers
 * the global time scale for a while.
 */
#include "content/finish_moment.hpp"

#include "core/game_manager.hpp"
#include "platform/core/engine.hpp"
#include "stunt/tolva_game_controller.hpp"
#include "stunt/vehicle_manager.hpp"

namespace tolva {

void FinishMoment::Update() {
    if (m_celebrated) {
        return;
    }
    const Tolva_GameController* level = Tolva_GameController::instance.get();
    const GameObject* car = level != nullptr ? level->activeCar.get() : nullptr;
    const VehicleManager* vehicle = car != nullptr ? car->GetComponent<VehicleManager>() : nullptr;
    if (vehicle == nullptr || !vehicle->isFinished) {
        return;
    }
    m_celebrated = true;
    if (GameManager::Instance().playerRank == 1) {
        StartCoroutine(Celebrate());
    }
}

Sequence FinishMoment::Celebrate() {
    if (fanfare) {
        fanfare->Play();
    }
    // Paused, or a stunt camera's own slow motion: that time scale is not ours to change.
    if (Time::timeScale() != 1.0f) {
        co_return;
    }
    Time::SetTimeScale(slowTimeScale);
    const WaitForSecondsRealtime breath{slowSeconds};
    co_await breath;
    // The wait counts real seconds; in scaled time 1.2 at 0.3 would last 4. A scale changed
    // meanwhile, by a pause for example, is left alone.
    if (Time::timeScale() == slowTimeScale) {
        Time::SetTimeScale(1.0f);
    }
}

} // namespace tolva
