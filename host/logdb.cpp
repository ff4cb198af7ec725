#include "logdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "readfile.h"

namespace rdxc::host {
namespace {

constexpr const char* kCreateLog =
    "CREATE TABLE IF NOT EXISTS log (Id INTEGER PRIMARY KEY, QSODate TEXT, QSOTime TEXT, CallSign TEXT,"
    " Frequency REAL, DigiBand TEXT, QSOMode TEXT, QSOReportSent TEXT, QSOReportRecived TEXT,"
    " Continent TEXT, MainPrefix TEXT, DXCCPrefix TEXT, SourceLine INTEGER)";
constexpr const char* kCreateHeader = "CREATE TABLE IF NOT EXISTS header (Name TEXT PRIMARY KEY, Value TEXT)";

// The columns of both tables as kCreateLog and kCreateHeader make them: what
// tells a log of the host from before its files were marked.
constexpr const char* kLogColumns[] = {"Id",        "QSODate",   "QSOTime",       "CallSign",         "Frequency",
                                       "DigiBand",  "QSOMode",   "QSOReportSent", "QSOReportRecived", "Continent",
                                       "MainPrefix", "DXCCPrefix", "SourceLine"};
constexpr const char* kHeaderColumns[] = {"Name", "Value"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool Exec(QSqlDatabase db, const char* statement, std::string* error) {
  QSqlQuery query(db);
  if (query.exec(QString::fromLatin1(statement))) return true;
  if (error) *error = query.lastError().text().toStdString();
  return false;
}

}  // namespace

bool LogDatabase::Open(const QString& file, uint32_t connection, std::string* error) {
  Close();
  name_ = QString::number(connection);
  file_ = file;
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
  db.setDatabaseName(file);
  if (!db.open()) {
    if (error) *error = file.toStdString() + ": cannot open the log database: " + db.lastError().text().toStdString();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
    return false;
  }
  // A file that is not SQLite opens fine and fails at the first statement.
  QSqlQuery probe(db);
  if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
    if (error) *error = file.toStdString() + ": not an SQLite database: " + probe.lastError().text().toStdString();
    probe = QSqlQuery();
    Close();
    return false;
  }
  return true;
}

void LogDatabase::SkipSync() { Exec(db(), "PRAGMA synchronous = OFF", nullptr); }

void LogDatabase::Close() {
  if (name_.isEmpty()) return;
  {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(name_);
  name_.clear();
}

bool LogDatabase::ReplaceLog(const QsoList& qsos, const HeaderRows& headers, std::string* error) {
  QSqlDatabase base = db();
  if (!base.transaction()) {
    if (error) *error = file_.toStdString() + ": cannot write the log: " + base.lastError().text().toStdString();
    return false;
  }
  std::string problem;
  bool ok = Exec(base, "DROP TABLE IF EXISTS log", &problem) && Exec(base, "DROP TABLE IF EXISTS header", &problem) &&
            EnsureTables(&problem);
  if (!ok) problem = file_.toStdString() + ": cannot write the log: " + problem;
  for (auto it = qsos.begin(); ok && it != qsos.end(); ++it) ok = Insert(*it, &problem);
  for (const auto& [name, value] : headers)
    if (ok) ok = SetHeader(name, value, &problem);
  if (ok && base.commit()) return true;
  if (ok) problem = file_.toStdString() + ": cannot write the log: " + base.lastError().text().toStdString();
  base.rollback();
  if (error) *error = problem;
  return false;
}

bool LogDatabase::EnsureTables(std::string* error) {
  const std::string mark = "PRAGMA application_id = " + std::to_string(kLogApplicationId);
  return Exec(db(), kCreateLog, error) && Exec(db(), kCreateHeader, error) && Exec(db(), mark.c_str(), error);
}

bool LogDatabase::Insert(const HostQso& qso, std::string* error) {
  QSqlQuery query(db());
  query.prepare(QStringLiteral(
      "INSERT INTO log (QSODate, QSOTime, CallSign, Frequency, DigiBand, QSOMode, QSOReportSent,"
      " QSOReportRecived, Continent, MainPrefix, DXCCPrefix, SourceLine) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  query.addBindValue(Q(qso.date));
  query.addBindValue(Q(qso.time));
  query.addBindValue(Q(qso.call));
  query.addBindValue(qso.khz);
  query.addBindValue(Q(qso.band));
  query.addBindValue(Q(qso.mode));
  query.addBindValue(Q(qso.sent));
  query.addBindValue(Q(qso.received));
  query.addBindValue(Q(qso.continent));
  query.addBindValue(Q(qso.mainPrefix));
  query.addBindValue(Q(qso.dxccPrefix));
  query.addBindValue(qso.line);
  if (query.exec()) return true;
  if (error) *error = file_.toStdString() + ": cannot write a QSO: " + query.lastError().text().toStdString();
  return false;
}

std::optional<std::vector<HostQso>> LogDatabase::ReadAll(std::string* error) {
  QSqlQuery query(db());
  if (!query.exec(QStringLiteral("SELECT Id, QSODate, QSOTime, CallSign, Frequency, DigiBand, QSOMode, QSOReportSent,"
                                 " QSOReportRecived, Continent, MainPrefix, DXCCPrefix FROM log ORDER BY Id"))) {
    if (error) *error = file_.toStdString() + ": cannot read the log: " + query.lastError().text().toStdString();
    return std::nullopt;
  }
  std::vector<HostQso> qsos;
  while (query.next()) {
    HostQso qso;
    qso.line = query.value(0).toInt();
    qso.date = query.value(1).toString().toStdString();
    qso.time = query.value(2).toString().toStdString();
    qso.call = query.value(3).toString().toStdString();
    qso.khz = query.value(4).toDouble();
    qso.band = query.value(5).toString().toStdString();
    qso.mode = query.value(6).toString().toStdString();
    qso.sent = query.value(7).toString().toStdString();
    qso.received = query.value(8).toString().toStdString();
    qso.continent = query.value(9).toString().toStdString();
    qso.mainPrefix = query.value(10).toString().toStdString();
    qso.dxccPrefix = query.value(11).toString().toStdString();
    qsos.push_back(std::move(qso));
  }
  return qsos;
}

bool LogDatabase::SetHeader(const std::string& name, const std::string& value, std::string* error) {
  QSqlQuery query(db());
  query.prepare(QStringLiteral("INSERT OR REPLACE INTO header (Name, Value) VALUES (?, ?)"));
  query.addBindValue(Q(name));
  query.addBindValue(Q(value));
  if (query.exec()) return true;
  if (error) *error = file_.toStdString() + ": cannot write the header: " + query.lastError().text().toStdString();
  return false;
}

std::string LogDatabase::Header(const std::string& name) {
  QSqlQuery query(db());
  query.prepare(QStringLiteral("SELECT Value FROM header WHERE Name = ?"));
  query.addBindValue(Q(name));
  if (!query.exec() || !query.next()) return {};
  return query.value(0).toString().toStdString();
}

namespace {

// What an SQLite file holds, read on a connection of its own that cannot write.
struct SqliteContents {
  std::int64_t applicationId = 0;
  std::int64_t userVersion = 0;
  QStringList objects;        // "type name" of every schema object
  QStringList logColumns;     // of a table "log", when there is one
  QStringList headerColumns;  // of a table "header", likewise
  std::string callSign;       // the header's CALLSIGN
};

std::optional<SqliteContents> ReadSqliteContents(const std::string& path, std::string* error) {
  const QString connection = QStringLiteral("rdxc-db-check");
  std::optional<SqliteContents> contents;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(QString::fromStdString(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (db.open()) {
      SqliteContents read;
      QSqlQuery query(db);
      auto number = [&](const char* pragma, std::int64_t* value) {
        if (!query.exec(QString::fromLatin1(pragma)) || !query.next()) return false;
        *value = query.value(0).toLongLong();
        return true;
      };
      auto columns = [&](const char* table, QStringList* names) {
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)))) return false;
        while (query.next()) *names << query.value(1).toString();
        return true;
      };
      bool ok = number("PRAGMA application_id", &read.applicationId) &&
                number("PRAGMA user_version", &read.userVersion) &&
                query.exec(QStringLiteral("SELECT type, name FROM sqlite_master"));
      while (ok && query.next())
        read.objects << query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString();
      ok = ok && columns("log", &read.logColumns) && columns("header", &read.headerColumns);
      if (ok && !read.headerColumns.isEmpty() &&
          query.exec(QStringLiteral("SELECT Value FROM header WHERE Name = 'CALLSIGN'")) && query.next())
        read.callSign = query.value(0).toString().toStdString();
      if (ok) {
        contents = std::move(read);
      } else if (error) {
        *error = query.lastError().text().toStdString();
      }
      query = QSqlQuery();
    } else if (error) {
      *error = db.lastError().text().toStdString();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(connection);
  return contents;
}

template <std::size_t N>
bool SameNames(const QStringList& names, const char* const (&expected)[N]) {
  return names.size() == static_cast<qsizetype>(N) &&
         std::equal(std::begin(expected), std::end(expected), names.begin(),
                    [](const char* a, const QString& b) { return b == QLatin1String(a); });
}

// The schema kCreateLog and kCreateHeader make, and nothing else.
bool IsHostSchema(const SqliteContents& contents) {
  QStringList objects = contents.objects;
  objects.sort();
  const QStringList expected = {QStringLiteral("index sqlite_autoindex_header_1"), QStringLiteral("table header"),
                                QStringLiteral("table log")};
  return objects == expected && SameNames(contents.logColumns, kLogColumns) &&
         SameNames(contents.headerColumns, kHeaderColumns);
}

}  // namespace

std::optional<KeptLogFile> CheckLogFile(const std::string& path, std::string* error) {
  const std::string refused = path + ": --db names ";
  const std::string leftAlone = "; it is left as it is (give a new file, or a log that rdxc-host made)";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return KeptLogFile{};
    if (error) *error = path + ": cannot use --db: " + std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) {
    if (error) *error = refused + "a folder, not a file";
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    if (error) *error = refused + "something that is not a regular file" + leftAlone;
    return std::nullopt;
  }
  if (info.st_size == 0) return KeptLogFile{};
  std::string problem;
  const std::optional<std::string> head = ReadFileStart(path, 16, &problem);
  if (!head) {
    if (error) *error = problem;
    return std::nullopt;
  }
  if (*head != std::string("SQLite format 3\0", 16)) {
    if (error) *error = refused + "a file that is not an SQLite database" + leftAlone;
    return std::nullopt;
  }
  const std::optional<SqliteContents> contents = ReadSqliteContents(path, &problem);
  if (!contents) {
    if (error) *error = refused + "an SQLite file that cannot be read (" + problem + ")" + leftAlone;
    return std::nullopt;
  }
  if (contents->applicationId == kLogApplicationId || (contents->applicationId == 0 && IsHostSchema(*contents)))
    return KeptLogFile{true, contents->callSign};
  if (contents->applicationId == 0 && contents->userVersion == 0 && contents->objects.isEmpty()) return KeptLogFile{};
  if (error) *error = refused + "an SQLite database that rdxc-host did not make" + leftAlone;
  return std::nullopt;
}

}  // namespace rdxc::host
