#pragma once

// Turns the player's left and right commands into one-frame lane requests: a press gives a request in
// the frame it goes down, and holding gives another each time the shared repeat countdown runs out.

#include "platform/core/object.hpp"

namespace tolva {

class InputManager : public Component {
public:
    static InputManager* Instance() { return s_instance.get(); }

    // Read the arrow keys; when false, the on-screen buttons "LEFT" and "RIGHT".
    bool keyboardControls = true;
    bool left = false;
    bool right = false;
    // Repeat interval while a key or button is held.
    float nextInputCheckDelay = 0.1f;
    // Countdown to the next repeat, shared by both directions.
    float inputCheckDelay = 0.1f;

    bool Left() const { return left; }
    bool Right() const { return right; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Down this frame, up this frame, held.
    struct Source {
        bool down = false;
        bool up = false;
        bool held = false;
    };
    Source Read(bool leftSource) const;
    bool Request(const Source& source);

    static inline Ref<InputManager> s_instance;
};

} // namespace tolva
