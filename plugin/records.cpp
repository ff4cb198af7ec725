#include "records.h"

namespace rdxc {

TContestData& CurrentQso() {
  // Zero-filled static storage: every text empty and no connection until the
  // host's first call copies its record in.
  static TContestData current{};
  return current;
}

}  // namespace rdxc
