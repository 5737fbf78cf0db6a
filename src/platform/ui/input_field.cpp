/*
 * Holds the text of a one-line field, filters what goes into it and tracks which field has the
 * focus. SetText and AppendText decode UTF-8, test each code point against the content type and
 * limit, and encode the accepted ones again; after a change, the text is shown before
 * onValueChanged runs. Focus lives in two places, m_focused in the field and the file-wide
 * g_focused, which must change together.
 */
#include "platform/ui/input_field.hpp"

#include <vector>

namespace tolva {

namespace {

Ref<InputField> g_focused;

// Decodes UTF-8, dropping malformed, overlong and surrogate sequences, so bad input never reaches the text.
std::vector<char32_t> Decode(std::string_view utf8) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            // A stray continuation byte or an invalid lead is skipped alone.
            ++i;
            continue;
        }
        // The lead counts as taken. For C3 A9, cp starts at 3 and becomes 0xC0 | 0x29 = 0xE9.
        int taken = 1;
        while (taken < length && i + static_cast<std::size_t>(taken) < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(taken)]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(taken)]) & 0x3F);
            ++taken;
        }
        // Only the bytes consumed are skipped, so in C3 41 the broken lead is dropped and the A
        // survives.
        i += static_cast<std::size_t>(taken);
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
        if (taken == length && cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
            out.push_back(cp);
        }
    }
    return out;
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsAsciiLetter(char32_t cp) {
    return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
}

bool IsAsciiDigit(char32_t cp) {
    return cp >= U'0' && cp <= U'9';
}

// Letters of the Latin, Greek and Cyrillic alphabets: enough for player names without a Unicode table.
bool IsLetter(char32_t cp) {
    if (IsAsciiLetter(cp)) {
        return true;
    }
    if (cp >= 0xC0 && cp <= 0x24F) {
        return cp != 0xD7 && cp != 0xF7; // the multiplication and division signs
    }
    if (cp == 0x386 || (cp >= 0x388 && cp <= 0x3FF)) {
        return true;
    }
    // 0x482 to 0x489 are a sign and combining marks, not letters.
    return (cp >= 0x400 && cp <= 0x481) || (cp >= 0x48A && cp <= 0x4FF);
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

} // namespace

// m_focused is left out, since g_focused can name only one field. A member added to the class must
// be added here by hand, or copies lose its value.
InputField::InputField(const InputField& other)
    : Component(other), characterLimit(other.characterLimit), contentType(other.contentType),
      interactable(other.interactable), textComponent(other.textComponent), placeholder(other.placeholder),
      onValueChanged(other.onValueChanged), onEndEdit(other.onEndEdit), m_text(other.m_text) {}

bool InputField::Accepts(ContentType type, char32_t codePoint) {
    switch (type) {
    case ContentType::Standard:
        return !IsControl(codePoint);
    case ContentType::Alphanumeric:
        return IsAsciiLetter(codePoint) || IsAsciiDigit(codePoint);
    case ContentType::Name:
        return codePoint == U' ' || IsLetter(codePoint);
    }
    return false;
}

int InputField::CountCodePoints(std::string_view utf8) {
    return static_cast<int>(Decode(utf8).size());
}

void InputField::SetText(std::string_view utf8) {
    std::string filtered;
    int count = 0;
    // Rejected characters do not use up the limit: alphanumeric with a limit of 3 turns a-b-c-d
    // into abc.
    for (const char32_t cp : Decode(utf8)) {
        if (characterLimit > 0 && count >= characterLimit) {
            break;
        }
        if (Accepts(contentType, cp)) {
            Encode(cp, filtered);
            ++count;
        }
    }
    // Unchanged text does not notify, so a listener that sets the same text again does not
    // recurse.
    if (filtered == m_text) {
        Show();
        return;
    }
    m_text = std::move(filtered);
    Show();
    onValueChanged.Invoke();
}

InputField* InputField::focused() {
    InputField* field = g_focused.get();
    // Both records must agree and the field must not be destroyed, or no field counts as focused.
    return field != nullptr && field->m_focused && !field->isDestroyed() ? field : nullptr;
}

void InputField::ActivateInputField() {
    if (!interactable || !isActiveAndEnabled() || m_focused) {
        return;
    }
    // The previous field ends its edit, listeners included, before this one takes the focus.
    if (InputField* other = focused(); other != nullptr && other != this) {
        other->DeactivateInputField();
    }
    m_focused = true;
    g_focused = this;
}

void InputField::DeactivateInputField() {
    if (!m_focused) {
        return;
    }
    // The focus is cleared before onEndEdit runs, so a listener that calls this again returns at
    // the guard above.
    m_focused = false;
    if (g_focused.get() == this) {
        g_focused = nullptr;
    }
    onEndEdit.Invoke();
}

bool InputField::CanEdit() const {
    return interactable && isActiveAndEnabled();
}

int InputField::AppendText(std::string_view utf8) {
    if (!CanEdit()) {
        return 0;
    }
    // The limit covers the text already there, so counting starts from it.
    int count = CountCodePoints(m_text);
    int taken = 0;
    for (const char32_t cp : Decode(utf8)) {
        if (characterLimit > 0 && count >= characterLimit) {
            break;
        }
        if (Accepts(contentType, cp)) {
            Encode(cp, m_text);
            ++count;
            ++taken;
        }
    }
    if (taken > 0) {
        Show();
        onValueChanged.Invoke();
    }
    return taken;
}

bool InputField::Backspace() {
    if (!CanEdit() || m_text.empty()) {
        return false;
    }
    // Step back over continuation bytes to the start of the last character.
    std::size_t end = m_text.size() - 1;
    // The bytes 61 C3 A9 step from index 2 to 1, and the erase leaves 61.
    while (end > 0 && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80) {
        --end;
    }
    m_text.erase(end);
    Show();
    onValueChanged.Invoke();
    return true;
}

void InputField::OnEnable() {
    Show();
}

void InputField::OnDisable() {
    // A hidden field cannot keep the keyboard; the edit is not reported as ended.
    m_focused = false;
    if (g_focused.get() == this) {
        g_focused = nullptr;
    }
}

// Either reference may be null; the text and focus logic work without them.
void InputField::Show() {
    if (Text* shown = textComponent.get()) {
        shown->text = m_text;
    }
    if (Text* hint = placeholder.get()) {
        hint->SetEnabled(m_text.empty());
    }
}

} // namespace tolva
