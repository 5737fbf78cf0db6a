/*
 * Checks two conversions table by table, without opening a window: text to a window size, and SDL
 * key codes to the game's own keys. Each row pairs an input with an optional result, where nullopt
 * means the input is refused. A failure prints the row's input, so a new case needs only a new
 * row.
 */
#include "render/game_window.hpp"

#include "render/sdl_input.hpp"

#include <gtest/gtest.h>

namespace tolva {
namespace {

TEST(ParseWindowSize, TakesWidthByHeightAndRefusesAnythingElse) {
    struct Case {
        const char* text;
        std::optional<WindowSize> expected;
    };
    // Either case of the x is taken. A side of 1 passes while 0 and 99999 are refused, and nothing
    // may stand before or after the two numbers.
    const Case cases[] = {
        {"1280x720", WindowSize{1280, 720}},
        {"800X600", WindowSize{800, 600}},
        {"1x1", WindowSize{1, 1}},
        {"1280", std::nullopt},
        {"1280x", std::nullopt},
        {"x720", std::nullopt},
        {"0x720", std::nullopt},
        {"-5x720", std::nullopt},
        {"1280x720x3", std::nullopt},
        {" 1280x720", std::nullopt},
        {"99999x720", std::nullopt},
        {"wide", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseWindowSize(c.text), c.expected) << c.text;
    }
}

TEST(SdlInput, KeysMapToTheGamesKeysAndOthersAreIgnored) {
    struct Case {
        SDL_Keycode sdl;
        std::optional<KeyCode> key;
    };
    // The back key and keypad Enter share a result with Escape and Return, and F13 is the first
    // function key past F12, where mapping ends.
    const Case cases[] = {
        {SDLK_a, KeyCode::A},
        {SDLK_w, KeyCode::W},
        {SDLK_z, KeyCode::Z},
        {SDLK_0, KeyCode::Alpha0},
        {SDLK_9, KeyCode::Alpha9},
        {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_UP, KeyCode::UpArrow},
        {SDLK_SPACE, KeyCode::Space},
        {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_AC_BACK, KeyCode::Escape},
        {SDLK_RETURN, KeyCode::Return},
        {SDLK_KP_ENTER, KeyCode::Return},
        {SDLK_F12, KeyCode::F12},
        {SDLK_F1, KeyCode::F1},
        {SDLK_BACKSPACE, KeyCode::Backspace},
        {SDLK_CAPSLOCK, std::nullopt},
        {SDLK_F13, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyFromSdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
    }
}

} // namespace
} // namespace tolva
