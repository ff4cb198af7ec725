// The recount of the host's log through the real plug-in, on real databases,
// the same on both drivers: hostile table names, database faults, awkward
// values, and a recount that writes nothing.
#include <QTableWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/db_log.h"

namespace rdxc::test {
namespace {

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
  // Another writer holds the table.
  const auto lockTable = [&] {
    if (sqlite) {
      Exec(host.Other(), QStringLiteral("BEGIN EXCLUSIVE"));
    } else {
      ASSERT_TRUE(host.Other().transaction());
      Exec(host.Other(), QStringLiteral("LOCK TABLE log IN ACCESS EXCLUSIVE MODE"));
    }
  };
  const auto unlockTable = [&] { sqlite ? Exec(host.Other(), QStringLiteral("ROLLBACK")) : void(host.Other().rollback()); };
  struct Case {
    const char* name;
    bool duringRecount;            // the fault comes from the events the recount dispatches
    std::function<void()> fault;   // makes the fault
    std::function<void()> repair;  // takes it away again
    std::vector<std::string> words;  // what the box says, one of these
  } cases[] = {
      {"the table locked by another writer", false, lockTable, unlockTable, {"database is locked", "lock timeout"}},
      {"the table locked by another writer during the recount", true, lockTable, unlockTable,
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

// Of two rows with the same call, band and mode the one the table gives
// first counts, with its own prefix: an index that holds the seven columns,
// in another order, does not change which.
TEST_P(RecountOnDriver, AnIndexOverTheSevenColumnsKeepsTheTablesOrder) {
  host_->CreateLog("log", {
                              {"UA3A", "14", "CW", "EU", "599 2", "UA3A", "UA9"},
                              {"UA3A", "14", "CW", "EU", "599 1", "F", "F"},
                              {"DL1A", "14", "CW", "EU", "599 4", "DL1", "DL"},
                          });
  host_->Exec(QStringLiteral("CREATE INDEX seven ON log (CallSign, DigiBand, QSOMode, Continent, QSOReportRecived,"
                             " MainPrefix, DXCCPrefix)"));
  QWidget* window = Open(Log());
  EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
  // UA3A counts with UA9, 10 points, not with F, 3; DL1A 2 points.
  EXPECT_EQ(Grid(window)[4], (std::vector<std::string>{"20", "2", "12", "0", "2"}));
}

// The recount makes room for as many rows as the table's largest rowid says;
// tables where that is far too many, too few or nothing at all still count
// every row, in the table's order.
TEST_P(RecountOnDriver, ARowCountThatTheRowidsMisstateCountsEveryRow) {
  if (host_->driver() != Driver::SQLite) GTEST_SKIP() << "rowids are SQLite's";
  struct Case {
    const char* table;
    const char* mislead;  // run after 200 rows are in
  };
  const Case cases[] = {
      {"far", "UPDATE far SET rowid = 9000000000000000000 WHERE rowid = 3"},
      {"negative", "UPDATE negative SET rowid = -rowid"},
      {"sparse", "DELETE FROM sparse WHERE rowid % 10 <> 0"},
      {"viewed", "CREATE VIEW viewed_log AS SELECT * FROM viewed"},
  };
  for (const Case& c : cases) {
    host_->CreateLog(c.table, RowsOn28(200));
    host_->Exec(QString::fromLatin1(c.mislead));
  }
  const std::pair<const char*, const char*> counts[] = {
      {"far", "200"}, {"negative", "200"}, {"sparse", "20"}, {"viewed_log", "200"}};
  for (const auto& [table, qsos] : counts) {
    QWidget* window = Open(Log(table));
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{}) << table;
    EXPECT_EQ(Grid(window)[7][1], qsos) << table;
    EXPECT_EQ(GetScore(Log(table), {"K100ZZ", "28", "CW", "NA", "599 1", "K1", "K"}), -1) << table;
    Close();
  }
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

}  // namespace
}  // namespace rdxc::test
