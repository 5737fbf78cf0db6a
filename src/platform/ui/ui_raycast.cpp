/*
 * Finds the topmost graphic under a canvas point and turns pointer moves, presses and releases
 * into calls on the button or input field that owns it. A hit test walks the sorting canvases from
 * the top down, collects each one's draw order and reads it backwards. The pressed, hovered and
 * capturing elements are kept in file-level references between calls, so a release is matched with
 * the press before it. Lookups by name or label skip the hit test and ask only whether the button
 * could be pressed.
 */
#include "platform/ui/ui_raycast.hpp"

#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphic.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/text.hpp"

#include <algorithm>
#include <vector>

namespace tolva {

namespace {

Ref<Component> g_pressed;
Ref<Button> g_hovered;
Ref<Canvas> g_capture;

// True when no visible canvas captures input, or the object sits under the one that does.
bool TakesInput(const GameObject* go) {
    // A capturing canvas that is hidden or gone locks nothing, so input is not lost when it closes
    // without releasing the capture.
    const Canvas* capture = g_capture.get();
    if (capture == nullptr || !capture->isVisible()) {
        return true;
    }
    // The walk starts at the object's own transform, so the canvas object itself counts as inside.
    // A null object enters no step and is refused while a capture is on.
    for (const Transform* t = go != nullptr ? go->transform() : nullptr; t != nullptr; t = t->parent()) {
        if (t == capture->transform()) {
            return true;
        }
    }
    return false;
}


// The button or input field that takes pointer events for this object: the nearest at or above it.
Component* HandlerFor(GameObject* hit) {
    // A hit on a button's label climbs to the button. On one object a button wins over an input
    // field, and a disabled one is passed over in favour of the next parent. Only the enabled
    // state counts here, so an enabled button that is not interactable still ends the search.
    for (GameObject* go = hit; go != nullptr;) {
        for (Button* button : go->GetComponents<Button>()) {
            if (button->isActiveAndEnabled()) {
                return button;
            }
        }
        for (InputField* field : go->GetComponents<InputField>()) {
            if (field->isActiveAndEnabled()) {
                return field;
            }
        }
        const Transform* parent = go->transform()->parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return nullptr;
}

Component* HandlerAt(Vector2 canvasPoint) {
    // The capture is applied after the hit test, so a graphic of another canvas lying on top takes
    // the hit and yields no handler; the search does not go on below it.
    GameObject* hit = UIRaycast(canvasPoint);
    return TakesInput(hit) ? HandlerFor(hit) : nullptr;
}

} // namespace

void CollectDrawOrder(const GameObject& go, const Canvas& sorting, std::vector<const Graphic*>& out) {
    if (!go.activeInHierarchy()) {
        return;
    }
    // The sorting canvas itself has to pass this test, or the walk would stop at its own root.
    if (const Canvas* nested = go.GetComponent<Canvas>(); nested != nullptr && nested != &sorting) {
        // A disabled canvas hides its subtree; one that sorts on its own is visited as a root.
        if (!nested->enabled() || nested->sortingCanvas() == nested) {
            return;
        }
    }
    for (const Graphic* graphic : go.GetComponents<Graphic>()) {
        out.push_back(graphic);
    }
    const Transform* t = go.transform();
    for (int i = 0; i < t->childCount(); ++i) {
        CollectDrawOrder(*t->GetChild(i)->gameObject(), sorting, out);
    }
}

std::vector<Canvas*> VisibleSortingCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* canvas : FindObjectsOfType<Canvas>()) {
        if (canvas->sortingCanvas() == canvas && canvas->isVisible()) {
            roots.push_back(canvas);
        }
    }
    // Equal orders draw in creation order, so the later canvas is on top.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

GameObject* UIRaycast(Vector2 canvasPoint) {
    const std::vector<Canvas*> roots = VisibleSortingCanvases();
    std::vector<const Graphic*> drawn;
    // With sorting orders 0, 5 and 5 the later canvas of order 5 is tried first, then the earlier
    // one, then order 0.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        drawn.clear();
        CollectDrawOrder(*(*root)->gameObject(), **root, drawn);
        for (auto graphic = drawn.rbegin(); graphic != drawn.rend(); ++graphic) {
            if ((*graphic)->Raycast(canvasPoint)) {
                return (*graphic)->gameObject();
            }
        }
    }
    return nullptr;
}

