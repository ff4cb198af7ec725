// rdxc-host check and the breakdowns of score, run as users run them: the
// built program loading the built plug-in, small logs written for these
// tests, the sample log with its breakdown worked out by hand, and the real
// logs of the 2026 contest.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/host_process.h"

namespace {

using rdxc::test::HostRun;

const QString kHost = QStringLiteral(RDXC_HOST);
const QString kChecks = QStringLiteral(RDXC_CHECK_DATA);
const QString kHostData = QStringLiteral(RDXC_HOST_DATA);
const QString kExcerpt = QStringLiteral(RDXC_CTY_EXCERPT);
const QString kRealLogs = QStringLiteral(RDXC_REAL_LOGS);
const QString kSampleLog = QStringLiteral(RDXC_SAMPLE_LOG);
const QString kDirectory = QStringLiteral(RDXC_DIRECTORY);
const QString kInstalledCty = QStringLiteral("/usr/share/hamradio-files/cty.dat");

std::string S(const QJsonValue& value) { return value.toString().toStdString(); }

// The oblast codes of the directory the plug-in reads, each value's trimmed
// text when it is two capital letters.
std::set<std::string> DirectoryCodes() {
  QFile file(kDirectory);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << kDirectory.toStdString();
  std::set<std::string> codes;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const int equals = line.indexOf('=');
    if (equals < 0) continue;
    const QByteArray code = line.mid(equals + 1).trimmed();
    if (code.size() == 2 && std::isupper(code[0]) && std::isupper(code[1])) codes.insert(code.toStdString());
  }
  return codes;
}

struct Expected {
  int line;
  const char* kind;
  const char* severity;
  const char* part;  // a part of the text
};

// The findings of a run, as "LINE kind severity", in order.
std::vector<std::string> Keys(const QJsonDocument& json) {
  std::vector<std::string> keys;
  for (const QJsonValue& f : json[QStringLiteral("findings")].toArray())
    keys.push_back(std::to_string(f[QStringLiteral("line")].toInt()) + " " + S(f[QStringLiteral("kind")]) + " " +
                   S(f[QStringLiteral("severity")]));
  return keys;
}

std::vector<std::string> Keys(const std::vector<Expected>& expected) {
  std::vector<std::string> keys;
  for (const Expected& e : expected) keys.push_back(std::to_string(e.line) + " " + e.kind + " " + e.severity);
  return keys;
}

class CheckTest : public rdxc::test::HostProcessTest {
 protected:
  HostRun Host(const QStringList& arguments) const {
    return Run(kHost, arguments, arguments.contains(QStringLiteral("--json")));
  }
};

// ------------------------------------------------------------- one log a kind

struct KindCase {
  const char* name;
  const char* file;
  int exitCode;
  std::vector<Expected> findings;  // all of them, in order
};

const KindCase kKindCases[] = {
    {"Band", "band.cbr", 4,
     {{6, "band", "error", "30 m"}, {7, "band", "error", "17 m"}, {8, "band", "error", "12 m"}}},
    // SSB is phone; RTTY and FT8 are not in the contest. An ADIF QSO names its
    // own call in STATION_CALLSIGN.
    {"ModeAndAdifOwnCall", "mode.adi", 4,
     {{5, "mode", "error", "in RY"}, {6, "mode", "error", "in DG"}, {8, "mycall", "error", "DL1ABD"}}},
    // NS in lower case is an oblast all the same; MA is one.
    {"Oblast", "oblast.cbr", 0,
     {{5, "oblast", "warning", "'599 0162' holds no oblast"},
      {6, "oblast", "warning", "'599 --' holds no oblast"},
      {7, "oblast", "warning", "XQ of its exchange"}}},
    {"Exchange", "exchange.cbr", 0,
     {{5, "exchange", "warning", "takes KC"}, {6, "exchange", "warning", "takes TE of its exchange '599 DELETE'"}}},
    // 2026: Saturday 21 March 12:00 to Sunday 22 March 11:59 UTC, both ends in.
    {"Date", "date.cbr", 4,
     {{5, "date", "error", "2026-03-21 1159"},
      {8, "date", "error", "2026-03-22 1200"},
      {9, "date", "error", "2025-03-15"},
      {10, "date", "error", "2026-03-14"}}},
    // The call in lower case on line 7 is the log's own.
    {"MyCall", "mycall.cbr", 4, {{6, "mycall", "error", "logged by DL1ABD"}}},
    // "1,600" is read: 1600, which the computed 12*(1+2) = 36 does not hold.
    {"ClaimedWithSeparator", "claimed.cbr", 0, {{4, "claimed", "warning", "CLAIMED-SCORE 1600 differs"}}},
    {"ClaimedUnreadable", "claimed-unreadable.cbr", 0, {{4, "claimed", "warning", "'12.5' cannot be read"}}},
    {"ClaimedRight", "claimed-right.cbr", 0, {}},
    // Another mode or band is no duplicate; the call in lower case is read in capitals.
    {"Dupe", "dupe.cbr", 0, {{8, "dupe", "warning", "duplicate of line 5"}, {9, "dupe", "warning", "of line 5"}}},
    // A maritime mobile is in no entity and no finding.
    {"Unknown", "unknown.cbr", 0, {{5, "unknown", "warning", "XX1XX is in no entity"}}},
};

