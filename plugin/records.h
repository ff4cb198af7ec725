// The host's records as the library sees them: the short text slot rules and
// the library's one copy of the host's record, CurrentQso. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "rdxc.h"

namespace rdxc {

constexpr std::size_t kSlotSize = 256;
constexpr std::size_t kMaxSlotText = 255;

// Returns the text of a slot: the n bytes after the length byte. Never reads
// past the slot, whatever the length byte says (it cannot exceed 255).
inline std::string_view ReadSlot(const uint8_t (&slot)[kSlotSize]) {
  return std::string_view(reinterpret_cast<const char*>(slot) + 1, slot[0]);
}

// Writes text into a slot, cut at 255 bytes. The bytes after the written text
// keep whatever they held.
inline void WriteSlot(uint8_t* slot, std::string_view text) {
  const std::size_t n = text.size() < kMaxSlotText ? text.size() : kMaxSlotText;
  slot[0] = static_cast<uint8_t>(n);
  if (n != 0) std::memcpy(slot + 1, text.data(), n);
}

// Copies the caller's whole record in one block; the caller's is only read.
inline void CopyRecord(TContestData& to, const TContestData& from) {
  std::memcpy(&to, &from, sizeof(TContestData));
}

// The library-global copy of the host's record, zero-filled at load.
TContestData& CurrentQso();

}  // namespace rdxc
