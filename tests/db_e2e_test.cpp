// The recount of the host's log through the real plug-in, on real databases:
// SQLite files and a PostgreSQL server that tests/pg/with_postgres.sh starts
// for the run. Every test runs on both drivers where the behaviour is the
// same; hostile table names, database faults and awkward values are tried,
// and the two drivers must give the same figures for the same rows.
#include <QApplication>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <memory>

#include "support/db_host.h"
#include "support/loaded_plugin.h"
#include "support/test_main.h"
#include "support/window_probe.h"

namespace {

using rdxc::test::Cell;
using rdxc::test::ClickRecalc;
using rdxc::test::Driver;
using rdxc::test::Exec;
using rdxc::test::Grid;
using rdxc::test::GridLines;
using rdxc::test::MakeRecord;
using rdxc::test::PgServer;
using rdxc::test::Plugin;
using rdxc::test::plugin;
using rdxc::test::QsoRow;
using rdxc::test::Quoted;
using rdxc::test::RunEventLoop;
using rdxc::test::ScoreLine;
using rdxc::test::Station;
using rdxc::test::TakeErrorBoxes;
using rdxc::test::WindowOf;
using rdxc::test::WorkDir;

// The server that tests/pg/with_postgres.sh started for this run, if any.
const std::optional<PgServer> pgServer = PgServer::FromEnvironment();

class NameTheServer : public ::testing::Environment {
 public:
  void SetUp() override {
    if (pgServer) std::cout << "PostgreSQL on " << pgServer->host.toStdString() << ", collation " << pgServer->collation << "\n";
  }
};
[[maybe_unused]] ::testing::Environment* const kNameTheServer = ::testing::AddGlobalTestEnvironment(new NameTheServer);

const std::vector<std::string> kHostColumns = {"CallSign",         "DigiBand",   "QSOMode",   "Continent",
                                               "QSOReportRecived", "MainPrefix", "DXCCPrefix"};

std::vector<QVariant> Values(const QsoRow& row) {
  std::vector<QVariant> values;
  for (const std::string* text :
       {&row.call, &row.band, &row.mode, &row.continent, &row.report, &row.mainPrefix, &row.dxccPrefix})
    values.push_back(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
  return values;
}

// The log of the plug-in's own end-to-end tests, with its figures (own
// station DL in EU).
const std::vector<QsoRow> kGoodLog = {
    {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"},  // 10, oblast MA, DXCC UA1
    {"DL1XX", "14", "CW", "eu", "599 001", "DL1", "DL"},    // 2, DXCC DL
    {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"},  // duplicate
    {"UA3ABC", "7", "CW", "EU", "599 MA", "UA3A", "UA1"},   // 10, MA on 7, UA1 on 7
    {"W1AW", "21", "CW", "NA", "599 005", "W1", "K"},       // 5, DXCC K
    {"UA9CX", "10", "CW", "AS", "599 SV", "UA9C", "UA9"},   // 10, band without a grid line
    {"F5AB", "14", "PH", "EU", "59 003", "F5", "F"},        // 3, DXCC F
};
const GridLines kGoodGrid = {
    {"Band", "QSOs", "Points", "RU Oblast", "DXCC"},
    {"160", "", "", "", ""},
    {"80", "", "", "", ""},
    {"40", "1", "10", "1", "1"},
    {"20", "3", "15", "1", "3"},
    {"15", "1", "5", "0", "1"},
    {"10", "", "", "", ""},
    {"Total", "6", "40", "3", "6"},
};
const char* const kGoodScore = "Score: 40*(3+6)=360";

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

std::string TestTag() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string tag = std::string(info->test_suite_name()) + "_" + info->name();
  std::replace_if(tag.begin(), tag.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return tag;
}

// Runs action from the events that the recount dispatches once its query is
// open: the grid's cells are blanked just before that, and the call posted
// then is delivered there. The grid must show figures when the recount starts.
void DuringNextRecount(QWidget* window, std::function<void()> action) {
  auto* grid = window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(grid, &QTableWidget::itemChanged, grid, [connection, action] {
    QObject::disconnect(*connection);
    QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
  });
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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

// Names that hold the characters of SQL's own syntax, each the name of a
// table of its own; table k holds k + 1 rows, so the figures tell which
// table was read.
const std::vector<std::string> kStrangeNames = {
    "my log",
    " log ",
    "log \"quoted\"",
    "\"log\"",
    "\"",
    "\"\"\"",
    "a.b",
    "public.log",
    "[x]",
    "x]",
    "semi;colon",
    "log -- comment",
    "/* note */ log",
    "back`tick",
    "it's",
    "back\\slash\\",
    "?:1$1%s",
    "tab\tand\nline",
    "Журнал связей",
    "x\"; DROP TABLE victim; --",
    "victim\" WHERE 1 = 0; DELETE FROM victim; --",
    "log\" UNION ALL SELECT * FROM \"victim",
    "log\"; UPDATE victim SET CallSign = 'X'; SELECT * FROM \"log",
    std::string(255, 'n'),
};

// Names built to reach the table victim, with no table of that exact name.
const std::vector<std::string> kMissingNames = {
    "victim\" --",
    "victim\"",
    "\"victim\"",
    "victim \"",
    "nolog\"; DROP TABLE victim; --",
    "nolog\"; DELETE FROM victim; SELECT * FROM \"victim",
    "",
};

std::vector<QsoRow> RowsOn28(int count) {
  std::vector<QsoRow> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back({"K" + std::to_string(i + 1) + "ZZ", "28", "CW", "NA", "599 1", "K1", "K"});
  return rows;
}

TEST_P(RecountOnDriver, StrangeTableNamesReadThatTableAndNothingIsWritten) {
  host_->CreateLog("log", kGoodLog);
  // More rows than any of the strange tables: a read of victim would show.
  host_->CreateLog("victim", RowsOn28(40));
  for (std::size_t k = 0; k < kStrangeNames.size(); ++k)
    host_->CreateLog(kStrangeNames[k], RowsOn28(static_cast<int>(k) + 1));
  const std::string before = host_->Fingerprint();

  for (std::size_t k = 0; k < kStrangeNames.size(); ++k) {
    const std::string& name = kStrangeNames[k];
    QWidget* window = Open(Log(name));
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{}) << name;
    EXPECT_EQ(Cell(window, 6, 1), std::to_string(k + 1)) << name;
    EXPECT_EQ(Cell(window, 7, 1), std::to_string(k + 1)) << name;
    // The Recalc button reads it again, the same.
    ClickRecalc(window);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{}) << name;
    EXPECT_EQ(Cell(window, 7, 1), std::to_string(k + 1)) << name;
    Close();
  }
  for (const std::string& name : kMissingNames) {
    QWidget* window = Open(Log(name));
    const std::vector<std::string> boxes = TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u) << name;
    // PostgreSQL refuses the empty name as syntax.
    const std::string cause = name.empty() && host_->driver() == Driver::PostgreSQL ? "zero-length" : host_->NoSuchTable();
    EXPECT_TRUE(Contains(boxes[0], cause)) << name << ": " << boxes[0];
    EXPECT_EQ(Cell(window, 7, 1), "") << name;
    Close();
  }
  EXPECT_EQ(rdxc::test::Count(host_->db(), "victim"), 40);
  EXPECT_EQ(rdxc::test::Count(host_->db(), "log"), static_cast<long long>(kGoodLog.size()));
  EXPECT_EQ(host_->Fingerprint(), before) << "a recount wrote into the database";
}

// Bytes that are no text of any name on the server, or that end the query
// text early where it is passed as a C string.
TEST_P(RecountOnDriver, NamesWithZeroOrNonUtf8BytesReadNoOtherTable) {
  host_->CreateLog("victim", RowsOn28(3));
  // The text that a lossy conversion of "log\xFF" would make.
  host_->CreateLog("log\xEF\xBF\xBD", RowsOn28(4));
  if (host_->driver() == Driver::SQLite) {
    // SQLite keeps names as the bytes it was given: the host may have made
    // this one through the C interface.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(host_->path().toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(handle,
                           "CREATE TABLE \"log\xFF\" (CallSign, DigiBand, QSOMode, Continent, QSOReportRecived,"
                           " MainPrefix, DXCCPrefix);"
                           " INSERT INTO \"log\xFF\" VALUES ('K1ZZ', '28', 'CW', 'NA', '599 1', 'K1', 'K'),"
                           " ('K2ZZ', '28', 'CW', 'NA', '599 1', 'K1', 'K');",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(handle);
  }
  const std::string before = host_->Fingerprint();
  // Either the table's figures (its QSO count) or an error box in words.
  struct Outcome {
    std::string qsos;
    std::string words;
  };
  struct Case {
    const char* name;
    std::string table;
    Outcome sqlite;
    Outcome postgres;  // PostgreSQL holds names as UTF-8 text only
  } cases[] = {
      {"a zero byte after the name", std::string("victim\0", 7), {"", "zero byte"}, {"", "zero byte"}},
      {"a zero byte then more SQL", std::string("victim\0\"; DELETE FROM victim; --", 32), {"", "zero byte"},
       {"", "zero byte"}},
      {"a byte that is not UTF-8", "log\xFF", {"2", ""}, {"", "not UTF-8"}},
      {"a cut UTF-8 sequence", "log\xEF\xBF", {"", "no such table"}, {"", "not UTF-8"}},
  };
  for (const Case& c : cases) {
    const Outcome& expected = host_->driver() == Driver::SQLite ? c.sqlite : c.postgres;
    QWidget* window = Open(Log(c.table));
    const std::vector<std::string> boxes = TakeErrorBoxes();
    if (expected.words.empty()) {
      EXPECT_EQ(boxes, std::vector<std::string>{}) << c.name;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_TRUE(Contains(boxes[0], expected.words)) << c.name << ": " << boxes[0];
      std::cout << "  [" << c.name << "] " << boxes[0] << "\n";
    }
    EXPECT_EQ(Cell(window, 7, 1), expected.qsos) << c.name;
    Close();
  }
  EXPECT_EQ(rdxc::test::Count(host_->db(), "victim"), 3);
  EXPECT_EQ(host_->Fingerprint(), before);
}

TEST_P(RecountOnDriver, RecountsAndTheirFailuresWriteNothing) {
  host_->CreateLog("log", kGoodLog);
  host_->Exec(QStringLiteral("CREATE TABLE short (CallSign text, DigiBand text)"));
  host_->Exec(QStringLiteral("INSERT INTO short VALUES ('K1ZZ', '28')"));
  const std::string before = host_->Fingerprint();
  QWidget* window = Open(Log());
  for (int i = 0; i < 3; ++i) ClickRecalc(window);
  EXPECT_EQ(Grid(window), kGoodGrid);
  Close();
  window = Open(Log("short"));
  const std::vector<std::string> boxes = TakeErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "LogQuery: Field 'QSOReportRecived' not found");
  Close();
  window = Open(Log("nolog"));
  EXPECT_EQ(TakeErrorBoxes().size(), 1u);
  Close();
  EXPECT_EQ(host_->Fingerprint(), before);
}

// A missing column fails at the first row; what the failed read had taken
// of the database is given back at once, not when the window goes.
TEST_P(RecountOnDriver, AFailedReadHoldsNothingOfTheHostsConnection) {
  host_->CreateLog("log", kGoodLog);
  host_->Exec(QStringLiteral("CREATE TABLE short (CallSign text, DigiBand text)"));
  host_->Exec(QStringLiteral("INSERT INTO short VALUES ('K1ZZ', '28'), ('K2ZZ', '28'), ('K3ZZ', '28')"));
  QWidget* window = Open(Log("short"));
  ASSERT_EQ(TakeErrorBoxes(), std::vector<std::string>{"LogQuery: Field 'QSOReportRecived' not found"});
  // Another program writes and the host writes, both committed at once.
  QSqlDatabase other = host_->Other();
  EXPECT_NO_THROW(Exec(other, QStringLiteral("INSERT INTO log (CallSign) VALUES ('OTHER')")));
  EXPECT_NO_THROW(host_->Exec(QStringLiteral("INSERT INTO log (CallSign) VALUES ('HOST')")));
  EXPECT_NO_THROW(Exec(other, QStringLiteral("DROP TABLE short")));
  // The host closes its connection cleanly while the window is open.
  host_->db().close();
  EXPECT_FALSE(host_->db().lastError().isValid()) << host_->db().lastError().text().toStdString();
  ASSERT_TRUE(host_->db().open());
  host_->Exec(QStringLiteral("DELETE FROM log WHERE CallSign IN ('OTHER', 'HOST')"));
  ExpectUsableAndCorrect(window, "after a missing column");
}

// The faults of a database in use, each shown in the error box with its
// cause; the window goes on counting and the next recount is right.
TEST_P(RecountOnDriver, DatabaseFaultsAreShownAndTheNextRecountIsRight) {
  host_->CreateLog("log", kGoodLog);
  const bool sqlite = host_->driver() == Driver::SQLite;
  HostLog& host = *host_;
  struct Case {
    const char* name;
    bool duringRecount;            // the fault comes from the events the recount dispatches
    std::function<void()> fault;   // makes the fault
    std::function<void()> repair;  // takes it away again
    std::vector<std::string> words;  // what the box says, one of these
  } cases[] = {
      {"the table locked by another writer", false,
       [&] {
         if (sqlite) {
           Exec(host.Other(), QStringLiteral("BEGIN EXCLUSIVE"));
         } else {
           ASSERT_TRUE(host.Other().transaction());
           Exec(host.Other(), QStringLiteral("LOCK TABLE log IN ACCESS EXCLUSIVE MODE"));
         }
       },
       [&] { sqlite ? Exec(host.Other(), QStringLiteral("ROLLBACK")) : void(host.Other().rollback()); },
       {"database is locked", "lock timeout"}},
      {"the table locked by another writer during the recount", true,
       [&] {
         if (sqlite) {
           Exec(host.Other(), QStringLiteral("BEGIN EXCLUSIVE"));
         } else {
           ASSERT_TRUE(host.Other().transaction());
           Exec(host.Other(), QStringLiteral("LOCK TABLE log IN ACCESS EXCLUSIVE MODE"));
         }
       },
       [&] { sqlite ? Exec(host.Other(), QStringLiteral("ROLLBACK")) : void(host.Other().rollback()); },
       {"database is locked", "lock timeout"}},
      {"the host's connection closed", false, [&] { host.db().close(); }, [&] { ASSERT_TRUE(host.db().open()); },
       {"is not open"}},
      {"the host's connection closed during the recount", true, [&] { host.db().close(); },
       [&] { ASSERT_TRUE(host.db().open()); }, {"is not open"}},
      {"the host's connection removed", false, [&] { host.Remove(); }, [&] { host.Add(); }, {"no database connection"}},
      {"the host's connection removed during the recount", true, [&] { host.Remove(); }, [&] { host.Add(); },
       {"no database connection"}},
      {"the table dropped during the recount", true,
       [&] { host.Exec(QStringLiteral("ALTER TABLE log RENAME TO gone")); },
       [&] { host.Exec(QStringLiteral("ALTER TABLE gone RENAME TO log")); }, {host.NoSuchTable()}},
  };
  QWidget* window = Open(Log());
  ASSERT_EQ(Grid(window), kGoodGrid);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.duringRecount)
      DuringNextRecount(window, c.fault);
    else
      c.fault();
    ClickRecalc(window);
    const std::vector<std::string> boxes = TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_TRUE(std::any_of(c.words.begin(), c.words.end(), [&](const std::string& w) { return Contains(boxes[0], w); }))
        << c.name << ": " << boxes[0];
    std::cout << "  [" << c.name << "] " << boxes[0] << "\n";
    EXPECT_EQ(Cell(window, 7, 1), "") << c.name << ": nothing is counted";
    c.repair();
    ExpectUsableAndCorrect(window, c.name);
  }
}

