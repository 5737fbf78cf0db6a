/*
 * Turns queued key, mouse and pointer events into input state that callers poll once per frame.
 * The Queue methods only append; nothing they add shows up in a query until BeginFrame clears the
 * previous frame's edges and replays the queue into the held, down and up tables. All of this
 * lives in one file-wide State, which Reset replaces whole. While input is captured the tables
 * keep updating, but the key, button and axis queries answer false or zero;
 * GetKeyDownWhileCaptured and mousePosition still report.
 */
#include "platform/core/input.hpp"

#include <array>
#include <cstring>
#include <vector>

namespace tolva {
namespace {

constexpr std::size_t kKeyCount = static_cast<std::size_t>(KeyCode::Count);
constexpr int kMouseButtons = 3;

// `code` is a KeyCode value or a mouse button index depending on `kind`. Pointer events use only
// `position`.
struct Event {
    enum class Kind { Key, Mouse, Pointer } kind;
    int code;
    bool down;
    Vector2 position;
};

// The held tables carry over from frame to frame, while the down and up tables are edges that last
// until the next BeginFrame.
struct State {
    std::array<bool, kKeyCount> held{};
    std::array<bool, kKeyCount> down{};
    std::array<bool, kKeyCount> up{};
    std::array<bool, kMouseButtons> mouseHeld{};
    std::array<bool, kMouseButtons> mouseDown{};
    std::array<bool, kMouseButtons> mouseUp{};
    Vector2 pointer;
    std::vector<Event> queue;
    bool horizontalOverride = false;
    bool verticalOverride = false;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    bool captured = false;
    // Held when the capture ended: silent until released.
    std::array<bool, kKeyCount> swallowed{};
    std::array<bool, kMouseButtons> mouseSwallowed{};
};

State g_state;

std::size_t Index(KeyCode key) {
    return static_cast<std::size_t>(key);
}

// Indexes without a range check, so a caller with an arbitrary key must compare it with kKeyCount
// first, as GetKey does.
bool Held(KeyCode key) {
    return g_state.held[Index(key)] && !g_state.swallowed[Index(key)];
}

} // namespace

bool Input::GetKey(KeyCode key) {
    return !g_state.captured && Index(key) < kKeyCount && Held(key);
}

bool Input::GetKeyDown(KeyCode key) {
    return !g_state.captured && Index(key) < kKeyCount && g_state.down[Index(key)];
}

bool Input::GetKeyUp(KeyCode key) {
    return !g_state.captured && Index(key) < kKeyCount && g_state.up[Index(key)];
}

bool Input::anyKeyDown() {
    if (g_state.captured) {
        return false;
    }
    for (bool d : g_state.down) {
        if (d) {
            return true;
        }
    }
    // Of the mouse buttons, only button 0 counts here.
    return g_state.mouseDown[0];
}

// Capture wins over an override, and an override wins over the keys. Opposite keys cancel: Right
// and A held together give 1 - 1 = 0, while Right and D together still give 1. An unknown name
// gives 0.
float Input::GetAxis(const char* name) {
    if (g_state.captured) {
        return 0.0f;
    }
    if (std::strcmp(name, "Horizontal") == 0) {
        if (g_state.horizontalOverride) {
            return g_state.horizontal;
        }
        float v = 0.0f;
        v += (Held(KeyCode::RightArrow) || Held(KeyCode::D)) ? 1.0f : 0.0f;
        v -= (Held(KeyCode::LeftArrow) || Held(KeyCode::A)) ? 1.0f : 0.0f;
        return v;
    }
    if (std::strcmp(name, "Vertical") == 0) {
        if (g_state.verticalOverride) {
            return g_state.vertical;
        }
        float v = 0.0f;
        v += (Held(KeyCode::UpArrow) || Held(KeyCode::W)) ? 1.0f : 0.0f;
        v -= (Held(KeyCode::DownArrow) || Held(KeyCode::S)) ? 1.0f : 0.0f;
        return v;
    }
    return 0.0f;
}

Vector2 Input::mousePosition() {
    return g_state.pointer;
}

bool Input::GetMouseButton(int button) {
    const auto b = static_cast<std::size_t>(button);
    return !g_state.captured && button >= 0 && button < kMouseButtons && g_state.mouseHeld[b] &&
           !g_state.mouseSwallowed[b];
}

bool Input::GetMouseButtonDown(int button) {
    return !g_state.captured && button >= 0 && button < kMouseButtons &&
           g_state.mouseDown[static_cast<std::size_t>(button)];
}

bool Input::GetMouseButtonUp(int button) {
    return !g_state.captured && button >= 0 && button < kMouseButtons &&
           g_state.mouseUp[static_cast<std::size_t>(button)];
}

// Only the change from captured to free takes the snapshot. A key held at that moment reads as not
// held in GetKey and GetAxis until BeginFrame applies its release.
void Input::SetCaptured(bool captured) {
    if (g_state.captured && !captured) {
        g_state.swallowed = g_state.held;
        g_state.mouseSwallowed = g_state.mouseHeld;
    }
    g_state.captured = captured;
}

bool Input::captured() {
    return g_state.captured;
}

bool Input::GetKeyDownWhileCaptured(KeyCode key) {
    return Index(key) < kKeyCount && g_state.down[Index(key)];
}

void Input::QueueKey(KeyCode key, bool down) {
    g_state.queue.push_back({Event::Kind::Key, static_cast<int>(key), down, {}});
}

void Input::QueueMouseButton(int button, bool down) {
    g_state.queue.push_back({Event::Kind::Mouse, button, down, {}});
}

void Input::QueuePointer(Vector2 position) {
    g_state.queue.push_back({Event::Kind::Pointer, 0, false, position});
}

// The value stays in force across frames until ClearAxisOverride or Reset; other names are
// ignored.
void Input::SetAxisOverride(const char* name, float value) {
    if (std::strcmp(name, "Horizontal") == 0) {
        g_state.horizontalOverride = true;
        g_state.horizontal = value;
    } else if (std::strcmp(name, "Vertical") == 0) {
        g_state.verticalOverride = true;
        g_state.vertical = value;
    }
}

void Input::ClearAxisOverride(const char* name) {
    if (std::strcmp(name, "Horizontal") == 0) {
        g_state.horizontalOverride = false;
    } else if (std::strcmp(name, "Vertical") == 0) {
        g_state.verticalOverride = false;
    }
}

void Input::BeginFrame() {
    g_state.down.fill(false);
    g_state.up.fill(false);
    g_state.mouseDown.fill(false);
    g_state.mouseUp.fill(false);
    // A press and release queued between two frames still shows as down in this frame and up in the
    // next, so a quick tap is never lost: stop at the first event that would undo one already applied.
    std::size_t applied = 0;
    for (; applied < g_state.queue.size(); ++applied) {
        const Event& e = g_state.queue[applied];
        if (e.kind == Event::Kind::Pointer) {
            g_state.pointer = e.position;
            continue;
        }
        const auto code = static_cast<std::size_t>(e.code);
        if (e.kind == Event::Kind::Key) {
            // A negative code became a huge unsigned value in the cast, so this one test covers
            // both ends. The skipped event still counts as applied and leaves the queue.
            if (code >= kKeyCount) {
                continue;
            }
            // Stopping also holds back later events of other keys, which keeps the queue in order.
            // For press, release, press of one key, three frames apply one event each.
            if ((e.down && g_state.up[code]) || (!e.down && g_state.down[code])) {
                break;
            }
            // A repeated press of a key already held makes no new edge.
            if (e.down && !g_state.held[code]) {
                g_state.down[code] = true;
            } else if (!e.down && g_state.held[code]) {
                // A swallowed key's release gives no up edge, but it ends the silence, so the next
                // press counts normally.
                g_state.up[code] = !g_state.swallowed[code];
                g_state.swallowed[code] = false;
            }
            g_state.held[code] = e.down;
        } else {
            if (code >= static_cast<std::size_t>(kMouseButtons)) {
                continue;
            }
            if ((e.down && g_state.mouseUp[code]) || (!e.down && g_state.mouseDown[code])) {
                break;
            }
            if (e.down && !g_state.mouseHeld[code]) {
                g_state.mouseDown[code] = true;
            } else if (!e.down && g_state.mouseHeld[code]) {
                g_state.mouseUp[code] = !g_state.mouseSwallowed[code];
                g_state.mouseSwallowed[code] = false;
            }
            g_state.mouseHeld[code] = e.down;
        }
    }
    // Events from the stopping point on stay at the front for the next BeginFrame.
    g_state.queue.erase(g_state.queue.begin(), g_state.queue.begin() + static_cast<std::ptrdiff_t>(applied));
}

// Also drops events still queued, axis overrides and the capture.
void Input::Reset() {
    g_state = State{};
}

} // namespace tolva
