/*
 * Turns SDL events into calls on the engine's Input, the pointer router and the focused input
 * field. Handle is the entry point: keys and pad buttons go on through Key, which drops repeated
 * states, while mouse and finger positions are flipped to a bottom-left origin and mapped through
 * the canvas that BeginFrame last picked. Sticks and triggers become axis overrides, worked out
 * afresh from all the open pads. The held keys, the mouse and finger flags and the override flags
 * remember what was passed on, so that ReleaseAll can take it back.
 */
#include "render/sdl_input.hpp"

#include "platform/io/application.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/input_field.hpp"
#include "render/ui_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

// Applied to the size of the value, so it holds for both directions, and for the triggers as well
// as the stick.
constexpr float kStickDeadZone = 0.2f;

// On a high-density screen the two sizes differ: in an 800 x 600 window with a 1600 x 1200
// framebuffer, (100, 50) scales to (200, 100) and flips to (200, 1100). A window size of 0 falls
// back to a factor of 1 instead of dividing by zero.
Vector2 ToDrawable(float x, float y, WindowSize window, WindowSize drawable) {
    const float sx = window.width > 0 ? static_cast<float>(drawable.width) / static_cast<float>(window.width) : 1.0f;
    const float sy = window.height > 0 ? static_cast<float>(drawable.height) / static_cast<float>(window.height) : 1.0f;
    return FlipToBottomLeft({x * sx, y * sy}, drawable.height);
}

// SDL's axes run from -32768 to 32767, so a full negative push comes out slightly below -1;
// ControllerAxis caps it.
float AxisValue(SDL_GameController* controller, SDL_GameControllerAxis axis) {
    return static_cast<float>(SDL_GameControllerGetAxis(controller, axis)) / 32767.0f;
}

} // namespace

// Letters, digits and function keys are mapped by their distance from the first of their run, so
// SDLK_c becomes A + 2. This relies on KeyCode keeping each run unbroken and in the same order. A
// key without a mapping gives nullopt, and Handle ignores it.
std::optional<KeyCode> KeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    }
    switch (key) {
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: // a phone's back button
        return KeyCode::Escape;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    default:
        return std::nullopt;
    }
}

Vector2 FlipToBottomLeft(Vector2 topLeftPixel, int height) {
    return {topLeftPixel.x, static_cast<float>(height) - topLeftPixel.y};
}

Canvas* PointerCanvas() {
    Canvas* top = nullptr;
    for (Canvas* canvas : FindObjectsOfType<Canvas>()) {
        // With equal sorting orders the >= lets the later canvas in the list win. With no visible
        // root canvas the result is null.
        if (canvas->isRootCanvas() && canvas->isVisible() &&
            (top == nullptr || canvas->sortingOrder >= top->sortingOrder)) {
            top = canvas;
        }
    }
    return top;
}

Vector2 WindowPixelToCanvas(Vector2 windowPixel, WindowSize drawable, const Canvas* canvas) {
    const Vector2 size{static_cast<float>(drawable.width), static_cast<float>(drawable.height)};
    return canvas != nullptr ? canvas->WindowToCanvas(windowPixel, size) : WindowToReference(windowPixel, size, 0.5f);
}