// A handler of the host that logs a QSO while the recount waits on its
// events: the recount reads the log as it is once the events have run.
TEST_P(RecountOnDriver, AQsoLoggedByTheHostDuringTheRecountIsCounted) {
  host_->CreateLog("log", kGoodLog);
  QWidget* window = Open(Log());
  ASSERT_EQ(Grid(window), kGoodGrid);
  int32_t answer = 0;
  DuringNextRecount(window, [&] {
    const QsoRow qso{"W1AW", "28", "CW", "NA", "599 9", "W1", "K"};
    rdxc::test::Insert(host_->db(), "log", kHostColumns, {Values(qso)});
    answer = AddQso(Log(), qso);
  });
  ClickRecalc(window);
  EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
  EXPECT_EQ(answer, 5);
  EXPECT_EQ(Cell(window, 6, 1), "1");
  EXPECT_EQ(Cell(window, 7, 1), "7");
  EXPECT_EQ(ScoreLine(window), "Score: 45*(3+7)=450");
}

TEST_P(RecountOnDriver, ATableWithoutRowsCountsNothing) {
  host_->Exec(QStringLiteral("CREATE TABLE empty (Id integer)"));
  host_->CreateLog("log", {});
  for (const char* table : {"empty", "log"}) {
    QWidget* window = Open(Log(table));
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{}) << table;
    EXPECT_EQ(Grid(window)[7], (std::vector<std::string>{"Total", "0", "0", "0", "0"})) << table;
    EXPECT_EQ(ScoreLine(window), "Score: 0*(0+0)=0") << table;
    Close();
  }
}

