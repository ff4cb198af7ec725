#include "logdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace rdxc::host {
namespace {

constexpr const char* kCreateLog =
    "CREATE TABLE IF NOT EXISTS log (Id INTEGER PRIMARY KEY, QSODate TEXT, QSOTime TEXT, CallSign TEXT,"
    " Frequency REAL, DigiBand TEXT, QSOMode TEXT, QSOReportSent TEXT, QSOReportRecived TEXT,"
    " Continent TEXT, MainPrefix TEXT, DXCCPrefix TEXT, SourceLine INTEGER)";
constexpr const char* kCreateHeader = "CREATE TABLE IF NOT EXISTS header (Name TEXT PRIMARY KEY, Value TEXT)";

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

bool LogDatabase::Reset(std::string* error) {
  return Exec(db(), "DROP TABLE IF EXISTS log", error) && Exec(db(), "DROP TABLE IF EXISTS header", error) &&
         EnsureTables(error);
}

bool LogDatabase::EnsureTables(std::string* error) {
  return Exec(db(), kCreateLog, error) && Exec(db(), kCreateHeader, error);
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

bool LogDatabase::InsertAll(const std::vector<HostQso>& qsos, std::string* error) {
  QSqlDatabase base = db();
  base.transaction();
  for (const HostQso& qso : qsos) {
    if (!Insert(qso, error)) {
      base.rollback();
      return false;
    }
  }
  if (base.commit()) return true;
  if (error) *error = file_.toStdString() + ": cannot write the log: " + base.lastError().text().toStdString();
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

}  // namespace rdxc::host
