// The host's own contest log: an SQLite file opened as a Qt SQL connection,
// the connection the plug-in reads the log through. Table "log" holds the
// QSOs in the columns the plug-in reads and a few a logger keeps besides;
// table "header" the own call and the claimed score of an imported log.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "plugin_library.h"

namespace rdxc::host {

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

  // Drops and creates both tables: an empty log.
  bool Reset(std::string* error);
  // Creates the tables that are missing; keeps what is there.
  bool EnsureTables(std::string* error);

  bool Insert(const HostQso& qso, std::string* error);
  // All of them in one transaction.
  bool InsertAll(const std::vector<HostQso>& qsos, std::string* error);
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
