// What the commands computed, printed for people (tables and lines of text)
// and for scripts (JSON, CSV). Every text that comes from a log is printed
// through Printable, so that no control byte of a log reaches the terminal.
#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <string>
#include <vector>

#include "breakdown.h"
#include "findings.h"
#include "import.h"
#include "options.h"
#include "plugin_library.h"
#include "results.h"
#include "statwindow.h"

namespace rdxc::host {

// The grid as the window shows it, a band without QSOs as zeros, and the score line.
std::string FormatTable(const Figures& figures);

// "data/sample.cbr: Cabrillo, 140 QSOs, 2 lines left out, 1 warning"
std::string FormatLogLine(const LoadedLog& log);

// "Claimed score 1000, computed 1200, difference +200", or empty without a claim.
std::string FormatClaim(const LoadedLog& log, const Figures& figures);

// The figures per band and mode, then the directory's oblasts not yet worked per band.
std::string FormatBreakdown(const Breakdown& breakdown);

// "FILE:LINE: warning|error: text" a line, then a count.
std::string FormatFindings(const std::string& path, const std::vector<Finding>& findings);

// {"window", "bands": [{"band", "label", "qsos", "points", "oblasts", "dxcc"}...],
//  "total": {...}, "score_line", "score"}; blank cells are 0.
QJsonObject FiguresJson(const Figures& figures);

// {"log", "format", "qsos", "errors", "warnings", "unlisted_errors", "unlisted_warnings",
//  "station": {"call", "dxcc", "continent"}, "claimed_score", "difference"}; errors and
// warnings list the first kListedErrors of each, the unlisted ones are counted.
QJsonObject LogJson(const LoadedLog& log, const Station& station, const Figures* figures);

// {"bands_and_modes": [{"band", "label", "mode", "qsos", "points", "oblasts", "dxcc"}...],
//  "directory_codes": N or null, "oblasts_not_worked": [{"band", "label", "codes": [...]}...]}.
QJsonObject BreakdownJson(const Breakdown& breakdown);

// [{"line", "severity", "kind", "text"}...].
QJsonArray FindingsJson(const std::vector<Finding>& findings);

// One row per QSO: line, call, band, mode, exchange, points ("dupe" for a
// duplicate), new oblast and new DXCC: the multiplier it brought, empty (JSON
// null) for none; in CSV "(no prefix)" for the empty DXCC prefix.
std::string QsoRowsCsv(const std::vector<QsoOutcome>& outcomes);
QJsonArray QsoRowsJson(const std::vector<QsoOutcome>& outcomes);

// Writes object to stdout, indented.
void PrintJson(const QJsonObject& object);

// score and check (command says which) as --json, --qsos or a table ask.
void PrintScore(const ScoreResult& result, const Options& options, const char* command);

// replay as --json, --qsos or text ask.
void PrintReplay(const ReplayResult& result, const Options& options);

}  // namespace rdxc::host
