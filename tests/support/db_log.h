// What the database end-to-end tests share: the host's log database on
// either driver (SQLite files, the PostgreSQL server of the run), the log and
// figures of the plug-in's own end-to-end tests, and the fixture that runs a
// test on both drivers through the real plug-in.
#pragma once

#include <QApplication>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db_host.h"
#include "loaded_plugin.h"
#include "test_main.h"
#include "window_probe.h"

namespace rdxc::test {

// The server that tests/pg/with_postgres.sh started for this run, if any.
inline const std::optional<PgServer> pgServer = PgServer::FromEnvironment();

class NameTheServer : public ::testing::Environment {
 public:
  void SetUp() override {
    if (pgServer) std::cout << "PostgreSQL on " << pgServer->host.toStdString() << ", collation " << pgServer->collation << "\n";
  }
};
[[maybe_unused]] inline ::testing::Environment* const kNameTheServer =
    ::testing::AddGlobalTestEnvironment(new NameTheServer);

inline const std::vector<std::string> kHostColumns = {"CallSign",         "DigiBand",   "QSOMode",   "Continent",
                                                      "QSOReportRecived", "MainPrefix", "DXCCPrefix"};

inline std::vector<QVariant> Values(const QsoRow& row) {
  std::vector<QVariant> values;
  for (const std::string* text :
       {&row.call, &row.band, &row.mode, &row.continent, &row.report, &row.mainPrefix, &row.dxccPrefix})
    values.push_back(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
  return values;
}

// The log of the plug-in's own end-to-end tests, and its figures.
inline const std::vector<QsoRow>& kGoodLog = kSmallLog;
inline const GridLines kGoodGrid = {
    {"Band", "QSOs", "Points", "RU Oblast", "DXCC"},
    {"160", "", "", "", ""},
    {"80", "", "", "", ""},
    {"40", "1", "10", "1", "1"},
    {"20", "3", "15", "1", "3"},
    {"15", "1", "5", "0", "1"},
    {"10", "", "", "", ""},
    {"Total", "6", "40", "3", "6"},
};
inline const char* const kGoodScore = "Score: 40*(3+6)=360";

// The host's log database on one driver, under the connection name that the
// record's Connection value stands for.
class HostLog {
 public:
  HostLog(Driver driver, uint32_t connection, const std::string& tag) : driver_(driver), connection_(connection) {
    name_ = connection == 0 ? QString::fromLatin1(QSqlDatabase::defaultConnection) : QString::number(connection);
    if (driver == Driver::SQLite) {
      path_ = WorkDir().filePath(QString::fromStdString(tag) + QStringLiteral(".sqlite"));
      QFile::remove(path_);
    } else {
      // A fresh schema per test; the admin connection also takes the
      // database's fingerprint.
      admin_ = QStringLiteral("admin-") + name_;
      QSqlDatabase admin = rdxc::test::OpenPostgres(admin_, *pgServer);
      rdxc::test::Exec(admin, QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE"));
      rdxc::test::Exec(admin, QStringLiteral("CREATE SCHEMA public"));
    }
    Add();
  }
  ~HostLog() {
    for (const QString& name : {name_, QStringLiteral("other-") + name_, admin_})
      if (!name.isEmpty() && QSqlDatabase::contains(name)) rdxc::test::DropConnection(name);
  }

  Driver driver() const { return driver_; }
  uint32_t connection() const { return connection_; }
  const QString& name() const { return name_; }
  const QString& path() const { return path_; }
  QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

  // Adds and opens the host's connection, as the host does at start-up. A
  // lock makes the recount wait at most a fraction of a second.
  void Add() {
    if (driver_ == Driver::SQLite)
      rdxc::test::OpenSqlite(name_, path_, QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    else
      rdxc::test::OpenPostgres(name_, *pgServer, QStringLiteral("options='-c lock_timeout=300 -c statement_timeout=60000'"));
  }
  void Remove() { rdxc::test::DropConnection(name_); }

  // A second connection to the same database: another program's.
  QSqlDatabase Other() {
    const QString name = QStringLiteral("other-") + name_;
    if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name);
    if (driver_ == Driver::SQLite) return rdxc::test::OpenSqlite(name, path_, QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    return rdxc::test::OpenPostgres(name, *pgServer, QStringLiteral("options='-c lock_timeout=5000'"));
  }

  void Exec(const QString& sql) { rdxc::test::Exec(db(), sql); }

  // A table with the host's columns among a few of the usual others.
  void CreateLog(const std::string& table, const std::vector<QsoRow>& rows) {
    Exec(QStringLiteral("CREATE TABLE %1 (Id integer, QSODate text, CallSign text, DigiBand text, QSOMode text,"
                        " Continent text, QSOReportSent text, QSOReportRecived text, MainPrefix text,"
                        " DXCCPrefix text)")
             .arg(Quoted(table)));
    std::vector<std::vector<QVariant>> values;
    for (const QsoRow& row : rows) values.push_back(Values(row));
    rdxc::test::Insert(db(), table, kHostColumns, values);
  }

  // Everything the database holds: the file's bytes (and no journal left
  // beside it), or the server's fingerprint.
  std::string Fingerprint() {
    if (driver_ == Driver::SQLite) {
      std::string print = rdxc::test::FileDigest(path_);
      for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(path_ + QLatin1String(suffix))) print += std::string(" with ") + suffix;
      return print;
    }
    return rdxc::test::PgFingerprint(QSqlDatabase::database(admin_));
  }

  std::string BytesType() const { return driver_ == Driver::SQLite ? "BLOB" : "bytea"; }
  // How the database words a table that is not there.
  std::string NoSuchTable() const { return driver_ == Driver::SQLite ? "no such table" : "does not exist"; }

 private:
  Driver driver_;
  uint32_t connection_;
  QString name_;
  QString path_;
  QString admin_;
};

inline std::string TestTag() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string tag = std::string(info->test_suite_name()) + "_" + info->name();
  std::replace_if(tag.begin(), tag.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return tag;
}

// Runs action from the events that the recount dispatches once its query is
// open: the grid's cells are blanked just before that, and the call posted
// then is delivered there. The grid must show figures when the recount starts.
inline void DuringNextRecount(QWidget* window, std::function<void()> action) {
  auto* grid = window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(grid, &QTableWidget::itemChanged, grid, [connection, action] {
    QObject::disconnect(*connection);
    QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
  });
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RecountOnDriver : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    if (GetParam() == Driver::PostgreSQL && !pgServer)
      GTEST_SKIP() << "no PostgreSQL server: run through tests/pg/with_postgres.sh";
    // The default connection on SQLite, a numbered one on PostgreSQL.
    host_ = std::make_unique<HostLog>(GetParam(), GetParam() == Driver::SQLite ? 0 : 7, TestTag());
  }
  void TearDown() override {
    plugin.Release();
    RunEventLoop();
    TakeErrorBoxes();
    host_.reset();
  }

  Station Log(const std::string& table = "log") const {
    Station station;
    station.table = table;
    station.connection = host_->connection();
    return station;
  }
  QWidget* Open(const Station& station) {
    const TContestData record = MakeRecord(station);
    QWidget* window = WindowOf(plugin.Run(0, &record));
    EXPECT_NE(window, nullptr);
    return window;
  }
  void Close() {
    plugin.Release();
    RunEventLoop();
  }
  // The answer of _AddQSO for qso, on the log the station names.
  int32_t AddQso(const Station& station, const QsoRow& qso) {
    const TContestData record = MakeRecord(station, qso);
    return plugin.AddQSO(&record);
  }
  int32_t GetScore(const Station& station, const QsoRow& qso) {
    const TContestData record = MakeRecord(station, qso);
    return plugin.GetScore(&record);
  }
  // After a failure: a live QSO still counts, and a recount of the good log
  // gives its figures.
  void ExpectUsableAndCorrect(QWidget* window, const std::string& what) {
    EXPECT_EQ(AddQso(Log(), {"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"}), 5) << what;
    ClickRecalc(window);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{}) << what;
    EXPECT_EQ(Grid(window), kGoodGrid) << what;
    EXPECT_EQ(ScoreLine(window), kGoodScore) << what;
  }

  std::unique_ptr<HostLog> host_;
};

}  // namespace rdxc::test
