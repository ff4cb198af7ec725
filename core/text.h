// The text rules of the contest, shared by every layer of the library. Host
// texts are bytes: upper-casing touches only ASCII a-z, trimming removes
// codes 0..32 at both ends, and comparison is by unsigned byte value
// (std::string's own ordering). Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rdxc {

// Returns c turned into A-Z when it is one of a-z, else c. Only ASCII letters
// fold: a code-page byte above 127 means nothing certain without its code page.
inline char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Returns text with the ASCII letters a-z turned into A-Z; nothing else changes.
std::string UpperAscii(std::string_view text);

// UpperAscii's text, kept on the stack when it fits a record slot: scoring a
// QSO makes several such copies and keeps none of them.
class UpperText {
 public:
  explicit UpperText(std::string_view text);
  UpperText(const UpperText&) = delete;
  UpperText& operator=(const UpperText&) = delete;
  std::string_view view() const { return view_; }

 private:
  char small_[256];
  std::string large_;
  std::string_view view_;
};

// Returns text without its leading and trailing bytes of code 0 to 32.
std::string_view TrimControl(std::string_view text);

// Returns true iff ":" + value + ":" occurs in list, byte for byte. A substring
// test, not a split: "UA1:UA2" is found in ":UA1:UA2:UA9:".
bool InColonList(std::string_view list, std::string_view value);

// Returns true iff a and b are equal when ASCII letters are folded to one case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// A hash of texts that finds std::string keys by std::string_view, so that a
// look-up builds no string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace rdxc
