// Tests of the host's log reading and country resolution: small fixtures
// written for these tests, the installed cty.dat and the five 2026 logs when
// this machine has them.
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

namespace rdxc::host {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(RDXC_TEST_DATA) + "/hostlog/";
const std::string kRealLogs = RDXC_REAL_LOGS;

// Prints an optional text, "none" when empty, so a table row can expect either.
std::string Show(const std::optional<std::string>& text) { return text ? *text : "none"; }

// Writes text into a fresh file of this test's temporary folder and returns its path.
std::string WriteTempFile(const std::string& name, const std::string& text) {
  const fs::path folder = fs::path(testing::TempDir()) / "hostlog";
  fs::create_directories(folder);
  const fs::path path = folder / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return path.string();
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// ---------------------------------------------------------------- bands

struct KHzCase {
  const char* name;
  double khz;
  const char* band;
};

const KHzCase kKHzCases[] = {
    {"LowerEdgeOf160m", 1800, "1.8"},
    {"UpperEdgeOf160m", 2000, "1.8"},
    {"JustBelow160m", 1799.9, "none"},
    {"DesignatorOf80m", 3500, "3.5"},
    {"UpperEdgeOf80m", 4000, "3.5"},
    {"JustAbove80m", 4000.1, "none"},
    {"SixtyMetresIsNoContestBand", 5357, "none"},
    {"DesignatorOf40mIsItsEdge", 7000, "7"},
    {"UpperEdgeOf40m", 7300, "7"},
    {"JustAbove40m", 7300.5, "none"},
    {"LowerEdgeOf30m", 10100, "10"},
    {"UpperEdgeOf30m", 10150, "10"},
    {"JustBelow30m", 10099, "none"},
    {"DesignatorOf20mIsItsEdge", 14000, "14"},
    {"UpperEdgeOf20m", 14350, "14"},
    {"JustAbove20m", 14351, "none"},
    {"LowerEdgeOf17m", 18068, "18"},
    {"UpperEdgeOf17m", 18168, "18"},
    {"JustBelow17m", 18067, "none"},
    {"DesignatorOf15m", 21000, "21"},
    {"UpperEdgeOf15m", 21450, "21"},
    {"LowerEdgeOf12m", 24890, "24"},
    {"UpperEdgeOf12m", 24990, "24"},
    {"DesignatorOf10m", 28000, "28"},
    {"UpperEdgeOf10m", 29700, "28"},
    {"JustAbove10m", 29701, "none"},
    {"SixMetresIsNoContestBand", 50100, "none"},
    {"Zero", 0, "none"},
    {"Negative", -14000, "none"},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "none"},
};

class BandFromKHzTest : public testing::TestWithParam<KHzCase> {};

TEST_P(BandFromKHzTest, GivesTheContestBand) {
  EXPECT_EQ(Show(BandFromKHz(GetParam().khz)), GetParam().band);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, BandFromKHzTest, testing::ValuesIn(kKHzCases), CaseName<KHzCase>);

struct AdifBandCase {
  const char* name;
  const char* adif;
  const char* band;
};

const AdifBandCase kAdifBandCases[] = {
    {"TopBand", "160m", "1.8"},
    {"CapitalM", "160M", "1.8"},
    {"SurroundingSpaces", " 80m ", "3.5"},
    {"FortyMetres", "40m", "7"},
    {"ThirtyMetres", "30m", "10"},
    {"TwentyMetres", "20m", "14"},
    {"SeventeenMetres", "17m", "18"},
    {"FifteenMetres", "15m", "21"},
    {"TwelveMetres", "12m", "24"},
    {"TenMetres", "10M", "28"},
    {"SixtyMetresIsNoContestBand", "60m", "none"},
    {"SixMetresIsNoContestBand", "6m", "none"},
    {"MegahertzTextIsNoBandName", "14", "none"},
    {"Empty", "", "none"},
};

class BandFromAdifTest : public testing::TestWithParam<AdifBandCase> {};

TEST_P(BandFromAdifTest, GivesTheContestBand) {
  EXPECT_EQ(Show(BandFromAdif(GetParam().adif)), GetParam().band);
}

INSTANTIATE_TEST_SUITE_P(BandNames, BandFromAdifTest, testing::ValuesIn(kAdifBandCases),
                         CaseName<AdifBandCase>);

TEST(BandFromMHz, EdgesSurviveTheConversionFromMegahertz) {
  EXPECT_EQ(Show(BandFromMHz(14.35)), "14");
  EXPECT_EQ(Show(BandFromMHz(18.068)), "18");
  EXPECT_EQ(Show(BandFromMHz(29.7)), "28");
  EXPECT_EQ(Show(BandFromMHz(7.0)), "7");
  EXPECT_EQ(Show(BandFromMHz(14.3501)), "none");
  EXPECT_EQ(Show(BandFromMHz(std::numeric_limits<double>::infinity())), "none");
}

TEST(BandLowerEdgeKHz, IsTheEdgeThatMapsBackToTheBand) {
  for (const char* band : {"1.8", "3.5", "7", "10", "14", "18", "21", "24", "28"}) {
    SCOPED_TRACE(band);
    const std::optional<double> edge = BandLowerEdgeKHz(band);
    ASSERT_TRUE(edge);
    EXPECT_EQ(Show(BandFromKHz(*edge)), band);
  }
  EXPECT_FALSE(BandLowerEdgeKHz("50"));
}

// ---------------------------------------------------------------- modes

TEST(NormaliseMode, GivesOneTextPerMode) {
  for (const char* phone : {"PH", "SSB", "usb", "LSB", "FM", "AM"}) EXPECT_EQ(Show(NormaliseMode(phone)), "PH");
  for (const char* rtty : {"RY", "RTTY", "fsk"}) EXPECT_EQ(Show(NormaliseMode(rtty)), "RY");
  EXPECT_EQ(Show(NormaliseMode(" cw ")), "CW");
  EXPECT_EQ(Show(NormaliseMode("FT8")), "DG");
  EXPECT_EQ(Show(NormaliseMode("DG")), "DG");
  EXPECT_EQ(Show(NormaliseMode("XX")), "none");
  EXPECT_EQ(Show(NormaliseMode("")), "none");
}

// ---------------------------------------------------------------- countries

struct CallCase {
  const char* name;
  const char* call;
  const char* dxcc;
  const char* continent;
  const char* mainPrefix;
  bool found;
};

void ExpectResolution(const CountryFile& countries, const CallCase& c) {
  const Resolution r = countries.Resolve(c.call);
  EXPECT_EQ(r.dxccPrefix, c.dxcc);
  EXPECT_EQ(r.continent, c.continent);
  EXPECT_EQ(r.mainPrefix, c.mainPrefix);
  EXPECT_EQ(r.found, c.found);
  EXPECT_EQ(r.found, !r.entityName.empty());
}

const CallCase kExcerptCases[] = {
    {"PlainGermanCall", "DL1ABC", "DL", "EU", "DL1", true},
    {"CallStartingWithADigit", "9A2EU", "9A", "EU", "9A2", true},
    {"PlainUsCall", "W1AW", "K", "NA", "W1", true},
    {"LowerCaseAndSpaces", " dl1abc ", "DL", "EU", "DL1", true},
    {"EuropeanRussiaIsUA1", "UA3ABC", "UA1", "EU", "UA3A", true},
    {"EuropeanRussiaOneLetterPrefix", "R3ABC", "UA1", "EU", "UA3A", true},
    {"AsiaticRussiaIsUA9", "RA9CX", "UA9", "AS", "UA9C", true},
    {"AsiaticRussiaWithZoneOverrides", "RN0AB", "UA9", "AS", "UA0A", true},
    {"KaliningradIsUA2", "RA2FA", "UA2", "EU", "UA2F", true},
    {"RussianCallWithOnlyOneSuffixLetter", "UA4W", "UA1", "EU", "UA4W", true},
    {"DistrictSuffixMovesAsiaticCallToEurope", "RN0JN/3", "UA1", "EU", "UA3", true},
    {"DistrictSuffixMovesEuropeanCallToAsia", "RK4PA/9", "UA9", "AS", "UA9", true},
    {"DistrictSuffixMovesCallToKaliningrad", "RA3ATX/2", "UA2", "EU", "UA2F", true},
    {"DistrictSuffixOfTheSameDistrict", "RL6M/6", "UA1", "EU", "UA6", true},
    {"ExactCallBeatsItsPrefix", "R9FA", "UA1", "EU", "UA9F", true},
    {"ExactPortableCallBeatsTheMove", "RA9JR/3", "UA1", "EU", "UA3", true},
    {"ExactCallCarriesAContinentOverride", "RA9DX", "UA9", "EU", "UA9D", true},
    {"ExactCallWithEveryOverrideKind", "R0FK", "UA9", "AS", "UA0F", true},
    {"ExactCallWithSuffixBeatsSicily", "IT9AAK/0", "I", "EU", "IT0", true},
    {"SicilyKeyedByItsEntityPrefixInItaly", "IT9ABC", "I", "EU", "IT9", true},
    {"SicilyOtherPrefixStillIT9", "IW9XYZ", "I", "EU", "IT9", true},
    {"MainlandItaly", "IK2ABC", "I", "EU", "IK2", true},
    {"ViennaByExactCallCountsAsAustria", "4U1VIC", "OE", "EU", "4U1V", true},
    {"BearIslandInCapitalsInSvalbard", "JW5RIA", "JW", "EU", "JW/B", true},
    {"SvalbardIsNotBearIsland", "JW7XX", "JW", "EU", "JW7", true},
    {"EuropeanTurkeyInTurkey", "TA1ABC", "TA", "EU", "TA1", true},
    {"AsiaticTurkey", "TA2ABC", "TA", "AS", "TA2", true},
    {"Kosovo", "Z60A", "Z6", "EU", "Z6", true},
    {"PrefixBeforeTheCall", "DL/W1AW", "DL", "EU", "DL", true},
    {"PrefixAfterTheCall", "W1AW/DL", "DL", "EU", "DL", true},
    {"PrefixWithDigitAfterTheCall", "W1AW/KH6", "KH6", "OC", "KH6", true},
    {"PrefixIntoAMainPrefixEntity", "IT9/DK6XZ", "I", "EU", "IT9", true},
    {"PrefixOfAnotherContinent", "EK/DL2JRM", "EK", "AS", "EK", true},
    {"PortableIgnored", "W1AW/P", "K", "NA", "W1", true},
    {"QrpIgnored", "DL1ABC/QRP", "DL", "EU", "DL1", true},
    {"MobileIgnored", "W1AW/M", "K", "NA", "W1", true},
    {"AeronauticalMobileIgnored", "W1AW/AM", "K", "NA", "W1", true},
    {"PrefixAndPortable", "DL/W1AW/P", "DL", "EU", "DL", true},
    {"DistrictSuffixKeepsUsEntity", "W1AW/6", "K", "NA", "W6", true},
    {"DistrictSuffixKeepsSicily", "IT9ABC/0", "I", "EU", "IT9", true},
    {"MaritimeMobileHasNoEntity", "W1AW/MM", "", "", "", false},
    {"UnknownPrefix", "XX1XX", "", "", "XX1", false},
    {"EmptyCall", "", "", "", "", false},
};

class ExcerptResolveTest : public testing::TestWithParam<CallCase> {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    countries_ = CountryFile::Load(kFixtures + "cty-excerpt.dat", &error);
    ASSERT_TRUE(countries_) << error;
  }
  static std::optional<CountryFile> countries_;
};
std::optional<CountryFile> ExcerptResolveTest::countries_;

