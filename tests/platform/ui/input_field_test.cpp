/*
 * Exercises InputField as a text store with rules: which characters it keeps, how it counts them
 * against the limit, whom it tells about changes, and which field holds the focus. Text is fed in
 * through AppendText or SetText and passes the content type's filter and the limit; the kept text
 * then shows in the text component, and the placeholder is enabled only while the text is empty.
 * Focus is shared by all fields through a static accessor, so activating one field ends the edit
 * of another.
 */
#include "platform/ui/input_field.hpp"

#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"

#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

using test::TestWorld;

// Builds fields with the shown text and the placeholder as two separate child objects. Googletest
// creates a new fixture, and with it a new world, for each test.
class InputFieldTest : public ::testing::Test {
protected:
    InputField* MakeField(const char* name = "NameField") {
        GameObject* go = GameObject::Create<RectTransform>(name);
        GameObject* shown = GameObject::Create<RectTransform>("Text", go->transform());
        GameObject* hint = GameObject::Create<RectTransform>("Placeholder", go->transform());
        auto* field = go->AddComponent<InputField>();
        field->textComponent = shown->AddComponent<Text>();
        field->placeholder = hint->AddComponent<Text>();
        return field;
    }
    TestWorld world;
};

struct TypingCase {
    const char* label;
    ContentType type;
    int limit;
    std::string typed;
    std::string kept;
};

TEST_F(InputFieldTest, TypingKeepsWhatTheContentTypeAcceptsUpToTheLimit) {
    // A limit of 0 means no limit. The limit counts characters: with limit 3, "h\xC3\xA9llo" keeps
    // four bytes, since the two escaped ones form a single character. In the malformed case, a
    // lead byte without its continuation is dropped but must not swallow the valid "b" after it.
    // Some literals are split because a hex escape would otherwise take a following "b" as one
    // more digit.
    const TypingCase cases[] = {
        {"standard", ContentType::Standard, 0, "Ace 42!", "Ace 42!"},
        {"standard limit", ContentType::Standard, 5, "abcdefgh", "abcde"},
        {"limit counts characters, not bytes", ContentType::Standard, 3, "h\xC3\xA9llo", "h\xC3\xA9l"},
        {"limit with four-byte characters", ContentType::Standard, 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80!",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"control characters dropped", ContentType::Standard, 0, "a\tb\nc\x7F", "abc"},
        {"malformed bytes dropped", ContentType::Standard, 0,
         "a\xFF\xC3"
         "b\xED\xA0\x80z",
         "abz"},
        {"name: letters and spaces", ContentType::Name, 0, "Jo3 Ann-Marie", "Jo AnnMarie"},
        {"name: accented and other alphabets", ContentType::Name, 0, "Zo\xC3\xAB \xD0\x98\xD0\xB2",
         "Zo\xC3\xAB \xD0\x98\xD0\xB2"},
        {"name: blanks only", ContentType::Name, 0, "   ", "   "},
        {"name: signs that look like letters", ContentType::Name, 0,
         "a\xC3\x97"
         "b\xC3\xB7",
         "ab"},
        {"alphanumeric", ContentType::Alphanumeric, 0, "R2-D2 \xC3\xA9", "R2D2"},
        {"alphanumeric limit", ContentType::Alphanumeric, 4, "abc123", "abc1"},
    };
    for (const TypingCase& c : cases) {
        InputField* field = MakeField(c.label);
        field->contentType = c.type;
        field->characterLimit = c.limit;
        const int taken = field->AppendText(c.typed);
        EXPECT_EQ(field->text(), c.kept) << c.label;
        // The return value counts the characters kept, not bytes and not the characters offered.
        EXPECT_EQ(taken, InputField::CountCodePoints(c.kept)) << c.label;
        // Setting the text from code goes through the same rules.
        field->SetText("");
        field->SetText(c.typed);
        EXPECT_EQ(field->text(), c.kept) << c.label;
    }
}

TEST_F(InputFieldTest, TheLimitHoldsAcrossTypingAndBackspaceRemovesWholeCharacters) {
    InputField* field = MakeField();
    field->characterLimit = 3;
    EXPECT_EQ(field->AppendText("a\xC3\xA9"), 2);
    // Two of the three places are taken, so "c" fits, "d" is cut off, and the call returns 1.
    EXPECT_EQ(field->AppendText("cd"), 1);
    EXPECT_EQ(field->AppendText("e"), 0);
    EXPECT_EQ(field->text(), "a\xC3\xA9"
                             "c");
    EXPECT_TRUE(field->Backspace());
    // Removes both bytes of the accented character in one go; removing a single byte would leave
    // malformed text behind.
    EXPECT_TRUE(field->Backspace());
    EXPECT_EQ(field->text(), "a");
    EXPECT_TRUE(field->Backspace());
    EXPECT_FALSE(field->Backspace());
    EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, TheShownTextFollowsAndListenersReadTheNewText) {
    InputField* field = MakeField();
    std::vector<std::string> changes;
    std::vector<std::string> ends;
    // The listeners read the field instead of being handed a value, so the new text must be stored
    // before they are called.
    field->onValueChanged.AddListener([&] { changes.push_back(field->text()); });
    field->onEndEdit.AddListener([&] { ends.push_back(field->text()); });
    EXPECT_TRUE(field->placeholder->enabled());

    field->ActivateInputField();
    field->AppendText("ab");
    field->contentType = ContentType::Name;
    field->AppendText("1"); // nothing is kept, so nothing changes
    field->contentType = ContentType::Standard;
    field->AppendText("1");
    field->Backspace();
    // One entry per call that changed something: "ab" arrives as a single change, not one per
    // character. Switching the content type does not filter the text already there.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "ab1", "ab"}));
    EXPECT_EQ(field->textComponent->text, "ab");
    EXPECT_FALSE(field->placeholder->enabled());

    field->DeactivateInputField();
    // The second call finds no edit in progress, so onEndEdit must not fire again.
    field->DeactivateInputField();
    EXPECT_EQ(ends, (std::vector<std::string>{"ab"}));
    field->SetText("");
    EXPECT_TRUE(field->placeholder->enabled());
    EXPECT_EQ(field->textComponent->text, "");
}

TEST_F(InputFieldTest, OneFieldHasTheFocusAndALockedOrHiddenFieldTakesNoTyping) {
    InputField* first = MakeField("First");
    InputField* second = MakeField("Second");
    int firstEnded = 0;
    first->onEndEdit.AddListener([&] { ++firstEnded; });

    first->ActivateInputField();
    second->ActivateInputField();
    EXPECT_FALSE(first->isFocused());
    EXPECT_EQ(firstEnded, 1);
    EXPECT_EQ(InputField::focused(), second);

    // Hiding the focused field has to clear the shared focus too, or focused() would keep
    // returning a field that refuses typing.
    second->gameObject()->SetActive(false);
    EXPECT_EQ(InputField::focused(), nullptr);
    EXPECT_EQ(second->AppendText("x"), 0);

    first->interactable = false;
    first->ActivateInputField();
    EXPECT_FALSE(first->isFocused());
    // Typing does not need the focus, as the earlier tests append without activating, so it is the
    // cleared interactable flag that refuses the text here.
    EXPECT_EQ(first->AppendText("x"), 0);
    EXPECT_EQ(first->text(), "");
}

} // namespace
} // namespace tolva
