// What score, check and replay compute, as plain values: each command first
// computes one of these through the plug-in, and report.h prints it for
// people or for scripts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "breakdown.h"
#include "feed.h"
#include "findings.h"
#include "import.h"
#include "session.h"
#include "statwindow.h"

namespace rdxc::host {

// Who computed it, on what.
struct RunContext {
  const LoadedLog* log = nullptr;
  Station station;
  std::string plugin;  // the plug-in's name from _GetInfo
  std::string keptDb;  // --db, or empty for a log thrown away at exit
};

RunContext ContextOf(const Session& session);

struct ScoreResult {
  RunContext context;
  Figures figures;                    // the recount's, as the statistics window shows them
  std::vector<QsoOutcome> outcomes;   // what each QSO counted, in log order
  Breakdown breakdown;
  std::vector<std::string> pictures;  // the files --png wrote
  std::optional<std::vector<std::string>> directoryCodes;  // nullopt without a directory
  std::vector<Finding> findings;      // check's; empty for score
};

// The recount of the log, then its QSOs one by one on an empty table in the
// recount's order, for what each QSO counted. Reports each problem on stderr
// and returns nullopt after a fatal one.
std::optional<ScoreResult> ComputeScore(Session& session);

// A Russian station's exchange that the directory would not have pre-filled.
struct PrefillMismatch {
  QsoRef qso;
  std::string logged;     // the oblast code in the logged exchange, or empty
  std::string prefilled;  // what _GrabNumber answered
};

struct ScoreMismatch {
  QsoRef qso;
  int trial;    // _GetScore
  int counted;  // _AddQSO
};

// A DXCC key on a band that a maritime-mobile QSO records without counting:
// whichever QSO with that key the plug-in sees first decides whether it counts.
struct MaritimeEffect {
  std::string band;
  std::string dxccPrefix;
  QsoRef maritime;
  QsoRef other;
  bool replayCounts;
  bool recountCounts;
};

enum class Agreement { kIdentical, kMaritimeOrder, kDifferent };
const char* AgreementName(Agreement agreement);

struct ReplayResult {
  RunContext context;
  Figures replayed;                   // after the last QSO
  Figures recounted;                  // after a click on Recalc
  std::vector<QsoOutcome> outcomes;   // in log order, as fed
  std::vector<PrefillMismatch> mismatches;
  std::size_t russianQsos = 0;        // QSOs with Russian stations, pre-filled or not
  std::vector<ScoreMismatch> scoreMismatches;
  std::vector<MaritimeEffect> effects;
  Agreement agreement = Agreement::kIdentical;
  long long pointsSum = 0;            // the answers of _AddQSO above 0, added up
};

// The log fed to an empty table QSO by QSO, as during the contest, then
// recounted. Reports each problem on stderr and returns nullopt after a fatal one.
std::optional<ReplayResult> ComputeReplay(Session& session);

}  // namespace rdxc::host
