// replay: the log's QSOs fed to the plug-in one by one, in log order, the way
// a logger does during the contest, then a recount of the same log compared.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>

#include "commands.h"
#include "contest.h"
#include "feed.h"
#include "logtext.h"
#include "rdxc_names.h"
#include "report.h"
#include "results.h"
#include "session.h"
#include "statwindow.h"

namespace rdxc::host {
namespace {

// Logs longer than this get a progress bar on a terminal.
constexpr std::size_t kProgressFrom = 200;


class Progress {
 public:
  explicit Progress(std::size_t total) : total_(total), shown_(total >= kProgressFrom && isatty(STDERR_FILENO)) {}
  void Step(std::size_t done) {
    if (!shown_) return;
    const int width = 40;
    const int filled = static_cast<int>(done * width / total_);
    if (filled == last_ && done != total_) return;
    last_ = filled;
    std::fprintf(stderr, "\rreplay [%s%s] %zu/%zu", std::string(filled, '#').c_str(),
                 std::string(width - filled, '.').c_str(), done, total_);
    std::fflush(stderr);
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  std::size_t total_;
  bool shown_;
  int last_ = -1;
};

// Finds the keys whose first QSO is a maritime mobile in one order and not in
// the other: log order (replay) and byte-wise call-sign order (recount).
std::vector<MaritimeEffect> FindMaritimeEffects(const QsoList& qsos) {
  struct First {
    std::size_t byLog = SIZE_MAX;
    std::size_t byCall = SIZE_MAX;
    std::size_t maritime = SIZE_MAX;
    std::size_t other = SIZE_MAX;
  };
  std::map<std::string, First> keys;
  std::set<std::string> seen;
  auto callOrderBefore = [&](std::size_t a, std::size_t b) {
    if (b == SIZE_MAX) return true;
    const int c = qsos.Call(a).compare(qsos.Call(b));  // bytes compared as unsigned
    return c < 0 || (c == 0 && a < b);
  };
  for (std::size_t i = 0; i < qsos.size(); ++i) {
    const HostQso qso = qsos.At(i);
    if (!seen.insert(DuplicateKey(qso)).second) continue;  // a duplicate counts nothing
    if (KeyedByMainPrefix(qso.mainPrefix)) continue;
    First& first = keys[qso.band + "|" + Upper(qso.dxccPrefix) + "|"];
    if (first.byLog == SIZE_MAX) first.byLog = i;
    if (callOrderBefore(i, first.byCall)) first.byCall = i;
    std::size_t& kind = IsMaritime(qso.call) ? first.maritime : first.other;
    if (kind == SIZE_MAX) kind = i;
  }
  std::vector<MaritimeEffect> effects;
  for (const auto& [key, first] : keys) {
    const bool replayCounts = !IsMaritime(qsos.Call(first.byLog));
    const bool recountCounts = !IsMaritime(qsos.Call(first.byCall));
    if (replayCounts == recountCounts) continue;
    const HostQso any = qsos.At(first.byLog);
    effects.push_back({any.band, any.dxccPrefix, QsoRef(&qsos, first.maritime), QsoRef(&qsos, first.other), replayCounts,
                       recountCounts});
  }
  return effects;
}

// Compares the replay's figures with the recount's, allowing for the
// maritime-mobile effects: each one moves one DXCC multiplier on its band.
Agreement Compare(const Figures& replay, const Figures& recount, const std::vector<MaritimeEffect>& effects) {
  std::map<std::string, long long> shift;  // replay minus recount, DXCC per band
  long long totalShift = 0;
  for (const MaritimeEffect& effect : effects) {
    const long long delta = (effect.replayCounts ? 1 : 0) - (effect.recountCounts ? 1 : 0);
    shift[effect.band] += delta;
    totalShift += delta;
  }
  auto same = [](const GridLine& a, const GridLine& b, long long dxccShift) {
    return a.Number(kQsos) == b.Number(kQsos) && a.Number(kPoints) == b.Number(kPoints) &&
           a.Number(kOblasts) == b.Number(kOblasts) && a.Number(kDxcc) == b.Number(kDxcc) + dxccShift;
  };
  bool identical = replay.scoreLine == recount.scoreLine && same(replay.total, recount.total, 0);
  bool explained = same(replay.total, recount.total, totalShift);
  for (std::size_t i = 0; i < replay.bands.size() && i < recount.bands.size(); ++i) {
    const std::string& band = replay.bands[i].band;
    identical = identical && replay.bands[i].cells == recount.bands[i].cells;
    explained = explained && same(replay.bands[i], recount.bands[i], shift.count(band) ? shift[band] : 0);
  }
  if (identical) return Agreement::kIdentical;
  return explained && !effects.empty() ? Agreement::kMaritimeOrder : Agreement::kDifferent;
}

}  // namespace

const char* AgreementName(Agreement agreement) {
  switch (agreement) {
    case Agreement::kIdentical: return "identical";
    case Agreement::kMaritimeOrder: return "maritime-mobile-order";
    case Agreement::kDifferent: return "different";
  }
  return "different";
}

std::optional<ReplayResult> ComputeReplay(Session& session) {
  ReplayResult result;
  result.context = ContextOf(session);
  QWidget* window = session.Open();
  if (window == nullptr) return std::nullopt;
  const LoadedLog& log = *session.log();
  const Station& station = session.station();
  const PluginLibrary& plugin = session.plugin();
  const char* noGrid = "the statistics window has no grid StringGrid1 or score line Label1";

  OneByOne feed(plugin, station, window);
  Progress progress(log.qsos.size());
  for (std::size_t i = 0; i < log.qsos.size(); ++i) {
    const HostQso qso = log.qsos.At(i);
    const QsoRef ref(&log.qsos, i);
    // The call is in, the exchange not yet: what would the logger pre-fill?
    HostQso entered = qso;
    entered.received.clear();
    const TContestData lookup = MakeRecord(station, &entered);
    uint8_t slot[256] = {};
    plugin.GrabNumber(&lookup, slot);
    const std::string prefilled(TrimControls(ReadSlot(slot)));
    if (IsRussian(qso.dxccPrefix)) {
      ++result.russianQsos;
      const std::string logged = OblastCode(qso.received);
      if (Upper(prefilled) != logged) result.mismatches.push_back({ref, logged, prefilled});
    }

    const TContestData record = MakeRecord(station, &qso);
    const int32_t trial = plugin.GetScore(&record);
    std::string error;
    if (!session.db().Insert(qso, &error)) {
      progress.Finish();
      ReportError(error);
      return std::nullopt;
    }
    std::optional<QsoOutcome> outcome = feed.Add(qso, ref);
    if (!outcome) {
      progress.Finish();
      ReportError(noGrid);
      return std::nullopt;
    }
    if (trial != outcome->points) result.scoreMismatches.push_back({ref, trial, outcome->points});
    if (outcome->points > 0) result.pointsSum += outcome->points;
    result.outcomes.push_back(std::move(*outcome));
    progress.Step(i + 1);
  }
  progress.Finish();
  RunEvents();
  std::optional<Figures> replayed = ReadFigures(window);
  if (!replayed) {
    ReportError(noGrid);
    return std::nullopt;
  }
  ClickButton(window, kRecalcButtonName);
  const std::vector<std::string> boxes = TakeErrorBoxes();
  for (const std::string& text : boxes) ReportError("the recount (Recalc) failed: " + text);
  std::optional<Figures> recounted = ReadFigures(window);
  session.Close();
  if (!boxes.empty() || !recounted) return std::nullopt;

  result.replayed = std::move(*replayed);
  result.recounted = std::move(*recounted);
  result.effects = FindMaritimeEffects(log.qsos);
  result.agreement = Compare(result.replayed, result.recounted, result.effects);
  for (const ScoreMismatch& m : result.scoreMismatches)
    ReportError(log.path + ":" + std::to_string(m.qso->line) + ": _GetScore answered " + std::to_string(m.trial) +
                " but _AddQSO " + std::to_string(m.counted) + " for " + m.qso->call);
  return result;
}

int RunReplay(const Options& options) {
  Session session(options);
  if (!session.Prepare(Session::Table::kEmpty)) return kExitFailed;
  const std::optional<ReplayResult> result = ComputeReplay(session);
  if (!result) return kExitFailed;
  PrintReplay(*result, options);
  if (!result->scoreMismatches.empty()) return kExitDisagree;
  return result->agreement == Agreement::kDifferent ? kExitDisagree : kExitOk;
}

}  // namespace rdxc::host