void PointerMoveAt(Vector2 canvasPoint) {
    // An input field or nothing under the pointer both become null here, so moving onto either
    // sends the exit to the hovered button.
    Button* now = dynamic_cast<Button*>(HandlerAt(canvasPoint));
    Button* before = g_hovered.get();
    if (now == before) {
        return;
    }
    g_hovered = now;
    if (before != nullptr) {
        before->OnPointerExit();
    }
    if (now != nullptr) {
        now->OnPointerEnter();
    }
}

void PointerDownAt(Vector2 canvasPoint) {
    Component* handler = HandlerAt(canvasPoint);
    // Pressing the field that is already being edited keeps its focus; a press on empty space has
    // a null handler and ends the editing.
    if (InputField* editing = InputField::focused(); editing != nullptr && editing != handler) {
        editing->DeactivateInputField();
    }
    g_pressed = handler;
    if (auto* button = dynamic_cast<Button*>(handler)) {
        button->OnPointerDown();
    } else if (auto* field = dynamic_cast<InputField*>(handler)) {
        field->ActivateInputField();
    }
}

bool PointerUpAt(Vector2 canvasPoint) {
    auto* button = dynamic_cast<Button*>(g_pressed.get());
    // Cleared before the early returns, so one press can complete at most one click.
    g_pressed = nullptr;
    if (button == nullptr || button->isDestroyed()) {
        return false;
    }
    button->OnPointerUp();
    // A press dragged off the button and released elsewhere is no click.
    if (HandlerAt(canvasPoint) != button) {
        return false;
    }
    return button->OnPointerClick();
}

bool ClickAt(Vector2 canvasPoint) {
    PointerDownAt(canvasPoint);
    // No release follows for a field, so the press is forgotten here. The result is read back from
    // the field, since activating it need not give it the focus.
    if (auto* field = dynamic_cast<InputField*>(g_pressed.get())) {
        g_pressed = nullptr;
        return field->isFocused();
    }
    return PointerUpAt(canvasPoint);
}

void ResetPointer() {
    // Only the references are dropped: no release or exit call reaches the elements.
    g_pressed = nullptr;
    g_hovered = nullptr;
}

void SetInputCapture(Canvas* canvas) {
    g_capture = canvas;
}

Canvas* InputCapture() {
    return g_capture.get();
}

bool IsPressable(const Button& button) {
    // No hit test is made, so a button covered by another graphic still counts as pressable.
    const Canvas* canvas = button.GetComponentInParent<Canvas>();
    return button.IsInteractable() && canvas != nullptr && canvas->isVisible() && TakesInput(button.gameObject());
}

Button* FindButton(std::string_view objectName) {
    // The name first: autoplay asks every frame, and casting every component of a large scene to a
    // button to find one by name was most of the cost. Same order as FindObjectsOfType.
    for (GameObject* go : detail::LoadedObjects()) {
        if (go->name != objectName || !go->activeInHierarchy() || go->isDestroyed()) {
            continue;
        }
        // An object with the right name but no pressable button does not end the search; later
        // objects of that name are still tried.
        for (Button* button : go->GetComponents<Button>()) {
            if (IsPressable(*button)) {
                return button;
            }
        }
    }
    return nullptr;
}

Button* FindButtonByText(std::string_view label) {
    for (Button* button : FindObjectsOfType<Button>()) {
        if (!IsPressable(*button)) {
            continue;
        }
        for (const Text* text : button->gameObject()->GetComponentsInChildren<Text>()) {
            // The whole string must match, case included: "Play" does not find a button labelled
            // "Play again".
            if (text->enabled() && text->text == label) {
                return button;
            }
        }
    }
    return nullptr;
}

} // namespace tolva
