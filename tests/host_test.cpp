// rdxc-host run the way users run it: the real built program loading the real
// plug-in, real SQLite files, small logs written for these tests with their
// figures worked out by hand, and the five logs of the 2026 contest.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/host_process.h"

namespace {

const QString kHost = QStringLiteral(RDXC_HOST);
const QString kData = QStringLiteral(RDXC_HOST_DATA);
const QString kExcerpt = QStringLiteral(RDXC_CTY_EXCERPT);
const QString kRealLogs = QStringLiteral(RDXC_REAL_LOGS);
const QString kSampleLog = QStringLiteral(RDXC_SAMPLE_LOG);
const QString kInstalledCty = QStringLiteral("/usr/share/hamradio-files/cty.dat");

using rdxc::test::HostRun;

// One band line of the statistics window; band "Total" for the total line.
struct Line {
  const char* band;
  int qsos, points, oblasts, dxcc;
};

std::string S(const QJsonValue& value) { return value.toString().toStdString(); }

QJsonObject BandLine(const QJsonObject& figures, const std::string& band) {
  if (band == "Total") return figures[QStringLiteral("total")].toObject();
  for (const QJsonValue& line : figures[QStringLiteral("bands")].toArray())
    if (S(line[QStringLiteral("band")]) == band) return line.toObject();
  return {};
}

// Every band line not named in lines must be empty.
void ExpectFigures(const QJsonObject& figures, const std::vector<Line>& lines, const Line& total, long long score) {
  for (const char* band : {"1.8", "3.5", "7", "14", "21", "28"}) {
    Line expected{band, 0, 0, 0, 0};
    for (const Line& line : lines)
      if (std::string(line.band) == band) expected = line;
    const QJsonObject got = BandLine(figures, band);
    SCOPED_TRACE(band);
    EXPECT_EQ(got[QStringLiteral("qsos")].toInt(), expected.qsos);
    EXPECT_EQ(got[QStringLiteral("points")].toInt(), expected.points);
    EXPECT_EQ(got[QStringLiteral("oblasts")].toInt(), expected.oblasts);
    EXPECT_EQ(got[QStringLiteral("dxcc")].toInt(), expected.dxcc);
  }
  const QJsonObject got = BandLine(figures, "Total");
  EXPECT_EQ(got[QStringLiteral("qsos")].toInt(), total.qsos);
  EXPECT_EQ(got[QStringLiteral("points")].toInt(), total.points);
  EXPECT_EQ(got[QStringLiteral("oblasts")].toInt(), total.oblasts);
  EXPECT_EQ(got[QStringLiteral("dxcc")].toInt(), total.dxcc);
  EXPECT_EQ(figures[QStringLiteral("score")].toInteger(), score);
  EXPECT_EQ(S(figures[QStringLiteral("score_line")]),
            "Score: " + std::to_string(total.points) + "*(" + std::to_string(total.oblasts) + "+" +
                std::to_string(total.dxcc) + ")=" + std::to_string(score));
}

bool Contains(const QJsonArray& texts, const std::string& part) {
  for (const QJsonValue& text : texts)
    if (S(text).find(part) != std::string::npos) return true;
  return false;
}

class HostTest : public rdxc::test::HostProcessTest {
 protected:
  // Runs rdxc-host headless in a folder of its own, its temporary files and
  // settings kept inside this test's folder.
  HostRun Host(const QStringList& arguments) const {
    return Run(kHost, arguments, arguments.contains(QStringLiteral("--json")));
  }
};

// ------------------------------------------------------------- small logs

struct Duplicate {
  int line;
  const char* call;
  int firstLine;
};

struct Mismatch {
  int line;
  const char* call;
  const char* logged;
  const char* prefilled;  // empty: the directory has no line for the prefix
};

struct LogCase {
  const char* name;
  const char* file;
  const char* call;
  const char* dxcc;
  int qsos;  // imported
  std::vector<Line> lines;
  Line total;
  long long score;
  std::optional<long long> claimed;
  std::vector<std::string> errors;    // parts of "FILE:LINE: what", one each
  std::vector<std::string> warnings;  // likewise
  std::vector<Duplicate> duplicates;
  std::vector<Mismatch> mismatches;
};

const LogCase kLogCases[] = {
    {// Own station DL1ABC: DL, Europe. Worked with cty-excerpt.dat.
     "Cabrillo",
     "small.cbr",
     "DL1ABC",
     "DL",
     16,
     {
         // 14: UA3ABC 10 (Russia), RA9CX 10, DL2AA 2 (own entity), 9A2EU 3 (Europe),
         //     W1AW 5 (other continent), UA3ABC on phone 10 (the CW repeat is a duplicate)
         //     = 6 QSOs, 40 points; oblasts MA NS; DXCC UA1 UA9 DL 9A K.
         {"14", 6, 40, 2, 5},
         // 7: UA3ABC 10, IT9ABC 3 (Sicily: Italy for points, its main prefix IT9 a multiplier of
         //    its own), IK2ABC 3 (Italy still counts), RA2FA 10 = 26; oblasts MA KA;
         //    DXCC UA1, IT9 (main prefix), I, UA2.
         {"7", 4, 26, 2, 4},
         // 3.5: EK/DL2JRM 5 (Armenia, Asia), DXCC EK.
         {"3.5", 1, 5, 0, 1},
         // 21: Z60A 3 (Kosovo by main prefix Z6), RD3AA 10 (oblast MO, DXCC UA1).
         {"21", 2, 13, 1, 2},
         // 28: XX1XX is in no entity: no continent, so 5 points, and its empty DXCC
         //     prefix is a key like any other, one multiplier.
         {"28", 1, 5, 0, 1},
     },
     // 30 m (K1AR, 5 points, DXCC K) has no grid line but counts in the total:
     // 6+4+1+2+1+1 = 15 QSOs, 40+26+5+13+5+5 = 94 points, 5 oblasts, 5+4+1+2+1+1 = 14 DXCC.
     {"Total", 15, 94, 5, 14},
     94 * (5 + 14),  // 1786
     1800,
     {"small.cbr:14: unknown band for frequency 5000 kHz", "small.cbr:19: bad time '1299'"},
     {"small.cbr:23: unknown call 'XX1XX'"},
     {{12, "UA3ABC", 7}},
     // UA9C=SV and UA3A=MA in the directory: RA9CX and RD3AA sent others; UA3ABC and RA2FA agree.
     {{8, "RA9CX", "NS", "SV"}, {22, "RD3AA", "MO", "MA"}}},
    {// Own station RA3XYZ: European Russia (UA1).
     "Adif",
     "small.adi",
     "RA3XYZ",
     "UA1",
     13,
     {
         // 14: UA3ABC 2 (both in UA1/UA2), RA9CX 5 (Asiatic Russia is another continent),
         //     DL1ABC on phone 3, JW5RIA 3 (Bear Island by main prefix JW/B), JW7XX 3
         //     (Svalbard) = 16; oblasts MA NS; DXCC UA1 UA9 DL JW/B JW.
         {"14", 5, 16, 2, 5},
         // 7: RA2FA 2, TA1ABC 3 (European Turkey by main prefix TA1), TA2ABC 5 (Asia) = 10;
         //    oblast KA; DXCC UA2, TA1, TA.
         {"7", 3, 10, 1, 3},
         // 3.5: 9A2EU from its frequency 3.512 MHz 3, UA3ABC on phone 2 with "59 mo": MO.
         {"3.5", 2, 5, 1, 2},
         // 21: 4U1VIC on RTTY 3 (Vienna by main prefix 4U1V).
         {"21", 1, 3, 0, 1},
         // 28: W1AW 5.
         {"28", 1, 5, 0, 1},
     },
     {"Total", 12, 39, 4, 12},
     39 * (4 + 12),  // 624
     std::nullopt,
     {"small.adi:15: unknown band '60m'"},
     {},
     {{9, "UA3ABC", 4}},
     {{5, "RA9CX", "NS", "SV"}, {17, "UA3ABC", "MO", "MA"}}},
};

class LogTest : public HostTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogTest, ScoreGivesTheHandCount) {
  const LogCase& c = GetParam();
  const HostRun run = Host({QStringLiteral("score"), kData + "/" + c.file, QStringLiteral("--cty"), kExcerpt,
                        QStringLiteral("--json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(S(run.json[QStringLiteral("station")][QStringLiteral("call")]), c.call);
  EXPECT_EQ(S(run.json[QStringLiteral("station")][QStringLiteral("dxcc")]), c.dxcc);
  EXPECT_EQ(run.json[QStringLiteral("qsos")].toInt(), c.qsos);
  const QJsonObject figures = run.json[QStringLiteral("figures")].toObject();
  EXPECT_EQ(S(figures[QStringLiteral("window")]), std::string(c.call) + " in Russian DX Contest");
  ExpectFigures(figures, c.lines, c.total, c.score);
  if (c.claimed) {
    EXPECT_EQ(run.json[QStringLiteral("claimed_score")].toInteger(), *c.claimed);
    EXPECT_EQ(run.json[QStringLiteral("difference")].toInteger(), c.score - *c.claimed);
  } else {
    EXPECT_TRUE(run.json[QStringLiteral("claimed_score")].isNull());
    EXPECT_TRUE(run.json[QStringLiteral("difference")].isNull());
  }
  // Bad lines are named on stderr and in the JSON; the run went on.
  const QJsonArray errors = run.json[QStringLiteral("errors")].toArray();
  EXPECT_EQ(errors.size(), static_cast<qsizetype>(c.errors.size()));
  for (const std::string& error : c.errors) {
    EXPECT_TRUE(Contains(errors, error)) << error;
    EXPECT_TRUE(run.err.contains(QString::fromStdString(error))) << run.err.toStdString();
  }
  const QJsonArray warnings = run.json[QStringLiteral("warnings")].toArray();
  EXPECT_EQ(warnings.size(), static_cast<qsizetype>(c.warnings.size()));
  for (const std::string& warning : c.warnings) EXPECT_TRUE(Contains(warnings, warning)) << warning;
}

TEST_P(LogTest, TextOutputShowsTheGridAndTheClaim) {
  const LogCase& c = GetParam();
  const HostRun run = Host({QStringLiteral("score"), kData + "/" + c.file, QStringLiteral("--cty"), kExcerpt});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::string out = run.out.toStdString();
  EXPECT_NE(out.find("Band    QSOs  Points  RU Oblast  DXCC"), std::string::npos) << out;
  EXPECT_NE(out.find("Score: " + std::to_string(c.total.points) + "*(" + std::to_string(c.total.oblasts) + "+" +
                     std::to_string(c.total.dxcc) + ")=" + std::to_string(c.score)),
            std::string::npos)
      << out;
  if (c.claimed) {
    const long long difference = c.score - *c.claimed;
    EXPECT_NE(out.find("Claimed score " + std::to_string(*c.claimed) + ", computed " + std::to_string(c.score) +
                       ", difference " + (difference > 0 ? "+" : "") + std::to_string(difference)),
              std::string::npos)
        << out;
  } else {
    EXPECT_EQ(out.find("Claimed score"), std::string::npos) << out;
  }
}

TEST_P(LogTest, ReplayFeedsTheQsosAndEndsWithTheRecountsFigures) {
  const LogCase& c = GetParam();
  const QString log = kData + "/" + c.file;
  const HostRun score = Host({QStringLiteral("score"), log, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--json")});
  const HostRun run = Host({QStringLiteral("replay"), log, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ExpectFigures(run.json[QStringLiteral("figures")].toObject(), c.lines, c.total, c.score);
  EXPECT_EQ(run.json[QStringLiteral("figures")], score.json[QStringLiteral("figures")]);
  EXPECT_EQ(run.json[QStringLiteral("recount")], score.json[QStringLiteral("figures")]);
  EXPECT_EQ(S(run.json[QStringLiteral("agreement")]), "identical");
  EXPECT_EQ(run.json[QStringLiteral("points_sum")].toInt(), c.total.points) << "the answers of _AddQSO add up";
  EXPECT_TRUE(run.json[QStringLiteral("score_mismatches")].toArray().isEmpty());
  EXPECT_TRUE(run.json[QStringLiteral("maritime_order_effects")].toArray().isEmpty());

  const QJsonArray duplicates = run.json[QStringLiteral("duplicates")].toArray();
  ASSERT_EQ(duplicates.size(), static_cast<qsizetype>(c.duplicates.size()));
  for (std::size_t i = 0; i < c.duplicates.size(); ++i) {
    EXPECT_EQ(duplicates[i][QStringLiteral("line")].toInt(), c.duplicates[i].line);
    EXPECT_EQ(S(duplicates[i][QStringLiteral("call")]), c.duplicates[i].call);
    EXPECT_EQ(duplicates[i][QStringLiteral("first_line")].toInt(), c.duplicates[i].firstLine);
  }
  const QJsonArray mismatches = run.json[QStringLiteral("exchange_mismatches")].toArray();
  ASSERT_EQ(mismatches.size(), static_cast<qsizetype>(c.mismatches.size()));
  for (std::size_t i = 0; i < c.mismatches.size(); ++i) {
    SCOPED_TRACE(c.mismatches[i].call);
    EXPECT_EQ(mismatches[i][QStringLiteral("line")].toInt(), c.mismatches[i].line);
    EXPECT_EQ(S(mismatches[i][QStringLiteral("call")]), c.mismatches[i].call);
    EXPECT_EQ(S(mismatches[i][QStringLiteral("logged")]), c.mismatches[i].logged);
    EXPECT_EQ(S(mismatches[i][QStringLiteral("prefilled")]), c.mismatches[i].prefilled);
  }
}

INSTANTIATE_TEST_SUITE_P(SmallLogs, LogTest, ::testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- SQLite logs

struct Row {
  const char* call;
  const char* band;
  const char* mode;
  const char* continent;
  const char* report;
  const char* mainPrefix;
  const char* dxccPrefix;
};

// An SQLite log of the host's schema, as another copy of rdxc-host keeps it.
void WriteSqliteLog(const QString& file, const char* myCall, const std::vector<Row>& rows) {
  const QString name = QStringLiteral("writer");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral(
        "CREATE TABLE log (Id INTEGER PRIMARY KEY, QSODate TEXT, QSOTime TEXT, CallSign TEXT, Frequency REAL,"
        " DigiBand TEXT, QSOMode TEXT, QSOReportSent TEXT, QSOReportRecived TEXT, Continent TEXT,"
        " MainPrefix TEXT, DXCCPrefix TEXT)")));
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE header (Name TEXT PRIMARY KEY, Value TEXT)")));
    query.prepare(QStringLiteral("INSERT INTO header VALUES ('CALLSIGN', ?)"));
    query.addBindValue(QString::fromLatin1(myCall));
    ASSERT_TRUE(query.exec());
    for (const Row& row : rows) {
      query.prepare(QStringLiteral("INSERT INTO log (CallSign, DigiBand, QSOMode, Continent, QSOReportRecived,"
                                   " MainPrefix, DXCCPrefix) VALUES (?, ?, ?, ?, ?, ?, ?)"));
      for (const char* value : {row.call, row.band, row.mode, row.continent, row.report, row.mainPrefix, row.dxccPrefix})
        query.addBindValue(QString::fromLatin1(value));
      ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

TEST_F(HostTest, KeptDatabaseHoldsTheLogAndScoresLikeIt) {
  const QString log = kData + "/small.cbr";
  const QString db = Path(QStringLiteral("kept.sqlite"));
  const HostRun first = Host({QStringLiteral("score"), log, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--db"), db,
                          QStringLiteral("--json")});
  ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
  {
    QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
    base.setDatabaseName(db);
    ASSERT_TRUE(base.open());
    QSqlQuery query(base);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*), MAX(SourceLine) FROM log")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 16);
    EXPECT_EQ(query.value(1).toInt(), 24) << "each row knows its line in the file";
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT CallSign, DigiBand, QSOMode, Continent, QSOReportRecived,"
                                          " MainPrefix, DXCCPrefix FROM log WHERE CallSign = 'IT9ABC'")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(1).toString(), QStringLiteral("7")) << "a band is text, never 7.0";
    EXPECT_EQ(query.value(3).toString(), QStringLiteral("EU"));
    EXPECT_EQ(query.value(4).toString(), QStringLiteral("599 0005"));
    EXPECT_EQ(query.value(5).toString(), QStringLiteral("IT9"));
    EXPECT_EQ(query.value(6).toString(), QStringLiteral("I"));
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT Value FROM header WHERE Name = 'CALLSIGN'")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("DL1ABC"));
    base.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("reader"));

  QFile file(db);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  for (const char* command : {"score", "replay"}) {
    SCOPED_TRACE(command);
    const HostRun again = Host({QString::fromLatin1(command), db, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--json")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(S(again.json[QStringLiteral("format")]), "sqlite");
    EXPECT_EQ(S(again.json[QStringLiteral("station")][QStringLiteral("call")]), "DL1ABC");
    EXPECT_EQ(again.json[QStringLiteral("claimed_score")].toInt(), 1800);
    EXPECT_EQ(again.json[QStringLiteral("figures")], first.json[QStringLiteral("figures")]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "a log being read is not written";
    file.close();
  }
}

struct MaritimeCase {
  const char* name;
  const char* file;            // a log of tests/data/host, or null for the SQLite log below
  const char* dxccPrefix;      // the key both QSOs share
  const char* maritimeCall;
  const char* otherCall;
  bool replayCounts;           // log order: is the first QSO with the key the other one?
  long long replayScore;
  long long recountScore;
};

// Both logs also hold DL2AA on 14 CW: 2 points and the DXCC multiplier DL.
const MaritimeCase kMaritimeCases[] = {
    // XX1XX (in no entity) then W1AW/MM (at sea: in none either): both have the
    // empty DXCC prefix and 5 points. Replay counts XX1XX's key; the recount
    // takes W1AW/MM first ("W" < "X"), which records the key uncounted:
    // replay 12*(0+2) = 24, recount 12*(0+1) = 12.
    {"EmptyPrefixOfAnUnknownCall", "mm.cbr", "", "W1AW/MM", "XX1XX", true, 24, 12},
    // G4AA/MM then G3BB, both with DXCC prefix G (a logger that gives a station at
    // sea its home entity), 3 points each from Europe. Replay: the /MM QSO records
    // G uncounted and blocks G3BB; the recount takes G3BB first ("G3" < "G4"):
    // replay 8*(0+1) = 8, recount 8*(0+2) = 16.
    {"EntityPrefixOfAHomeCall", nullptr, "G", "G4AA/MM", "G3BB", false, 8, 16},
};

class MaritimeTest : public HostTest, public ::testing::WithParamInterface<MaritimeCase> {};

TEST_P(MaritimeTest, ReplayAndRecountDifferByTheMaritimeOrderAndSaySo) {
  const MaritimeCase& c = GetParam();
  QString log;
  if (c.file != nullptr) {
    log = kData + "/" + c.file;
  } else {
    log = Path(QStringLiteral("mm.sqlite"));
    WriteSqliteLog(log, "DL1ABC",
                   {{"G4AA/MM", "14", "CW", "EU", "599 1", "G4", "G"},
                    {"G3BB", "14", "CW", "EU", "599 2", "G3", "G"},
                    {"DL2AA", "14", "CW", "EU", "599 3", "DL2", "DL"}});
  }
  const HostRun run = Host({QStringLiteral("replay"), log, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(S(run.json[QStringLiteral("agreement")]), "maritime-mobile-order");
  EXPECT_EQ(run.json[QStringLiteral("figures")][QStringLiteral("score")].toInteger(), c.replayScore);
  EXPECT_EQ(run.json[QStringLiteral("recount")][QStringLiteral("score")].toInteger(), c.recountScore);
  const QJsonArray effects = run.json[QStringLiteral("maritime_order_effects")].toArray();
  ASSERT_EQ(effects.size(), 1);
  const QJsonObject effect = effects[0].toObject();
  EXPECT_EQ(S(effect[QStringLiteral("band")]), "14");
  EXPECT_EQ(S(effect[QStringLiteral("dxcc_prefix")]), c.dxccPrefix);
  EXPECT_EQ(S(effect[QStringLiteral("maritime")][QStringLiteral("call")]), c.maritimeCall);
  EXPECT_EQ(S(effect[QStringLiteral("other")][QStringLiteral("call")]), c.otherCall);
  EXPECT_EQ(effect[QStringLiteral("replay_counts")].toBool(), c.replayCounts);
  EXPECT_EQ(effect[QStringLiteral("recount_counts")].toBool(), !c.replayCounts);

  const HostRun text = Host({QStringLiteral("replay"), log, QStringLiteral("--cty"), kExcerpt});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.out.contains(QStringLiteral("differs only by the /MM order effect"))) << text.out.toStdString();
  EXPECT_TRUE(text.out.contains(QStringLiteral("/MM order: on 14"))) << text.out.toStdString();

  // score is the recount, whatever the order of the log.
  const HostRun score = Host({QStringLiteral("score"), log, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--json")});
  EXPECT_EQ(score.json[QStringLiteral("figures")], run.json[QStringLiteral("recount")]);
}

INSTANTIATE_TEST_SUITE_P(Logs, MaritimeTest, ::testing::ValuesIn(kMaritimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- failures

struct FailureCase {
  const char* name;
  const char* file;       // in the test's folder; written with content when given
  const char* content;
  QStringList arguments;  // %1 is the file's path, %d the test's folder
  int exitCode;
  const char* message;    // a part of stderr
  bool sqliteLog = false;    // the file is an SQLite log
  bool noPlatform = false;   // neither a display nor QT_QPA_PLATFORM
};

const FailureCase kFailureCases[] = {
    {"MissingFile", "nothing.cbr", nullptr, {"score", "%1"}, 1, "nothing.cbr: cannot open: No such file or directory"},
    {"Folder", "x", nullptr, {"replay", "%d"}, 1, "cannot open: Is a directory"},
    {"LetterIsNoLog", "letter.log", "Dear operator,\nthis is a letter.\n", {"score", "%1"}, 1,
     "letter.log: not a Cabrillo or ADIF log"},
    {"CountryFileIsNoLog", "cty.adi", "Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL;\n", {"score", "%1"}, 1,
     "cty.adi: not a Cabrillo or ADIF log"},
    {"BinaryIsNoLog", "picture.cbr", "\x89PNG\r\n\x1a\n\x01\x02", {"score", "%1"}, 1, "not a Cabrillo or ADIF log"},
    {"NoOwnCall", "nocall.adi", "<EOH>\n<CALL:4>W1AW <BAND:3>20m <MODE:2>CW <QSO_DATE:8>20260321 <TIME_ON:4>1200 <EOR>\n",
     {"score", "%1"}, 1, "nocall.adi: the log names no own call (CALLSIGN); give --my-call"},
    {"MissingCountryFile", "nothing.dat", nullptr, {"score", RDXC_HOST_DATA "/small.cbr", "--cty", "%1"}, 1,
     "nothing.dat: cannot open: No such file or directory"},
    {"NotAPlugin", "fake.so", "not a library", {"score", RDXC_HOST_DATA "/small.cbr", "--lib", "%1"}, 1,
     "fake.so: cannot load the plug-in"},
    {"DbIsTheLog", "same.sqlite", nullptr, {"score", "%1", "--db", "%1"}, 1, "--db names the log being read", true},
    {"DbIsAFolder", "x", nullptr, {"score", RDXC_HOST_DATA "/small.cbr", "--db", "%d"}, 1, "--db names a folder"},
    {"UnknownCommand", "x", nullptr, {"count", "%1"}, 2, "unknown command 'count'"},
    {"UnknownOption", "x", nullptr, {"score", "%1", "--colour"}, 2, "unknown option --colour"},
    {"NoLog", "x", nullptr, {"replay"}, 2, "replay needs a LOG"},
    {"PngWithReplay", "x", nullptr, {"replay", "%1", "--png", "out"}, 2, "--png goes with score only"},
    {"GuiWithoutDisplay", "x", nullptr, {"gui", "--my-call", "DL1ABC"}, 1, "gui needs a display", false, true},
};

class FailureTest : public HostTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, EndsWithAMessageAndAnExitCode) {
  const FailureCase& c = GetParam();
  const QString file = Path(QString::fromLatin1(c.file));
  if (c.content != nullptr) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.content);
  }
  if (c.sqliteLog) WriteSqliteLog(file, "DL1ABC", {{"DL2AA", "14", "CW", "EU", "599 3", "DL2", "DL"}});
  QStringList arguments;
  for (const QString& argument : c.arguments)
    arguments << QString(argument).replace(QStringLiteral("%1"), file).replace(QStringLiteral("%d"), dir_.path());
  if (!arguments.contains(QStringLiteral("--cty"))) arguments << QStringLiteral("--cty") << kExcerpt;
  HostRun run;
  if (c.noPlatform) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Path(QStringLiteral("cwd")));
    process.start(kHost, arguments);
    ASSERT_TRUE(process.waitForFinished(-1));
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
  } else {
    run = Host(arguments);
  }
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message))) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  EXPECT_TRUE(QDir(Path(QStringLiteral("cwd"))).isEmpty()) << "nothing written where the program ran";
}

INSTANTIATE_TEST_SUITE_P(Inputs, FailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, SqliteFileWithoutALogTableIsRefused) {
  const QString file = Path(QStringLiteral("other.sqlite"));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE contacts (Call TEXT, Band TEXT)")));
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("other"));
  const HostRun run = Host({QStringLiteral("score"), file, QStringLiteral("--cty"), kExcerpt});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("other.sqlite: no log table"))) << run.err.toStdString();
}

TEST_F(HostTest, SqliteRowsWithoutAContestBandAreNamedAndLeftOut) {
  const QString file = Path(QStringLiteral("bands.sqlite"));
  WriteSqliteLog(file, "DL1ABC",
                 {{"DL2AA", "14", "CW", "EU", "599 1", "DL2", "DL"},
                  {"DL3BB", "14.0", "CW", "EU", "599 2", "DL3", "DL"},
                  {"", "7", "CW", "EU", "599 3", "", ""}});
  const HostRun run = Host({QStringLiteral("score"), file, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QJsonArray errors = run.json[QStringLiteral("errors")].toArray();
  EXPECT_EQ(errors.size(), 2);
  EXPECT_TRUE(Contains(errors, "bands.sqlite: row 2: unknown band '14.0'"));
  EXPECT_TRUE(Contains(errors, "bands.sqlite: row 3: QSO has no CallSign"));
  // DL2AA alone: 2 points, DXCC DL.
  ExpectFigures(run.json[QStringLiteral("figures")].toObject(), {{"14", 1, 2, 0, 1}}, {"Total", 1, 2, 0, 1}, 2);
}

// ------------------------------------------------------------- output files

TEST_F(HostTest, PngWritesBothWindowsAndNothingElseIsLeft) {
  const QString out = Path(QStringLiteral("pictures/new"));
  const HostRun run = Host({QStringLiteral("score"), kData + "/small.cbr", QStringLiteral("--cty"), kExcerpt,
                        QStringLiteral("--png"), out, QStringLiteral("--json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("oblasts.png"), QStringLiteral("statistics.png")}));
  const QImage statistics(out + "/statistics.png", "PNG");
  ASSERT_FALSE(statistics.isNull());
  EXPECT_EQ(statistics.size() / statistics.devicePixelRatio(), QSize(328, 193));
  const QImage oblasts(out + "/oblasts.png", "PNG");
  ASSERT_FALSE(oblasts.isNull());
  EXPECT_GT(oblasts.width(), 100);
  const QJsonArray pictures = run.json[QStringLiteral("pictures")].toArray();
  EXPECT_EQ(pictures.size(), 2);
  // The temporary log is gone, the folder it ran in stays empty, and the
  // batch run leaves no window placement in the user's settings.
  EXPECT_TRUE(QDir(Path(QStringLiteral("tmp"))).isEmpty());
  EXPECT_TRUE(QDir(Path(QStringLiteral("cwd"))).isEmpty());
  EXPECT_FALSE(QDir(Path(QStringLiteral("config"))).exists() && !QDir(Path(QStringLiteral("config"))).isEmpty());
}

// ------------------------------------------------------------- real logs

TEST_F(HostTest, SampleLogClaimsTheScoreThePluginComputes) {
  if (!QFile::exists(kInstalledCty)) GTEST_SKIP() << kInstalledCty.toStdString() << " is not installed";
  const HostRun run = Host({QStringLiteral("score"), kSampleLog, QStringLiteral("--json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.json[QStringLiteral("errors")].toArray().isEmpty());
  EXPECT_FALSE(run.json[QStringLiteral("claimed_score")].isNull());
  EXPECT_EQ(run.json[QStringLiteral("difference")].toInteger(), 0)
      << "set CLAIMED-SCORE of data/sample.cbr to " << run.json[QStringLiteral("figures")][QStringLiteral("score")].toInteger();
}

struct RealLog {
  const char* name;
  const char* file;
  const char* call;
  int qsos;
};

const RealLog kRealLogCases[] = {
    {"NineA2EU", "9A2EU.log", "9A2EU", 524}, {"FourX6FB", "4X6FB.log", "4X6FB", 145},
    {"FourZ4UO", "4Z4UO.log", "4Z4UO", 81},  {"BG5BAA", "BG5BAA.log", "BG5BAA", 68},
    {"NineA1BN", "9A1BN.log", "9A1BN", 17},
};

class RealLogTest : public HostTest, public ::testing::WithParamInterface<RealLog> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    path_ = kRealLogs + "/" + GetParam().file;
    if (!QFile::exists(kInstalledCty)) GTEST_SKIP() << kInstalledCty.toStdString() << " is not installed";
  }
  QString path_;
};

TEST_P(RealLogTest, ScoresWithoutErrorsAndReplayAgrees) {
  const HostRun score = Host({QStringLiteral("score"), path_, QStringLiteral("--json")});
  ASSERT_EQ(score.exitCode, 0) << score.err.toStdString();
  EXPECT_TRUE(score.json[QStringLiteral("errors")].toArray().isEmpty()) << score.err.toStdString();
  EXPECT_EQ(score.json[QStringLiteral("qsos")].toInt(), GetParam().qsos);
  EXPECT_EQ(S(score.json[QStringLiteral("station")][QStringLiteral("call")]), GetParam().call);
  const QJsonObject figures = score.json[QStringLiteral("figures")].toObject();
  EXPECT_GT(figures[QStringLiteral("score")].toInteger(), 0);
  // Every QSO lies on one of the six contest bands, so the band lines add up to the total.
  int qsos = 0;
  for (const QJsonValue& line : figures[QStringLiteral("bands")].toArray()) qsos += line[QStringLiteral("qsos")].toInt();
  EXPECT_EQ(qsos, figures[QStringLiteral("total")][QStringLiteral("qsos")].toInt());

  const HostRun replay = Host({QStringLiteral("replay"), path_, QStringLiteral("--json")});
  ASSERT_EQ(replay.exitCode, 0) << replay.err.toStdString();
  EXPECT_EQ(S(replay.json[QStringLiteral("agreement")]), "identical");
  EXPECT_EQ(replay.json[QStringLiteral("figures")], figures);
  // Each duplicate is one QSO the recount does not count.
  EXPECT_EQ(figures[QStringLiteral("total")][QStringLiteral("qsos")].toInt() +
                replay.json[QStringLiteral("duplicates")].toArray().size(),
            GetParam().qsos);
}

INSTANTIATE_TEST_SUITE_P(Rdxc2026, RealLogTest, ::testing::ValuesIn(kRealLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