// NULL reads as the empty text: such a row is a QSO with an empty call on an
// empty band, 5 points (no entity, no continent of the own station's) and
// the entity "" as its multiplier; a second one is its duplicate.
TEST_P(RecountOnDriver, NullInEveryColumnReadsAsEmptyText) {
  host_->CreateLog("log", {});
  const std::vector<QVariant> nulls(kHostColumns.size(), QVariant(QMetaType::fromType<QString>()));
  rdxc::test::Insert(host_->db(), "log", kHostColumns, {nulls, nulls});
  QWidget* window = Open(Log());
  EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
  EXPECT_EQ(Grid(window)[7], (std::vector<std::string>{"Total", "1", "5", "0", "1"}));
  EXPECT_EQ(ScoreLine(window), "Score: 5*(0+1)=5");
  EXPECT_EQ(GetScore(Log(), {}), -1) << "the empty QSO is in the register";
}

// Every text is cut to the 255 bytes of a record slot: calls, entities and
// exchanges that differ only after byte 255 are the same.
TEST_P(RecountOnDriver, ValuesLongerThan255BytesAreCut) {
  const std::string call(255, 'C');
  const std::string dxcc(255, 'D');
  const std::string report = "599 " + std::string(249, ' ') + "MA";  // 255 bytes, oblast MA
  host_->CreateLog("log", {
                              {call + "1", "14", "CW", "EU", report + "ZZ", "X", dxcc + "1"},
                              {call + "2", "14", "CW", "EU", report + "YY", "X", dxcc + "2"},
                              {call, "14", "CW", "EU", report, "X", dxcc},
                              {call + std::string(2000, '3'), "14", "PH", "EU", report + "QQ", "X", dxcc + "3"},
                          });
  QWidget* window = Open(Log());
  EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
  // One call on 14 CW, once more on PH; one entity, one oblast (MA).
  EXPECT_EQ(Grid(window)[4], (std::vector<std::string>{"20", "2", "6", "1", "1"}));
  EXPECT_EQ(GetScore(Log(), {call, "14", "CW", "EU", "", "X", dxcc}), -1);
  EXPECT_EQ(GetScore(Log(), {call.substr(0, 254), "14", "CW", "EU", "", "X", dxcc}), 3);
}

