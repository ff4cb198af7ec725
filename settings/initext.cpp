#include "initext.h"

#include <algorithm>

namespace rdxc {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The end of a value that starts at begin in line: a ";" outside quotes
// starts a comment, as QSettings reads it; a backslash hides the next byte.
std::size_t ValueEnd(std::string_view line, std::size_t begin) {
  bool quoted = false;
  std::size_t at = begin;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '\\') {
      ++at;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      break;
    }
  }
  std::size_t end = std::min(at, line.size());
  while (end > begin && IsBlank(line[end - 1])) --end;
  return end;
}

// True when the last line of text, which ends with a line end, holds only blanks.
bool LastLineBlank(std::string_view text) {
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  if (end > 0 && text[end - 1] == '\r') --end;
  std::size_t begin = end;
  while (begin > 0 && !IsLineEnd(text[begin - 1])) --begin;
  return TrimBlanks(text.substr(begin, end - begin)).empty();
}

std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t at = 0; at < offset; ++at) {
    if (text[at] == '\n')
      ++line;
    else if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))
      ++line;
  }
  return line;
}

}  // namespace

std::optional<IniGroup> IniGroup::Find(std::string_view text, std::string_view group, IniDamage* damage) {
  const auto fail = [damage](std::size_t line, const char* reason) -> std::optional<IniGroup> {
    if (damage != nullptr) *damage = IniDamage{line, reason};
    return std::nullopt;
  };
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return fail(LineOf(text, nul), "a NUL byte");

  IniGroup found;
  found.text_ = text;
  found.group_ = group;
  bool inGroup = false;
  std::size_t number = 0;
  std::size_t at = 0;
  // The next CR and the next LF, each looked for again only once passed, so
  // that a text with one kind of line end is not searched for the other at
  // every line.
  std::size_t nextCr = text.find('\r');
  std::size_t nextLf = text.find('\n');
  while (at < text.size()) {
    ++number;
    const std::size_t begin = at;
    if (nextCr < begin) nextCr = text.find('\r', begin);
    if (nextLf < begin) nextLf = text.find('\n', begin);
    const std::size_t end = std::min({nextCr, nextLf, text.size()});
    std::size_t next = end;
    if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    if (found.lineEnd_.empty() && end < next) found.lineEnd_ = text.substr(end, next - end);
    at = next;

    const std::string_view line = text.substr(begin, end - begin);
    std::size_t start = (begin == 0 && line.starts_with(kByteOrderMark)) ? kByteOrderMark.size() : 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start == line.size() || line[start] == ';' || line[start] == '#') continue;

    if (line[start] == '[') {
      const std::size_t close = line.find(']', start);
      if (close == std::string_view::npos) return fail(number, "a group header without its \"]\"");
      const std::string_view rest = TrimBlanks(line.substr(close + 1));
      if (!rest.empty() && rest[0] != ';' && rest[0] != '#') return fail(number, "text after a group header");
      inGroup = TrimBlanks(line.substr(start + 1, close - start - 1)) == group;
      if (inGroup) found.insertAt_ = next;
      continue;
    }

    const std::size_t equals = line.find('=', start);
    if (equals == std::string_view::npos) return fail(number, "neither a group, a key nor a comment");
    if (!inGroup) continue;
    std::size_t valueBegin = equals + 1;
    while (valueBegin < line.size() && IsBlank(line[valueBegin])) ++valueBegin;
    found.keys_.push_back(KeyLine{TrimBlanks(line.substr(start, equals - start)), begin + valueBegin,
                                  begin + ValueEnd(line, valueBegin)});
    found.insertAt_ = next;
  }
  return found;
}

std::optional<std::string_view> IniGroup::Value(std::string_view key) const {
  for (auto it = keys_.rbegin(); it != keys_.rend(); ++it)
    if (it->key == key) return text_.substr(it->valueBegin, it->valueEnd - it->valueBegin);
  return std::nullopt;
}

IniEdit IniGroup::Edit(const IniValues& values) const {
  IniEdit edit;
  // Views next to each other in the text become one piece.
  const auto put = [&edit](std::string_view piece) {
    if (piece.empty()) return;
    std::string_view* last = edit.pieces.empty() ? nullptr : &edit.pieces.back();
    if (last != nullptr && last->data() + last->size() == piece.data())
      *last = std::string_view(last->data(), last->size() + piece.size());
    else
      edit.pieces.push_back(piece);
  };
  const std::size_t insertAt = insertAt_.value_or(text_.size());
  // New lines end as the line before them does, so that a lone CR before
  // them never meets an LF of theirs and turns into one CR LF.
  std::string_view lineEnd = lineEnd_.empty() ? std::string_view("\n") : lineEnd_;
  if (insertAt > 0 && IsLineEnd(text_[insertAt - 1])) {
    const bool crLf = text_[insertAt - 1] == '\n' && insertAt >= 2 && text_[insertAt - 2] == '\r';
    lineEnd = text_.substr(insertAt - (crLf ? 2 : 1), crLf ? 2 : 1);
  }
  const auto newValue = [&values](std::string_view key) -> const std::string* {
    for (const auto& [name, raw] : values)
      if (name == key) return &raw;
    return nullptr;
  };

  std::size_t copied = 0;
  for (const KeyLine& line : keys_) {
    const std::string* raw = newValue(line.key);
    if (raw == nullptr || text_.substr(line.valueBegin, line.valueEnd - line.valueBegin) == *raw) continue;
    put(text_.substr(copied, line.valueBegin - copied));
    put(*raw);
    copied = line.valueEnd;
    edit.changed = true;
  }
  put(text_.substr(copied, insertAt - copied));

  std::vector<const std::pair<std::string, std::string>*> added;
  for (const auto& value : values) {
    const std::string& name = value.first;
    if (std::none_of(keys_.begin(), keys_.end(), [&name](const KeyLine& line) { return line.key == name; }))
      added.push_back(&value);
  }
  if (!insertAt_ || !added.empty()) {
    edit.changed = true;
    if (insertAt > 0 && !IsLineEnd(text_[insertAt - 1])) put(lineEnd);
    if (!insertAt_) {
      // A new group stands apart from the lines before it, as QSettings writes groups.
      if (!text_.empty() && !LastLineBlank(text_)) put(lineEnd);
      for (std::string_view piece : {std::string_view("["), group_, std::string_view("]"), lineEnd}) put(piece);
    }
    for (const auto* value : added)
      for (std::string_view piece :
           {std::string_view(value->first), std::string_view("="), std::string_view(value->second), lineEnd})
        put(piece);
  }
  put(text_.substr(insertAt));
  return edit;
}

std::string IniGroup::WithValues(const IniValues& values) const {
  const IniEdit edit = Edit(values);
  std::string text;
  for (std::string_view piece : edit.pieces) text += piece;
  return text;
}

}  // namespace rdxc
