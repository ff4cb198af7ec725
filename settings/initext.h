// One group of an INI text, found and edited in place. The plug-in keeps its
// windows' placement in the host program's own INI file, so it may change
// only its own keys in its own groups: every other byte (comments, order,
// blank lines, unknown keys and groups, backslashes, line ends) stays as it
// was. Values are handed over as their raw text; what that text means is the
// caller's business. Plain C++ on bytes, no Qt.
//
// How a text is read:
// - A line ends at CR LF, LF or a lone CR; the line end is kept as it is.
// - After leading blanks (space, tab; and a UTF-8 byte-order mark on the
//   first line) a line is blank, a comment (";" or "#" first), a group header
//   ("[name]", the name trimmed of blanks, optionally followed by blanks and
//   a comment) or a key line ("key=value", the key being everything before
//   the first "=", trimmed). Group and key names compare byte for byte, so
//   "left" and "Left" are different keys, as QSettings has them on this
//   platform.
// - A value runs from after the "=" and its blanks to the line's end or to a
//   ";" outside double quotes, less trailing blanks.
// - A text cannot be parsed when it holds a NUL byte, a "[" line without its
//   "]" or with other text after it, or a line that is none of the four kinds
//   above. Such a text is not edited at all: what else it holds, and where
//   the plug-in's lines would be in it, is not certain.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rdxc {

// Where and why a text cannot be parsed: its first such line, from 1.
struct IniDamage {
  std::size_t line = 0;
  std::string reason;
};

// A key and the raw text of its value.
using IniValues = std::vector<std::pair<std::string, std::string>>;

// An edited text as pieces to write one after the other: views into the
// text, into the values and into literals, valid while those live.
struct IniEdit {
  std::vector<std::string_view> pieces;
  // False when the pieces are the text as it was.
  bool changed = false;
};

class IniGroup {
 public:
  // Finds group in text. Returns nothing, and fills damage, when the text
  // cannot be parsed. Keeps views into text, which must outlive the result.
  static std::optional<IniGroup> Find(std::string_view text, std::string_view group, IniDamage* damage);

  // Returns the raw value of key in the group, or nothing. A key repeated in
  // the group, or in a group that the text holds twice, has the value of its
  // last line, as QSettings reads it.
  std::optional<std::string_view> Value(std::string_view key) const;

  // Returns the text with each key of values set to its raw value (which
  // must hold no line end): every line of that key in the group gets the new
  // value in place of the old, keeping the rest of the line; a key without a
  // line gets one after the last key line of the group's last section; a
  // group the text lacks is added at its end. New lines end as the line
  // before them does, or else as the text's first line (LF in a text without
  // line ends). Nothing else changes.
  IniEdit Edit(const IniValues& values) const;
  // Edit's pieces in one text.
  std::string WithValues(const IniValues& values) const;

 private:
  struct KeyLine {
    std::string_view key;
    std::size_t valueBegin;
    std::size_t valueEnd;
  };

  std::string_view text_;
  std::string_view group_;
  // The first line end of the text, or none.
  std::string_view lineEnd_;
  std::vector<KeyLine> keys_;
  // Where a new key line goes: past the last key line of the group's last
  // section, or past its header; none while the text lacks the group.
  std::optional<std::size_t> insertAt_;
};

}  // namespace rdxc
