#include "report.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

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

}  // namespace

std::string FormatTable(const Figures& figures) {
  std::ostringstream out;
  const int widths[] = {6, 6, 8, 11, 6};
  auto row = [&](const std::string& label, const std::array<std::string, 4>& cells) {
    out << std::left << std::setw(widths[0]) << label << std::right;
    for (int i = 0; i < 4; ++i) out << std::setw(widths[i + 1]) << cells[i];
    // Blank cells of a band without QSOs leave no trailing blanks.
    std::string text = out.str();
    text.erase(text.find_last_not_of(' ') + 1);
    out.str(text);
    out.seekp(0, std::ios::end);
    out << '\n';
  };
  row(figures.header[0], {figures.header[1], figures.header[2], figures.header[3], figures.header[4]});
  for (const GridLine& line : figures.bands) row(line.label, line.cells);
  row(figures.total.label, figures.total.cells);
  out << '\n' << figures.scoreLine << '\n';
  return out.str();
}

std::string FormatLogLine(const LoadedLog& log) {
  std::string text = log.path + ": " + FormatName(log.format) + ", " + Plural(log.qsos.size(), "QSO", "QSOs");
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

void PrintJson(const QJsonObject& object) {
  const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
  std::cout.write(text.constData(), text.size());
  std::cout.flush();
}

}  // namespace rdxc::host