SdlInput::SdlInput() {
    if ((SDL_WasInit(SDL_INIT_GAMECONTROLLER) & SDL_INIT_GAMECONTROLLER) == 0) {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Fingers come as fingers; SDL's copies of them as mouse events would press everything twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The other direction as well: a mouse click must not arrive a second time as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    Handheld::SetVibrateHook([this] { Rumble(); });
    // SDL starts with text entry on; it is on only while an input field has the focus.
    SDL_StopTextInput();
}

Vector2 SdlInput::ToCanvas(Vector2 windowPixel, WindowSize drawable) const {
    return WindowPixelToCanvas(windowPixel, drawable, m_pointerCanvas.get());
}

SdlInput::~SdlInput() {
    // The hook captures this object, so it must not outlive it.
    Handheld::SetVibrateHook({});
    if (m_textInput) {
        SDL_StopTextInput();
    }
    for (SDL_GameController* controller : m_controllers) {
        SDL_GameControllerClose(controller);
    }
    // Overrides live in Input, not here; one left behind would go on steering after this object is
    // gone.
    if (m_horizontalOverride) {
        Input::ClearAxisOverride("Horizontal");
    }
    if (m_verticalOverride) {
        Input::ClearAxisOverride("Vertical");
    }
}

// Passes a key on only when its state changes, with m_held as the record. Keys with several
// sources, such as Return from Enter, keypad Enter and pad A, share one entry: the first press and
// the first release are queued and the others dropped. A release that arrives after ReleaseAll
// finds no entry and is dropped too.
void SdlInput::Key(KeyCode key, bool down) {
    if (down) {
        if (!m_held.insert(key).second) {
            return;
        }
    } else if (m_held.erase(key) == 0) {
        return;
    }
    Input::QueueKey(key, down);
}

void SdlInput::Handle(const SDL_Event& event, WindowSize window, WindowSize drawable) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        if (down && event.key.repeat != 0) {
            // Held keys repeat only for editing text.
            if (InputField* field = InputField::focused(); field != nullptr && event.key.keysym.sym == SDLK_BACKSPACE) {
                field->Backspace();
            }
            return;
        }
        const auto key = KeyFromSdl(event.key.keysym.sym);
        if (!key) {
            return;
        }
        if (down && *key == KeyCode::F12) {
            m_screenshot = true;
        }
        if (down) {
            if (InputField* field = InputField::focused()) {
                // Backspace and Return bring no SDL_TEXTINPUT event, so the field gets them here.
                // They are still queued as keys below.
                if (*key == KeyCode::Backspace) {
                    field->Backspace();
                } else if (*key == KeyCode::Return) {
                    field->DeactivateInputField();
                }
            }
        }
        Key(*key, down);
        break;
    }
    case SDL_TEXTINPUT:
        if (InputField* field = InputField::focused()) {
            field->AppendText(event.text.text);
        }
        break;
    case SDL_MOUSEMOTION: {
        // This id marks mouse events that SDL makes up from touches; the finger cases below handle
        // those.
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        const Vector2 pixel =
            ToDrawable(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), window, drawable);
        const Vector2 canvas = ToCanvas(pixel, drawable);
        Input::QueuePointer(canvas);
        // The last argument says whether this pointer is the primary one. The mouse gives that
        // role up while a finger has it.
        m_pointers.Move(PointerRouter::kMouse, canvas, !m_hasPrimaryFinger);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // The engine numbers the buttons 0 left, 1 right, 2 middle. Other buttons get -1 and are
        // dropped.
        const int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                           : event.button.button == SDL_BUTTON_RIGHT  ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
        if (button < 0) {
            return;
        }
        const Vector2 pixel =
            ToDrawable(static_cast<float>(event.button.x), static_cast<float>(event.button.y), window, drawable);
        const Vector2 canvas = ToCanvas(pixel, drawable);
        // The position goes in before the button, so that a press is read at the place where it
        // happened.
        Input::QueuePointer(canvas);
        Input::QueueMouseButton(button, down);
        // Only the left button reaches the router, and only when its state changes, so each Up
        // there follows a Down.
        if (button == 0 && down != m_mouseDown) {
            m_mouseDown = down;
            if (down) {
                m_pointers.Down(PointerRouter::kMouse, canvas, !m_hasPrimaryFinger);
            } else {
                m_pointers.Up(PointerRouter::kMouse, canvas, !m_hasPrimaryFinger);
            }
        }
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Finger coordinates are fractions of the window, so they scale by the framebuffer size
        // directly: (0.5, 0.25) at 1920 x 1080 is (960, 270) from the top, then (960, 810) after
        // the flip.
        const Vector2 pixel = FlipToBottomLeft({event.tfinger.x * static_cast<float>(drawable.width),
                                                event.tfinger.y * static_cast<float>(drawable.height)},
                                               drawable.height);
        const Vector2 canvas = ToCanvas(pixel, drawable);
        const auto id = static_cast<PointerRouter::PointerId>(event.tfinger.fingerId);
        // The role is given out only on a touch down, and not while the mouse button is held.
        // Fingers already down when the primary one lifts stay secondary; the next new touch takes
        // over.
        if (event.type == SDL_FINGERDOWN && !m_hasPrimaryFinger && !m_mouseDown) {
            // The first finger down is the one that presses buttons and reads as the mouse.
            m_hasPrimaryFinger = true;
            m_primaryFinger = event.tfinger.fingerId;
        }
        // The flag has to be checked too, because m_primaryFinger keeps its old id after the
        // finger has lifted.
        const bool primary = m_hasPrimaryFinger && event.tfinger.fingerId == m_primaryFinger;
        if (primary) {
            Input::QueuePointer(canvas);
        }
        if (event.type == SDL_FINGERDOWN) {
            if (primary) {
                Input::QueueMouseButton(0, true);
            }
            m_pointers.Down(id, canvas, primary);
        } else if (event.type == SDL_FINGERUP) {
            m_pointers.Up(id, canvas, primary);
            if (primary) {
                Input::QueueMouseButton(0, false);
                m_hasPrimaryFinger = false;
            }
        } else {
            m_pointers.Move(id, canvas, primary);
        }
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, as the open call wants; in the removal event it is an
        // instance id, hence the lookup through the joystick below.
        if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
            m_controllers.push_back(controller);
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == event.cdevice.which) {
                SDL_GameControllerClose(*it);
                m_controllers.erase(it);
                // The erase has invalidated the iterator, so the loop must stop here.
                break;
            }
        }
        // A pad that is gone sends no more motion events. Without this, a stick held while
        // unplugging would leave its override in place.
        ControllerAxis();
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        ControllerButton(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION:
        ControllerAxis();
        break;
    default:
        break;
    }
}

