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
    for (const std::string& w : log_->warnings) ReportWarning(w);
  }

  if (!PrepareDatabase(table)) return false;

  std::string call = options_.myCall;
  if (call.empty() && log_) call = log_->myCall;
  if (call.empty() && !log_) call = db_.Header("CALLSIGN");
  if (call.empty()) {
    ReportError((log_ ? options_.log + ": the log names no own call (CALLSIGN)" : std::string("no own call")) +
                "; give --my-call");
    return false;
  }
  if (!ResolveStation(*countries_, call, station_))
    ReportWarning("own call '" + station_.call + "' is in no entity of cty.dat; scored with an empty DXCC prefix");
  if (!db_.SetHeader("CALLSIGN", station_.call, &error)) {
    ReportError(error);
    return false;
  }
  if (log_ && log_->claimedScore && !db_.SetHeader("CLAIMED-SCORE", std::to_string(*log_->claimedScore), &error)) {
    ReportError(error);
    return false;
  }
  if (log_ && !StoreHeaders(*log_, &error)) {
    ReportError(error);
    return false;
  }

  const std::string libraryPath = options_.library.empty() ? DefaultLibraryPath() : options_.library;
  plugin_ = PluginLibrary::Load(libraryPath, &error);
  if (!plugin_) {
    ReportError(error);
    return false;
  }
  TPluginInfo info{};
  plugin_->GetInfo(&info);
  pluginName_ = GetSlot(info.PluginName);
  return true;
}

bool Session::PrepareDatabase(Table table) {
  std::string error;
  QString file;
  if (options_.db.empty()) {
    scratch_ = std::make_unique<QTemporaryDir>();
    if (!scratch_->isValid()) {
      ReportError("cannot make a temporary folder for the log: " + scratch_->errorString().toStdString());
      return false;
    }
    file = scratch_->filePath(QStringLiteral("log.sqlite"));
  } else {
    std::error_code ignored;
    if (!options_.log.empty() && std::filesystem::equivalent(options_.db, options_.log, ignored)) {
      ReportError(options_.db + ": --db names the log being read; give another file");
      return false;
    }
    if (std::filesystem::is_directory(options_.db, ignored)) {
      ReportError(options_.db + ": --db names a folder, not a file");
      return false;
    }
    file = QString::fromStdString(options_.db);
  }
  if (!db_.Open(file, station_.connection, &error)) {
    ReportError(error);
    return false;
  }
  if (scratch_) db_.SkipSync();
  const bool ok = table == Table::kKeep ? db_.EnsureTables(&error) : db_.Reset(&error);
  if (!ok) {
    ReportError(file.toStdString() + ": " + error);
    return false;
  }
  if (table == Table::kImport && log_ && !db_.InsertAll(log_->qsos, &error)) {
    ReportError(error);
    return false;
  }
  if (log_ && !db_.SetHeader("SOURCE", QFileInfo(QString::fromStdString(log_->path)).fileName().toStdString(), &error)) {
    ReportError(error);
    return false;
  }
  return true;
}

bool Session::StoreHeaders(const LoadedLog& log, std::string* error) {
  // The table keeps one value a name: a line that repeats (ADDRESS) is kept a line each.
  std::vector<std::pair<std::string, std::string>> joined;
  for (const auto& header : log.headers) {
    const std::string& name = header.first;
    if (name == "CALLSIGN" || name == "CLAIMED-SCORE" || name == "SOURCE") continue;
    auto same = std::find_if(joined.begin(), joined.end(), [&](const auto& kept) { return kept.first == name; });
    if (same == joined.end())
      joined.push_back(header);
    else
      same->second += "\n" + header.second;
  }
  for (const auto& [name, value] : joined)
    if (!db_.SetHeader(name, value, error)) return false;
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
