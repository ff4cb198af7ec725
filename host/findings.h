// What check finds in a log besides its figures: QSOs that the contest would
// not count as the plug-in does, exchanges the plug-in reads oddly, a
// claimed score that does not hold. A finding changes no figure: the QSOs
// stay counted exactly as the plug-in counted them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "feed.h"
#include "import.h"

namespace rdxc::host {

enum class Severity { kWarning, kError };

struct Finding {
  int line = 0;  // the log's line (an SQLite log's row); 0 for the log as a whole
  Severity severity = Severity::kWarning;
  std::string kind;  // band, mode, oblast, exchange, date, mycall, claimed, dupe, unknown
  std::string text;
};

const char* SeverityName(Severity severity);

struct CheckInput {
  const LoadedLog& log;
  const Station& station;
  const std::vector<QsoOutcome>& outcomes;          // in log order
  const std::vector<std::string>* directoryCodes;   // null without a directory: no oblast findings
  std::optional<long long> score;                   // the computed score
};

// Every finding, by line, in the order of the kinds above within a line.
std::vector<Finding> FindProblems(const CheckInput& input);

}  // namespace rdxc::host
