// The recount of the host's log table: every row of the table named in the
// current record is read over the host's Qt SQL connection and counted again,
// in byte-wise order of call sign whatever the database's collation.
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

#include "rdxc.h"
#include "rdxc_names.h"
#include "scoring.h"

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

// The rows of one recount, held compactly: the seven texts of every row in one
// buffer, each cut to the 255 bytes a record slot holds.
class LogRows {
 public:
  void Add(const std::array<std::string_view, kLogColumns.size()>& texts);
  std::size_t size() const { return refs_.size(); }
  std::string_view Text(std::size_t row, std::size_t column) const;
  // Orders the rows by call sign, byte-wise; rows of one call keep their order.
  void SortByCall();

 private:
  struct Ref {
    uint64_t start;
    std::array<uint8_t, kLogColumns.size()> length;
  };
  std::string buffer_;
  std::vector<Ref> refs_;
};

// The statistics window's query over the host's connection. It never opens,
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

  // Runs the query of Open on the connection as it is now, reads every row,
  // then closes. A missing column fails at the first row, after the columns
  // before it were written into current, and leaves the query open (holding
  // no row and no lock). Throws RecalcError.
  LogRows ReadAll(TContestData& current);

 private:
  struct State;
  uint32_t connection_;
  std::unique_ptr<State> state_;
};

// What the recount calls outside the scoring state.
struct RecalcHooks {
  std::function<void()> blankGrid;      // empties the grid's value cells
  std::function<void()> showDxList;     // the oblast window follows CurrentQso's band
  std::function<void()> processEvents;  // dispatches the thread's pending events
};

// Rebuilds the scoring state from the log table named by current.TableName.
// current is the working record: each row is written into it and scored; its
// DigiBand is put back at the end. Throws RecalcError, with nothing counted.
void RecalcFromLog(Scoring& scoring, TContestData& current, LogQuery& query, const RecalcHooks& hooks);

}  // namespace rdxc
