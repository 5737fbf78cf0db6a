#pragma once

// Types a text out letter by letter, with a typing sound for the whole typing.

#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"

#include <string>

namespace tolva {

class AutoType : public Component {
public:
    // true: type again every time the component is enabled; false: once, when it starts.
    bool isOnEnable = false;
    Ref<Text> instructionText;
    // Seconds after each character.
    float typingSpeed = 0.1f;
    // Waits in real time, so the typing goes on while the game is paused.
    bool unscaleTime = false;
    std::string typingInfo;
    Ref<AudioSource> typingSFX;

    void OnEnable() override;
    void Start() override;
    void Refs(RefVisitor& v) override { v(instructionText, typingSFX); }

private:
    Sequence StartTyping();
};

} // namespace tolva
