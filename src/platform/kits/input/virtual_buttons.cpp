#include "platform/kits/input/virtual_buttons.hpp"

#include "platform/core/engine.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tolva {
namespace {

struct ButtonEvent {
    bool down;
    std::uint64_t frame; // the frame count when it was queued
};

struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
    std::vector<ButtonEvent> queue;
};

struct State {
    std::map<std::string, ButtonState, std::less<>> buttons;
    std::map<std::string, float, std::less<>> axes;
    std::uint64_t sampledFrame = 0;
};

State g_state;

ButtonState& Button(std::string_view name) {
    auto it = g_state.buttons.find(name);
    if (it == g_state.buttons.end()) {
        it = g_state.buttons.emplace(std::string(name), ButtonState{}).first;
    }
    return it->second;
}

// The same rule as the keyboard: a press and release queued between two frames shows as down in one
// frame and up in the next, so a quick tap is never lost. `all` also takes events queued in this frame.
void Sample(bool all) {
    const std::uint64_t frame = Time::frameCount();
    g_state.sampledFrame = frame;
    for (auto& [name, button] : g_state.buttons) {
        button.down = false;
        button.up = false;
        std::size_t applied = 0;
        for (; applied < button.queue.size(); ++applied) {
            const ButtonEvent& e = button.queue[applied];
            // A press made during this frame's updates belongs to the next frame, whoever asks first.
            if (!all && e.frame == frame) {
                break;
            }
            if ((e.down && button.up) || (!e.down && button.down)) {
                break;
            }
            if (e.down && !button.held) {
                button.down = true;
            } else if (!e.down && button.held) {
                button.up = true;
            }
            button.held = e.down;
        }
        button.queue.erase(button.queue.begin(), button.queue.begin() + static_cast<std::ptrdiff_t>(applied));
    }
}

void SampleIfNewFrame() {
    if (Time::frameCount() != g_state.sampledFrame) {
        Sample(false);
    }
}

const ButtonState* Find(std::string_view name) {
    SampleIfNewFrame();
    const auto it = g_state.buttons.find(name);
    return it == g_state.buttons.end() ? nullptr : &it->second;
}

} // namespace

bool VirtualButtons::GetButton(std::string_view name) {
    const ButtonState* button = Find(name);
    return button != nullptr && button->held;
}

bool VirtualButtons::GetButtonDown(std::string_view name) {
    const ButtonState* button = Find(name);
    return button != nullptr && button->down;
}

bool VirtualButtons::GetButtonUp(std::string_view name) {
    const ButtonState* button = Find(name);
    return button != nullptr && button->up;
}

float VirtualButtons::GetAxis(std::string_view name) {
    const auto it = g_state.axes.find(name);
    return it == g_state.axes.end() ? 0.0f : it->second;
}

void VirtualButtons::Press(std::string_view name) {
    Button(name).queue.push_back({true, Time::frameCount()});
}

void VirtualButtons::Release(std::string_view name) {
    Button(name).queue.push_back({false, Time::frameCount()});
}

void VirtualButtons::SetAxis(std::string_view name, float value) {
    auto it = g_state.axes.find(name);
    if (it == g_state.axes.end()) {
        g_state.axes.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
}

void VirtualButtons::BeginFrame() {
    Sample(true);
}

void VirtualButtons::ResetForTests() {
    g_state = State{};
}

} // namespace tolva