class KindTest : public CheckTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, FindsEveryFindingOfItsLogAndNothingElse) {
  const KindCase& c = GetParam();
  const QString log = kChecks + "/" + c.file;
  const HostRun run = Host({QStringLiteral("check"), log, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--json")});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
  EXPECT_EQ(S(run.json[QStringLiteral("command")]), "check");
  EXPECT_EQ(Keys(run.json), Keys(c.findings));
  const QJsonArray findings = run.json[QStringLiteral("findings")].toArray();
  for (std::size_t i = 0; i < c.findings.size() && i < static_cast<std::size_t>(findings.size()); ++i)
    EXPECT_NE(S(findings[i][QStringLiteral("text")]).find(c.findings[i].part), std::string::npos)
        << S(findings[i][QStringLiteral("text")]);

  // The text names each finding FILE:LINE: severity: text.
  const HostRun text = Host({QStringLiteral("check"), log, QStringLiteral("--cty"), kExcerpt});
  EXPECT_EQ(text.exitCode, c.exitCode);
  for (const Expected& e : c.findings) {
    const QString head = log + ":" + QString::number(e.line) + ": " + QLatin1String(e.severity) + ": ";
    EXPECT_TRUE(text.out.contains(head)) << head.toStdString() << "\n" << text.out.toStdString();
  }
  if (c.findings.empty()) {
    EXPECT_TRUE(text.out.contains(QStringLiteral("No findings."))) << text.out.toStdString();
  }

  // A finding changes no figure: check counts as score does.
  const HostRun score = Host({QStringLiteral("score"), log, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--json")});
  ASSERT_EQ(score.exitCode, 0) << score.err.toStdString();
  EXPECT_EQ(score.json[QStringLiteral("figures")], run.json[QStringLiteral("figures")]);
  EXPECT_EQ(score.json[QStringLiteral("breakdown")], run.json[QStringLiteral("breakdown")]);
  EXPECT_FALSE(score.json.object().contains(QStringLiteral("findings")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KindTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckTest, ALogThatCannotBeScoredExitsOne) {
  const HostRun run = Host({QStringLiteral("check"), Path(QStringLiteral("nothing.cbr")), QStringLiteral("--cty"), kExcerpt});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("nothing.cbr: cannot open"))) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty());
}

// ------------------------------------------------------------- real logs

struct RealExpected {
  int line;
  const char* kind;
  const char* code;  // an oblast finding's code: expected only while the directory lacks it
};

struct RealCase {
  const char* name;
  const char* file;
  std::vector<RealExpected> findings;
};

// Each finding read off the log by hand: the duplicates repeat call, band and
// mode; R6OQ and RA6OB sent DO, which the directory may not list.
const RealCase kRealCases[] = {
    {"NineA2EU", "9A2EU.log", {{212, "dupe", nullptr}, {249, "oblast", "DO"}, {304, "oblast", "DO"}}},
    {"FourX6FB", "4X6FB.log", {{104, "dupe", nullptr}}},
    {"FourZ4UO", "4Z4UO.log",
     {{41, "dupe", nullptr}, {52, "dupe", nullptr}, {55, "dupe", nullptr}, {82, "dupe", nullptr}, {88, "dupe", nullptr}}},
    {"BG5BAA", "BG5BAA.log", {{68, "dupe", nullptr}}},
    {"NineA1BN", "9A1BN.log", {}},
};

class RealCheckTest : public CheckTest, public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealCheckTest, FindsWhatTheLogHoldsAndNoMore) {
  if (!QFile::exists(kInstalledCty)) GTEST_SKIP() << kInstalledCty.toStdString() << " is not installed";
  const std::set<std::string> directory = DirectoryCodes();
  std::vector<Expected> expected;
  for (const RealExpected& e : GetParam().findings)
    if (e.code == nullptr || !directory.count(e.code)) expected.push_back({e.line, e.kind, "warning", ""});
  const HostRun run = Host({QStringLiteral("check"), kRealLogs + "/" + GetParam().file, QStringLiteral("--json")});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(Keys(run.json), Keys(expected));
}

INSTANTIATE_TEST_SUITE_P(Rdxc2026, RealCheckTest, ::testing::ValuesIn(kRealCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- breakdowns

struct ModeFigures {
  const char* band;
  const char* mode;
  int qsos, points, oblasts, dxcc;
};

// data/sample.cbr for DL9ZZ (DL, Europe), worked out from its 140 QSOs:
// duplicates dropped (12), points 10 for Russia, 2 for Germany, 3 for the
// rest of Europe, 5 elsewhere, and each oblast and DXCC multiplier put on the
// QSO that the recount meets first (call-sign order). The bands add up to
// the grid's lines: 160 6 41 3 5, 80 26 199 16 11, ... 10 20 133 9 13.
const ModeFigures kSampleByMode[] = {
    {"1.8", "CW", 6, 41, 3, 5},    {"3.5", "CW", 15, 117, 9, 7}, {"3.5", "PH", 11, 82, 7, 4},
    {"7", "CW", 11, 70, 5, 8},     {"7", "PH", 12, 80, 6, 6},    {"14", "CW", 12, 82, 6, 8},
    {"14", "PH", 9, 76, 7, 2},     {"21", "CW", 8, 40, 2, 6},    {"21", "PH", 24, 183, 12, 11},
    {"28", "CW", 12, 86, 6, 7},    {"28", "PH", 8, 47, 3, 6},
};

// The oblasts of the sample's counted QSOs on each band.
const std::pair<const char*, std::vector<std::string>> kSampleWorked[] = {
    {"1.8", {"KE", "MO", "OB"}},
    {"3.5", {"BR", "CB", "CU", "DA", "GA", "IR", "KB", "KE", "KK", "KM", "KN", "LU", "MR", "NS", "OB", "TO"}},
    {"7", {"CK", "CU", "EA", "HK", "KE", "LP", "PE", "RK", "SP", "VR", "YA"}},
    {"14", {"CU", "KG", "LP", "LU", "MA", "MR", "NN", "NV", "OB", "PM", "RO", "SP", "VR"}},
    {"21", {"AL", "AM", "KE", "KK", "KR", "LP", "MA", "MO", "OR", "RO", "SM", "SP", "ST", "VG"}},
    {"28", {"OR", "RK", "RO", "ST", "TA", "TB", "TN", "TO", "YA"}},
};

TEST_F(CheckTest, SampleBreakdownIsTheHandCount) {
  if (!QFile::exists(kInstalledCty)) GTEST_SKIP() << kInstalledCty.toStdString() << " is not installed";
  const HostRun run = Host({QStringLiteral("score"), kSampleLog, QStringLiteral("--json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QJsonObject breakdown = run.json[QStringLiteral("breakdown")].toObject();
  const QJsonArray lines = breakdown[QStringLiteral("bands_and_modes")].toArray();
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(kSampleByMode)));
  for (std::size_t i = 0; i < std::size(kSampleByMode); ++i) {
    const ModeFigures& want = kSampleByMode[i];
    const QJsonValue got = lines[static_cast<qsizetype>(i)];
    SCOPED_TRACE(std::string(want.band) + " " + want.mode);
    EXPECT_EQ(S(got[QStringLiteral("band")]), want.band);
    EXPECT_EQ(S(got[QStringLiteral("mode")]), want.mode);
    EXPECT_EQ(got[QStringLiteral("qsos")].toInt(), want.qsos);
    EXPECT_EQ(got[QStringLiteral("points")].toInt(), want.points);
    EXPECT_EQ(got[QStringLiteral("oblasts")].toInt(), want.oblasts);
    EXPECT_EQ(got[QStringLiteral("dxcc")].toInt(), want.dxcc);
  }

  const std::set<std::string> directory = DirectoryCodes();
  EXPECT_EQ(breakdown[QStringLiteral("directory_codes")].toInt(), static_cast<int>(directory.size()));
  const QJsonArray gaps = breakdown[QStringLiteral("oblasts_not_worked")].toArray();
  ASSERT_EQ(gaps.size(), 6);
  for (std::size_t i = 0; i < std::size(kSampleWorked); ++i) {
    const auto& [band, worked] = kSampleWorked[i];
    std::vector<std::string> missing;
    for (const std::string& code : directory)
      if (std::find(worked.begin(), worked.end(), code) == worked.end()) missing.push_back(code);
    std::vector<std::string> got;
    for (const QJsonValue& code : gaps[static_cast<qsizetype>(i)][QStringLiteral("codes")].toArray()) got.push_back(S(code));
    EXPECT_EQ(S(gaps[static_cast<qsizetype>(i)][QStringLiteral("band")]), band);
    EXPECT_EQ(got, missing) << band;
  }

  // The table for people: 160 m on CW, and the gaps under their band.
  const HostRun text = Host({QStringLiteral("score"), kSampleLog});
  EXPECT_TRUE(text.out.contains(QStringLiteral("Band  Mode  QSOs  Points  RU Oblast  DXCC\n160   CW       6      41          3     5\n")))
      << text.out.toStdString();
  EXPECT_TRUE(text.out.contains(QStringLiteral("Oblasts not yet worked, of the directory's %1:\n160 (%2):")
                                    .arg(directory.size())
                                    .arg(directory.size() - 3)))
      << text.out.toStdString();
}

TEST_F(CheckTest, QsoRowsSayWhatEachQsoCounted) {
  const QString log = kChecks + "/dupe.cbr";
  const HostRun csv = Host({QStringLiteral("check"), log, QStringLiteral("--cty"), kExcerpt, QStringLiteral("--qsos"),
                            QStringLiteral("csv")});
  EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
  // DL1ABC works UA3ABC: 10 points; oblast MA and DXCC UA1 new on each band, once.
  EXPECT_EQ(csv.out.toStdString(),
            "line,call,band,mode,exchange,points,new_oblast,new_dxcc\n"
            "5,UA3ABC,14,CW,599 MA,10,MA,UA1\n"
            "6,UA3ABC,14,PH,59 MA,10,,\n"
            "7,UA3ABC,7,CW,599 MA,10,MA,UA1\n"
            "8,UA3ABC,14,CW,599 MA,dupe,,\n"
            "9,UA3ABC,14,CW,599 MA,dupe,,\n");

  const HostRun json = Run(kHost, {QStringLiteral("score"), kChecks + "/unknown.cbr", QStringLiteral("--cty"), kExcerpt,
                                   QStringLiteral("--qsos"), QStringLiteral("json")},
                           true);
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  const QJsonArray rows = json.json.array();
  ASSERT_EQ(rows.size(), 3);
  // XX1XX and W1AW/MM both have the empty DXCC prefix. The recount meets
  // W1AW/MM first, which records the key without counting it, so neither
  // brings a multiplier; DL2AA brings DL.
  EXPECT_EQ(S(rows[0][QStringLiteral("call")]), "XX1XX");
  EXPECT_EQ(rows[0][QStringLiteral("points")].toInt(), 5);
  EXPECT_FALSE(rows[0][QStringLiteral("dupe")].toBool());
  EXPECT_TRUE(rows[0][QStringLiteral("new_oblast")].isNull());
  EXPECT_TRUE(rows[0][QStringLiteral("new_dxcc")].isNull());
  EXPECT_TRUE(rows[1][QStringLiteral("new_dxcc")].isNull());
  EXPECT_EQ(S(rows[2][QStringLiteral("new_dxcc")]), "DL");

  // Alone on its band, the empty prefix is a multiplier like any other.
  const HostRun small = Run(kHost, {QStringLiteral("score"), kHostData + "/small.cbr", QStringLiteral("--cty"), kExcerpt,
                                    QStringLiteral("--qsos"), QStringLiteral("json")},
                            true);
  ASSERT_EQ(small.exitCode, 0) << small.err.toStdString();
  bool seen = false;
  for (const QJsonValue& row : small.json.array()) {
    if (S(row[QStringLiteral("call")]) != "XX1XX") continue;
    seen = true;
    EXPECT_EQ(row[QStringLiteral("new_dxcc")], QJsonValue(QString()));
  }
  EXPECT_TRUE(seen);
}

}  // namespace
