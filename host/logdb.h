// The host's own contest log: an SQLite file opened as a Qt SQL connection,
// the connection the plug-in reads the log through. Table "log" holds the
// QSOs in the columns the plug-in reads and a few a logger keeps besides;
// table "header" the own call and the claimed score of an imported log.
// The file is marked as the host's (its SQLite application_id), and a file
// that is neither new, empty nor the host's own is never written.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin_library.h"
#include "qsolist.h"

namespace rdxc::host {

// The SQLite application_id of a log file the host made: "RDXC". Frozen:
// files written with it are recognised by it.
inline constexpr std::int32_t kLogApplicationId = 0x52445843;

// A file that the host may keep its log in, as CheckLogFile found it.
struct KeptLogFile {
  bool own = false;      // a log the host made; false for a new or empty file
  std::string callSign;  // its CALLSIGN header, when it has one
};

// Looks at path without changing it. The host may keep its log there when
// it is absent (made at the first write), empty (no bytes, or SQLite without
// tables), or a log of the host's own: marked, or of the host's schema from
// before the mark, which is marked at the next write. Otherwise returns
// nullopt and sets *error to "PATH: --db names ...".
std::optional<KeptLogFile> CheckLogFile(const std::string& path, std::string* error);

// Header rows, name and value, in the order they are written.
using HeaderRows = std::vector<std::pair<std::string, std::string>>;

class LogDatabase {
 public:
  LogDatabase() = default;
  LogDatabase(const LogDatabase&) = delete;
  LogDatabase& operator=(const LogDatabase&) = delete;
  ~LogDatabase() { Close(); }

  // Opens file, creating it when absent, as the Qt SQL connection that the
  // record's Connection field names (the decimal text of connection).
  bool Open(const QString& file, uint32_t connection, std::string* error);
  void Close();
  // For a log thrown away at exit: no waiting for the disk after each QSO.
  void SkipSync();

  // Replaces both tables with qsos and headers, and marks the file, in one
  // transaction: on failure the file is as it was.
  bool ReplaceLog(const QsoList& qsos, const HeaderRows& headers, std::string* error);
  // Creates the tables that are missing and marks the file; keeps what is there.
  bool EnsureTables(std::string* error);

  bool Insert(const HostQso& qso, std::string* error);
  // The QSOs in the order they were logged.
  std::optional<std::vector<HostQso>> ReadAll(std::string* error);

  bool SetHeader(const std::string& name, const std::string& value, std::string* error);
  std::string Header(const std::string& name);

  QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

 private:
  QString name_;
  QString file_;
};

}  // namespace rdxc::host
