// Tests of the host's log reading: Cabrillo and ADIF fixtures written for
// these tests, bad lines and records, files that are no log, and the five
// 2026 logs inside the project.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bands.h"
#include "country.h"
#include "logfile.h"
#include "support/hostlog_files.h"

namespace rdxc::host {
namespace {

// ---------------------------------------------------------------- logs

void ExpectQso(const LogQso& actual, const LogQso& expected) {
  SCOPED_TRACE("line " + std::to_string(expected.line));
  EXPECT_EQ(actual.line, expected.line);
  EXPECT_EQ(actual.call, expected.call);
  EXPECT_EQ(actual.band, expected.band);
  EXPECT_EQ(actual.mode, expected.mode);
  EXPECT_EQ(actual.sentExchange, expected.sentExchange);
  EXPECT_EQ(actual.receivedExchange, expected.receivedExchange);
  EXPECT_EQ(actual.date, expected.date);
  EXPECT_EQ(actual.time, expected.time);
  EXPECT_DOUBLE_EQ(actual.khz, expected.khz);
}

TEST(ReadLogFile, CabrilloKeepsGoodQsosAndReportsEachBadLine) {
  const std::string path = kFixtures + "tiny.cbr";
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->format, "cabrillo");
  EXPECT_EQ(log->myCall, "DL1ABC");
  EXPECT_EQ(log->claimedScore, 1234);
  const std::vector<std::string> errors = {
      path + ":7: QSO line has 7 fields, expected at least 10",
      path + ":9: unknown band for frequency 5000 kHz",
      path + ":11: not a Cabrillo line",
      path + ":13: bad time '1299'",
  };
  EXPECT_EQ(log->errors, errors);
  // X-QSO never counts, and nothing after END-OF-LOG is read.
  const std::vector<LogQso> qsos = {
      {6, "UA3ABC", "14", "CW", "599 0001", "599 MA", "2026-03-21", "1200", 14002},
      {8, "RA9CX", "7", "CW", "599 0003", "599 NS", "2026-03-21", "1203", 7000},
      {10, "9A2EU", "21", "PH", "59 0005", "59 0216", "2026-03-21", "1210", 21200},
      {14, "IT9/DK6XZ", "28", "RY", "599 0008", "599 0100", "2026-03-22", "0001", 28000},
  };
  ASSERT_EQ(log->qsos.size(), qsos.size());
  for (std::size_t i = 0; i < qsos.size(); ++i) ExpectQso(log->qsos[i], qsos[i]);
}

TEST(ReadLogFile, AdifReadsFieldsByLengthAndReportsTheBadRecord) {
  const std::string path = kFixtures + "tiny.adi";
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->format, "adif");
  EXPECT_EQ(log->myCall, "DL1ABC");
  EXPECT_FALSE(log->claimedScore);
  EXPECT_EQ(log->errors, std::vector<std::string>{path + ":8: unknown band '60m'"});
  // The second record's COMMENT holds '<' and '>', which its length steps over.
  const std::vector<LogQso> qsos = {
      {4, "UA3ABC", "14", "CW", "599 001", "599 MA", "2026-03-21", "1200", 14012},
      {6, "RA9CX", "7", "PH", "59 002", "59 NS", "2026-03-21", "1230", 7015},
      {9, "9A2EU", "28", "RY", "", "599 0216", "2026-03-22", "0010", 28000},
  };
  ASSERT_EQ(log->qsos.size(), qsos.size());
  for (std::size_t i = 0; i < qsos.size(); ++i) ExpectQso(log->qsos[i], qsos[i]);
}

struct FormatCase {
  const char* name;
  const char* fileName;
  const char* text;
  const char* format;
  std::size_t qsos;
};

const char kCabrilloText[] =
    "START-OF-LOG: 3.0\nCALLSIGN: DL1ABC\n"
    "QSO: 14002 CW 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA\nEND-OF-LOG:\n";
const char kAdifText[] =
    "<CALL:4>W1AW<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>\n";
const char kQsoLinesWithEorText[] =
    "QSO: 14002 CW 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA\n"
    "<CALL:4>W1AW<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>\n";

