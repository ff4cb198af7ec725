// The text rules of scoring. Host texts are bytes: upper-casing touches only
// ASCII a-z, trimming removes codes 0..32 at both ends, and comparison is by
// unsigned byte value (std::string's own ordering).
#pragma once

#include <string>
#include <string_view>

namespace rdxc {

// Returns text with the ASCII letters a-z turned into A-Z; nothing else changes.
std::string UpperAscii(std::string_view text);

// Returns text without its leading and trailing bytes of code 0 to 32.
std::string_view TrimControl(std::string_view text);

// Returns true iff ":" + value + ":" occurs in list, byte for byte. A substring
// test, not a split: "UA1:UA2" is found in ":UA1:UA2:UA9:".
bool InColonList(std::string_view list, std::string_view value);

// Returns true iff a and b are equal when ASCII letters are folded to one case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace rdxc
