// Rules of the front-end screens that hold for any layout: profile names, level-card numbering, and
// the loading bar.

#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/tolva_save_load.hpp"
#include "frontend/profile_name.hpp"
#include "frontend/scene_loading.hpp"
#include "frontend/tolva_level_selection.hpp"
#include "platform/ui/rect_transform.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace tolva {
namespace {

using test::TestWorld;

// `typed` holds raw bytes that need not be valid UTF-8, while `stored` is the exact name expected
// from them.
struct NameCase {
    const char* typed;
    const char* stored;
};

class ProfileNames : public ::testing::TestWithParam<NameCase> {};

// By default nlohmann's dump() throws on invalid UTF-8, so a name that kept a broken sequence, or
// was cut inside a character, would fail here and not first when the game saves.
TEST_P(ProfileNames, AreCleanedUpperCasedAndCutToSixteenCharacters) {
    const std::string name = ProfileNameFrom(GetParam().typed);
    EXPECT_EQ(name, GetParam().stored);
    // Whatever was typed, the record can write it and read it back.
    EXPECT_NO_THROW((void)nlohmann::json(name).dump());
}

// Emptiness is judged after cleaning: two control characters leave nothing and give the default
// name, while three spaces are kept. An escape character goes but the visible "[31m" after it
// stays. The literal after \x7f is split because a hex escape would otherwise take in the
// following "d" as a digit. Test names use the index because gtest does not accept arbitrary text
// in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileNames,
    ::testing::Values(NameCase{"", "Player Name"}, NameCase{"ace", "ACE"}, NameCase{"   ", "   "},
                      NameCase{"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOP"},
                      // Sixteen characters, not sixteen bytes; letters beyond ASCII stay as typed.
                      NameCase{"éééééééééééééééééééé", "éééééééééééééééé"}, NameCase{"zoë", "ZOë"},
                      NameCase{"a\tb\nc\x7f" "d", "ABCD"}, NameCase{"\x1b[31mred", "[31MRED"},
                      // Broken UTF-8 (a lone continuation, a cut sequence, an overlong slash) is dropped.
                      NameCase{"a\x80z\xe2\x82", "AZ"}, NameCase{"\xc0\xaf" "x", "X"},
                      NameCase{"\xed\xa0\x80surrogate", "SURROGATE"}, NameCase{"\x01\x02", "Player Name"},
                      NameCase{"🏎️ speed", "🏎️ SPEED"}),
    [](const auto& tested) { return "Case" + std::to_string(tested.index); });

TEST(LoadingBar, IsFullFromNinetyPercent) {
    EXPECT_FLOAT_EQ(LoadingBarFill(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(LoadingBarFill(0.45f), 0.45f);
    EXPECT_FLOAT_EQ(LoadingBarFill(0.9f), 1.0f);
}

TEST(LevelCards, AreNumberedWithTwoDigitsAndStayLockedBeyondThePlayableLevels) {
    // There is no fixture here, so the process-wide record and flags are reset by hand before the
    // world is created and the values below are set.
    SaveData::ResetForTests();
    Tolva_SaveLoad::ResetForTests();
    GameManager::ResetForTests();
    TestWorld world;
    GameManager::Instance().Initialized = true;
    // 20 unlocked levels exceed both the 10 playable ones and the 12 cards. Card 11 can therefore
    // be locked only by the playable limit, and card 10 is the last that counts as cleared.
    SaveData::Instance().ImpossibleLevelsUnlocked = 20;
    Tolva_LevelSelection* selection = nullptr;
    world.BuildScene("Cards", [&selection] {
        selection = GameObject::Create("LevelSelection")->AddComponent<Tolva_LevelSelection>();
        selection->imposiblePlayableLevels = 10;
        GameObject* content = GameObject::Create<RectTransform>("Cards");
        selection->levelsContent = content;
        for (int i = 0; i < 12; ++i) {
            GameObject* cardObject = GameObject::Create<RectTransform>("Card", content->transform());
            auto* card = cardObject->AddComponent<LevelCard>();
            card->levelBtn = cardObject->AddComponent<Button>();
            card->levelNo = GameObject::Create<RectTransform>("No", cardObject->transform())->AddComponent<Text>();
            card->levelStatus =
                GameObject::Create<RectTransform>("Status", cardObject->transform())->AddComponent<Text>();
        }
    });
    world.Step();
    // Selecting the mode fills in the cards, so their texts are read only after this call. Mode 2
    // is the one that the two values set above apply to.
    selection->SelectMode(2);
    Transform* cards = selection->levelsContent->transform();
    // Takes the number printed on the card, counted from 1, while children are counted from 0 in
    // the order they were created: card 7 is child 6.
    const auto card = [cards](int n) { return cards->GetChild(n - 1)->gameObject()->GetComponent<LevelCard>(); };
    EXPECT_EQ(card(7)->levelNo->text, "07");
    EXPECT_EQ(card(12)->levelNo->text, "12");
    EXPECT_EQ(card(10)->levelStatus->text, "CLEARED");
    EXPECT_EQ(card(11)->levelStatus->text, "LOCKED") << "a card beyond the mode's levels cannot open";
    EXPECT_FALSE(card(11)->levelBtn->interactable);
}

} // namespace
} // namespace tolva
