#include "report.h"

#include <QJsonDocument>

#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "contest.h"
#include "logtext.h"

namespace rdxc::host {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QJsonObject LineJson(const GridLine& line) {
  QJsonObject object;
  if (!line.band.empty()) object[QStringLiteral("band")] = Q(line.band);
  object[QStringLiteral("label")] = Q(line.label);
  object[QStringLiteral("qsos")] = line.Number(kQsos);
  object[QStringLiteral("points")] = line.Number(kPoints);
  object[QStringLiteral("oblasts")] = line.Number(kOblasts);
  object[QStringLiteral("dxcc")] = line.Number(kDxcc);
  return object;
}

QJsonArray Texts(const std::vector<std::string>& texts) {
  QJsonArray array;
  for (const std::string& text : texts) array.append(Q(text));
  return array;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* FormatName(const std::string& format) {
  if (format == "cabrillo") return "Cabrillo";
  if (format == "adif") return "ADIF";
  if (format == "sqlite") return "SQLite";
  return "log";
}

// A table row: left-aligned columns, then right-aligned ones, no trailing blanks.
std::string Row(const std::vector<std::pair<std::string, int>>& left, const std::vector<std::pair<std::string, int>>& right) {
  std::ostringstream out;
  for (const auto& [text, width] : left) out << std::left << std::setw(width) << text;
  for (const auto& [text, width] : right) out << std::right << std::setw(width) << text;
  std::string text = out.str();
  text.erase(text.find_last_not_of(' ') + 1);
  return text + '\n';
}

constexpr int kNumberWidths[] = {6, 8, 11, 6};  // QSOs, Points, RU Oblast, DXCC

std::vector<std::pair<std::string, int>> Numbers(const std::array<std::string, 4>& cells) {
  std::vector<std::pair<std::string, int>> out;
  for (int i = 0; i < 4; ++i) out.emplace_back(cells[i], kNumberWidths[i]);
  return out;
}

std::array<std::string, 4> Counts(const GridLine& line) {
  return {std::to_string(line.Number(kQsos)), std::to_string(line.Number(kPoints)),
          std::to_string(line.Number(kOblasts)), std::to_string(line.Number(kDxcc))};
}

// Codes after a label, wrapped below it.
std::string Wrapped(const std::string& label, const std::vector<std::string>& codes) {
  constexpr std::size_t kWidth = 78;
  std::string text = label;
  std::size_t lineStart = 0;
  for (const std::string& code : codes) {
    if (text.size() - lineStart + 1 + code.size() > kWidth) {
      text += '\n';
      lineStart = text.size();
      text += std::string(label.size(), ' ');
    }
    text += ' ' + code;
  }
  return text + '\n';
}

std::string Where(const LoadedLog& log, int line) { return (log.format == "sqlite" ? "row " : "line ") + std::to_string(line); }

QJsonObject QsoJson(const HostQso& qso) {
  QJsonObject object;
  object[QStringLiteral("line")] = qso.line;
  object[QStringLiteral("call")] = Q(qso.call);
  object[QStringLiteral("band")] = Q(qso.band);
  object[QStringLiteral("mode")] = Q(qso.mode);
  return object;
}

std::string CsvField(const std::string& text) {
  const std::string printable = Printable(text);
  if (printable.find_first_of(",\"") == std::string::npos) return printable;
  std::string quoted = "\"";
  for (char c : printable) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A new DXCC multiplier keyed by the empty prefix still says so.
std::string NewDxccText(const QsoOutcome& outcome) {
  if (!outcome.newDxcc) return {};
  return outcome.newDxcc->empty() ? "(no prefix)" : *outcome.newDxcc;
}

// --qsos: the rows alone, nothing else on stdout.
bool PrintQsoRows(const std::vector<QsoOutcome>& outcomes, const Options& options) {
  if (options.qsos == "csv") {
    std::cout << QsoRowsCsv(outcomes);
    return true;
  }
  if (options.qsos == "json") {
    const QByteArray text = QJsonDocument(QsoRowsJson(outcomes)).toJson(QJsonDocument::Indented);
    std::cout.write(text.constData(), text.size());
    return true;
  }
  return false;
}

QJsonObject ContextJson(const RunContext& context, const Figures& figures, const char* command) {
  QJsonObject object = LogJson(*context.log, context.station, &figures);
  object[QStringLiteral("command")] = QLatin1String(command);
  object[QStringLiteral("plugin")] = Q(context.plugin);
  object[QStringLiteral("figures")] = FiguresJson(figures);
  if (!context.keptDb.empty()) object[QStringLiteral("db")] = Q(context.keptDb);
  return object;
}

}  // namespace

std::string FormatTable(const Figures& figures) {
  std::string text = Row({{figures.header[0], 6}}, Numbers({figures.header[1], figures.header[2], figures.header[3],
                                                            figures.header[4]}));
  for (const GridLine& line : figures.bands) text += Row({{line.label, 6}}, Numbers(Counts(line)));
  text += Row({{figures.total.label, 6}}, Numbers(Counts(figures.total)));
  return text + '\n' + Printable(figures.scoreLine) + '\n';
}

std::string FormatLogLine(const LoadedLog& log) {
  std::string text =
      Printable(log.path) + ": " + FormatName(log.format) + ", " + Plural(log.qsos.size(), "QSO", "QSOs");
  const std::size_t errors = log.errors.size() + log.unlistedErrors;
  const std::size_t warnings = log.warnings.size() + log.unlistedWarnings;
  if (errors > 0) text += ", " + Plural(errors, "line left out", "lines left out");
  if (warnings > 0) text += ", " + Plural(warnings, "warning", "warnings");
  return text;
}

std::string FormatClaim(const LoadedLog& log, const Figures& figures) {
  if (!log.claimedScore || !figures.score) return {};
  const long long difference = *figures.score - *log.claimedScore;
  char sign[2] = {difference > 0 ? '+' : '\0', '\0'};
  return "Claimed score " + std::to_string(*log.claimedScore) + ", computed " + std::to_string(*figures.score) +
         ", difference " + sign + std::to_string(difference);
}

std::string FormatBreakdown(const Breakdown& breakdown) {
  std::string text = Row({{"Band", 6}, {"Mode", 4}}, Numbers({"QSOs", "Points", "RU Oblast", "DXCC"}));
  for (const ModeLine& line : breakdown.lines)
    text += Row({{BandLabel(line.band), 6}, {Printable(line.mode), 4}},
                Numbers({std::to_string(line.qsos), std::to_string(line.points), std::to_string(line.oblasts),
                         std::to_string(line.dxcc)}));
  if (!breakdown.directoryCodes) return text;
  text += "\nOblasts not yet worked, of the directory's " + std::to_string(*breakdown.directoryCodes) + ":\n";
  for (const BandGap& gap : breakdown.notWorked) {
    std::string label = BandLabel(gap.band);
    label += std::string(label.size() < 3 ? 3 - label.size() : 0, ' ') + " (" + std::to_string(gap.codes.size()) + "):";
    text += gap.codes.empty() ? label + " none\n" : Wrapped(label, gap.codes);
  }
  return text;
}

std::string FormatFindings(const std::string& path, const std::vector<Finding>& findings) {
  std::string text;
  std::size_t errors = 0;
  for (const Finding& finding : findings) {
    text += Printable(path) + (finding.line > 0 ? ":" + std::to_string(finding.line) : std::string()) + ": " +
            SeverityName(finding.severity) + ": " + Printable(finding.text) + '\n';
    if (finding.severity == Severity::kError) ++errors;
  }
  if (findings.empty()) return "No findings.\n";
  return text + Plural(errors, "error", "errors") + ", " + Plural(findings.size() - errors, "warning", "warnings") + '\n';
}

QJsonObject FiguresJson(const Figures& figures) {
  QJsonObject object;
  object[QStringLiteral("window")] = Q(figures.title);
  QJsonArray bands;
  for (const GridLine& line : figures.bands) bands.append(LineJson(line));
  object[QStringLiteral("bands")] = bands;
  object[QStringLiteral("total")] = LineJson(figures.total);
  object[QStringLiteral("score_line")] = Q(figures.scoreLine);
  object[QStringLiteral("score")] = figures.score ? QJsonValue(*figures.score) : QJsonValue();
  return object;
}

QJsonObject LogJson(const LoadedLog& log, const Station& station, const Figures* figures) {
  QJsonObject object;
  object[QStringLiteral("log")] = Q(log.path);
  object[QStringLiteral("format")] = Q(log.format);
  object[QStringLiteral("qsos")] = static_cast<qint64>(log.qsos.size());
  object[QStringLiteral("errors")] = Texts(log.errors);
  object[QStringLiteral("warnings")] = Texts(log.warnings);
  object[QStringLiteral("unlisted_errors")] = static_cast<qint64>(log.unlistedErrors);
  object[QStringLiteral("unlisted_warnings")] = static_cast<qint64>(log.unlistedWarnings);
  QJsonObject own;
  own[QStringLiteral("call")] = Q(station.call);
  own[QStringLiteral("dxcc")] = Q(station.dxcc);
  own[QStringLiteral("continent")] = Q(station.continent);
  object[QStringLiteral("station")] = own;
  object[QStringLiteral("claimed_score")] = log.claimedScore ? QJsonValue(*log.claimedScore) : QJsonValue();
  const bool both = log.claimedScore && figures != nullptr && figures->score;
  object[QStringLiteral("difference")] = both ? QJsonValue(*figures->score - *log.claimedScore) : QJsonValue();
  return object;
}

QJsonObject BreakdownJson(const Breakdown& breakdown) {
  QJsonArray lines;
  for (const ModeLine& line : breakdown.lines) {
    QJsonObject item;
    item[QStringLiteral("band")] = Q(line.band);
    item[QStringLiteral("label")] = Q(BandLabel(line.band));
    item[QStringLiteral("mode")] = Q(line.mode);
    item[QStringLiteral("qsos")] = line.qsos;
    item[QStringLiteral("points")] = line.points;
    item[QStringLiteral("oblasts")] = line.oblasts;
    item[QStringLiteral("dxcc")] = line.dxcc;
    lines.append(item);
  }
  QJsonArray gaps;
  for (const BandGap& gap : breakdown.notWorked) {
    QJsonObject item;
    item[QStringLiteral("band")] = Q(gap.band);
    item[QStringLiteral("label")] = Q(BandLabel(gap.band));
    item[QStringLiteral("codes")] = Texts(gap.codes);
    gaps.append(item);
  }
  QJsonObject object;
  object[QStringLiteral("bands_and_modes")] = lines;
  object[QStringLiteral("directory_codes")] =
      breakdown.directoryCodes ? QJsonValue(static_cast<qint64>(*breakdown.directoryCodes)) : QJsonValue();
  object[QStringLiteral("oblasts_not_worked")] = gaps;
  return object;
}

QJsonArray FindingsJson(const std::vector<Finding>& findings) {
  QJsonArray array;
  for (const Finding& finding : findings) {
    QJsonObject item;
    item[QStringLiteral("line")] = finding.line;
    item[QStringLiteral("severity")] = QLatin1String(SeverityName(finding.severity));
    item[QStringLiteral("kind")] = Q(finding.kind);
    item[QStringLiteral("text")] = Q(finding.text);
    array.append(item);
  }
  return array;
}

std::string QsoRowsCsv(const std::vector<QsoOutcome>& outcomes) {
  std::string text = "line,call,band,mode,exchange,points,new_oblast,new_dxcc\n";
  for (const QsoOutcome& outcome : outcomes) {
    const HostQso& qso = *outcome.qso;
    text += std::to_string(qso.line) + ',' + CsvField(qso.call) + ',' + CsvField(qso.band) + ',' + CsvField(qso.mode) +
            ',' + CsvField(qso.received) + ',' + (outcome.duplicate() ? "dupe" : std::to_string(outcome.points)) + ',' +
            CsvField(outcome.newOblast.value_or("")) + ',' + CsvField(NewDxccText(outcome)) + '\n';
  }
  return text;
}

QJsonArray QsoRowsJson(const std::vector<QsoOutcome>& outcomes) {
  QJsonArray array;
  for (const QsoOutcome& outcome : outcomes) {
    QJsonObject item = QsoJson(*outcome.qso);
    item[QStringLiteral("exchange")] = Q(outcome.qso->received);
    item[QStringLiteral("points")] = outcome.duplicate() ? 0 : outcome.points;
    item[QStringLiteral("dupe")] = outcome.duplicate();
    item[QStringLiteral("new_oblast")] = outcome.newOblast ? QJsonValue(Q(*outcome.newOblast)) : QJsonValue();
    item[QStringLiteral("new_dxcc")] = outcome.newDxcc ? QJsonValue(Q(*outcome.newDxcc)) : QJsonValue();
    array.append(item);
  }
  return array;
}

void PrintJson(const QJsonObject& object) {
  const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
  std::cout.write(text.constData(), text.size());
  std::cout.flush();
}

void PrintScore(const ScoreResult& result, const Options& options, const char* command) {
  if (PrintQsoRows(result.outcomes, options)) return;
  const RunContext& context = result.context;
  const bool check = std::string(command) == "check";
  if (options.json) {
    QJsonObject object = ContextJson(context, result.figures, command);
    object[QStringLiteral("pictures")] = Texts(result.pictures);
    object[QStringLiteral("breakdown")] = BreakdownJson(result.breakdown);
    if (check) object[QStringLiteral("findings")] = FindingsJson(result.findings);
    PrintJson(object);
    return;
  }
  const LoadedLog& log = *context.log;
  std::cout << Printable(result.figures.title) << '\n' << FormatLogLine(log) << "\n\n" << FormatTable(result.figures);
  if (const std::string claim = FormatClaim(log, result.figures); !claim.empty()) std::cout << claim << '\n';
  std::cout << '\n' << FormatBreakdown(result.breakdown);
  if (check) std::cout << '\n' << FormatFindings(log.path, result.findings);
  for (const std::string& file : result.pictures) std::cout << "Wrote " << Printable(file) << '\n';
  if (!context.keptDb.empty()) std::cout << "Log kept in " << Printable(context.keptDb) << '\n';
}

void PrintReplay(const ReplayResult& result, const Options& options) {
  if (PrintQsoRows(result.outcomes, options)) return;
  const RunContext& context = result.context;
  const LoadedLog& log = *context.log;
  if (options.json) {
    QJsonObject object = ContextJson(context, result.replayed, "replay");
    object[QStringLiteral("recount")] = FiguresJson(result.recounted);
    object[QStringLiteral("agreement")] = QLatin1String(AgreementName(result.agreement));
    object[QStringLiteral("points_sum")] = result.pointsSum;
    QJsonArray dupes;
    for (const QsoOutcome& outcome : result.outcomes) {
      if (!outcome.duplicate()) continue;
      QJsonObject item = QsoJson(*outcome.qso);
      item[QStringLiteral("first_line")] = outcome.firstLine;
      dupes.append(item);
    }
    object[QStringLiteral("duplicates")] = dupes;
    QJsonArray exchanges;
    for (const PrefillMismatch& m : result.mismatches) {
      QJsonObject item = QsoJson(*m.qso);
      item[QStringLiteral("main_prefix")] = Q(m.qso->mainPrefix);
      item[QStringLiteral("logged")] = Q(m.logged);
      item[QStringLiteral("prefilled")] = Q(m.prefilled);
      exchanges.append(item);
    }
    object[QStringLiteral("exchange_mismatches")] = exchanges;
    object[QStringLiteral("russian_qsos")] = static_cast<qint64>(result.russianQsos);
    QJsonArray trials;
    for (const ScoreMismatch& m : result.scoreMismatches) {
      QJsonObject item = QsoJson(*m.qso);
      item[QStringLiteral("get_score")] = m.trial;
      item[QStringLiteral("add_qso")] = m.counted;
      trials.append(item);
    }
    object[QStringLiteral("score_mismatches")] = trials;
    QJsonArray maritime;
    for (const MaritimeEffect& e : result.effects) {
      QJsonObject item;
      item[QStringLiteral("band")] = Q(e.band);
      item[QStringLiteral("dxcc_prefix")] = Q(e.dxccPrefix);
      item[QStringLiteral("maritime")] = QsoJson(*e.maritime);
      item[QStringLiteral("other")] = QsoJson(*e.other);
      item[QStringLiteral("replay_counts")] = e.replayCounts;
      item[QStringLiteral("recount_counts")] = e.recountCounts;
      maritime.append(item);
    }
    object[QStringLiteral("maritime_order_effects")] = maritime;
    PrintJson(object);
    return;
  }

  std::cout << Printable(result.replayed.title) << '\n' << FormatLogLine(log) << '\n';
  std::vector<const PrefillMismatch*> different;
  std::map<std::string, std::vector<const PrefillMismatch*>> unlisted;  // by main prefix
  for (const PrefillMismatch& m : result.mismatches) {
    if (m.prefilled.empty())
      unlisted[m.qso->mainPrefix].push_back(&m);
    else
      different.push_back(&m);
  }
  std::size_t duplicates = 0;
  for (const QsoOutcome& outcome : result.outcomes) duplicates += outcome.duplicate() ? 1 : 0;
  const std::size_t notPrefilled = result.mismatches.size() - different.size();
  std::cout << "Replayed " << log.qsos.size() << " QSOs one by one: " << Plural(duplicates, "duplicate", "duplicates")
            << "; of the Russian stations' exchanges " << different.size()
            << " would have been pre-filled with another oblast, " << notPrefilled << " not pre-filled\n";
  if (duplicates > 0) std::cout << "\nDuplicates (same call, band and mode):\n";
  for (const QsoOutcome& outcome : result.outcomes) {
    if (!outcome.duplicate()) continue;
    const HostQso& qso = *outcome.qso;
    std::cout << "  " << Where(log, qso.line) << ": " << Printable(qso.call) << " " << Printable(qso.band) << " "
              << Printable(qso.mode) << ", first logged at " << Where(log, outcome.firstLine) << '\n';
  }
  auto sent = [](const PrefillMismatch& m) { return Printable(m.logged.empty() ? "'" + m.qso->received + "'" : m.logged); };
  if (!different.empty()) std::cout << "\nPre-filled with another oblast than the one logged:\n";
  for (const PrefillMismatch* m : different)
    std::cout << "  " << Where(log, m->qso->line) << ": " << Printable(m->qso->call) << " sent " << sent(*m)
              << ", pre-filled " << Printable(m->prefilled) << " (" << Printable(m->qso->mainPrefix) << ")\n";
  if (!unlisted.empty()) std::cout << "\nNot pre-filled, no directory line for the main prefix:\n";
  for (const auto& [prefix, group] : unlisted) {
    std::cout << "  " << (prefix.empty() ? "(none)" : Printable(prefix)) << ":";
    for (const PrefillMismatch* m : group)
      std::cout << " " << Printable(m->qso->call) << " " << sent(*m) << " (" << Where(log, m->qso->line) << ")"
                << (m == group.back() ? "" : ",");
    std::cout << '\n';
  }
  std::cout << '\n' << FormatTable(result.replayed);
  if (const std::string claim = FormatClaim(log, result.replayed); !claim.empty()) std::cout << claim << '\n';
  std::cout << '\n';
  switch (result.agreement) {
    case Agreement::kIdentical:
      std::cout << "Recount (Recalc) agrees: " << Printable(result.recounted.scoreLine) << '\n';
      break;
    case Agreement::kMaritimeOrder:
      std::cout << "Recount (Recalc) differs only by the /MM order effect: " << Printable(result.recounted.scoreLine)
                << '\n';
      break;
    case Agreement::kDifferent:
      std::cout << "Recount (Recalc) DISAGREES:\n\n" << FormatTable(result.recounted);
      break;
  }
  for (const MaritimeEffect& e : result.effects)
    std::cout << "  /MM order: on " << Printable(e.band) << " the "
              << (e.dxccPrefix.empty() ? std::string("empty DXCC prefix") : "DXCC prefix " + Printable(e.dxccPrefix))
              << " of " << Printable(e.maritime->call) << " (" << Where(log, e.maritime->line)
              << ", recorded, not counted) and " << Printable(e.other->call) << " (" << Where(log, e.other->line)
              << "): replay " << (e.replayCounts ? "counts" : "does not count") << " it, the recount in call-sign order "
              << (e.recountCounts ? "counts" : "does not count") << " it\n";
  if (!context.keptDb.empty()) std::cout << "Log kept in " << Printable(context.keptDb) << '\n';
}

}  // namespace rdxc::host
