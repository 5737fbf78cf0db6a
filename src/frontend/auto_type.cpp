/*
 * Runs the typing as a coroutine that appends one whole character, then waits; `isOnEnable`
 * decides whether OnEnable or Start launches it.
 */
#include "frontend/auto_type.hpp"

#include <cstddef>

namespace tolva {

namespace {

// The length of the UTF-8 character that starts with this byte, so a letter is never cut in half.
std::size_t CharacterLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

} // namespace

void AutoType::OnEnable() {
    if (isOnEnable) {
        // Ends a typing still under way, so two never write into the same text.
        StopCoroutine("StartTyping");
        StartCoroutine("StartTyping", StartTyping());
    }
}

void AutoType::Start() {
    if (!isOnEnable) {
        StartCoroutine("StartTyping", StartTyping());
    }
}

Sequence AutoType::StartTyping() {
    if (!instructionText) {
        co_return;
    }
    if (typingSFX) {
        typingSFX->Play();
    }
    instructionText->text.clear();
    const WaitForSeconds scaled{typingSpeed};
    const WaitForSecondsRealtime real{typingSpeed};
    // Typing from a copy keeps the offsets valid if typingInfo changes meanwhile.
    const std::string typed = typingInfo;
    for (std::size_t i = 0; i < typed.size();) {
        const std::size_t length = CharacterLength(static_cast<unsigned char>(typed[i]));
        if (instructionText) {
            // append stops at the string's end, so a truncated last character is copied only as
            // far as it goes.
            instructionText->text.append(typed, i, length);
        }
        i += length;
        if (unscaleTime) {
            co_await real;
        } else {
            co_await scaled;
        }
    }
    if (typingSFX) {
        typingSFX->Stop();
    }
}

} // namespace tolva
