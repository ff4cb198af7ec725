// The small text helpers the host's readers share. Log files are bytes:
// only ASCII letters change case, and spaces are the C locale's.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace rdxc::host {

inline bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns text without its leading and trailing white space.
inline std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Returns text without its leading and trailing bytes of code 0 to 32, the
// plug-in's trimming (its rules for exchanges and DXCC prefixes use it).
inline std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// Returns text with a-z turned into A-Z.
inline std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Returns text fit to print on a terminal: control bytes (0-31 and 127) are
// written as \xNN, so that a log field can neither move the cursor nor start
// an escape sequence. Every other byte is kept.
inline std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Returns text fit to quote inside a one-line message: Printable, and cut
// to its first max bytes (then ending in "...") so that a field of any
// length makes a message of a few dozen characters.
inline std::string Excerpt(std::string_view text, std::size_t max = 40) {
  if (text.size() <= max) return Printable(text);
  return Printable(text.substr(0, max)) + "...";
}

}  // namespace rdxc::host