TEST_P(ExcerptResolveTest, Resolves) {
  ASSERT_TRUE(countries_);
  ExpectResolution(*countries_, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Excerpt, ExcerptResolveTest, testing::ValuesIn(kExcerptCases), CaseName<CallCase>);

TEST(CountryFile, ExcerptHoldsEveryEntityAndNamesThem) {
  std::string error;
  const std::optional<CountryFile> countries = CountryFile::Load(kFixtures + "cty-excerpt.dat", &error);
  ASSERT_TRUE(countries) << error;
  EXPECT_EQ(countries->EntityCount(), 16u);
  EXPECT_EQ(countries->Resolve("RA2FA").entityName, "Kaliningrad");
  EXPECT_EQ(countries->Resolve("DL1ABC").entityName, "Fed. Rep. of Germany");
  const Resolution maritime = countries->Resolve("W1AW/MM");
  EXPECT_TRUE(maritime.maritimeMobile);
  EXPECT_TRUE(maritime.entityName.empty());
  EXPECT_FALSE(countries->Resolve("W1AW").maritimeMobile);
}

// Against the cty.dat that Debian installs; rows that any recent edition agrees on.
const CallCase kInstalledCases[] = {
    {"PlainGermanCall", "DL1ABC", "DL", "EU", "DL1", true},
    {"Croatia", "9A2EU", "9A", "EU", "9A2", true},
    {"Israel", "4X6FB", "4X", "AS", "4X6", true},
    {"China", "BG5BAA", "BY", "AS", "BG5", true},
    {"Mauritius", "3B8XF", "3B8", "AF", "3B8", true},
    {"PlainUsCall", "W1AW", "K", "NA", "W1", true},
    {"EuropeanRussiaIsUA1", "UA3ABC", "UA1", "EU", "UA3A", true},
    {"EuropeanRussiaOneLetterPrefix", "R3ABC", "UA1", "EU", "UA3A", true},
    {"AsiaticRussiaIsUA9", "RA9CX", "UA9", "AS", "UA9C", true},
    {"KaliningradIsUA2", "RA2FA", "UA2", "EU", "UA2F", true},
    {"DistrictSuffixMovesAsiaticCallToEurope", "RN0JN/3", "UA1", "EU", "UA3", true},
    {"DistrictSuffixMovesEuropeanCallToAsia", "RK4PA/9", "UA9", "AS", "UA9", true},
    {"SicilyInItaly", "IT9ABC", "I", "EU", "IT9", true},
    {"PrefixIntoSicily", "IT9/DK6XZ", "I", "EU", "IT9", true},
    {"ViennaByExactCallCountsAsAustria", "4U1VIC", "OE", "EU", "4U1V", true},
    {"BearIslandInSvalbard", "JW5RIA", "JW", "EU", "JW/B", true},
    {"AfricanItalyInItalyByDxccPrefix", "IG9ABC", "I", "AF", "IG9", true},
    {"ShetlandInScotland", "GB3LER", "GM", "EU", "GB3", true},
    {"EuropeanTurkeyInTurkey", "TA1ABC", "TA", "EU", "TA1", true},
    {"Kosovo", "Z60A", "Z6", "EU", "Z6", true},
    {"PrefixBeforeTheCall", "DL/W1AW", "DL", "EU", "DL", true},
    {"PrefixAfterTheCall", "W1AW/DL", "DL", "EU", "DL", true},
    {"PrefixOfAnotherContinent", "EK/DL2JRM", "EK", "AS", "EK", true},
    {"PortableIgnored", "W1AW/P", "K", "NA", "W1", true},
    {"QrpIgnored", "DL1ABC/QRP", "DL", "EU", "DL1", true},
    {"MaritimeMobileHasNoEntity", "W1AW/MM", "", "", "", false},
};

class InstalledResolveTest : public testing::TestWithParam<CallCase> {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(DefaultCtyPath())) return;
    std::string error;
    countries_ = CountryFile::Load(DefaultCtyPath(), &error);
    ASSERT_TRUE(countries_) << error;
  }
  static std::optional<CountryFile> countries_;
};
std::optional<CountryFile> InstalledResolveTest::countries_;