// Both keys of a pair go straight to Key and skip the input-field steps of the keyboard case in
// Handle. B and Start share Escape, so while one is held, pressing the other queues no second
// Escape.
void SdlInput::ControllerButton(Uint8 button, bool down) {
    // Each pad button is its own key, and also the keyboard key that does the same in the game.
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        Key(KeyCode::JoystickA, down);
        Key(KeyCode::Return, down);
        break;
    case SDL_CONTROLLER_BUTTON_B:
        Key(KeyCode::JoystickB, down);
        Key(KeyCode::Escape, down);
        break;
    case SDL_CONTROLLER_BUTTON_X:
        Key(KeyCode::JoystickX, down);
        Key(KeyCode::Space, down);
        break;
    case SDL_CONTROLLER_BUTTON_Y:
        Key(KeyCode::JoystickY, down);
        break;
    case SDL_CONTROLLER_BUTTON_START:
        Key(KeyCode::JoystickStart, down);
        Key(KeyCode::Escape, down);
        break;
    case SDL_CONTROLLER_BUTTON_BACK:
        Key(KeyCode::JoystickBack, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        Key(KeyCode::UpArrow, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        Key(KeyCode::DownArrow, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        Key(KeyCode::LeftArrow, down);
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        Key(KeyCode::RightArrow, down);
        break;
    default:
        break;
    }
}

void SdlInput::ControllerAxis() {
    // The stick steers and the triggers drive; at rest they hand the axes back to the keyboard.
    float horizontal = 0.0f, vertical = 0.0f;
    // The strongest push among the pads wins, by size and not by sign: 0.3 on one and -0.8 on
    // another give -0.8. Reading every pad afresh means an event from an idle pad cannot cancel
    // another's stick.
    for (SDL_GameController* controller : m_controllers) {
        const float stick = AxisValue(controller, SDL_CONTROLLER_AXIS_LEFTX);
        if (std::fabs(stick) > std::fabs(horizontal)) {
            horizontal = stick;
        }
        // The triggers work against each other: right at 1 and left at 0.25 give 0.75, and both
        // fully pressed give 0.
        const float drive = AxisValue(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) -
                            AxisValue(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        if (std::fabs(drive) > std::fabs(vertical)) {
            vertical = drive;
        }
    }
    auto apply = [](const char* name, float value, bool& overridden) {
        if (std::fabs(value) > kStickDeadZone) {
            // Stretches what lies beyond the dead zone over 0..1, so the axis starts from 0
            // without a jump: 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5, and -0.6 becomes -0.5.
            const float scaled = (std::fabs(value) - kStickDeadZone) / (1.0f - kStickDeadZone);
            Input::SetAxisOverride(name, std::copysign(std::min(1.0f, scaled), value));
            overridden = true;
        } else if (overridden) {
            // Cleared once, when the value drops back into the dead zone, and only if this object
            // had set the override.
            Input::ClearAxisOverride(name);
            overridden = false;
        }
    };
    apply("Horizontal", horizontal, m_horizontalOverride);
    apply("Vertical", vertical, m_verticalOverride);
}

void SdlInput::Rumble() {
    for (SDL_GameController* controller : m_controllers) {
        // Both motors at 0xC000 of 0xFFFF, about three quarters of full strength, for 400
        // milliseconds.
        SDL_GameControllerRumble(controller, 0xC000, 0xC000, 400);
    }
}

void SdlInput::BeginFrame() {
    m_pointerCanvas = PointerCanvas();
    const bool wantText = InputField::focused() != nullptr;
    // SDL is called only when the focus appears or goes away, not on every frame.
    if (wantText != m_textInput) {
        m_textInput = wantText;
        if (wantText) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }
}

void SdlInput::ReleaseAll() {
    // Key erases from m_held, so the loop needs a copy to walk over.
    const std::set<KeyCode> held = m_held;
    for (KeyCode key : held) {
        Key(key, false);
    }
    if (m_mouseDown) {
        Input::QueueMouseButton(0, false);
        m_mouseDown = false;
    }
    if (m_hasPrimaryFinger) {
        Input::QueueMouseButton(0, false);
        m_hasPrimaryFinger = false;
    }
    m_pointers.CancelAll();
    // A stick still held over takes its axis again at the next controller axis event.
    if (m_horizontalOverride) {
        Input::ClearAxisOverride("Horizontal");
        m_horizontalOverride = false;
    }
    if (m_verticalOverride) {
        Input::ClearAxisOverride("Vertical");
        m_verticalOverride = false;
    }
}

// Reading clears the request, so several presses of F12 between two calls give one picture.
bool SdlInput::TakeScreenshotRequest() {
    const bool requested = m_screenshot;
    m_screenshot = false;
    return requested;
}

} // namespace tolva
