#include "text.h"

namespace rdxc {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperByte(c);
  return out;
}

UpperText::UpperText(std::string_view text) {
  if (text.size() > sizeof small_) {
    large_ = UpperAscii(text);
    view_ = large_;
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) small_[i] = UpperByte(text[i]);
  view_ = std::string_view(small_, text.size());
}

std::string_view TrimControl(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

bool InColonList(std::string_view list, std::string_view value) {
  if (list.size() < value.size() + 2) return false;
  // The lists are a few dozen bytes: a plain walk beats a search per colon.
  const std::size_t n = value.size();
  for (std::size_t at = 0; at + n + 1 < list.size(); ++at)
    if (list[at] == ':' && list[at + n + 1] == ':' && list.compare(at + 1, n, value) == 0) return true;
  return false;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperByte(a[i]) != UpperByte(b[i])) return false;
  return true;
}

}  // namespace rdxc
