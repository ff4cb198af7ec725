#include "recalc.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>

#include "text.h"

namespace rdxc {

namespace {

// Texts as Qt's SQLite driver would present them, so that both readers agree.
std::string DoubleText(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string VariantText(const QVariant& value) {
  if (value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::QByteArray: return value.toByteArray().toStdString();
    case QMetaType::Double: return DoubleText(value.toDouble());
    default: return value.toString().toStdString();
  }
}

// The QSQLITE driver exposes its sqlite3 handle; reading through it directly
// costs a fraction of a QVariant per cell.
sqlite3* SqliteHandle(const QSqlDatabase& db) {
  if (!db.isValid() || db.driver() == nullptr) return nullptr;
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.data());
}

[[noreturn]] void FieldNotFound(std::size_t column) {
  throw RecalcError(std::string(kFieldNotFound[0]) + kLogColumns[column] + std::string(kFieldNotFound[1]));
}

char IdentifierQuote(const QSqlDatabase& db) {
  const bool backtick = db.isValid() && db.driver() && db.driver()->dbmsType() == QSqlDriver::MySqlServer;
  return backtick ? '`' : '"';
}

}  // namespace

QString ConnectionName(uint32_t connection) {
  return connection == 0 ? QString::fromLatin1(QSqlDatabase::defaultConnection) : QString::number(connection);
}

QString QuoteTableName(const QSqlDatabase& db, std::string_view name) {
  const QChar quote = QChar::fromLatin1(IdentifierQuote(db));
  QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  text.replace(quote, QString(quote) + quote);
  return quote + text + quote;
}

// An open query keeps the table's name and nothing of the host's
// connection: between Open and ReadAll the recount dispatches events, and the
// host's handlers may use, close or remove the connection meanwhile.
struct LogQuery::State {
  std::string table;
};

namespace {

// The connection that the record names, open; a clear failure otherwise.
QSqlDatabase HostConnection(uint32_t connection) {
  const QString name = ConnectionName(connection);
  QSqlDatabase db = QSqlDatabase::database(name, false);
  if (!db.isValid()) throw RecalcError("LogQuery: there is no database connection named '" + name.toStdString() + "'");
  if (!db.isOpen())
    throw RecalcError("LogQuery: the log's database connection '" + name.toStdString() + "' is not open");
  return db;
}

// Returns the length of the quoted identifier at the start of text (its
// inner quotes doubled, no zero byte), or 0 when text starts with none.
std::size_t QuotedLength(std::string_view text, char quote) {
  if (text.empty() || text[0] != quote) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\0') return 0;
    if (text[i] != quote) continue;
    if (i + 1 < text.size() && text[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return 0;
}

// Every query text passes here before it runs: "SELECT ", then "*" or
// quoted column names separated by ", ", then " FROM " and one quoted name,
// nothing after it. Whatever the names hold, that reads one table and
// writes nothing.
void CheckPlainSelect(std::string_view sql, char quote) {
  constexpr std::string_view kHead = "SELECT ";
  constexpr std::string_view kFrom = " FROM ";
  bool plain = sql.substr(0, kHead.size()) == kHead;
  std::string_view rest = plain ? sql.substr(kHead.size()) : std::string_view();
  if (plain && !rest.empty() && rest[0] == '*') {
    rest.remove_prefix(1);
  } else {
    for (bool more = plain; more;) {
      const std::size_t n = QuotedLength(rest, quote);
      plain = n != 0;
      if (!plain) break;
      rest.remove_prefix(n);
      more = rest.substr(0, 2) == ", ";
      if (more) rest.remove_prefix(2);
    }
  }
  plain = plain && rest.substr(0, kFrom.size()) == kFrom;
  if (plain) {
    rest.remove_prefix(kFrom.size());
    plain = QuotedLength(rest, quote) == rest.size() && !rest.empty();
  }
  if (!plain) throw RecalcError("LogQuery: refused to run a query that is not one plain SELECT");
}

// Returns text quoted as one identifier, inner quotes doubled.
std::string QuoteSqlite(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void CheckNoZeroByte(std::string_view name) {
  // No database has such a name, and a C string would end the query there.
  if (name.find('\0') != std::string_view::npos) throw RecalcError("LogQuery: the table name holds a zero byte");
}

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// SQLite keeps names as the bytes it was given: the query is built from the
// name's own bytes, so that one which is not UTF-8 still finds its table.
SqliteStatement PrepareSqlite(sqlite3* handle, const std::string& sql) {
  CheckPlainSelect(sql, '"');
  sqlite3_stmt* raw = nullptr;
  const int result = sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  SqliteStatement statement(raw);
  if (result != SQLITE_OK) throw RecalcError(std::string(sqlite3_errmsg(handle)) + " Unable to execute statement");
  // Only a reader: whatever the name holds, nothing here may write.
  if (!sqlite3_stmt_readonly(statement.get())) throw RecalcError("LogQuery: the query is not read-only");
  return statement;
}

SqliteStatement PrepareSqliteTable(sqlite3* handle, std::string_view name) {
  CheckNoZeroByte(name);
  return PrepareSqlite(handle, "SELECT * FROM " + QuoteSqlite(name));
}

// Returns the steps of the plan SQLite makes for sql, or empty when it
// cannot tell. Nothing of sql runs.
std::string QueryPlan(sqlite3* handle, const std::string& sql) {
  CheckPlainSelect(sql, '"');
  const std::string explain = "EXPLAIN QUERY PLAN " + sql;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(handle, explain.data(), static_cast<int>(explain.size()), &raw, nullptr) != SQLITE_OK)
    return {};
  const SqliteStatement statement(raw);
  std::string plan;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(statement.get()); ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
      plan += text != nullptr ? text : "";
      plan += '\n';
    }
  }
  return plan;
}

// Returns about how many rows the table holds, for making room ahead: its
// largest rowid, which SQLite finds in the table's last leaf without a scan.
// Rows deleted or ids set by hand make it too many or too few; it is capped,
// and 0 when the table has no rowid. The name was checked as a plain table
// name by PrepareSqliteTable.
std::size_t RowsEstimate(sqlite3* handle, std::string_view name) {
  constexpr sqlite3_int64 kMostRows = sqlite3_int64{1} << 24;
  const std::string sql = "SELECT max(rowid) FROM " + QuoteSqlite(name);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) return 0;
  const SqliteStatement statement(raw);
  if (!sqlite3_stmt_readonly(raw) || sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) != SQLITE_INTEGER)
    return 0;
  return static_cast<std::size_t>(std::clamp<sqlite3_int64>(sqlite3_column_int64(raw, 0), 0, kMostRows));
}