// Bytes that are not UTF-8 reach the scoring as the same bytes: the live QSO
// with those bytes is their duplicate, a look-alike is not.
TEST_P(RecountOnDriver, BytesThatAreNotUtf8ArriveUnchanged) {
  const QByteArray call("UA\xC0\xFF\x80Z", 6);
  const QByteArray latin1("\xC4\xD6\xDC", 3);  // ÄÖÜ in ISO 8859-1
  host_->Exec(QStringLiteral("CREATE TABLE log (CallSign %1, DigiBand text, QSOMode text, Continent text,"
                             " QSOReportRecived text, MainPrefix text, DXCCPrefix %1)")
                  .arg(QString::fromStdString(host_->BytesType())));
  rdxc::test::Insert(host_->db(), "log", kHostColumns,
                     {{call, QStringLiteral("14"), QStringLiteral("CW"), QStringLiteral("EU"), QStringLiteral("599 MA"),
                       QStringLiteral("UA3A"), latin1}});
  if (host_->driver() == Driver::SQLite) {
    // The same bytes stored as TEXT: SQLite does not check its texts, and
    // a zero byte inside one is a byte like the others.
    host_->Exec(QStringLiteral("INSERT INTO log VALUES (CAST(X'5541C0FF805A' AS TEXT), '7', 'CW', 'EU', '599 MA',"
                               " 'UA3A', CAST(X'C4D6DC' AS TEXT))"));
    host_->Exec(QStringLiteral("INSERT INTO log VALUES (CAST(X'4B31005A' AS TEXT), '28', 'CW', 'NA', '599 1',"
                               " 'K1', 'K')"));
  }
  QWidget* window = Open(Log());
  EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
  const std::string callBytes = call.toStdString();
  const std::string entityBytes = latin1.toStdString();
  EXPECT_EQ(GetScore(Log(), {callBytes, "14", "CW", "EU", "599 MA", "UA3A", entityBytes}), -1);
  EXPECT_EQ(GetScore(Log(), {"UA\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDZ", "14", "CW", "EU", "", "UA3A", entityBytes}), 3);
  // The entity key is the same bytes: one more QSO on 14 brings no new entity.
  EXPECT_EQ(AddQso(Log(), {"DL9XX", "14", "CW", "EU", "599 1", "DL9", entityBytes}), 3);
  EXPECT_EQ(Grid(window)[4], (std::vector<std::string>{"20", "2", "6", "1", "1"}));
  if (host_->driver() == Driver::SQLite) {
    EXPECT_EQ(GetScore(Log(), {callBytes, "7", "CW", "EU", "599 MA", "UA3A", entityBytes}), -1);
    EXPECT_EQ(AddQso(Log(), {"DL9XX", "7", "CW", "EU", "599 1", "DL9", entityBytes}), 3);
    EXPECT_EQ(Grid(window)[3], (std::vector<std::string>{"40", "2", "6", "1", "1"}));
    EXPECT_EQ(GetScore(Log(), {std::string("K1\0Z", 4), "28", "CW", "NA", "", "K1", "K"}), -1);
    EXPECT_EQ(GetScore(Log(), {"K1", "28", "CW", "NA", "", "K1", "K"}), 5);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, RecountOnDriver, ::testing::Values(Driver::SQLite, Driver::PostgreSQL),
                         [](const ::testing::TestParamInfo<Driver>& info) {
                           return std::string(rdxc::test::DriverName(info.param));
                         });

// Faults of a server connection only: the recount shows the server's words,
// and once the host has mended its connection the next recount is right.
TEST(PostgreSQLFaults, ServerSideFaultsAreShownAndTheNextRecountIsRight) {
  if (!pgServer) GTEST_SKIP() << "no PostgreSQL server: run through tests/pg/with_postgres.sh";
  HostLog host(Driver::PostgreSQL, 7, TestTag());
  host.CreateLog("log", kGoodLog);
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::function<void()> repair;
    std::vector<std::string> words;
  } cases[] = {
      {"the server ends the host's session",
       [&] {
         const std::string pid = rdxc::test::Column(host.db(), QStringLiteral("SELECT pg_backend_pid()")).at(0);
         Exec(host.Other(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(QString::fromStdString(pid)));
       },
       [&] {
         host.db().close();
         ASSERT_TRUE(host.db().open());
       },
       {"terminating connection", "closed the connection"}},
      {"the host's own transaction has failed",
       [&] {
         ASSERT_TRUE(host.db().transaction());
         EXPECT_ANY_THROW(host.Exec(QStringLiteral("SELECT * FROM nolog")));
       },
       [&] { ASSERT_TRUE(host.db().rollback()); },
       {"current transaction is aborted"}},
  };
  Station station;
  station.connection = 7;
  const TContestData record = MakeRecord(station);
  QWidget* window = WindowOf(plugin.Run(0, &record));
  ASSERT_EQ(Grid(window), kGoodGrid);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fault();
    ClickRecalc(window);
    const std::vector<std::string> boxes = TakeErrorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    std::cout << "  [" << c.name << "] " << boxes[0] << "\n";
    EXPECT_TRUE(std::any_of(c.words.begin(), c.words.end(), [&](const std::string& w) { return Contains(boxes[0], w); }))
        << boxes[0];
    EXPECT_EQ(Cell(window, 7, 1), "");
    c.repair();
    ClickRecalc(window);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    EXPECT_EQ(Grid(window), kGoodGrid);
    EXPECT_EQ(ScoreLine(window), kGoodScore);
  }
  plugin.Release();
  RunEventLoop();
}

