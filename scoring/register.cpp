#include "register.h"

namespace rdxc {

std::string QsoRegister::Key(const TQSO& qso) {
  std::string key;
  key.reserve(qso.Call.size() + qso.Band.size() + qso.Mode.size() + 3);
  for (std::string_view part : {qso.Call, qso.Band, qso.Mode}) {
    // Texts come from 255-byte slots or are cut to them; keep the rule total.
    key.push_back(static_cast<char>(part.size() > 255 ? 255 : part.size()));
    key.append(part.substr(0, 255));
  }
  return key;
}

bool QsoRegister::IsDuplicate(const TQSO& qso) const { return keys_.count(Key(qso)) != 0; }

void QsoRegister::AppendQso(const TQSO& qso) { keys_.insert(Key(qso)); }

void QsoRegister::Clear() { keys_ = {}; }

}  // namespace rdxc
