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

std::string_view Cut(std::string_view text) { return text.substr(0, std::min(text.size(), kMaxSlotText)); }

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

void LogRows::Add(const std::array<std::string_view, kLogColumns.size()>& texts) {
  Ref ref{buffer_.size(), {}};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view text = Cut(texts[i]);
    ref.length[i] = static_cast<uint8_t>(text.size());
    buffer_.append(text);
  }
  refs_.push_back(ref);
}

std::string_view LogRows::Text(std::size_t row, std::size_t column) const {
  const Ref& ref = refs_[row];
  uint64_t start = ref.start;
  for (std::size_t i = 0; i < column; ++i) start += ref.length[i];
  return std::string_view(buffer_).substr(start, ref.length[column]);
}

void LogRows::SortByCall() {
  constexpr auto kCall = static_cast<std::size_t>(LogColumn::CallSign);
  const auto call = [this](const Ref& ref) {
    uint64_t start = ref.start;
    for (std::size_t i = 0; i < kCall; ++i) start += ref.length[i];
    return std::string_view(buffer_).substr(start, ref.length[kCall]);
  };
  if (refs_.size() > UINT32_MAX) {
    std::stable_sort(refs_.begin(), refs_.end(), [&](const Ref& a, const Ref& b) { return call(a) < call(b); });
    return;
  }
  // Sorting by the first eight bytes of the call as one big-endian number,
  // then by the call's length (up to nine) and the row number, gives the
  // stable byte-wise order at a fraction of the cost of comparing texts in
  // the row buffer: with equal heads, a call of at most eight bytes is a
  // prefix of the other (the head pads it with zero bytes).
  struct Entry {
    uint64_t head;
    uint64_t tail;  // min(length, 9) above the row number
  };
  std::vector<Entry> entries(refs_.size());
  for (std::size_t row = 0; row < refs_.size(); ++row) {
    const std::string_view text = call(refs_[row]);
    uint64_t head = 0;
    std::memcpy(&head, text.data(), std::min<std::size_t>(text.size(), 8));
    if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
    entries[row] = {head, uint64_t{std::min<std::size_t>(text.size(), 9)} << 32 | row};
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.head != b.head ? a.head < b.head : a.tail < b.tail; });
  // Calls longer than eight bytes with the same head: by the rest of the
  // text, rows of one call still in their order.
  const auto rowOf = [](const Entry& entry) { return static_cast<std::size_t>(entry.tail & UINT32_MAX); };
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    if (entries[i].tail >> 32 == 9)
      while (j < entries.size() && entries[j].head == entries[i].head) ++j;
    if (j - i > 1)
      std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.begin() + static_cast<std::ptrdiff_t>(j),
                       [&](const Entry& a, const Entry& b) { return call(refs_[rowOf(a)]) < call(refs_[rowOf(b)]); });
    i = j;
  }
  std::vector<Ref> sorted;
  sorted.reserve(refs_.size());
  for (const Entry& entry : entries) sorted.push_back(refs_[rowOf(entry)]);
  refs_ = std::move(sorted);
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

// Every query text passes here before it runs: "SELECT * FROM " and one
// quoted name, its inner quotes doubled, nothing after it. Whatever the name
// holds, that reads one table and writes nothing.
void CheckPlainSelect(std::string_view sql, char quote) {
  constexpr std::string_view kHead = "SELECT * FROM ";
  bool plain = sql.size() >= kHead.size() + 2 && sql.substr(0, kHead.size()) == kHead &&
               sql[kHead.size()] == quote && sql.back() == quote;
  for (std::size_t i = kHead.size() + 1; plain && i + 1 < sql.size(); ++i) {
    if (sql[i] == '\0') {
      plain = false;
    } else if (sql[i] == quote) {
      plain = i + 2 < sql.size() && sql[i + 1] == quote;
      ++i;
    }
  }
  if (!plain) throw RecalcError("LogQuery: refused to run a query that is not one plain SELECT");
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
SqliteStatement PrepareSqlite(sqlite3* handle, std::string_view name) {
  CheckNoZeroByte(name);
  std::string sql = "SELECT * FROM \"";
  for (char c : name) {
    if (c == '"') sql += '"';
    sql += c;
  }
  sql += '"';
  CheckPlainSelect(sql, '"');
  sqlite3_stmt* raw = nullptr;
  const int result = sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  SqliteStatement statement(raw);
  if (result != SQLITE_OK) throw RecalcError(std::string(sqlite3_errmsg(handle)) + " Unable to execute statement");
  // Only a reader: whatever the name holds, nothing here may write.
  if (!sqlite3_stmt_readonly(statement.get())) throw RecalcError("LogQuery: the query is not read-only");
  return statement;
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
    PrepareSqlite(handle, tableName);
  } else {
    std::optional<QSqlQuery> probe;
    ExecSelect(db, tableName, true, probe);
  }
  state_ = std::make_unique<State>(State{std::string(tableName)});
}