// The same rows on both drivers. The table is named and its columns are
// spelled in mixed case, the band is a number column, and the calls are
// ordered otherwise by the server's collation than byte by byte.
struct Precision {
  const char* name;
  QSql::NumericalPrecisionPolicy policy;
};

class BothDrivers : public ::testing::TestWithParam<Precision> {};

const std::vector<std::string> kMixedColumns = {"\"callsign\"",  "\"DIGIBAND\"",         "\"QsoMode\"",
                                                "\"continent\"", "\"QSOREPORTRECIVED\"", "\"mainprefix\"",
                                                "\"DxccPrefix\""};

const std::vector<QsoRow> kCollationLog = {
    {"ua1abc", "14", "CW", "eu", "599 SP", "UA1A", "UA1"},
    {"UA1ABC", "14", "CW", "EU", "599 SP", "UA1A", "UA1"},
    {"UA1ABC", "14", "CW", "EU", "599 SP", "UA1A", "UA1"},
    {"UA1ABC/P", "14", "CW", "EU", "599 LO", "UA1A", "UA1"},
    {"9A1A", "14", "CW", "EU", "599 15", "9A1", "9A"},
    {"R1/UA1ABC", "7", "CW", "EU", "599 SP", "R1", "UA1"},
    {"dl1abc/MM", "14", "CW", "EU", "599 3", "DL1", "DL"},
    {"DL2XYZ", "14", "CW", "EU", "599 7", "DL2", "DL"},
    {"9a1a", "14", "SSB", "EU", "59 15", "9A1", "9a"},
    {"UA9CX", "1.8", "CW", "AS", "599 SV", "UA9C", "UA9"},
    {"ua9cx", "3.5", "CW", "as", "599 sv", "UA9C", "ua9"},
    {"IT9ABC", "14", "CW", "EU", "599 12", "IT9", "I"},
    {"РА1АА", "28", "CW", "EU", "599 MA", "RA1", "UA1"},
};