// Every other driver takes the query as Unicode text. A probe asks the
// database whether the query is valid and reads no row.
void ExecSelect(const QSqlDatabase& db, std::string_view name, bool probe, std::optional<QSqlQuery>& query) {
  CheckNoZeroByte(name);
  const QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
  // A lossy conversion would name another table.
  if (QString::fromUtf8(bytes).toUtf8() != bytes) throw RecalcError("LogQuery: the table name is not UTF-8 text");
  const QString sql = QStringLiteral("SELECT * FROM ") + QuoteTableName(db, name);
  CheckPlainSelect(sql.toUtf8().toStdString(), IdentifierQuote(db));
  query.emplace(db);
  query->setForwardOnly(true);
  // Numbers come as numbers whatever the host asked of its connection, so
  // that their texts are those of the SQLite reader ("14", never "14.0").
  query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
  if (!query->exec(probe ? sql + QStringLiteral(" WHERE 1 = 0") : sql))
    throw RecalcError(query->lastError().text().toStdString());
}

}  // namespace

LogQuery::LogQuery(uint32_t connection) : connection_(connection) {}
LogQuery::~LogQuery() = default;

bool LogQuery::IsOpen() const { return state_ != nullptr; }

void LogQuery::Close() { state_.reset(); }

void LogQuery::Open(std::string_view tableName) {
  Close();
  const QSqlDatabase db = HostConnection(connection_);
  if (sqlite3* handle = SqliteHandle(db)) {
    PrepareSqliteTable(handle, tableName);
  } else {
    std::optional<QSqlQuery> probe;
    ExecSelect(db, tableName, true, probe);
  }
  state_ = std::make_unique<State>(State{std::string(tableName)});
}

namespace {

// A missing column fails on the first row, as reading it by name would: the
// columns before it have reached the record by then.
void CheckFirstRow(const std::array<int, kLogColumnCount>& index, const LogRow& texts,
                   const LogQuery::FirstRow& firstRow) {
  std::size_t found = 0;
  while (found < index.size() && index[found] >= 0) ++found;
  if (firstRow) firstRow(texts, found);
  if (found < index.size()) FieldNotFound(found);
}

}  // namespace

