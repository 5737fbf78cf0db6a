#pragma once

// Building blocks for the game's screens: one palette and one set of shapes, so every scene looks like
// the same game. Positions and sizes are in reference-canvas pixels (1920 x 1080).

#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"

#include <string_view>

namespace tolva::ui {

// The top centre strip the standard banner takes on menus and during play (320 x 50 points at two canvas
// units a point): what the player reads or presses up there starts below it.
inline constexpr float kBannerStrip = 100.0f;

namespace palette {
inline constexpr Color kSkyBlue = Color::FromBytes(38, 160, 252);
inline constexpr Color kDeepBlue = Color::FromBytes(18, 40, 92);
inline constexpr Color kNight = Color::FromBytes(12, 16, 38, 235);
inline constexpr Color kSunYellow = Color::FromBytes(255, 204, 0);
inline constexpr Color kHotOrange = Color::FromBytes(255, 112, 24);
inline constexpr Color kCherry = Color::FromBytes(232, 36, 72);
inline constexpr Color kLime = Color::FromBytes(92, 214, 60);
inline constexpr Color kWhite = Color::white();
inline constexpr Color kShade = Color(0.0f, 0.0f, 0.0f, 0.55f);
} // namespace palette

// A full-screen canvas at the given sorting order.
GameObject* MakeCanvas(std::string name, int sortingOrder = 0, Transform* parent = nullptr);

// A rectangle anchored at `anchor` of its parent, offset by `position` from that anchor point.
RectTransform* Place(GameObject* object, AnchorPreset anchor, Vector2 position, Vector2 size);

// A panel that fills its parent (a dimmed overlay, a dialog backdrop).
GameObject* FullPanel(Transform* parent, std::string name, Color color);
// A solid panel of a given size.
GameObject* Panel(Transform* parent, std::string name, AnchorPreset anchor, Vector2 position, Vector2 size,
                  Color color);
Text* Label(Transform* parent, std::string name, std::string_view text, int fontSize, Color color,
            AnchorPreset anchor, Vector2 position, Vector2 size, TextAnchor alignment = TextAnchor::MiddleCenter,
            FontStyle style = FontStyle::Bold);
// A large, tappable button with a centred label; the label's object is the button's child "Text".
Button* MakeButton(Transform* parent, std::string name, std::string_view label, Color color, AnchorPreset anchor,
                   Vector2 position, Vector2 size, int fontSize = 44);
// A horizontal bar: a dark track with a filled image child that shows progress 0..1.
Image* ProgressBar(Transform* parent, std::string name, AnchorPreset anchor, Vector2 position, Vector2 size,
                   Color fill);

} // namespace tolva::ui
