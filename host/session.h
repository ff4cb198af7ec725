// What every command sets up before it talks to the plug-in: the country
// file, the log read from LOG, the own station, the SQLite log on its Qt SQL
// connection and the loaded library; and the statistics window once open.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "country.h"
#include "import.h"
#include "logdb.h"
#include "options.h"
#include "plugin_library.h"
#include "tempfolder.h"

namespace rdxc::host {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // no log, no plug-in, no database
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDisagree = 3;  // replay and recount differ beyond the /MM order
inline constexpr int kExitFindings = 4;  // check found errors in the log

void ReportError(const std::string& text);
void ReportWarning(const std::string& text);

class Session {
 public:
  enum class Table { kImport, kEmpty, kKeep };

  explicit Session(Options options) : options_(std::move(options)) {}
  ~Session();

  // Loads, reads and opens everything; reports each problem on stderr.
  // table says what the log table starts with: LOG's QSOs, nothing, or what
  // --db holds (gui without LOG). Returns false after a fatal problem; the
  // file of --db is written only when all else is ready, and only when it
  // is new, empty or a log of the host's own.
  bool Prepare(Table table);

  // _Run: shows the statistics window, which recounts the log table. Returns
  // the window, or null after reporting why not.
  QWidget* Open();
  // _Run on an empty table of the log's columns, for QSOs handed over one by
  // one. The log table is left as it is.
  QWidget* OpenOnEmptyTable();
  // _Release, and lets the windows go.
  void Close();

  const Options& options() const { return options_; }
  const CountryFile& countries() const { return *countries_; }
  const std::optional<LoadedLog>& log() const { return log_; }
  const Station& station() const { return station_; }
  LogDatabase& db() { return db_; }
  const PluginLibrary& plugin() const { return *plugin_; }
  const std::string& pluginName() const { return pluginName_; }
  bool keptDb() const { return !options_.db.empty(); }

 private:
  bool PrepareDatabase(Table table);
  QWidget* OpenOn(const std::string& table);

  static constexpr const char* kEmptyTable = "rdxc_one_by_one";

  Options options_;
  std::optional<CountryFile> countries_;
  std::optional<LoadedLog> log_;
  Station station_;
  std::unique_ptr<TemporaryFolder> scratch_;
  LogDatabase db_;
  std::optional<PluginLibrary> plugin_;
  std::string pluginName_;
  bool open_ = false;
};

}  // namespace rdxc::host
