// Tests of the host's band and mode names and of its country resolution from
// cty.dat: a small excerpt written for these tests, broken files, and the
// installed file when this machine has it.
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
    for (std::string_view mainPrefixEntity : {"IT9", "4U1V", "JW/B", "TA1", "Z6"})
      EXPECT_NE(r.mainPrefix, mainPrefixEntity);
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

}  // namespace
}  // namespace rdxc::host
