#include "session.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "logtext.h"
#include "statwindow.h"

namespace rdxc::host {
namespace {

// The header rows of a log besides the ones the host writes itself; the
// table keeps one value a name, so a line that repeats (ADDRESS) is kept a
// line each.
HeaderRows LogHeaders(const LoadedLog& log) {
  HeaderRows joined;
  for (const auto& header : log.headers) {
    const std::string& name = header.first;
    if (name == "CALLSIGN" || name == "CLAIMED-SCORE" || name == "SOURCE") continue;
    auto same = std::find_if(joined.begin(), joined.end(), [&](const auto& kept) { return kept.first == name; });
    if (same == joined.end())
      joined.push_back(header);
    else
      same->second += "\n" + header.second;
  }
  return joined;
}

}  // namespace

void ReportError(const std::string& text) { std::cerr << "rdxc-host: " << Printable(text) << '\n'; }
void ReportWarning(const std::string& text) { std::cerr << "rdxc-host: warning: " << Printable(text) << '\n'; }

Session::~Session() {
  Close();
  db_.Close();
}

bool Session::Prepare(Table table) {
  const std::string ctyPath = options_.cty.empty() ? DefaultCtyPath() : options_.cty;
  std::string error;
  countries_ = CountryFile::Load(ctyPath, &error);
  if (!countries_) {
    ReportError(error + (options_.cty.empty() ? " (install hamradio-files or give --cty)" : ""));
    return false;
  }

  if (!options_.log.empty()) {
    log_ = LoadLog(options_.log, *countries_, &error);
    if (!log_) {
      ReportError(error);
      return false;
    }
    for (const std::string& e : log_->errors) ReportError(e);
    if (log_->unlistedErrors > 0)
      ReportError(options_.log + ": " + std::to_string(log_->unlistedErrors) + " more lines left out, not listed");
    for (const std::string& w : log_->warnings) ReportWarning(w);
    if (log_->unlistedWarnings > 0)
      ReportWarning(options_.log + ": " + std::to_string(log_->unlistedWarnings) + " more warnings, not listed");
  }

  // The file of --db is looked at here and written last, once everything
  // else has proved good: a run that fails leaves it as it was.
  std::optional<KeptLogFile> kept;
  if (!options_.db.empty()) {
    std::error_code ignored;
    if (!options_.log.empty() && std::filesystem::equivalent(options_.db, options_.log, ignored)) {
      ReportError(options_.db + ": --db names the log being read; give another file");
      return false;
    }
    kept = CheckLogFile(options_.db, &error);
    if (!kept) {
      ReportError(error);
      return false;
    }
  }

  std::string call = options_.myCall;
  if (call.empty() && log_) call = log_->myCall;
  if (call.empty() && !log_ && kept) call = kept->callSign;
  if (call.empty()) {
    ReportError((log_ ? options_.log + ": the log names no own call (CALLSIGN)" : std::string("no own call")) +
                "; give --my-call");
    return false;
  }
  if (!ResolveStation(*countries_, call, station_))
    ReportWarning("own call '" + Excerpt(station_.call) +
                  "' is in no entity of cty.dat; scored with an empty DXCC prefix");

  const std::string libraryPath = options_.library.empty() ? DefaultLibraryPath() : options_.library;
  plugin_ = PluginLibrary::Load(libraryPath, &error);
  if (!plugin_) {
    ReportError(error);
    return false;
  }
  TPluginInfo info{};
  plugin_->GetInfo(&info);
  pluginName_ = ReadSlot(info.PluginName);
  return PrepareDatabase(table);
}

bool Session::PrepareDatabase(Table table) {
  std::string error;
  QString file;
  if (options_.db.empty()) {
    scratch_ = std::make_unique<TemporaryFolder>();
    if (!scratch_->isValid()) {
      ReportError("cannot make a temporary folder for the log: " + scratch_->errorString().toStdString());
      return false;
    }
    file = scratch_->filePath(QStringLiteral("log.sqlite"));
  } else {
    file = QString::fromStdString(options_.db);
  }
  if (!db_.Open(file, station_.connection, &error)) {
    ReportError(error);
    return false;
  }
  if (scratch_) db_.SkipSync();
  if (table == Table::kKeep) {
    if (!db_.EnsureTables(&error) || !db_.SetHeader("CALLSIGN", station_.call, &error)) {
      ReportError(file.toStdString() + ": " + error);
      return false;
    }
    return true;
  }
  HeaderRows headers = {{"CALLSIGN", station_.call}};
  if (log_ && log_->claimedScore) headers.emplace_back("CLAIMED-SCORE", std::to_string(*log_->claimedScore));
  if (log_) headers.emplace_back("SOURCE", QFileInfo(QString::fromStdString(log_->path)).fileName().toStdString());
  if (log_)
    for (auto& row : LogHeaders(*log_)) headers.push_back(std::move(row));
  const QsoList none;
  if (!db_.ReplaceLog(table == Table::kImport && log_ ? log_->qsos : none, headers, &error)) {
    ReportError(error);
    return false;
  }
  return true;
}

QWidget* Session::Open() { return OpenOn(station_.table); }

QWidget* Session::OpenOnEmptyTable() {
  // A temporary table lives in the connection only: a kept log file is not
  // changed, and the plug-in reads it through the same connection.
  QSqlQuery query(db_.db());
  if (!query.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(kEmptyTable))) ||
      !query.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM log WHERE 0").arg(QLatin1String(kEmptyTable)))) {
    ReportError("cannot make an empty log table: " + query.lastError().text().toStdString());
    return nullptr;
  }
  return OpenOn(kEmptyTable);
}

QWidget* Session::OpenOn(const std::string& table) {
  Station station = station_;
  station.table = table;
  const TContestData record = MakeRecord(station);
  const intptr_t handle = plugin_->Run(0, &record);
  open_ = true;
  QWidget* window = FindWindow(handle);
  if (window == nullptr) {
    ReportError(plugin_->path() + ": _Run returned no window (handle " + std::to_string(handle) + ")");
    return nullptr;
  }
  bool failed = false;
  for (const std::string& text : TakeErrorBoxes()) {
    ReportError("the plug-in could not recount the log: " + text);
    failed = true;
  }
  return failed ? nullptr : window;
}

void Session::Close() {
  if (!open_) return;
  plugin_->Release();
  open_ = false;
  RunEvents();
}

}  // namespace rdxc::host
