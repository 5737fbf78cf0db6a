#pragma once

// Keyboard and pointer state, sampled once at the start of each frame. The window (or autoplay, or a
// test) queues events at any time; the frame sees them as down / up / held.

#include "platform/core/math.hpp"

#include <cstdint>

namespace tolva {

enum class KeyCode : std::uint16_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    // Gamepad buttons arrive as keys too, so the game reads one kind of input.
    JoystickA, JoystickB, JoystickX, JoystickY, JoystickStart, JoystickBack,
    Count
};

class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();

    // Named axes: "Horizontal" (left/right, A/D, gamepad stick) and "Vertical" (up/down, W/S, triggers).
    static float GetAxis(const char* name);

    // Pointer in reference-canvas pixels (1920 x 1080, origin bottom left); button 0 is the primary
    // button or a touch.
    static Vector2 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    // Queueing, for the window, autoplay and tests. Takes effect at the next frame's sampling.
    static void QueueKey(KeyCode key, bool down);
    static void QueueMouseButton(int button, bool down);
    static void QueuePointer(Vector2 position);
    static void SetAxisOverride(const char* name, float value);
    static void ClearAxisOverride(const char* name);

    // While a full-screen ad is up it holds the input: the game reads no keys, axes or mouse buttons,
    // so nothing behind the ad can act. A key still held when the ad lets go stays silent until it is
    // released, so the press that closed the ad does not reach the screen behind it. The holder reads
    // its own keys with GetKeyDownWhileCaptured.
    static void SetCaptured(bool captured);
    static bool captured();
    static bool GetKeyDownWhileCaptured(KeyCode key);

    // The engine's hooks.
    static void BeginFrame();
    static void Reset();
};

} // namespace tolva
