#include "findings.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "contest.h"

namespace rdxc::host {
namespace {

constexpr const char* kKinds[] = {"band", "mode", "oblast", "exchange", "date", "mycall", "claimed", "dupe", "unknown"};

int KindRank(const std::string& kind) {
  return static_cast<int>(std::find(std::begin(kKinds), std::end(kKinds), kind) - std::begin(kKinds));
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The year most of the log's QSOs were made in, the earliest of equals.
std::optional<int> LogYear(const QsoList& qsos) {
  std::map<int, int> counts;
  for (const HostQso& qso : qsos)
    if (const std::optional<int> year = YearOf(qso.date)) ++counts[*year];
  std::optional<int> best;
  for (const auto& [year, count] : counts)
    if (!best || count > counts[*best]) best = year;
  return best;
}

class Collector {
 public:
  std::vector<Finding> findings;
  void Add(int line, Severity severity, const char* kind, std::string text) {
    findings.push_back({line, severity, kind, std::move(text)});
  }
};

void CheckQso(const QsoOutcome& outcome, const CheckInput& input, const std::optional<ContestPeriod>& period,
              Collector& out) {
  const HostQso& qso = *outcome.qso;
  const int line = qso.line;
  const std::string what = qso.call + " " + qso.band + " " + qso.mode;

  if (!IsContestBand(qso.band))
    out.Add(line, Severity::kError, "band",
            qso.call + " on " + BandLabel(qso.band) +
                " m: the contest has no such band (160, 80, 40, 20, 15 and 10 m only); the plug-in counts it all the same");
  if (!IsContestMode(qso.mode))
    out.Add(line, Severity::kError, "mode",
            qso.call + " in " + qso.mode + ": the contest is CW and phone only; the plug-in counts it all the same");

  const std::string code = OblastCode(qso.received);
  if (IsRussian(qso.dxccPrefix) && input.directoryCodes != nullptr) {
    const bool known = std::binary_search(input.directoryCodes->begin(), input.directoryCodes->end(), code);
    if (code.empty())
      out.Add(line, Severity::kWarning, "oblast",
              qso.call + " is a Russian station, but its exchange " + Quoted(qso.received) +
                  " holds no oblast code; it is scored as Russian all the same");
    else if (!known)
      out.Add(line, Severity::kWarning, "oblast",
              qso.call + " is a Russian station, but " + code + " of its exchange " + Quoted(qso.received) +
                  " is no oblast code of the directory");
  }
  if (!qso.dxccPrefix.empty() && !IsRussian(qso.dxccPrefix) && !code.empty())
    out.Add(line, Severity::kWarning, "exchange",
            qso.call + " is not in Russia (" + qso.dxccPrefix + "), yet the plug-in takes " + code +
                " of its exchange " + Quoted(qso.received) + " as an oblast");

  if (period && !(qso.date.empty() && qso.time.empty())) {
    const std::optional<UtcMinute> when = ReadUtcMinute(qso.date, qso.time);
    if (!when)
      out.Add(line, Severity::kError, "date",
              "date " + Quoted(qso.date) + " and time " + Quoted(qso.time) + " of " + qso.call + " cannot be read");
    else if (*when < period->first || *when > period->last)
      out.Add(line, Severity::kError, "date",
              qso.call + " at " + qso.date + " " + qso.time + " is outside the contest (" + period->text + ")");
  }

  const std::string& logCall = input.log.myCall.empty() ? input.station.call : input.log.myCall;
  if (!qso.ownCall.empty() && qso.ownCall != logCall)
    out.Add(line, Severity::kError, "mycall",
            qso.call + " was logged by " + qso.ownCall + ", not by the log's own call " + logCall);

  if (outcome.duplicate())
    out.Add(line, Severity::kWarning, "dupe",
            what + " is a duplicate of line " + std::to_string(outcome.firstLine) + "; it counts nothing");
  if (qso.inNoEntity)
    out.Add(line, Severity::kWarning, "unknown",
            qso.call + " is in no entity of the country file; it is scored with an empty DXCC prefix");
}

}  // namespace

const char* SeverityName(Severity severity) { return severity == Severity::kError ? "error" : "warning"; }

std::vector<Finding> FindProblems(const CheckInput& input) {
  Collector out;
  const LoadedLog& log = input.log;
  if (!log.claimedText.empty() && !log.claimedScore)
    out.Add(log.claimedLine, Severity::kWarning, "claimed", "CLAIMED-SCORE " + Quoted(log.claimedText) + " cannot be read");
  if (log.claimedScore && input.score && *log.claimedScore != *input.score) {
    const long long difference = *input.score - *log.claimedScore;
    out.Add(log.claimedLine, Severity::kWarning, "claimed",
            "CLAIMED-SCORE " + std::to_string(*log.claimedScore) + " differs from the computed score " +
                std::to_string(*input.score) + " (difference " + (difference > 0 ? "+" : "") +
                std::to_string(difference) + ")");
  }
  std::optional<ContestPeriod> period;
  if (const std::optional<int> year = LogYear(log.qsos)) period = ContestPeriodOf(*year);
  for (const QsoOutcome& outcome : input.outcomes) CheckQso(outcome, input, period, out);
  std::stable_sort(out.findings.begin(), out.findings.end(), [](const Finding& a, const Finding& b) {
    return a.line != b.line ? a.line < b.line : KindRank(a.kind) < KindRank(b.kind);
  });
  return std::move(out.findings);
}

}  // namespace rdxc::host
