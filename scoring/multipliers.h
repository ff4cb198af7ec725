// The multiplier key lists. A key is band text + "|" + value + "|"; the key
// text format is frozen, since the oblast window reads the oblast keys back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "text.h"

namespace rdxc {

// Returns the key text band + "|" + value + "|".
std::string MakeKey(std::string_view band, std::string_view value);

// An ordered list of keys, each held once under a comparison that ignores the
// case of ASCII letters. A hash of the folded keys stands beside the list, so
// a look-up costs one probe however many keys there are.
class KeyList {
 public:
  // Returns true iff a key equal to key, ignoring letter case, is held.
  bool Contains(std::string_view key) const;
  // Appends key. REQUIRES: !Contains(key).
  void Append(std::string key);
  void Clear();
  const std::vector<std::string>& keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }

 private:
  std::vector<std::string> keys_;
  std::unordered_set<std::string, TextHash, std::equal_to<>> folded_;
};

// The oblast keys, with an index that answers the oblast window's question
// "does some key contain T?" for short T in one probe instead of a walk.
class OblastKeyList : public KeyList {
 public:
  void Append(std::string key);
  void Clear();
  // Returns true iff text occurs inside some key, byte for byte.
  bool AnyKeyContains(std::string_view text) const;

 private:
  // Every substring of every key that ends in "|" and is at most this long;
  // a band text of nine, "|", a caption of four and "|" stay well inside it.
  static constexpr std::size_t kIndexedLength = 16;
  std::unordered_set<std::string> pieces_;
};

}  // namespace rdxc
