#pragma once

// The rules for a profile name typed by the player. The text comes from the keyboard, a paste or an
// edited save file, so it may hold anything: the result is always valid UTF-8 that the save can write.

#include <string>
#include <string_view>

namespace tolva {

inline constexpr int kProfileNameMaxCharacters = 16;
inline constexpr std::string_view kDefaultProfileName = "Player Name";

// Control characters and invalid UTF-8 are dropped, ASCII letters upper-cased (other letters are kept
// as typed), and the name cut to 16 characters (code points, not bytes). An empty result is the
// default name; a name of blanks only is kept.
std::string ProfileNameFrom(std::string_view typed);

} // namespace tolva
