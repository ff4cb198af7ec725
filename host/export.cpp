// cabrillo: the log written as the Cabrillo file to send to the contest, its
// claimed score the one the plug-in computes.
#include <QSaveFile>

#include <filesystem>
#include <iostream>

#include "cabrillo.h"
#include "commands.h"
#include "logtext.h"
#include "options.h"
#include "session.h"
#include "statwindow.h"

namespace rdxc::host {

int RunCabrillo(const Options& options) {
  std::error_code ignored;
  if (!options.output.empty() && std::filesystem::equivalent(options.output, options.log, ignored)) {
    ReportError(options.output + ": -o names the log being read; give another file");
    return kExitFailed;
  }
  Session session(options);
  if (!session.Prepare(Session::Table::kImport)) return kExitFailed;
  QWidget* window = session.Open();
  if (window == nullptr) return kExitFailed;
  const std::optional<Figures> figures = ReadFigures(window);
  session.Close();
  if (!figures || !figures->score) {
    ReportError("the statistics window shows no score (StringGrid1, Label1)");
    return kExitFailed;
  }

  const LoadedLog& log = *session.log();
  std::string version = VersionText();
  version.pop_back();  // its line end
  const CabrilloFile file = WriteCabrillo({log, session.station(), *figures->score, options.headers, version});
  for (const std::string& problem : file.problems)
    ReportError(log.path + ": " + problem + "; no Cabrillo file written");
  if (!file.problems.empty()) return kExitFailed;
  for (const std::string& line : file.filledIn)
    ReportWarning("the log names no " + line.substr(0, line.find(':')) + "; wrote '" + line +
                  "' (--header gives another)");
  if (const std::size_t left = log.errors.size(); left > 0)
    ReportWarning(std::to_string(left) + (left == 1 ? " line of " : " lines of ") + log.path + " could not be read " +
                  (left == 1 ? "and is" : "and are") + " not in the Cabrillo file");

  if (options.output.empty()) {
    std::cout << file.text;
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailed;
  }
  // Written whole or not at all: a file half written would still look like a log.
  QSaveFile out(QString::fromStdString(options.output));
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(file.text.data(), static_cast<qint64>(file.text.size())) != static_cast<qint64>(file.text.size()) ||
      !out.commit()) {
    ReportError(options.output + ": cannot write: " + out.errorString().toStdString());
    return kExitFailed;
  }
  std::cout << "Wrote " << Printable(options.output) << ": " << log.qsos.size() << " QSOs, CLAIMED-SCORE "
            << *figures->score << '\n';
  return kExitOk;
}

}  // namespace rdxc::host
