// The host's side of a log database for the end-to-end tests: connections
// opened as a logging program opens them (SQLite files, a PostgreSQL server
// that the test run started), tables made and filled through Qt SQL, and a
// fingerprint of everything stored, to prove that a recount wrote nothing.
#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rdxc::test {

enum class Driver { SQLite, PostgreSQL };

inline const char* DriverName(Driver driver) { return driver == Driver::SQLite ? "SQLite" : "PostgreSQL"; }

// The server that tests/pg/with_postgres.sh started for this run, if any.
struct PgServer {
  QString host;  // the socket folder
  int port = 0;
  QString user;
  QString database;
  std::string collation;

  static std::optional<PgServer> FromEnvironment() {
    const char* host = std::getenv("RDXC_PG_HOST");
    if (host == nullptr || *host == '\0') return std::nullopt;
    PgServer server;
    server.host = QString::fromLocal8Bit(host);
    server.port = std::atoi(std::getenv("RDXC_PG_PORT") ? std::getenv("RDXC_PG_PORT") : "5432");
    server.user = QString::fromLocal8Bit(std::getenv("RDXC_PG_USER") ? std::getenv("RDXC_PG_USER") : "");
    server.database =
        QString::fromLocal8Bit(std::getenv("RDXC_PG_DATABASE") ? std::getenv("RDXC_PG_DATABASE") : "");
    server.collation = std::getenv("RDXC_PG_COLLATION") ? std::getenv("RDXC_PG_COLLATION") : "";
    return server;
  }
};

inline std::runtime_error SqlFailure(const QString& what, const QSqlError& error) {
  return std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}

inline QSqlDatabase OpenSqlite(const QString& name, const QString& path, const QString& options = {}) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  db.setDatabaseName(path);
  db.setConnectOptions(options);
  if (!db.open()) throw SqlFailure(QStringLiteral("open ") + path, db.lastError());
  return db;
}

// options: extra libpq connection keywords, as "options='-c lock_timeout=300'".
inline QSqlDatabase OpenPostgres(const QString& name, const PgServer& server, const QString& options = {}) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
  db.setHostName(server.host);
  db.setPort(server.port);
  db.setUserName(server.user);
  db.setDatabaseName(server.database);
  db.setConnectOptions(options);
  if (!db.open()) throw SqlFailure(QStringLiteral("connect to PostgreSQL"), db.lastError());
  return db;
}

// Closes and forgets the connection name; no copy of it may be left.
inline void DropConnection(const QString& name) {
  {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isValid()) db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

inline void Exec(QSqlDatabase db, const QString& sql) {
  QSqlQuery query(db);
  if (!query.exec(sql)) throw SqlFailure(sql, query.lastError());
}

inline QString Quoted(const std::string& name) {
  QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// The first column of every row of sql, as text.
inline std::vector<std::string> Column(QSqlDatabase db, const QString& sql) {
  QSqlQuery query(db);
  if (!query.exec(sql)) throw SqlFailure(sql, query.lastError());
  std::vector<std::string> values;
  while (query.next()) values.push_back(query.value(0).toString().toStdString());
  return values;
}

inline long long Count(QSqlDatabase db, const std::string& table) {
  const std::vector<std::string> count = Column(db, QStringLiteral("SELECT COUNT(*) FROM ") + Quoted(table));
  return std::stoll(count.at(0));
}

// Inserts rows into table: one bound value per column (a null QVariant for
// NULL, a QByteArray for bytes). Columns are SQL text, quoted where the
// table's columns were.
inline void Insert(QSqlDatabase db, const std::string& table, const std::vector<std::string>& columns,
                   const std::vector<std::vector<QVariant>>& rows) {
  QString names;
  QString marks;
  for (const std::string& column : columns) {
    if (!names.isEmpty()) {
      names += QLatin1Char(',');
      marks += QLatin1Char(',');
    }
    names += QString::fromStdString(column);
    marks += QLatin1Char('?');
  }
  QSqlQuery query(db);
  if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Quoted(table), names, marks)))
    throw SqlFailure(QStringLiteral("prepare insert"), query.lastError());
  for (const std::vector<QVariant>& row : rows) {
    for (const QVariant& value : row) query.addBindValue(value);
    if (!query.exec()) throw SqlFailure(QStringLiteral("insert into ") + Quoted(table), query.lastError());
  }
}

// SHA-256 of a file's bytes, in hex.
inline std::string FileDigest(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return hash.result().toHex().toStdString();
}

// What a PostgreSQL database holds, seen from a connection of its own: the
// relations of the public schema, the contents of every table, and the next
// transaction id. A transaction that writes anything at all (a row, a table,
// a sequence step) is given an id and moves the last one; with autovacuum off
// nothing else on the server does.
inline std::string PgFingerprint(QSqlDatabase admin) {
  std::string print;
  for (const std::string& value : Column(admin, QStringLiteral("SELECT pg_snapshot_xmax(pg_current_snapshot())::text")))
    print += "next xid " + value + "\n";
  const std::vector<std::string> relations = Column(
      admin, QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                            " WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'S')"
                            " ORDER BY c.relname COLLATE \"C\""));
  for (const std::string& relation : relations) {
    const QString sql = QStringLiteral(
                            "SELECT md5(coalesce(string_agg(t::text, E'\\n' ORDER BY t::text COLLATE \"C\"), ''))"
                            " FROM %1 t")
                            .arg(Quoted(relation));
    print += relation + " " + Column(admin, sql).at(0) + "\n";
  }
  return print;
}

}  // namespace rdxc::test