TEST_P(InstalledResolveTest, Resolves) {
  if (!countries_) GTEST_SKIP() << DefaultCtyPath() << " is not installed";
  ExpectResolution(*countries_, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Installed, InstalledResolveTest, testing::ValuesIn(kInstalledCases),
                         CaseName<CallCase>);

TEST(CountryFile, InstalledFileGivesNoOtherEntityAMainPrefixOfTheFive) {
  if (!fs::exists(DefaultCtyPath())) GTEST_SKIP() << DefaultCtyPath() << " is not installed";
  std::string error;
  const std::optional<CountryFile> countries = CountryFile::Load(DefaultCtyPath(), &error);
  ASSERT_TRUE(countries) << error;
  EXPECT_GT(countries->EntityCount(), 340u);
  // A call of Italy, Svalbard or Asiatic Turkey must not pass for Sicily, Bear
  // Island or European Turkey, or the plug-in would count the wrong multiplier.
  for (const char* call : {"IT9AAK/0", "JW7XX", "TA2ABC", "I2ABC", "4U1UN"}) {
    SCOPED_TRACE(call);
    const Resolution r = countries->Resolve(call);
    for (std::string_view mainPrefixEntity : kMainPrefixEntities) EXPECT_NE(r.mainPrefix, mainPrefixEntity);
  }
}

struct BrokenCtyCase {
  const char* name;
  const char* text;
  const char* error;  // after "FILE"
};

const BrokenCtyCase kBrokenCtyCases[] = {
    {"EmptyFile", "", ": no entities"},
    {"PrefixesBeforeAnyHeader", "    DL,DA;\n", ":1: prefixes outside an entity"},
    {"HeaderMissingItsPrefix", "Germany: 14: 28: EU: 51.00: -10.00: -1.0:\n    DL;\n", ":1: bad entity header"},
    {"HeaderWithUnknownContinent", "Germany: 14: 28: XX: 51.00: -10.00: -1.0: DL:\n    DL;\n",
     ":1: bad entity header"},
    {"ListNeverClosed", "Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,DA,\n",
     ":1: entity 'Germany' has no closing ';'"},
    {"NextHeaderBeforeTheClose",
     "Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,DA,\nCroatia: 15: 28: EU: 45.18: -15.30: -1.0: 9A:\n"
     "    9A;\n",
     ":1: entity 'Germany' has no closing ';'"},
    {"UnclosedOverride", "Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,DA(14;\n",
     ":2: bad override in 'DA(14'"},
    {"OverrideWithUnknownContinent", "Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,=DL1ABC{XX};\n",
     ":2: unknown continent in '=DL1ABC{XX}'"},
    {"EntryWithBadCharacters", "Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,D#;\n",
     ":2: bad prefix entry 'D#'"},
};

class BrokenCtyTest : public testing::TestWithParam<BrokenCtyCase> {};

TEST_P(BrokenCtyTest, FailsNamingTheLine) {
  const std::string path = WriteTempFile(std::string(GetParam().name) + ".dat", GetParam().text);
  std::string error;
  EXPECT_FALSE(CountryFile::Load(path, &error));
  EXPECT_EQ(error, path + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenCtyTest, testing::ValuesIn(kBrokenCtyCases), CaseName<BrokenCtyCase>);

TEST(CountryFile, MissingFileFailsWithTheReason) {
  const std::string path = kFixtures + "no-such-cty.dat";
  std::string error;
  EXPECT_FALSE(CountryFile::Load(path, &error));
  EXPECT_EQ(error, path + ": cannot open: No such file or directory");
  const std::string folder = kFixtures + ".";
  EXPECT_FALSE(CountryFile::Load(folder, &error));
  EXPECT_EQ(error, folder + ": cannot open: Is a directory");
}

TEST(CountryFile, WindowsLineEndsRead) {
  const std::string path = WriteTempFile(
      "crlf.dat", "Germany:  14: 28: EU: 51.00: -10.00: -1.0: DL:\r\n    DL,\r\n    DA;\r\n");
  std::string error;
  const std::optional<CountryFile> countries = CountryFile::Load(path, &error);
  ASSERT_TRUE(countries) << error;
  EXPECT_EQ(countries->Resolve("DA1ABC").dxccPrefix, "DL");
}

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
