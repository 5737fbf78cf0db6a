#include "stunt/tolva_offer_wall.hpp"

#include "core/reward_receiver.hpp"
#include "core/tolva_ads_manager.hpp"
#include "platform/animation/animator.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/log.hpp"
#include "stunt/tolva_game_controller.hpp"

namespace tolva {

namespace {

using RewardType = Rewarded_Videos_Properties::RewardType;

// What the screen in the scene pays for this kind of reward, asked now: the first screen that pays.
BoundAction ScreenReward(OfferWallRewardKind kind) {
    for (RewardReceiver* screen : FindObjectsOfType<RewardReceiver>()) {
        if (BoundAction action = screen->OfferWallReward(kind)) {
            return action;
        }
    }
    return {};
}

} // namespace

void Tolva_OfferWall::Start() {
    SetupOfferWalls();
    StartCoroutine(CheckVideoAvailability());
}

void Tolva_OfferWall::SetupOfferWalls() {
    for (std::size_t i = 0; i < videosProperties.size(); ++i) {
        Button* button = videosProperties[i].AdVideoBtn.get();
        if (button == nullptr) {
            continue;
        }
        // The button can outlive this panel's component, so the press goes through a handle.
        button->onClick.AddListener([self = Ref<Tolva_OfferWall>(this), index = static_cast<int>(i)] {
            if (self) {
                self->ShowRewardedVideo(index);
            }
        });
    }
}

Sequence Tolva_OfferWall::CheckVideoAvailability() {
    co_await WaitForSecondsRealtime{1.0};
    isVideo = Tolva_AdsManager::IsVideoAvailable();
}

void Tolva_OfferWall::ShowRewardedVideo(int _Index) {
    rewardIndex = _Index;
    if (isVideo) {
        // The screen's part of the reward is bound now, to what the player saw when pressing.
        BoundAction screen;
        if (_Index >= 0 && static_cast<std::size_t>(_Index) < videosProperties.size()) {
            switch (videosProperties[static_cast<std::size_t>(_Index)].rewardType) {
            case RewardType::coinsBoost:
                screen = ScreenReward(OfferWallRewardKind::coinsBoost);
                break;
            case RewardType::rewardItem:
                screen = ScreenReward(OfferWallRewardKind::rewardItem);
                break;
            default:
                break;
            }
        }
        Tolva_AdsManager::ShowRewardedVideo(BoundAction(this, [this, _Index, screen] {
            rewardIndex = _Index;
            m_screenReward = screen;
            RewardedVideoCompleted();
        }));
        return;
    }
    if (_Index < 0 || static_cast<std::size_t>(_Index) >= videosProperties.size()) {
        return;
    }
    if (Button* button = videosProperties[static_cast<std::size_t>(_Index)].AdVideoBtn.get()) {
        if (auto* animator = button->GetComponentInChildren<Animator>()) {
            animator->Play("NoVideoAnim");
        }
    }
}

void Tolva_OfferWall::RewardedVideoCompleted() {
    if (rewardIndex < 0 || static_cast<std::size_t>(rewardIndex) >= videosProperties.size()) {
        Debug::LogWarning("Offer wall: no offer " + std::to_string(rewardIndex) + " to reward");
        return;
    }
    switch (videosProperties[static_cast<std::size_t>(rewardIndex)].rewardType) {
    case RewardType::coinsBoost:
        if (auto* controller = FindObjectOfType<Tolva_GameController>()) {
            controller->DoubleYourReward();
            DisableOfferWalls();
        }
        PayScreen(OfferWallRewardKind::coinsBoost);
        break;
    case RewardType::revivePlayer:
        if (auto* controller = FindObjectOfType<Tolva_GameController>()) {
            controller->RevivePlayer();
            // The player drives on, so the panel goes; the offer itself stays for a later loss.
            if (controller->gameplay_UI.revivePanel) {
                controller->gameplay_UI.revivePanel->SetActive(false);
            }
        }
        break;
    case RewardType::skipLevel:
        DisableOfferWalls();
        break;
    case RewardType::rewardItem:
        PayScreen(OfferWallRewardKind::rewardItem);
        break;
    }
    m_screenReward = BoundAction();
}

void Tolva_OfferWall::PayScreen(OfferWallRewardKind kind) {
    // A reward that comes through the video carries its screen's action; a direct call asks the screen now.
    const BoundAction pay = m_screenReward ? m_screenReward : ScreenReward(kind);
    m_screenReward = BoundAction();
    pay();
}

void Tolva_OfferWall::DisableOfferWalls() {
    SetOfferWallsActive(false);
}

void Tolva_OfferWall::EnableOfferWalls() {
    SetOfferWallsActive(true);
}

void Tolva_OfferWall::SetOfferWallsActive(bool active) {
    for (Rewarded_Videos_Properties& offer : videosProperties) {
        if (offer.rewardPanel) {
            offer.rewardPanel->SetActive(active);
        }
        if (offer.AdVideoBtn) {
            offer.AdVideoBtn->gameObject()->SetActive(active);
        }
    }
}

} // namespace tolva