const FormatCase kFormatCases[] = {
    {"CabrilloContentBeatsAdiName", "log.adi", kCabrilloText, "cabrillo", 1},
    {"AdifContentBeatsLogName", "log.log", kAdifText, "adif", 1},
    {"AdifWithoutHeader", "log.txt", kAdifText, "adif", 1},
    {"CabrilloQsoLinesWithoutStartOfLog", "log.txt",
     "QSO: 14002 CW 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA\n", "cabrillo", 1},
    {"LowerCaseTagsStillCabrillo", "log.cbr",
     "start-of-log: 3.0\nqso: 14002 cw 2026-03-21 1200 dl1abc 599 0001 ua3abc 599 ma\n", "cabrillo", 1},
    {"ByteOrderMarkSkipped", "log.cbr", "\xEF\xBB\xBF" "START-OF-LOG: 3.0\n", "cabrillo", 0},
    {"BothKindsNamedAdiIsAdif", "log.adi", kQsoLinesWithEorText, "adif", 1},
    {"BothKindsNamedLogIsCabrillo", "log.log", kQsoLinesWithEorText, "cabrillo", 1},
    {"AdifHeaderOnly", "log.adif", "Empty log\n<EOH>\n", "adif", 0},
};

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, IsDetected) {
  const FormatCase& c = GetParam();
  const std::string path = WriteTempFile(std::string(c.name) + "-" + c.fileName, c.text);
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->format, c.format);
  EXPECT_EQ(log->qsos.size(), c.qsos);
}

INSTANTIATE_TEST_SUITE_P(Contents, FormatTest, testing::ValuesIn(kFormatCases), CaseName<FormatCase>);

struct BadQsoCase {
  const char* name;
  const char* text;
  const char* error;  // after "FILE"
};

const BadQsoCase kBadQsoCases[] = {
    {"CabrilloTooManyFields",
     "START-OF-LOG: 3.0\nQSO: 14002 CW 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA 0 X\n",
     ":2: QSO line has 12 fields, expected at most 11"},
    {"CabrilloFrequencyNotANumber",
     "START-OF-LOG: 3.0\nQSO: 14O02 CW 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA\n",
     ":2: bad frequency '14O02'"},
    {"CabrilloUnknownMode", "START-OF-LOG: 3.0\nQSO: 14002 XX 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA\n",
     ":2: unknown mode 'XX'"},
    {"CabrilloDateWithoutDashes",
     "START-OF-LOG: 3.0\nQSO: 14002 CW 20260321 1200 DL1ABC 599 0001 UA3ABC 599 MA\n",
     ":2: bad date '20260321'"},
    {"CabrilloBadClaimedScore", "START-OF-LOG: 3.0\nCLAIMED-SCORE: lots\n", ":2: bad claimed score 'lots'"},
    {"AdifNoCall", "<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>\n", ":1: QSO has no CALL"},
    {"AdifNoBandOrFreq", "<CALL:4>W1AW<MODE:2>CW<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>\n",
     ":1: QSO has no BAND or FREQ"},
    {"AdifFreqOutOfBand", "<CALL:4>W1AW<FREQ:5>5.357<MODE:2>CW<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>\n",
     ":1: unknown band for frequency 5357 kHz"},
    {"AdifFreqNotANumber", "<CALL:4>W1AW<FREQ:4>14.x<MODE:2>CW<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>\n",
     ":1: bad FREQ '14.x'"},
    {"AdifNoMode", "<CALL:4>W1AW<BAND:3>20m<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>\n", ":1: QSO has no MODE"},
    {"AdifBadDate", "<CALL:4>W1AW<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20261321<TIME_ON:4>1200<EOR>\n",
     ":1: bad QSO_DATE '20261321'"},
    {"AdifNoTime", "<CALL:4>W1AW<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20260321<EOR>\n", ":1: QSO has no TIME_ON"},
    {"AdifTagWithoutLength", "\n<CALL>W1AW<EOR>\n", ":2: bad tag '<CALL>'"},
    {"AdifRecordWithoutEor", "<CALL:4>W1AW<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20260321<EOR>\n\n<CALL:4>K1AR\n",
     ":1: QSO has no TIME_ON"},
    {"AdifFieldPastTheEnd", "<EOH>\n<CALL:40>W1AW<EOR>\n", ":2: field CALL runs past the end of the file"},
};

class BadQsoTest : public testing::TestWithParam<BadQsoCase> {};

TEST_P(BadQsoTest, IsReportedAndSkipped) {
  const BadQsoCase& c = GetParam();
  const std::string path = WriteTempFile(std::string(c.name) + ".txt", c.text);
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_TRUE(log->qsos.empty());
  ASSERT_FALSE(log->errors.empty());
  EXPECT_EQ(log->errors.front(), path + c.error);
}

INSTANTIATE_TEST_SUITE_P(Lines, BadQsoTest, testing::ValuesIn(kBadQsoCases), CaseName<BadQsoCase>);

TEST(ReadLogFile, AdifRecordCutOffAtTheEndIsReported) {
  const std::string path = WriteTempFile(
      "cut.adi", "<CALL:4>W1AW<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>\n<CALL:4>K1AR\n");
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->qsos.size(), 1u);
  EXPECT_EQ(log->errors, std::vector<std::string>{path + ":2: QSO has no <EOR>"});
}

