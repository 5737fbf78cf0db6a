#pragma once

// The win's moment before the result panel: as the player's car takes the flag the game slows for a
// breath and a fanfare plays. A race lost to a rival gets neither.

#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"

namespace tolva {

class FinishMoment : public Component {
public:
    Ref<AudioSource> fanfare;
    // The time scale of the moment, and how long it lasts in real seconds.
    float slowTimeScale = 0.3f;
    float slowSeconds = 1.2f;

    void Update() override;
    void Refs(RefVisitor& v) override { v(fanfare); }

    bool celebrated() const { return m_celebrated; }

private:
    Sequence Celebrate();

    bool m_celebrated = false;
};

} // namespace tolva
