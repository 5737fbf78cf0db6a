#pragma once

// Pointer input against the UI model: which graphic is under a canvas point, and routing presses to
// the button or input field there. The window feeds it the pointer; autoplay and tests press buttons
// through it the way a player would.

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

#include <string_view>
#include <vector>

namespace tolva {

class Button;
class Canvas;
class Graphic;

// The visible canvases that sort on their own, in draw order: lower sorting orders first, equal ones in
// creation order.
std::vector<Canvas*> VisibleSortingCanvases();

// The graphics under `root` that draw with the canvas `sorting`, in draw order: depth first, parents
// before children. The renderer draws in this order and the hit test reverses it, so what is drawn on
// top is what the pointer hits.
void CollectDrawOrder(const GameObject& root, const Canvas& sorting, std::vector<const Graphic*>& out);

// The object of the topmost raycast-target graphic under the point, across the visible canvases:
// higher sorting orders first, then within a canvas what draws last (later siblings, children over
// their parents). Null when the point hits nothing.
GameObject* UIRaycast(Vector2 canvasPoint);

// Pointer events at a canvas point. Each goes to the nearest button or input field at or above the hit
// object; a press on anything else takes the focus away from a focused input field.
void PointerMoveAt(Vector2 canvasPoint);
void PointerDownAt(Vector2 canvasPoint);
// True when the release completed a click on the button it was pressed on.
bool PointerUpAt(Vector2 canvasPoint);
// Down and up at the point: true when a button's click went through or an input field took the focus.
bool ClickAt(Vector2 canvasPoint);
// Forgets the pressed and hovered elements (a new scene, a lost window focus).
void ResetPointer();

// While a canvas captures input (a full-screen ad), only its own buttons can be pressed and hit, by
// pointer, touch and shortcuts alike. Null lets every canvas take input again.
void SetInputCapture(Canvas* canvas);
Canvas* InputCapture();

// A button a player could press now: interactable, on an active object, under a visible canvas, and
// under the capturing canvas while one captures input.
bool IsPressable(const Button& button);
// The first pressable button, in creation order, on an object of this name.
Button* FindButton(std::string_view objectName);
// The first pressable button, in creation order, whose object or an active descendant shows this
// label in an enabled text.
Button* FindButtonByText(std::string_view label);

} // namespace tolva
