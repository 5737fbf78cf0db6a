#pragma once

// Pieces the front-end screens share: overlay panels that take the input from the screen below them,
// dialog cards, the coin counter, on/off indicator pairs and the avatar pictures.

#include "content/ui_kit.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/graphics/material.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// While its object is shown, the screen below it takes no input: only the topmost shown panel's
// buttons answer clicks, touches and shortcuts.
class ModalPanel : public Component {
public:
    Ref<CanvasGroup> screenBelow;

    void OnEnable() override;
    void OnDisable() override;
    void Refs(RefVisitor& v) override { v(screenBelow); }

private:
    bool m_locked = false;
    bool m_wasInteractable = true;
};

namespace ui {

// A layer of a screen whose input an overlay can take away: a stretched object with a canvas group.
CanvasGroup* ScreenLayer(Transform* parent, std::string name);
// A hidden full-screen shade over `below` with a modal panel; children go on it.
GameObject* Overlay(Transform* parent, std::string name, CanvasGroup* below);
// A centred card with a title along its top; returns the card.
GameObject* DialogCard(Transform* parent, std::string_view title, Vector2 size,
                       Color color = Color::FromBytes(12, 16, 38));
// The coin icon and count in a dark pill; returns the count's text.
Text* CoinCounter(Transform* parent, std::string name, AnchorPreset anchor, Vector2 position);
// A text on a coloured tag, shown for one state of a setting (an "ON" or "OFF" badge).
GameObject* Indicator(Transform* parent, std::string name, std::string_view label, Color color, Vector2 position);

// Lets a label shrink to fit its box (a long car or event name), never grow past the size it was given.
Text* ShrinkToFit(Text* text);

// A child of `owner` that plays this sound bank clip when asked, not on its own.
AudioSource* ButtonSound(GameObject* owner, std::string_view clip);
// An animator on a video button with the state it plays when no video is ready ("NoVideoAnim").
void AddNoVideoAnimation(GameObject* button);

// The frame counter in the corner of every later screen; made once, by the splash.
void AddFrameCounter();

// Makes Enter and Esc (and the gamepad's A and Start) press these buttons of the screen first.
void AddMenuShortcuts(const std::vector<std::string>& onReturn, const std::vector<std::string>& onEscape);

} // namespace ui

// The profile pictures a player picks from.
const std::vector<TexturePtr>& AvatarPictures();
// A flat sprite in one colour, for the states of cards and tabs.
TexturePtr TileSprite(std::string name, Color color);
// A sprite that shades from `top` down to `bottom`, for the sky buttons.
TexturePtr GradientSprite(std::string name, Color top, Color bottom);

} // namespace tolva
