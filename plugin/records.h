// The library's one copy of the host's record, CurrentQso. The slot rules
// are the public header's. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <cstring>

#include "rdxc.h"

namespace rdxc {

// Copies the caller's whole record in one block; the caller's is only read.
inline void CopyRecord(TContestData& to, const TContestData& from) {
  std::memcpy(&to, &from, sizeof(TContestData));
}

// The library-global copy of the host's record, zero-filled at load.
TContestData& CurrentQso();

}  // namespace rdxc
