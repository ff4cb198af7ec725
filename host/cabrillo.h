// A contest log written as the Cabrillo 3.0 file that the contest asks for:
// CONTEST: RDXC, the own call, the categories, the claimed score, the log's
// other header lines, and one QSO line per QSO in log order.
#pragma once

#include <string>
#include <vector>

#include "import.h"
#include "plugin_library.h"

namespace rdxc::host {

struct CabrilloInput {
  const LoadedLog& log;
  const Station& station;
  long long claimedScore;            // the plug-in's score
  std::vector<std::string> headers;  // "TAG: VALUE" lines in place of the log's lines of those tags
  std::string createdBy;             // "rdxc-host 1.0"
};

struct CabrilloFile {
  std::string text;
  std::vector<std::string> filledIn;  // "CATEGORY-POWER: HIGH": categories the log did not name
  std::vector<std::string> problems;  // "line 12: ..." for QSOs no QSO line can carry; no text then
};

CabrilloFile WriteCabrillo(const CabrilloInput& input);

}  // namespace rdxc::host