LogRows LogQuery::ReadAll(const FirstRow& firstRow) {
  LogRows rows;
  if (!state_) return rows;
  std::array<int, kLogColumnCount> index{};
  LogRow texts{};
  bool first = true;

  // The query runs now, after the events: it reads the log as the host's
  // handlers left it, and whatever it takes of the connection it gives back
  // on every way out of here.
  const QSqlDatabase db = HostConnection(connection_);
  if (sqlite3* handle = SqliteHandle(db)) {
    SqliteStatement prepared = PrepareSqliteTable(handle, state_->table);
    {
      sqlite3_stmt* const all = prepared.get();
      const int count = sqlite3_column_count(all);
      for (std::size_t i = 0; i < index.size(); ++i) {
        index[i] = -1;
        for (int c = 0; c < count && index[i] < 0; ++c)
          if (EqualsIgnoreCase(sqlite3_column_name(all, c), kLogColumns[i])) index[i] = c;
      }
      // With all seven there, only they are read: SQLite then decodes
      // nothing else of a row. The rows of one call are counted in the
      // order the table gives them, so this is done only where SQLite
      // walks the table as it would for every column: fewer columns may
      // let it read a covering index instead, in that index's order.
      if (std::all_of(index.begin(), index.end(), [](int c) { return c >= 0; })) {
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < index.size(); ++i) {
          if (i > 0) sql += ", ";
          sql += QuoteSqlite(sqlite3_column_name(all, index[i]));
        }
        sql += " FROM " + QuoteSqlite(state_->table);
        const std::string plan = QueryPlan(handle, sql);
        if (!plan.empty() && plan == QueryPlan(handle, "SELECT * FROM " + QuoteSqlite(state_->table))) {
          prepared = PrepareSqlite(handle, sql);
          for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<int>(i);
        }
      }
    }
    sqlite3_stmt* const statement = prepared.get();
    rows.Reserve(RowsEstimate(handle, state_->table));
    std::array<std::string, kLogColumnCount> numbers;
    for (;;) {
      const int step = sqlite3_step(statement);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW)
        throw RecalcError(std::string(sqlite3_errmsg(sqlite3_db_handle(statement))) + " Unable to fetch row");
      for (std::size_t i = 0; i < index.size(); ++i) {
        texts[i] = {};
        const int c = index[i];
        if (c < 0) continue;
        // One column call per cell: the sqlite3_value calls skip the
        // connection's lock and error bookkeeping, which this thread alone
        // uses while the step's row stands.
        sqlite3_value* value = sqlite3_column_value(statement, c);
        switch (sqlite3_value_type(value)) {
          case SQLITE_NULL: break;
          case SQLITE_FLOAT:
            numbers[i] = DoubleText(sqlite3_value_double(value));
            texts[i] = numbers[i];
            break;
          default: {
            const void* bytes = sqlite3_value_blob(value);
            const int size = sqlite3_value_bytes(value);
            if (bytes != nullptr) texts[i] = std::string_view(static_cast<const char*>(bytes), size);
          }
        }
      }
      if (first) CheckFirstRow(index, texts, firstRow);
      first = false;
      rows.Add(texts);
    }
    rows.EndAdding();
  } else {
    std::optional<QSqlQuery> run;
    ExecSelect(db, state_->table, false, run);
    QSqlQuery& query = *run;
    const QSqlRecord record = query.record();
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = record.indexOf(QString::fromLatin1(kLogColumns[i]));
    std::array<std::string, kLogColumnCount> values;
    while (query.next()) {
      for (std::size_t i = 0; i < index.size(); ++i) {
        values[i] = index[i] < 0 ? std::string() : VariantText(query.value(index[i]));
        texts[i] = values[i];
      }
      if (first) CheckFirstRow(index, texts, firstRow);
      first = false;
      rows.Add(texts);
    }
    if (query.lastError().isValid()) throw RecalcError(query.lastError().text().toStdString());
  }
  Close();
  return rows;
}

void RecalcFromLog(Contest& contest, LogQuery& query, const std::function<void()>& processEvents) {
  const std::string band(ReadSlot(contest.record().DigiBand));
  contest.StartRecount();
  query.Close();
  query.Open(ReadSlot(contest.record().TableName));
  if (processEvents) processEvents();
  // A recount started from those events has run to its end and closed the
  // query; this one then ends too.
  if (query.IsOpen()) {
    LogRows rows = query.ReadAll([&contest](const LogRow& row, std::size_t columns) { contest.WriteRow(row, columns); });
    const std::vector<std::size_t> parts = rows.SortByCall(RecountParts(rows.size()));
    contest.CountRows(rows, parts);
  }
  query.Close();
  contest.FinishRecount(band);
}

}  // namespace rdxc