TEST(ReadLogFile, MissingFileIsFatal) {
  const std::string path = kFixtures + "no-such-log.cbr";
  std::string fatal;
  EXPECT_FALSE(ReadLogFile(path, &fatal));
  EXPECT_EQ(fatal, path + ": cannot open: No such file or directory");
  const std::string folder = kFixtures + ".";
  EXPECT_FALSE(ReadLogFile(folder, &fatal));
  EXPECT_EQ(fatal, folder + ": cannot open: Is a directory");
}

TEST(ReadLogFile, FilesThatAreNoLogAreFatal) {
  const std::pair<const char*, std::string> files[] = {
      {"empty.log", ""},
      {"prose.log", "Dear contest committee,\nplease find my log attached.\n"},
      {"cty.adi", "Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL;\n"},
      {"binary.cbr", std::string("QSO: \0\x01\x02<EOR>", 12)},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    const std::string path = WriteTempFile(name, text);
    std::string fatal;
    EXPECT_FALSE(ReadLogFile(path, &fatal));
    EXPECT_EQ(fatal, path + ": not a Cabrillo or ADIF log");
  }
}

// ---------------------------------------------------------------- the 2026 logs

struct RealLogCase {
  const char* name;
  const char* file;
  const char* myCall;
  std::size_t qsos;
  const char* mode;
};

const RealLogCase kRealLogCases[] = {
    {"NineA2EU", "9A2EU.log", "9A2EU", 524, "CW"},   {"FourX6FB", "4X6FB.log", "4X6FB", 145, "CW"},
    {"FourZ4UO", "4Z4UO.log", "4Z4UO", 81, "CW"},    {"BG5BAA", "BG5BAA.log", "BG5BAA", 68, "PH"},
    {"NineA1BN", "9A1BN.log", "9A1BN", 17, "PH"},
};

class RealLogTest : public testing::TestWithParam<RealLogCase> {
 protected:
  void SetUp() override {
    path_ = kRealLogs + "/" + GetParam().file;
  }
  std::string path_;
};

TEST_P(RealLogTest, ReadsEveryQsoWithoutAnError) {
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path_, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->format, "cabrillo");
  EXPECT_EQ(log->myCall, GetParam().myCall);
  EXPECT_FALSE(log->claimedScore);
  EXPECT_EQ(log->errors, std::vector<std::string>{});
  ASSERT_EQ(log->qsos.size(), GetParam().qsos);
  const std::set<std::string> bands = {"1.8", "3.5", "7", "14", "21", "28"};
  for (const LogQso& qso : log->qsos) {
    SCOPED_TRACE(qso.line);
    EXPECT_EQ(bands.count(qso.band), 1u) << qso.band;
    EXPECT_EQ(qso.mode, GetParam().mode);
    EXPECT_EQ(qso.date.substr(0, 8), "2026-03-");
    EXPECT_EQ(qso.receivedExchange.find(' '), qso.receivedExchange.rfind(' '));
  }
}

TEST_P(RealLogTest, EveryOblastSenderResolvesToRussia) {
  if (!fs::exists(DefaultCtyPath())) GTEST_SKIP() << DefaultCtyPath() << " is not installed";
  std::string error;
  const std::optional<CountryFile> countries = CountryFile::Load(DefaultCtyPath(), &error);
  ASSERT_TRUE(countries) << error;
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path_, &fatal);
  ASSERT_TRUE(log) << fatal;
  const std::set<std::string> russia = {"UA1", "UA2", "UA9"};
  for (const LogQso& qso : log->qsos) {
    SCOPED_TRACE(qso.call);
    const Resolution r = countries->Resolve(qso.call);
    ASSERT_TRUE(r.found);
    const std::string exchange = qso.receivedExchange.substr(qso.receivedExchange.rfind(' ') + 1);
    const bool sentOblast = exchange.size() == 2 && std::isalpha(static_cast<unsigned char>(exchange[0]));
    EXPECT_EQ(russia.count(r.dxccPrefix) == 1, sentOblast) << r.dxccPrefix << " " << exchange;
  }
}

INSTANTIATE_TEST_SUITE_P(Rdxc2026, RealLogTest, testing::ValuesIn(kRealLogCases), CaseName<RealLogCase>);

TEST(RealLogs, FirstQsoOf9A2EUReadsInFull) {
  const std::string path = kRealLogs + "/9A2EU.log";
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  ASSERT_FALSE(log->qsos.empty());
  ExpectQso(log->qsos.front(), {13, "3B8XF", "14", "CW", "599 0001", "599 0365", "2026-03-21", "1755", 14002});
}

TEST(RealLogs, BandEdgeFrequenciesOf4Z4UOFindTheirBands) {
  const std::string path = kRealLogs + "/4Z4UO.log";
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  std::set<std::pair<double, std::string>> seen;
  for (const LogQso& qso : log->qsos) seen.emplace(qso.khz, qso.band);
  const std::set<std::pair<double, std::string>> expected = {
      {7000, "7"}, {14000, "14"}, {21000, "21"}, {28000, "28"}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace rdxc::host
