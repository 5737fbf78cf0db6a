#pragma once

// A callback handed to a longer-lived service (a reward action, an ad's close handler): it is bound to
// the object that asked for it and does nothing once that object is gone.

#include "platform/core/object.hpp"

#include <functional>
#include <utility>

namespace tolva {

class BoundAction {
public:
    BoundAction() = default;
    BoundAction(Object* target, std::function<void()> action) : m_target(target), m_action(std::move(action)) {}

    // Runs the action if its target still exists; an unbound action has nothing to run.
    void operator()() const {
        if (m_action && m_target.object() != nullptr) {
            m_action();
        }
    }
    explicit operator bool() const { return m_action && m_target.object() != nullptr; }

private:
    RefBase m_target;
    std::function<void()> m_action;
};

} // namespace tolva
