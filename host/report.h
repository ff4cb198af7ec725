// The statistics window's figures printed for people (a table) and for
// scripts (JSON).
#pragma once

#include <QJsonObject>

#include <string>

#include "import.h"
#include "plugin_library.h"
#include "statwindow.h"

namespace rdxc::host {

// The grid as the window shows it, blank cells blank, and the score line.
std::string FormatTable(const Figures& figures);

// "data/sample.cbr: Cabrillo, 140 QSOs, 2 lines left out, 1 warning"
std::string FormatLogLine(const LoadedLog& log);

// "Claimed score 1000, computed 1200, difference +200", or empty without a claim.
std::string FormatClaim(const LoadedLog& log, const Figures& figures);

// {"window", "bands": [{"band", "label", "qsos", "points", "oblasts", "dxcc"}...],
//  "total": {...}, "score_line", "score"}; blank cells are 0.
QJsonObject FiguresJson(const Figures& figures);

// {"log", "format", "qsos", "errors", "warnings", "unlisted_errors", "unlisted_warnings",
//  "station": {"call", "dxcc", "continent"}, "claimed_score", "difference"}; errors and
// warnings list the first kListedErrors of each, the unlisted ones are counted.
QJsonObject LogJson(const LoadedLog& log, const Station& station, const Figures* figures);

// Writes object to stdout, indented.
void PrintJson(const QJsonObject& object);

}  // namespace rdxc::host
