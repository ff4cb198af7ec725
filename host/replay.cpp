// replay: the log's QSOs fed to the plug-in one by one, in log order, the way
// a logger does during the contest, then a recount of the same log compared.
#include <QJsonArray>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>

#include "commands.h"
#include "report.h"
#include "session.h"
#include "statwindow.h"

namespace rdxc::host {
namespace {

// The entities that the plug-in keys by main prefix, in its list form.
constexpr std::string_view kMainPrefixList = ":IT9:4U1V:JW/B:TA1:Z6:";
// Logs longer than this get a progress bar on a terminal.
constexpr std::size_t kProgressFrom = 200;

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string TrimControls(const std::string& text) {
  std::size_t from = 0, to = text.size();
  while (from < to && static_cast<unsigned char>(text[from]) <= 32) ++from;
  while (to > from && static_cast<unsigned char>(text[to - 1]) <= 32) --to;
  return text.substr(from, to - from);
}

// The oblast code the plug-in takes from an exchange: its last two
// characters, when both are letters A to Z.
std::string OblastCode(const std::string& exchange) {
  const std::string text = TrimControls(UpperAscii(exchange));
  if (text.size() < 2) return {};
  const char a = text[text.size() - 2], b = text.back();
  if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return {};
  return text.substr(text.size() - 2);
}

bool IsRussian(const std::string& dxccPrefix) {
  const std::string prefix = TrimControls(UpperAscii(dxccPrefix));
  return prefix == "UA1" || prefix == "UA2" || prefix == "UA9";
}

bool IsMaritime(const std::string& call) { return call.find("/MM") != std::string::npos; }

bool KeyedByMainPrefix(const std::string& mainPrefix) {
  return !mainPrefix.empty() && kMainPrefixList.find(":" + mainPrefix + ":") != std::string_view::npos;
}

std::string QsoKey(const HostQso& qso) { return qso.call + '\x1f' + qso.band + '\x1f' + qso.mode; }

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

struct Duplicate {
  const HostQso* qso;
  int firstLine;
};

struct Mismatch {
  const HostQso* qso;
  std::string logged;     // the oblast code in the logged exchange, or empty
  std::string prefilled;  // what _GrabNumber answered
};

struct ScoreMismatch {
  const HostQso* qso;
  int trial;
  int counted;
};

// A DXCC key on a band that a maritime-mobile QSO records without counting:
// whichever QSO with that key the plug-in sees first decides whether it counts.
struct MaritimeEffect {
  std::string band;
  std::string dxccPrefix;
  const HostQso* maritime;
  const HostQso* other;
  bool replayCounts;
  bool recountCounts;
};

// Finds the keys whose first QSO is a maritime mobile in one order and not in
// the other: log order (replay) and byte-wise call-sign order (recount).
std::vector<MaritimeEffect> FindMaritimeEffects(const std::vector<HostQso>& qsos) {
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
    const int c = qsos[a].call.compare(qsos[b].call);  // std::string compares bytes as unsigned
    return c < 0 || (c == 0 && a < b);
  };
  for (std::size_t i = 0; i < qsos.size(); ++i) {
    const HostQso& qso = qsos[i];
    if (!seen.insert(QsoKey(qso)).second) continue;  // a duplicate counts nothing
    if (KeyedByMainPrefix(qso.mainPrefix)) continue;
    First& first = keys[qso.band + "|" + UpperAscii(qso.dxccPrefix) + "|"];
    if (first.byLog == SIZE_MAX) first.byLog = i;
    if (callOrderBefore(i, first.byCall)) first.byCall = i;
    std::size_t& kind = IsMaritime(qso.call) ? first.maritime : first.other;
    if (kind == SIZE_MAX) kind = i;
  }
  std::vector<MaritimeEffect> effects;
  for (const auto& [key, first] : keys) {
    const bool replayCounts = !IsMaritime(qsos[first.byLog].call);
    const bool recountCounts = !IsMaritime(qsos[first.byCall].call);
    if (replayCounts == recountCounts) continue;
    const HostQso& any = qsos[first.byLog];
    effects.push_back({any.band, any.dxccPrefix, &qsos[first.maritime], &qsos[first.other], replayCounts, recountCounts});
  }
  return effects;
}

enum class Agreement { kIdentical, kMaritimeOrder, kDifferent };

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

const char* AgreementName(Agreement agreement) {
  switch (agreement) {
    case Agreement::kIdentical: return "identical";
    case Agreement::kMaritimeOrder: return "maritime-mobile-order";
    case Agreement::kDifferent: return "different";
  }
  return "different";
}

std::string Where(const LoadedLog& log, const HostQso& qso) {
  return (log.format == "sqlite" ? "row " : "line ") + std::to_string(qso.line);
}

QJsonObject QsoJson(const HostQso& qso) {
  QJsonObject object;
  object[QStringLiteral("line")] = qso.line;
  object[QStringLiteral("call")] = QString::fromStdString(qso.call);
  object[QStringLiteral("band")] = QString::fromStdString(qso.band);
  object[QStringLiteral("mode")] = QString::fromStdString(qso.mode);
  return object;
}

}  // namespace