namespace {

// The record slot that column i of kLogColumns is written into.
uint8_t* ColumnSlot(TContestData& record, std::size_t column) {
  uint8_t* const fields[] = {record.QSOReportRecived, record.DXCCPrefix, record.MainPrefix, record.CallSign,
                            record.DigiBand,         record.QSOMode,    record.Continent};
  return fields[column];
}

void WriteColumn(TContestData& record, std::size_t column, std::string_view text) {
  if (column == static_cast<std::size_t>(LogColumn::Continent))
    WriteSlot(ColumnSlot(record, column), UpperAscii(text));
  else
    WriteSlot(ColumnSlot(record, column), text);
}

// A missing column fails on the first row, as reading it by name would: the
// columns before it have reached the record by then.
void CheckFirstRow(const std::array<int, kLogColumns.size()>& index,
                   const std::array<std::string_view, kLogColumns.size()>& texts, TContestData& current) {
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (index[i] < 0) FieldNotFound(i);
    WriteColumn(current, i, texts[i]);
  }
}

}  // namespace

LogRows LogQuery::ReadAll(TContestData& current) {
  LogRows rows;
  if (!state_) return rows;
  std::array<int, kLogColumns.size()> index{};
  std::array<std::string_view, kLogColumns.size()> texts{};
  bool first = true;

  // The query runs now, after the events: it reads the log as the host's
  // handlers left it, and whatever it takes of the connection it gives back
  // on every way out of here.
  const QSqlDatabase db = HostConnection(connection_);
  if (sqlite3* handle = SqliteHandle(db)) {
    const SqliteStatement prepared = PrepareSqlite(handle, state_->table);
    sqlite3_stmt* const statement = prepared.get();
    const int count = sqlite3_column_count(statement);
    for (std::size_t i = 0; i < index.size(); ++i) {
      index[i] = -1;
      for (int c = 0; c < count && index[i] < 0; ++c)
        if (EqualsIgnoreCase(sqlite3_column_name(statement, c), kLogColumns[i])) index[i] = c;
    }
    std::array<std::string, kLogColumns.size()> numbers;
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
      if (first) CheckFirstRow(index, texts, current);
      first = false;
      rows.Add(texts);
    }
  } else {
    std::optional<QSqlQuery> run;
    ExecSelect(db, state_->table, false, run);
    QSqlQuery& query = *run;
    const QSqlRecord record = query.record();
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = record.indexOf(QString::fromLatin1(kLogColumns[i]));
    std::array<std::string, kLogColumns.size()> values;
    while (query.next()) {
      for (std::size_t i = 0; i < index.size(); ++i) {
        values[i] = index[i] < 0 ? std::string() : VariantText(query.value(index[i]));
        texts[i] = values[i];
      }
      if (first) CheckFirstRow(index, texts, current);
      first = false;
      rows.Add(texts);
    }
    if (query.lastError().isValid()) throw RecalcError(query.lastError().text().toStdString());
  }
  Close();
  return rows;
}

void RecalcFromLog(Scoring& scoring, TContestData& current, LogQuery& query, const RecalcHooks& hooks) {
  const std::string band(ReadSlot(current.DigiBand));
  if (hooks.blankGrid) hooks.blankGrid();
  scoring.Clear();
  if (hooks.showDxList) hooks.showDxList();
  query.Close();
  query.Open(ReadSlot(current.TableName));
  if (hooks.processEvents) hooks.processEvents();
  // A recount started from those events has run to its end and closed the
  // query; this one then ends too.
  if (query.IsOpen()) {
    LogRows rows = query.ReadAll(current);
    rows.SortByCall();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      // In call order the rows lie scattered over the buffer; ask for the
      // texts of a later one while this one is scored.
      if (row + 8 < rows.size()) __builtin_prefetch(rows.Text(row + 8, 0).data());
      for (std::size_t column = 0; column < kLogColumns.size(); ++column)
        WriteColumn(current, column, rows.Text(row, column));
      scoring.ScoreQso(true);
    }
    scoring.IndexQsos();
  }
  query.Close();
  WriteSlot(current.DigiBand, band);
}

}  // namespace rdxc
