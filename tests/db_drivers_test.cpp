// The recount of the host's log through the real plug-in where the drivers
// differ: faults that only a server connection has, and the same figures from
// both drivers for mixed-case names and calls that the server collates
// otherwise than byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/db_log.h"

namespace rdxc::test {
namespace {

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
}  // namespace rdxc::test
