// score: the whole log recounted by the plug-in, as when a logger opens a
// contest log that is already full.
#include <QDir>
#include <QJsonArray>

#include <iostream>

#include "commands.h"
#include "rdxc_names.h"
#include "report.h"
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

}  // namespace

int RunScore(const Options& options) {
  Session session(options);
  if (!session.Prepare(Session::Table::kImport)) return kExitFailed;
  QWidget* window = session.Open();
  if (window == nullptr) return kExitFailed;
  const std::optional<Figures> figures = ReadFigures(window);
  if (!figures) {
    ReportError("the statistics window has no grid StringGrid1 or score line Label1");
    return kExitFailed;
  }
  std::vector<std::string> pictures;
  if (!options.pngDir.empty() && !WritePictures(window, *figures, options.pngDir, &pictures)) return kExitFailed;
  session.Close();

  const LoadedLog& log = *session.log();
  if (options.json) {
    QJsonObject object = LogJson(log, session.station(), &*figures);
    object[QStringLiteral("command")] = QStringLiteral("score");
    object[QStringLiteral("plugin")] = QString::fromStdString(session.pluginName());
    object[QStringLiteral("figures")] = FiguresJson(*figures);
    QJsonArray files;
    for (const std::string& file : pictures) files.append(QString::fromStdString(file));
    object[QStringLiteral("pictures")] = files;
    if (session.keptDb()) object[QStringLiteral("db")] = QString::fromStdString(options.db);
    PrintJson(object);
    return kExitOk;
  }
  std::cout << figures->title << '\n' << FormatLogLine(log) << "\n\n" << FormatTable(*figures);
  if (const std::string claim = FormatClaim(log, *figures); !claim.empty()) std::cout << claim << '\n';
  for (const std::string& file : pictures) std::cout << "Wrote " << file << '\n';
  if (session.keptDb()) std::cout << "Log kept in " << options.db << '\n';
  return kExitOk;
}

}  // namespace rdxc::host
