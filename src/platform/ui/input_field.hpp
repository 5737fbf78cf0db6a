#pragma once

// A one-line text entry. The window sends typed text and backspaces to the focused field; tests and
// autoplay call the same entry points. The limit counts characters (UTF-8 code points), not bytes.

#include "platform/core/object.hpp"
#include "platform/core/ref.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_event.hpp"

#include <string>
#include <string_view>

namespace tolva {

enum class ContentType {
    Standard,     // any printable character
    Alphanumeric, // ASCII letters and digits
    Name,         // letters and spaces
};

class InputField : public Component {
public:
    InputField() = default;
    // A copy has the configuration, the text and the bound listeners; it is not focused.
    InputField(const InputField& other);

    // 0 for no limit.
    int characterLimit = 0;
    ContentType contentType = ContentType::Standard;
    bool interactable = true;
    // Shows the text; the placeholder is shown only while the text is empty.
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    // Both read the new text from text().
    UIEvent onValueChanged;
    UIEvent onEndEdit;

    const std::string& text() const { return m_text; }
    // Keeps only what the content type accepts, up to the limit.
    void SetText(std::string_view utf8);

    bool isFocused() const { return m_focused; }
    // The focused field, if any, where the window sends what is typed.
    static InputField* focused();
    // Takes the focus (from any other field); does nothing unless interactable and active.
    void ActivateInputField();
    // Gives up the focus and reports the edit as ended.
    void DeactivateInputField();

    // Typing: appends what the content type accepts, up to the limit; returns the characters taken.
    int AppendText(std::string_view utf8);
    // Removes the last character; false when there was none.
    bool Backspace();

    void OnEnable() override;
    void OnDisable() override;
    void Refs(RefVisitor& visitor) override { visitor(textComponent, placeholder, onValueChanged, onEndEdit); }

    // Whether a field of this content type takes this character.
    static bool Accepts(ContentType type, char32_t codePoint);
    static int CountCodePoints(std::string_view utf8);

private:
    void Show();
    bool CanEdit() const;

    std::string m_text;
    bool m_focused = false;
};

} // namespace tolva