// Worked by hand, rows taken in byte order of call (own station DL, EU):
//  1.8: UA9CX 10, SV, UA9.          3.5: ua9cx 10, SV, ua9.
//  7:   R1/UA1ABC 10, SP, UA1.      28:  РА1АА 10, MA, UA1.
//  14:  9A1A 3 (9A), 9a1a 3 (9a is 9A), DL2XYZ 2 (DL), IT9ABC 3 (IT9),
//       UA1ABC 10 (SP, UA1), UA1ABC again a duplicate, UA1ABC/P 10 (LO),
//       dl1abc/MM 2 (DL already), ua1abc 10 (SP and UA1 already):
//       8 QSOs, 43 points, 2 oblasts, 4 entities.
// In the collation's order dl1abc/MM would come before DL2XYZ and, being
// maritime mobile, take DL uncounted: 14 would show 3 entities.
const GridLines kCollationGrid = {
    {"Band", "QSOs", "Points", "RU Oblast", "DXCC"},
    {"160", "1", "10", "1", "1"},
    {"80", "1", "10", "1", "1"},
    {"40", "1", "10", "1", "1"},
    {"20", "8", "43", "2", "4"},
    {"15", "", "", "", ""},
    {"10", "1", "10", "1", "1"},
    {"Total", "12", "83", "6", "8"},
};
const char* const kCollationScore = "Score: 83*(6+8)=1162";

