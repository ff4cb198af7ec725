#include "recalc.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "records.h"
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
  throw RecalcError(std::string("LogQuery: Field '") + kLogColumns[column] + "' not found");
}

}  // namespace

QString ConnectionName(uint32_t connection) {
  return connection == 0 ? QString::fromLatin1(QSqlDatabase::defaultConnection) : QString::number(connection);
}

QString QuoteTableName(const QSqlDatabase& db, std::string_view name) {
  const bool backtick = db.isValid() && db.driver() && db.driver()->dbmsType() == QSqlDriver::MySqlServer;
  const QChar quote = backtick ? QChar('`') : QChar('"');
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
  constexpr std::size_t kCall = 3;
  const auto call = [this](const Ref& ref) {
    uint64_t start = ref.start;
    for (std::size_t i = 0; i < kCall; ++i) start += ref.length[i];
    return std::string_view(buffer_).substr(start, ref.length[kCall]);
  };
  std::stable_sort(refs_.begin(), refs_.end(), [&](const Ref& a, const Ref& b) { return call(a) < call(b); });
}

struct LogQuery::State {
  QSqlDatabase db;
  sqlite3_stmt* statement = nullptr;   // the SQLite reader
  std::optional<QSqlQuery> query;      // every other driver
  ~State() { sqlite3_finalize(statement); }
};

LogQuery::LogQuery(uint32_t connection) : connection_(connection) {}
LogQuery::~LogQuery() = default;

bool LogQuery::IsOpen() const { return state_ != nullptr; }

void LogQuery::Close() { state_.reset(); }

void LogQuery::Open(std::string_view tableName) {
  Close();
  auto state = std::make_unique<State>();
  state->db = QSqlDatabase::database(ConnectionName(connection_), false);
  if (!state->db.isValid() || !state->db.isOpen())
    throw RecalcError("LogQuery: the log's database connection '" + ConnectionName(connection_).toStdString() +
                      "' is not open");
  const QString sql = QStringLiteral("SELECT * FROM ") + QuoteTableName(state->db, tableName);
  if (sqlite3* handle = SqliteHandle(state->db)) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &state->statement,
                           nullptr) != SQLITE_OK)
      throw RecalcError(std::string(sqlite3_errmsg(handle)) + " Unable to execute statement");
    // Only a reader: whatever the name holds, nothing here may write.
    if (!sqlite3_stmt_readonly(state->statement)) throw RecalcError("LogQuery: the query is not read-only");
  } else {
    state->query.emplace(state->db);
    state->query->setForwardOnly(true);
    if (!state->query->exec(sql)) throw RecalcError(state->query->lastError().text().toStdString());
  }
  state_ = std::move(state);
}

namespace {

// The record slot that column i of kLogColumns is written into.
uint8_t* ColumnSlot(TContestData& record, std::size_t column) {
  uint8_t* const fields[] = {record.QSOReportRecived, record.DXCCPrefix, record.MainPrefix, record.CallSign,
                            record.DigiBand,         record.QSOMode,    record.Continent};
  return fields[column];
}

void WriteColumn(TContestData& record, std::size_t column, std::string_view text) {
  if (column == kLogColumns.size() - 1)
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

  if (sqlite3_stmt* statement = state_->statement) {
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
        switch (sqlite3_column_type(statement, c)) {
          case SQLITE_NULL: break;
          case SQLITE_FLOAT:
            numbers[i] = DoubleText(sqlite3_column_double(statement, c));
            texts[i] = numbers[i];
            break;
          default: {
            const void* bytes = sqlite3_column_blob(statement, c);
            const int size = sqlite3_column_bytes(statement, c);
            if (bytes != nullptr) texts[i] = std::string_view(static_cast<const char*>(bytes), size);
          }
        }
      }
      if (first) CheckFirstRow(index, texts, current);
      first = false;
      rows.Add(texts);
    }
  } else {
    QSqlQuery& query = *state_->query;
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
      for (std::size_t column = 0; column < kLogColumns.size(); ++column)
        WriteColumn(current, column, rows.Text(row, column));
      scoring.ScoreQso(true);
    }
  }
  query.Close();
  WriteSlot(current.DigiBand, band);
}

}  // namespace rdxc
