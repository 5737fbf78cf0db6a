#pragma once

// The time gate the endless controller places ahead of the car. The first pass of the player's car adds
// play time, tells the static event (the controller spawns the next gate), plays its sound and removes
// the gate a few seconds later; later entries of the same car do nothing.

#include "platform/audio/audio.hpp"
#include "platform/core/bound_action.hpp"
#include "platform/core/object.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace tolva {

// A static callback list without arguments. Each handler is bound to its target and does nothing once
// the target is gone, so a destroyed listener is never called.
class CheckpointPickedEvent {
public:
    using HandlerId = std::uint64_t;

    HandlerId Add(BoundAction handler) {
        m_handlers.emplace_back(++m_lastId, std::move(handler));
        return m_lastId;
    }
    void Remove(HandlerId id) {
        std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
    }
    bool empty() const { return m_handlers.empty(); }
    std::size_t size() const { return m_handlers.size(); }
    // A handler may add or remove handlers; the call goes to those registered when it began.
    void Invoke() const {
        const auto handlers = m_handlers;
        for (const auto& entry : handlers) {
            entry.second();
        }
    }
    void Clear() { m_handlers.clear(); }

private:
    std::vector<std::pair<HandlerId, BoundAction>> m_handlers;
    HandlerId m_lastId = 0;
};

class Checkpoint : public Component {
public:
    static inline CheckpointPickedEvent OnCheckpointPicked;

    float timeToAddInSeconds = 10.0f;
    float destroyAfterSeconds = 3.0f;
    // Optional pass sound.
    Ref<AudioSource> sfxPlayer;

    void OnTriggerEnter(Collider& other) override;
    void Refs(RefVisitor& v) override { v(sfxPlayer); }

    bool passed() const { return m_passed; }

private:
    bool m_passed = false;
};

} // namespace tolva