int32_t GetScoreOf(const Station& station, const QsoRow& row) {
  const TContestData record = MakeRecord(station, row);
  return plugin.GetScore(&record);
}

struct Figures {
  GridLines grid;
  std::string score;
  std::vector<int32_t> answers;
};

// Opens the window over table on connection, then asks what each logged QSO
// would score now.
Figures Recount(uint32_t connection, const std::string& table) {
  Station station;
  station.connection = connection;
  station.table = table;
  const TContestData record = MakeRecord(station);
  QWidget* window = WindowOf(plugin.Run(0, &record));
  Figures figures;
  EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
  figures.grid = Grid(window);
  figures.score = ScoreLine(window);
  for (const QsoRow& row : kCollationLog) figures.answers.push_back(GetScoreOf(station, row));
  plugin.Release();
  RunEventLoop();
  return figures;
}

TEST_P(BothDrivers, SameFiguresForMixedCaseNamesAndCollatedCalls) {
  if (!pgServer) GTEST_SKIP() << "no PostgreSQL server: run through tests/pg/with_postgres.sh";
  const std::string table = "Log Mixed";
  HostLog sqlite(Driver::SQLite, 3, TestTag());
  HostLog postgres(Driver::PostgreSQL, 7, TestTag());
  for (HostLog* host : {&sqlite, &postgres}) {
    const bool pg = host->driver() == Driver::PostgreSQL;
    host->db().setNumericalPrecisionPolicy(GetParam().policy);
    host->Exec(QStringLiteral("CREATE TABLE %1 (\"Id\" integer, \"callsign\" text, \"DIGIBAND\" %2, \"QsoMode\" text,"
                              " \"continent\" text, \"QSOREPORTRECIVED\" text, \"mainprefix\" text, \"DxccPrefix\" text,"
                              " \"QSODate\" text)")
                   .arg(Quoted(table), pg ? QStringLiteral("numeric(6,1)") : QStringLiteral("NUMERIC")));
    std::vector<std::vector<QVariant>> rows;
    for (const QsoRow& row : kCollationLog) rows.push_back(Values(row));
    rdxc::test::Insert(host->db(), table, kMixedColumns, rows);
  }
  // The server's order differs from byte order, so the test means something.
  const std::vector<std::string> collated =
      rdxc::test::Column(postgres.db(), QStringLiteral("SELECT \"callsign\" FROM \"Log Mixed\" ORDER BY \"callsign\""));
  std::vector<std::string> bytewise = collated;
  std::sort(bytewise.begin(), bytewise.end());
  EXPECT_NE(collated, bytewise) << "the server's collation (" << pgServer->collation << ") orders like bytes";

  const Figures onSqlite = Recount(3, table);
  const Figures onPostgres = Recount(7, table);
  EXPECT_EQ(onSqlite.grid, kCollationGrid);
  EXPECT_EQ(onSqlite.score, kCollationScore);
  EXPECT_EQ(onPostgres.grid, onSqlite.grid);
  EXPECT_EQ(onPostgres.score, onSqlite.score);
  // Every logged QSO is a duplicate now, on both.
  EXPECT_EQ(onSqlite.answers, std::vector<int32_t>(kCollationLog.size(), -1));
  EXPECT_EQ(onPostgres.answers, onSqlite.answers);
}

INSTANTIATE_TEST_SUITE_P(PostgreSQLAndSQLite, BothDrivers,
                         ::testing::Values(Precision{"HostDefault", QSql::LowPrecisionDouble},
                                           Precision{"HostAsksHighPrecision", QSql::HighPrecision}),
                         [](const ::testing::TestParamInfo<Precision>& info) { return std::string(info.param.name); });

}  // namespace
