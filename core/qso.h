// A QSO as scoring takes it: the worked station's texts and the own
// station's, each a view of text that outlives the call it is passed to (a
// slot of the host's record, a row of a recount's buffer). A small value:
// nothing is copied to score a QSO.
#pragma once

#include <string_view>

namespace rdxc {

struct Qso {
  std::string_view call;        // CallSign
  std::string_view band;        // DigiBand, the band text
  std::string_view mode;        // QSOMode
  std::string_view continent;   // Continent of the worked station
  std::string_view exchange;    // QSOReportRecived, as logged
  std::string_view mainPrefix;  // MainPrefix
  std::string_view dxccPrefix;  // DXCCPrefix
  std::string_view myDxccPrefix;  // MyDXCCPrefix, the own station's
  std::string_view myContinent;   // MyContinent, the own station's
};

}  // namespace rdxc