int RunReplay(const Options& options) {
  Session session(options);
  if (!session.Prepare(Session::Table::kEmpty)) return kExitFailed;
  QWidget* window = session.Open();
  if (window == nullptr) return kExitFailed;
  const LoadedLog& log = *session.log();
  // Unpacked once: the lists below point into it.
  const std::vector<HostQso> qsos = log.qsos.ToVector();
  const Station& station = session.station();
  const PluginLibrary& plugin = session.plugin();

  std::vector<Duplicate> duplicates;
  std::vector<Mismatch> mismatches;
  std::vector<ScoreMismatch> scoreMismatches;
  std::map<std::string, int> firstLines;
  long long pointsSum = 0;
  Progress progress(qsos.size());
  for (std::size_t i = 0; i < qsos.size(); ++i) {
    const HostQso& qso = qsos[i];
    // The call is in, the exchange not yet: what would the logger pre-fill?
    HostQso entered = qso;
    entered.received.clear();
    const TContestData lookup = MakeRecord(station, &entered);
    uint8_t slot[256] = {};
    plugin.GrabNumber(&lookup, slot);
    const std::string prefilled = TrimControls(GetSlot(slot));
    if (IsRussian(qso.dxccPrefix)) {
      const std::string logged = OblastCode(qso.received);
      if (UpperAscii(prefilled) != logged) mismatches.push_back({&qso, logged, prefilled});
    }

    const TContestData record = MakeRecord(station, &qso);
    const int32_t trial = plugin.GetScore(&record);
    std::string error;
    if (!session.db().Insert(qso, &error)) {
      progress.Finish();
      ReportError(error);
      return kExitFailed;
    }
    const int32_t counted = plugin.AddQSO(&record);
    if (trial != counted) scoreMismatches.push_back({&qso, trial, counted});
    const auto [first, fresh] = firstLines.emplace(QsoKey(qso), qso.line);
    if (counted == -1) duplicates.push_back({&qso, first->second});
    if (counted > 0) pointsSum += counted;
    if (i % 64 == 63) RunEvents();
    progress.Step(i + 1);
  }
  progress.Finish();
  RunEvents();
  const std::optional<Figures> replayed = ReadFigures(window);
  if (!replayed) {
    ReportError("the statistics window has no grid StringGrid1 or score line Label1");
    return kExitFailed;
  }
  ClickButton(window, "RzBitBtn1");
  std::vector<std::string> boxes = TakeErrorBoxes();
  for (const std::string& text : boxes) ReportError("the recount (Recalc) failed: " + text);
  const std::optional<Figures> recounted = ReadFigures(window);
  session.Close();
  if (!boxes.empty() || !recounted) return kExitFailed;

  const std::vector<MaritimeEffect> effects = FindMaritimeEffects(qsos);
  const Agreement agreement = Compare(*replayed, *recounted, effects);
  for (const ScoreMismatch& m : scoreMismatches)
    ReportError(log.path + ":" + std::to_string(m.qso->line) + ": _GetScore answered " + std::to_string(m.trial) +
                " but _AddQSO " + std::to_string(m.counted) + " for " + m.qso->call);

  if (options.json) {
    QJsonObject object = LogJson(log, station, &*replayed);
    object[QStringLiteral("command")] = QStringLiteral("replay");
    object[QStringLiteral("plugin")] = QString::fromStdString(session.pluginName());
    object[QStringLiteral("figures")] = FiguresJson(*replayed);
    object[QStringLiteral("recount")] = FiguresJson(*recounted);
    object[QStringLiteral("agreement")] = QString::fromLatin1(AgreementName(agreement));
    object[QStringLiteral("points_sum")] = pointsSum;
    QJsonArray dupes;
    for (const Duplicate& d : duplicates) {
      QJsonObject item = QsoJson(*d.qso);
      item[QStringLiteral("first_line")] = d.firstLine;
      dupes.append(item);
    }
    object[QStringLiteral("duplicates")] = dupes;
    QJsonArray exchanges;
    for (const Mismatch& m : mismatches) {
      QJsonObject item = QsoJson(*m.qso);
      item[QStringLiteral("main_prefix")] = QString::fromStdString(m.qso->mainPrefix);
      item[QStringLiteral("logged")] = QString::fromStdString(m.logged);
      item[QStringLiteral("prefilled")] = QString::fromStdString(m.prefilled);
      exchanges.append(item);
    }
    object[QStringLiteral("exchange_mismatches")] = exchanges;
    QJsonArray trials;
    for (const ScoreMismatch& m : scoreMismatches) {
      QJsonObject item = QsoJson(*m.qso);
      item[QStringLiteral("get_score")] = m.trial;
      item[QStringLiteral("add_qso")] = m.counted;
      trials.append(item);
    }
    object[QStringLiteral("score_mismatches")] = trials;
    QJsonArray maritime;
    for (const MaritimeEffect& e : effects) {
      QJsonObject item;
      item[QStringLiteral("band")] = QString::fromStdString(e.band);
      item[QStringLiteral("dxcc_prefix")] = QString::fromStdString(e.dxccPrefix);
      item[QStringLiteral("maritime")] = QsoJson(*e.maritime);
      item[QStringLiteral("other")] = QsoJson(*e.other);
      item[QStringLiteral("replay_counts")] = e.replayCounts;
      item[QStringLiteral("recount_counts")] = e.recountCounts;
      maritime.append(item);
    }
    object[QStringLiteral("maritime_order_effects")] = maritime;
    if (session.keptDb()) object[QStringLiteral("db")] = QString::fromStdString(options.db);
    PrintJson(object);
  } else {
    std::cout << replayed->title << '\n' << FormatLogLine(log) << '\n';
    std::vector<const Mismatch*> different;
    std::map<std::string, std::vector<const Mismatch*>> unlisted;  // by main prefix
    for (const Mismatch& m : mismatches) {
      if (m.prefilled.empty())
        unlisted[m.qso->mainPrefix].push_back(&m);
      else
        different.push_back(&m);
    }
    const std::size_t notPrefilled = mismatches.size() - different.size();
    std::cout << "Replayed " << qsos.size() << " QSOs one by one: " << duplicates.size() << " duplicate"
              << (duplicates.size() == 1 ? "" : "s") << "; of the Russian stations' exchanges " << different.size()
              << " would have been pre-filled with another oblast, " << notPrefilled << " not pre-filled\n";
    if (!duplicates.empty()) std::cout << "\nDuplicates (same call, band and mode):\n";
    for (const Duplicate& d : duplicates)
      std::cout << "  " << Where(log, *d.qso) << ": " << d.qso->call << " " << d.qso->band << " " << d.qso->mode
                << ", first logged at " << (log.format == "sqlite" ? "row " : "line ") << d.firstLine << '\n';
    if (!different.empty()) std::cout << "\nPre-filled with another oblast than the one logged:\n";
    for (const Mismatch* m : different)
      std::cout << "  " << Where(log, *m->qso) << ": " << m->qso->call << " sent "
                << (m->logged.empty() ? "'" + m->qso->received + "'" : m->logged) << ", pre-filled " << m->prefilled
                << " (" << m->qso->mainPrefix << ")\n";
    if (!unlisted.empty()) std::cout << "\nNot pre-filled, no directory line for the main prefix:\n";
    for (const auto& [prefix, group] : unlisted) {
      std::cout << "  " << (prefix.empty() ? "(none)" : prefix) << ":";
      for (const Mismatch* m : group)
        std::cout << " " << m->qso->call << " " << (m->logged.empty() ? "'" + m->qso->received + "'" : m->logged)
                  << " (" << Where(log, *m->qso) << ")" << (m == group.back() ? "" : ",");
      std::cout << '\n';
    }
    std::cout << '\n' << FormatTable(*replayed);
    if (const std::string claim = FormatClaim(log, *replayed); !claim.empty()) std::cout << claim << '\n';
    std::cout << '\n';
    switch (agreement) {
      case Agreement::kIdentical:
        std::cout << "Recount (Recalc) agrees: " << recounted->scoreLine << '\n';
        break;
      case Agreement::kMaritimeOrder:
        std::cout << "Recount (Recalc) differs only by the /MM order effect: " << recounted->scoreLine << '\n';
        break;
      case Agreement::kDifferent:
        std::cout << "Recount (Recalc) DISAGREES:\n\n" << FormatTable(*recounted);
        break;
    }
    for (const MaritimeEffect& e : effects)
      std::cout << "  /MM order: on " << e.band << " the "
                << (e.dxccPrefix.empty() ? std::string("empty DXCC prefix") : "DXCC prefix " + e.dxccPrefix) << " of "
                << e.maritime->call
                << " (" << Where(log, *e.maritime) << ", recorded, not counted) and " << e.other->call << " ("
                << Where(log, *e.other) << "): replay " << (e.replayCounts ? "counts" : "does not count")
                << " it, the recount in call-sign order " << (e.recountCounts ? "counts" : "does not count")
                << " it\n";
    if (session.keptDb()) std::cout << "Log kept in " << options.db << '\n';
  }
  if (!scoreMismatches.empty()) return kExitDisagree;
  return agreement == Agreement::kDifferent ? kExitDisagree : kExitOk;
}

}  // namespace rdxc::host
