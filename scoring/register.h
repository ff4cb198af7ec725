// The worked-station register: every QSO counted since the window opened or
// the log was last recounted, and the duplicate rule over it. A station counts
// once per band and mode; call, band and mode compare byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

namespace rdxc {

// One QSO as the register sees it: the texts exactly as the record holds them.
struct TQSO {
  std::string_view Call;
  std::string_view Band;
  std::string_view Mode;
};

// The register answers exactly what a binary search over call-sign order
// followed by a scan of the call's run answers in a sorted register, but
// through one hash probe, so neither a QSO nor the recount re-sorts anything.
class QsoRegister {
 public:
  // Returns true iff a QSO with this call, band and mode was counted.
  bool IsDuplicate(const TQSO& qso) const;
  // Counts a QSO. REQUIRES: !IsDuplicate(qso).
  void AppendQso(const TQSO& qso);
  void Clear();
  std::size_t size() const { return keys_.size(); }

 private:
  // Length-prefixed so that no choice of bytes makes two triples collide.
  static std::string Key(const TQSO& qso);
  std::unordered_set<std::string> keys_;
};

}  // namespace rdxc
