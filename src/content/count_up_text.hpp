#pragma once

// A number that rolls to its new value instead of jumping: a reward counts up from zero when its panel
// shows, the coin balance climbs to what was just paid. It mirrors a hidden source text, which stays
// the truth for the code that writes and reads it; only what the player sees is animated.

#include "platform/core/object.hpp"
#include "platform/ui/text.hpp"

#include <string>

namespace tolva {

class CountUpText : public Component {
public:
    // The text the game writes; hidden, its number shown through `shown`.
    Ref<Text> source;
    Ref<Text> shown;
    // Real seconds a roll takes, so it runs while the game is paused behind a result panel.
    float seconds = 1.2f;
    // Each time the object is shown, the roll starts from zero (a reward), else from what it showed.
    bool fromZeroOnShow = false;
    // When set, the roll on show starts this text's number below the value (a total that a reward
    // on the same card raised).
    Ref<Text> raisedBy;

    void OnEnable() override;
    void LateUpdate() override;
    void Refs(RefVisitor& v) override { v(source, shown, raisedBy); }

    // Makes `source` the hidden truth of a new rolling copy of it, placed over it; returns the copy.
    static CountUpText* Attach(Text& source);

private:
    void Retarget(bool onShow);

    std::string m_seen;
    long long m_from = 0;
    long long m_to = 0;
    long long m_value = 0;
    float m_elapsed = 0.0f;
    bool m_numeric = false;
    // A frame has gone by since the object appeared: changes from now on roll.
    bool m_live = false;
};

} // namespace tolva
