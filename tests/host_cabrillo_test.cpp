// rdxc-host cabrillo run as users run it: the Cabrillo file written from a
// Cabrillo, ADIF or SQLite log, read back by rdxc-host itself, scored again.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

#include "support/host_process.h"

namespace {

using rdxc::test::HostRun;

const QString kHost = QStringLiteral(RDXC_HOST);
const QString kHostData = QStringLiteral(RDXC_HOST_DATA);
const QString kExcerpt = QStringLiteral(RDXC_CTY_EXCERPT);
const QString kRealLogs = QStringLiteral(RDXC_REAL_LOGS);
const QString kSampleLog = QStringLiteral(RDXC_SAMPLE_LOG);
const QString kInstalledCty = QStringLiteral("/usr/share/hamradio-files/cty.dat");

std::string S(const QJsonValue& value) { return value.toString().toStdString(); }

QStringList Lines(const QString& file) {
  QFile in(file);
  EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
  return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString Header(const QStringList& lines, const QString& tag) {
  for (const QString& line : lines)
    if (line.startsWith(tag + QStringLiteral(": "))) return line.mid(tag.size() + 2);
  return QStringLiteral("(none)");
}

struct RoundTrip {
  const char* name;
  QString log;
  bool excerpt;  // resolve with the excerpt, else with the installed country file
  int qsos;      // QSO lines written
  const char* power;  // CATEGORY-POWER written
};

const RoundTrip kRoundTrips[] = {
    {"Sample", kSampleLog, false, 140, "LOW"},
    {"RealLog9A2EU", kRealLogs + "/9A2EU.log", false, 524, "HIGH"},
    // ADIF has no categories: they are filled in and named.
    {"Adif", kHostData + "/small.adi", true, 13, "HIGH"},
};

class RoundTripTest : public rdxc::test::HostProcessTest, public ::testing::WithParamInterface<RoundTrip> {
 protected:
  void SetUp() override {
    HostProcessTest::SetUp();
    if (!GetParam().excerpt && !QFile::exists(kInstalledCty))
      GTEST_SKIP() << kInstalledCty.toStdString() << " is not installed";
  }
  QStringList Cty() const {
    return GetParam().excerpt ? QStringList{QStringLiteral("--cty"), kExcerpt} : QStringList{};
  }
};

TEST_P(RoundTripTest, WrittenFileScoresAsTheLog) {
  const RoundTrip& c = GetParam();
  const QString out = Path(QStringLiteral("out.cbr"));
  const HostRun written = Run(kHost, QStringList{QStringLiteral("cabrillo"), c.log, QStringLiteral("-o"), out} + Cty());
  ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
  const HostRun before = Run(kHost, QStringList{QStringLiteral("score"), c.log, QStringLiteral("--json")} + Cty(), true);
  const HostRun after = Run(kHost, QStringList{QStringLiteral("score"), out, QStringLiteral("--json")} + Cty(), true);
  ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
  EXPECT_TRUE(after.json[QStringLiteral("errors")].toArray().isEmpty()) << after.err.toStdString();
  EXPECT_EQ(after.json[QStringLiteral("figures")], before.json[QStringLiteral("figures")]);
  EXPECT_EQ(after.json[QStringLiteral("breakdown")], before.json[QStringLiteral("breakdown")]);
  const long long score = before.json[QStringLiteral("figures")][QStringLiteral("score")].toInteger();
  EXPECT_EQ(after.json[QStringLiteral("claimed_score")].toInteger(), score);
  EXPECT_EQ(after.json[QStringLiteral("difference")].toInteger(), 0);
  EXPECT_TRUE(written.out.contains(QStringLiteral("CLAIMED-SCORE %1").arg(score))) << written.out.toStdString();

  const QStringList lines = Lines(out);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.front(), QStringLiteral("START-OF-LOG: 3.0"));
  EXPECT_EQ(lines.back(), QStringLiteral("END-OF-LOG:"));
  EXPECT_EQ(Header(lines, QStringLiteral("CONTEST")), QStringLiteral("RDXC"));
  EXPECT_EQ(Header(lines, QStringLiteral("CALLSIGN")).toStdString(),
            S(before.json[QStringLiteral("station")][QStringLiteral("call")]));
  EXPECT_EQ(Header(lines, QStringLiteral("CLAIMED-SCORE")), QString::number(score));
  EXPECT_EQ(Header(lines, QStringLiteral("CATEGORY-POWER")), QLatin1String(c.power));
  for (const char* tag : {"CATEGORY-OPERATOR", "CATEGORY-BAND", "CATEGORY-MODE", "CATEGORY-TRANSMITTER", "CREATED-BY"})
    EXPECT_NE(Header(lines, QLatin1String(tag)), QStringLiteral("(none)")) << tag;
  EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^QSO: "))).size(), c.qsos);
}

INSTANTIATE_TEST_SUITE_P(Logs, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

class CabrilloTest : public rdxc::test::HostProcessTest {
 protected:
  HostRun Host(QStringList arguments) const {
    arguments << QStringLiteral("--cty") << kExcerpt;
    return Run(kHost, arguments);
  }
};

TEST_F(CabrilloTest, CategoriesTheLogLacksAreNamedAndHeaderLinesReplaceTheLogs) {
  const HostRun filled = Host({QStringLiteral("cabrillo"), kHostData + "/small.adi"});
  ASSERT_EQ(filled.exitCode, 0) << filled.err.toStdString();
  EXPECT_TRUE(filled.err.contains(QStringLiteral("the log names no CATEGORY-POWER; wrote 'CATEGORY-POWER: HIGH'")))
      << filled.err.toStdString();
  EXPECT_TRUE(filled.out.contains(QStringLiteral("\nCATEGORY-MODE: MIXED\n"))) << "CW, SSB and RTTY";

  const HostRun given = Host({QStringLiteral("cabrillo"), kHostData + "/small.cbr", QStringLiteral("--header"),
                              QStringLiteral("category-power: QRP"), QStringLiteral("--header"),
                              QStringLiteral("CATEGORY-MODE: CW"), QStringLiteral("--header"),
                              QStringLiteral("ADDRESS: Street 1"), QStringLiteral("--header"),
                              QStringLiteral("ADDRESS: Town")});
  ASSERT_EQ(given.exitCode, 0) << given.err.toStdString();
  const std::string text = given.out.toStdString();
  // small.cbr says CATEGORY-MODE: MIXED and CONTEST: RUSSIAN-DX.
  EXPECT_NE(text.find("CATEGORY-MODE: CW\nCATEGORY-POWER: QRP\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("MIXED"), std::string::npos) << text;
  EXPECT_EQ(text.find("RUSSIAN-DX"), std::string::npos) << text;
  EXPECT_NE(text.find("ADDRESS: Street 1\nADDRESS: Town\n"), std::string::npos) << text;
  // Lines the reader left out are named, not silently dropped.
  EXPECT_TRUE(given.err.contains(QStringLiteral("2 lines of"))) << given.err.toStdString();
}

TEST_F(CabrilloTest, SqliteLogKeepsTheHeadersOfTheLogItCameFrom) {
  const QString db = Path(QStringLiteral("kept.sqlite"));
  ASSERT_EQ(Host({QStringLiteral("score"), kHostData + "/small.cbr", QStringLiteral("--db"), db}).exitCode, 0);
  const HostRun run = Host({QStringLiteral("cabrillo"), db});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::string text = run.out.toStdString();
  EXPECT_NE(text.find("\nCALLSIGN: DL1ABC\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCATEGORY-MODE: MIXED\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCLAIMED-SCORE: 1786\n"), std::string::npos) << text;
  EXPECT_NE(text.find("QSO: 14010 CW 2026-03-21 1200 DL1ABC        599 0001   UA3ABC        599 MA\n"), std::string::npos)
      << text;
}

struct RefusalCase {
  const char* name;
  QStringList arguments;  // %1 is the log, %o a file in the test's folder
  int exitCode;
  const char* message;
};

const RefusalCase kRefusals[] = {
    {"OutputIsTheLog", {"cabrillo", "%o", "-o", "%o"}, 1, "-o names the log being read"},
    {"HeaderOfItsOwn", {"cabrillo", "%1", "--header", "CONTEST: CQ-WW-CW"}, 2, "--header cannot set CONTEST"},
    {"HeaderCallsign", {"cabrillo", "%1", "--header", "CALLSIGN: X1X"}, 2, "give --my-call"},
    {"HeaderWithoutColon", {"cabrillo", "%1", "--header", "NAME"}, 2, "--header takes 'TAG: VALUE'"},
    {"OutputWithScore", {"score", "%1", "-o", "%o"}, 2, "--output goes with cabrillo only"},
    {"OutputFolderMissing", {"cabrillo", "%1", "-o", "%d/no/such/folder/out.cbr"}, 1, "cannot write"},
};

class RefusalTest : public CabrilloTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, NamesTheProblemAndWritesNothing) {
  const RefusalCase& c = GetParam();
  const QString copy = Path(QStringLiteral("copy.cbr"));
  ASSERT_TRUE(QFile::copy(kHostData + "/small.cbr", copy));
  QStringList arguments;
  for (const QString& a : c.arguments)
    arguments << QString(a)
                     .replace(QStringLiteral("%1"), kHostData + "/small.cbr")
                     .replace(QStringLiteral("%o"), copy)
                     .replace(QStringLiteral("%d"), dir_.path());
  const HostRun run = Host(arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  QFile original(kHostData + "/small.cbr"), kept(copy);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), original.readAll()) << "the log is untouched";
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
