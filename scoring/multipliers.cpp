#include "multipliers.h"

#include "text.h"

namespace rdxc {

std::string MakeKey(std::string_view band, std::string_view value) {
  std::string key;
  key.reserve(band.size() + value.size() + 2);
  key.append(band).push_back('|');
  key.append(value).push_back('|');
  return key;
}

bool KeyList::Contains(std::string_view key) const {
  const UpperText folded(key);
  return folded_.find(folded.view()) != folded_.end();
}

void KeyList::Append(std::string key) {
  folded_.insert(UpperAscii(key));
  keys_.push_back(std::move(key));
}

void KeyList::Clear() {
  keys_ = {};
  folded_ = {};
}

void OblastKeyList::Append(std::string key) {
  for (std::size_t end = key.find('|'); end != std::string::npos; end = key.find('|', end + 1)) {
    const std::size_t stop = end + 1;
    const std::size_t first = stop > kIndexedLength ? stop - kIndexedLength : 0;
    for (std::size_t begin = first; begin < stop; ++begin) pieces_.insert(key.substr(begin, stop - begin));
  }
  KeyList::Append(std::move(key));
}

void OblastKeyList::Clear() {
  KeyList::Clear();
  pieces_ = {};
}

bool OblastKeyList::AnyKeyContains(std::string_view text) const {
  if (!text.empty() && text.size() <= kIndexedLength && text.back() == '|')
    return pieces_.count(std::string(text)) != 0;
  for (const std::string& key : keys())
    if (key.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace rdxc
