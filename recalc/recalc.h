// The recount of the host's log table: every row of the table that the
// contest's record names is read over the host's Qt SQL connection and
// handed to the contest, in byte-wise order of call sign whatever the
// database's collation.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "contest.h"
#include "logrows.h"
#include "rdxc.h"
#include "rdxc_names.h"

namespace rdxc {

// A failure of the recount; what() is the text the operator is shown.
class RecalcError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns the Qt SQL connection name that the record's Connection value names:
// 0 is Qt's default connection, N the connection named by the decimal text of N.
QString ConnectionName(uint32_t connection);

// Returns name quoted as one identifier for the driver of db: double quotes
// with inner quotes doubled (back-ticks on MySQL). Whatever the bytes, the
// result is read as exactly that table and never as query text of its own.
QString QuoteTableName(const QSqlDatabase& db, std::string_view name);

// The query over the host's connection that a contest's recounts use. It never opens,
// closes or changes the connection; it only runs SELECT * over one quoted
// table name, and holds nothing of the connection between calls.
class LogQuery {
 public:
  explicit LogQuery(uint32_t connection);
  ~LogQuery();
  LogQuery(const LogQuery&) = delete;
  LogQuery& operator=(const LogQuery&) = delete;

  // Asks the database whether SELECT * over the table would run: fails now,
  // with the database's text, when the table or the connection is not there.
  // Throws RecalcError.
  void Open(std::string_view tableName);
  // Returns true iff Open succeeded and Close has not run since.
  bool IsOpen() const;
  // Closing a query that is not open does nothing.
  void Close();

  // Called with the first row read and the number of its columns, in
  // reading order, found before the first missing one (all seven when none is).
  using FirstRow = std::function<void(const LogRow& row, std::size_t columns)>;

  // Runs the query of Open on the connection as it is now, reads every row,
  // then closes. A missing column fails at the first row, after firstRow,
  // and leaves the query open (holding no row and no lock). Throws RecalcError.
  LogRows ReadAll(const FirstRow& firstRow);

 private:
  struct State;
  uint32_t connection_;
  std::unique_ptr<State> state_;
};

// Rebuilds the contest's scoring state from the log table that its record's
// TableName names, over query. processEvents dispatches the thread's pending
// events, between the opening of the query and the first row. The record's
// DigiBand is put back at the end. Throws RecalcError, with nothing counted.
void RecalcFromLog(Contest& contest, LogQuery& query, const std::function<void()>& processEvents);

}  // namespace rdxc
