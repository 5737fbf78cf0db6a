/*
 * Animates a visible copy of a number while the source text keeps the real value. Attach builds
 * the copy as a child and switches off the source's drawing. From then on LateUpdate watches the
 * source for changes, Retarget picks where a roll starts and ends, and LateUpdate moves the shown
 * value along. Text that is not a whole number is copied across unchanged.
 */
#include "content/count_up_text.hpp"

#include "platform/core/engine.hpp"
#include "platform/ui/rect_transform.hpp"

#include <algorithm>
#include <charconv>

namespace tolva {

namespace {

// True only if the entire string is one number in range: "-5" passes, while "1,200", "+5" and an
// empty string fail.
bool ParseWhole(const std::string& text, long long& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

} // namespace

CountUpText* CountUpText::Attach(Text& source) {
    GameObject* go = GameObject::Create<RectTransform>("Shown", source.transform());
    go->layer = source.gameObject()->layer;
    static_cast<RectTransform*>(go->transform())->Stretch();
    auto* shown = go->AddComponent<Text>();
    shown->text = source.text;
    shown->fontSize = source.fontSize;
    shown->fontStyle = source.fontStyle;
    shown->color = source.color;
    shown->alignment = source.alignment;
    shown->resizeTextForBestFit = source.resizeTextForBestFit;
    shown->resizeTextMinSize = source.resizeTextMinSize;
    shown->resizeTextMaxSize = source.resizeTextMaxSize;
    shown->raycastTarget = false;
    // Disables the Text component alone; deactivating its object would hide the child copy as
    // well.
    source.SetEnabled(false);
    auto* roll = go->AddComponent<CountUpText>();
    roll->source = &source;
    roll->shown = shown;
    return roll;
}

void CountUpText::OnEnable() {
    Retarget(true);
}

void CountUpText::LateUpdate() {
    if (!source || !shown) {
        return;
    }
    if (source->text != m_seen) {
        Retarget(false);
    }
    m_live = true;
    if (!m_numeric) {
        return;
    }
    m_elapsed += Time::unscaledDeltaTime();
    // A duration of zero or less ends the roll at once and avoids the division.
    const float share = seconds > 0.0f ? std::min(1.0f, m_elapsed / seconds) : 1.0f;
    // Fast at first, settling on the number: the last coins tick in one by one.
    const float eased = 1.0f - (1.0f - share) * (1.0f - share) * (1.0f - share);
    // From 100 to 200 at half time, eased is 0.875 and the value 187, the fraction being cut off.
    const long long value = m_from + static_cast<long long>(static_cast<double>(m_to - m_from) * eased);
    if (value != m_value || shown->text.empty()) {
        m_value = value;
        shown->text = std::to_string(value);
    }
}

void CountUpText::Retarget(bool onShow) {
    if (!source || !shown) {
        return;
    }
    m_seen = source->text;
    long long target = 0;
    m_numeric = ParseWhole(m_seen, target);
    if (!m_numeric) {
        shown->text = m_seen;
        return;
    }
    long long start = m_value;
    if (!m_live && !(onShow && (fromZeroOnShow || raisedBy))) {
        // What a screen shows when it opens is no change: no roll.
        start = target;
    } else if (onShow && fromZeroOnShow) {
        start = 0;
    } else if (onShow && raisedBy) {
        long long raise = 0;
        // A total of 500 raised by 120 starts at 380.
        start = ParseWhole(raisedBy->text, raise) ? target - raise : target;
    } else if (!ParseWhole(shown->text, start)) {
        start = target;
    }
    m_from = start;
    m_to = target;
    m_value = start;
    m_elapsed = 0.0f;
    shown->text = std::to_string(start);
}

} // namespace tolva
