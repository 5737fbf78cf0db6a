#pragma once

// SDL events to the engine's input: keys (arrows or WASD, Space, Esc, Enter, ...), the mouse and
// fingers (through the pointer router, in reference-canvas pixels), typed text for the focused input
// field, and game controllers (buttons as keys, stick and triggers as axes, rumble for vibration).

#include "platform/core/input.hpp"
#include "platform/core/ref.hpp"
#include "render/game_window.hpp"
#include "render/pointer_router.hpp"

#include <SDL2/SDL.h>

#include <optional>
#include <set>
#include <vector>

namespace tolva {

std::optional<KeyCode> KeyFromSdl(SDL_Keycode key);

// A window pixel with the origin at the top left (SDL's) to one with the origin at the bottom left.
Vector2 FlipToBottomLeft(Vector2 topLeftPixel, int height);

class Canvas;

// The canvas whose scaling maps the pointer: the topmost visible root canvas, if any.
Canvas* PointerCanvas();
// Window pixels (origin bottom left) to reference-canvas pixels under that canvas, or under the
// default canvas scaling when none is shown.
Vector2 WindowPixelToCanvas(Vector2 windowPixel, WindowSize drawable, const Canvas* canvas);

class SdlInput {
public:
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // `window` is the size SDL gives pointer coordinates in, `drawable` the size of the framebuffer.
    void Handle(const SDL_Event& event, WindowSize window, WindowSize drawable);
    // Before each frame: text entry on or off for the focused input field, and which canvas maps the
    // pointer (found once a frame, not for every mouse motion).
    void BeginFrame();
    // Lets go of every key, button and pointer (the window lost focus).
    void ReleaseAll();
    // F12 was pressed since the last call.
    bool TakeScreenshotRequest();

    PointerRouter& pointers() { return m_pointers; }

private:
    void Key(KeyCode key, bool down);
    void ControllerButton(Uint8 button, bool down);
    void ControllerAxis();
    void Rumble();
    Vector2 ToCanvas(Vector2 windowPixel, WindowSize drawable) const;

    PointerRouter m_pointers;
    Ref<Canvas> m_pointerCanvas;
    std::set<KeyCode> m_held;
    std::vector<SDL_GameController*> m_controllers;
    SDL_FingerID m_primaryFinger = 0;
    bool m_hasPrimaryFinger = false;
    bool m_mouseDown = false;
    bool m_textInput = false;
    bool m_screenshot = false;
    bool m_horizontalOverride = false;
    bool m_verticalOverride = false;
};

} // namespace tolva
