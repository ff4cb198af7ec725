// score and check: the whole log recounted by the plug-in, as when a logger
// opens a contest log that is already full, then each QSO's share of it.
#include <QDir>

#include <algorithm>
#include <iostream>

#include "commands.h"
#include "contest.h"
#include "rdxc_names.h"
#include "report.h"
#include "results.h"
#include "session.h"
#include "statwindow.h"

namespace rdxc::host {
namespace {

// The band with the most oblasts, so that the oblast window's picture shows some.
std::string BusiestOblastBand(const Figures& figures) {
  std::string band;
  long long most = 0;
  for (const GridLine& line : figures.bands) {
    if (line.Number(kOblasts) > most) {
      most = line.Number(kOblasts);
      band = line.band;
    }
  }
  return band;
}

bool WritePictures(QWidget* window, const Figures& figures, const std::string& folder,
                   std::vector<std::string>* written) {
  const QDir dir(QString::fromStdString(folder));
  if (!QDir().mkpath(dir.path())) {
    ReportError(folder + ": cannot make the folder for the pictures");
    return false;
  }
  std::string error;
  const QString statistics = dir.filePath(QStringLiteral("statistics.png"));
  if (!SavePicture(window, statistics, &error)) {
    ReportError(error);
    return false;
  }
  written->push_back(statistics.toStdString());

  if (!ClickButton(window, kOblastButtonName)) {
    ReportError("the statistics window has no RU Oblast button (RzBitBtn2)");
    return false;
  }
  RunEvents();
  QWidget* oblasts = FindOblastWindow();
  if (oblasts == nullptr) {
    ReportError("RU Oblast opened no oblast window (fmDomList)");
    return false;
  }
  // Large enough for the picture to show a good part of the list; the batch
  // run keeps no placement, so the operator's window size is not touched.
  oblasts->resize(960, 540);
  const std::string band = BusiestOblastBand(figures);
  if (!band.empty()) SelectOblastBand(oblasts, band);
  RunEvents();
  const QString list = dir.filePath(QStringLiteral("oblasts.png"));
  if (!SavePicture(oblasts, list, &error)) {
    ReportError(error);
    return false;
  }
  written->push_back(list.toStdString());
  return true;
}

bool SameFigures(const Figures& a, const Figures& b) {
  for (std::size_t i = 0; i < a.bands.size() && i < b.bands.size(); ++i)
    if (a.bands[i].cells != b.bands[i].cells) return false;
  return a.total.cells == b.total.cells && a.scoreLine == b.scoreLine;
}

const char* kNoGrid = "the statistics window has no grid StringGrid1 or score line Label1";

}  // namespace

RunContext ContextOf(const Session& session) {
  return {&*session.log(), session.station(), session.pluginName(), session.options().db};
}

std::optional<ScoreResult> ComputeScore(Session& session) {
  ScoreResult result;
  result.context = ContextOf(session);
  QWidget* window = session.Open();
  if (window == nullptr) return std::nullopt;
  std::optional<Figures> figures = ReadFigures(window);
  if (!figures) {
    ReportError(kNoGrid);
    return std::nullopt;
  }
  result.figures = std::move(*figures);
  const std::string& pngDir = session.options().pngDir;
  if (!pngDir.empty() && !WritePictures(window, result.figures, pngDir, &result.pictures)) return std::nullopt;
  session.Close();

  // Each QSO's share: the same QSOs in the recount's order, one at a time.
  QWidget* oneByOne = session.OpenOnEmptyTable();
  if (oneByOne == nullptr) return std::nullopt;
  std::optional<std::vector<QsoOutcome>> outcomes =
      AddInRecountOrder(session.plugin(), session.station(), oneByOne, session.log()->qsos);
  const std::optional<Figures> added = ReadFigures(oneByOne);
  session.Close();
  if (!outcomes || !added) {
    ReportError(kNoGrid);
    return std::nullopt;
  }
  result.outcomes = std::move(*outcomes);
  if (!SameFigures(*added, result.figures))
    ReportWarning("the QSOs added one by one give other figures than the recount (" + added->scoreLine +
                  "); the breakdown follows the QSOs");

  std::string error;
  result.directoryCodes = ReadDirectoryCodes(DirectoryPath(), &error);
  if (!result.directoryCodes)
    ReportWarning("no oblast directory (" + error + "): no oblasts not yet worked, no oblast findings");
  result.breakdown = MakeBreakdown(result.outcomes, result.directoryCodes ? &*result.directoryCodes : nullptr);
  return result;
}

int RunScore(const Options& options) {
  Session session(options);
  if (!session.Prepare(Session::Table::kImport)) return kExitFailed;
  const std::optional<ScoreResult> result = ComputeScore(session);
  if (!result) return kExitFailed;
  PrintScore(*result, options, "score");
  return kExitOk;
}

int RunCheck(const Options& options) {
  Session session(options);
  if (!session.Prepare(Session::Table::kImport)) return kExitFailed;
  std::optional<ScoreResult> result = ComputeScore(session);
  if (!result) return kExitFailed;
  result->findings = FindProblems({*session.log(), session.station(), result->outcomes,
                                   result->directoryCodes ? &*result->directoryCodes : nullptr, result->figures.score});
  PrintScore(*result, options, "check");
  const bool errors = std::any_of(result->findings.begin(), result->findings.end(),
                                  [](const Finding& f) { return f.severity == Severity::kError; });
  return errors ? kExitFindings : kExitOk;
}

}  // namespace rdxc::host
