// Scoring core: duplicates, QSO points, multipliers and the band statistics,
// driven the way the plug-in drives them: fill the record, hand it to the
// contest, count or try its QSO.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "contest.h"
#include "multipliers.h"
#include "rdxc.h"
#include "scoring.h"
#include "statistics.h"

namespace rdxc {
namespace {

// The worked station and the QSO. The defaults are a plain European QSO that
// brings no oblast: own DL/EU against F/EU, 3 points.
struct Qso {
  std::string call = "F5ABC";
  std::string band = "14";
  std::string mode = "CW";
  std::string exchange = "599";
  std::string mainPrefix = "F";
  std::string dxcc = "F";
  std::string continent = "EU";
  std::string myDxcc = "DL";
  std::string myContinent = "EU";
};

using RowFigures = std::tuple<std::string, int64_t, int64_t, int64_t, int64_t>;

// Everything a counting call may change, for "nothing changed" checks.
struct Snapshot {
  std::size_t qsos;
  std::vector<RowFigures> rows;
  std::vector<std::string> oblastKeys, dxccKeys, mainPrefixKeys;
  bool operator==(const Snapshot&) const = default;
};

// One open contest, driven the way the entry points drive it: the host's
// record filled and taken in, then its QSO counted or tried. hookRuns counts
// the times the contest moved its observers to a QSO's band.
class TestContest : private ContestObserver {
 public:
  TestContest() { contest_.AddObserver(this); }
  ~TestContest() { contest_.RemoveObserver(this); }
  TestContest(const TestContest&) = delete;
  TestContest& operator=(const TestContest&) = delete;

  void Load(const Qso& q) {
    WriteSlot(record.CallSign, q.call);
    WriteSlot(record.DigiBand, q.band);
    WriteSlot(record.QSOMode, q.mode);
    WriteSlot(record.QSOReportRecived, q.exchange);
    WriteSlot(record.MainPrefix, q.mainPrefix);
    WriteSlot(record.DXCCPrefix, q.dxcc);
    WriteSlot(record.Continent, q.continent);
    WriteSlot(record.MyDXCCPrefix, q.myDxcc);
    WriteSlot(record.MyContinent, q.myContinent);
    contest_.TakeRecord(record);
  }
  int32_t Count(const Qso& q) {
    Load(q);
    return contest_.AddQso();
  }
  int32_t Try(const Qso& q) {
    Load(q);
    return contest_.TryQso();
  }
  // Empties the scoring state, as a recount starts by doing.
  void Clear() { contest_.StartRecount(); }

  // The band's row, or nullptr when no QSO was counted on it.
  const TStatistic* Row(const std::string& band) const {
    for (const TStatistic& row : scoring.StatList().rows())
      if (row.Band == band) return &row;
    return nullptr;
  }
  int64_t Oblasts(const std::string& band) const { return Row(band) ? Row(band)->OblastCount : -1; }
  int64_t Dxcc(const std::string& band) const { return Row(band) ? Row(band)->DxccCount : -1; }

  Snapshot Snap() const {
    Snapshot s{scoring.QsoList().size(), {}, scoring.OblastKeys().keys(), scoring.DxccKeys().keys(),
               scoring.MainPrefixKeys().keys()};
    for (const TStatistic& r : scoring.StatList().rows())
      s.rows.emplace_back(r.Band, r.QsoCount, r.Points, r.OblastCount, r.DxccCount);
    return s;
  }

  TContestData record{};

 private:
  void bandFollowed(int) override { ++hookRuns; }
  Contest contest_{record, OblastDirectory{}};

 public:
  const Scoring& scoring = contest_.scoring();
  int hookRuns = 0;
};

using Keys = std::vector<std::string>;

// ---------------------------------------------------------------- points

struct PointsCase {
  const char* name;
  std::string myDxcc, myContinent, dxcc, continent;
  int32_t points;
};

const PointsCase kPointsCases[] = {
    {"OutsideRussiaWorksUA9", "DL", "EU", "UA9", "AS", 10},
    {"LowerCaseRussianPrefixWithTrailingSpaceStillGivesTen", "DL", "EU", "ua1 ", "EU", 10},
    {"ControlCharactersAroundRussianPrefixAreTrimmed", "DL", "EU", "\tUA9\r\n", "AS", 10},
    {"EmptyOwnPrefixIsOutsideRussia", "", "EU", "UA9", "AS", 10},
    {"ValueWithColonsIsFoundAsSubstring", "DL", "EU", "UA1:UA2", "AS", 10},
    {"UA1WorksUA1", "UA1", "EU", "UA1", "EU", 2},
    {"UA2WorksUA1", "UA2", "EU", "UA1", "EU", 2},
    {"EuropeanRussiaPairIgnoresContinent", "UA2", "EU", "UA1", "AS", 2},
    {"EuropeanRussiaPairIgnoresCaseAndSpaces", " ua2", "EU", "Ua1 ", "AS", 2},
    {"UA9WorksUA9IsSameEntity", "UA9", "AS", "UA9", "AS", 2},
    {"LowerCaseOwnUA9IsStillRussianSoSameEntity", "ua9", "EU", "UA9", "AS", 2},
    {"SameEntity", "DL", "EU", "DL", "EU", 2},
    {"SameEntityIgnoresCase", "DL", "EU", "dl", "NA", 2},
    {"BothPrefixesEmptyAreSameEntity", "", "EU", "", "AS", 2},
    {"SameContinent", "DL", "EU", "F", "EU", 3},
    {"UA1WorksEuropean", "UA1", "EU", "DL", "EU", 3},
    {"TrailingSpaceMakesEntitiesDiffer", "DL", "EU", "DL ", "EU", 3},
    {"ContinentIgnoresCase", "DL", "eu", "F", "EU", 3},
    {"UA1WorksUA9OnSameContinent", "UA1", "EU", "UA9", "EU", 3},
    {"UA9WorksUA1OnSameContinent", "UA9", "EU", "UA1", "EU", 3},
    {"PartOfAListEntryIsNotRussian", "DL", "EU", "UA", "EU", 3},
    {"UA9WorksUA1", "UA9", "AS", "UA1", "EU", 5},
    {"UA1WorksUA9", "UA1", "EU", "UA9", "AS", 5},
    {"OtherContinent", "DL", "EU", "W", "NA", 5},
    {"TrailingSpaceMakesContinentsDiffer", "DL", "EU", "F", "EU ", 5},
};

TEST(QsoPoints, TrialAndCountingCallAgreeWithTheRule) {
  for (const PointsCase& c : kPointsCases) {
    SCOPED_TRACE(c.name);
    TestContest contest;
    const Qso q{.dxcc = c.dxcc, .continent = c.continent, .myDxcc = c.myDxcc, .myContinent = c.myContinent};
    EXPECT_EQ(contest.Try(q), c.points);
    EXPECT_EQ(contest.Count(q), c.points);
    ASSERT_NE(contest.Row("14"), nullptr);
    EXPECT_EQ(contest.Row("14")->Points, c.points);
  }
}

// ---------------------------------------------------------------- duplicates

struct DuplicateCase {
  const char* name;
  Qso first, second;
  bool duplicate;
};

const DuplicateCase kDuplicateCases[] = {
    {"SameCallBandAndMode", {.call = "UA1ABC"}, {.call = "UA1ABC"}, true},
    {"DuplicateIgnoresExchangeAndPrefixes",
     {.call = "UA1ABC"},
     {.call = "UA1ABC", .exchange = "59 MA", .mainPrefix = "IT9", .dxcc = "UA9"},
     true},
    {"OtherModeIsNew", {.call = "UA1ABC", .mode = "CW"}, {.call = "UA1ABC", .mode = "SSB"}, false},
    {"OtherBandIsNew", {.call = "UA1ABC", .band = "14"}, {.call = "UA1ABC", .band = "7"}, false},
    {"CallCaseDiffers", {.call = "UA1ABC"}, {.call = "ua1abc"}, false},
    {"ModeCaseDiffers", {.call = "UA1ABC", .mode = "CW"}, {.call = "UA1ABC", .mode = "cw"}, false},
    {"BandTextsAreNotNumbers", {.call = "UA1ABC", .band = "14"}, {.call = "UA1ABC", .band = "14.0"}, false},
    {"TrailingSpaceInBandDiffers", {.call = "UA1ABC", .band = "14"}, {.call = "UA1ABC", .band = "14 "}, false},
    {"TextsMovedBetweenFieldsDiffer",
     {.call = "UA1", .band = "14", .mode = "CW"},
     {.call = "UA11", .band = "4", .mode = "CW"},
     false},
    {"EmptyTextsAreOrdinaryValues", {.call = "", .band = "", .mode = ""}, {.call = "", .band = "", .mode = ""}, true},
};

TEST(Duplicates, SecondQsoIsDuplicateOnlyWhenCallBandAndModeMatchExactly) {
  for (const DuplicateCase& c : kDuplicateCases) {
    SCOPED_TRACE(c.name);
    TestContest contest;
    ASSERT_GT(contest.Count(c.first), 0);
    const Snapshot before = contest.Snap();
    EXPECT_EQ(contest.Try(c.second) == -1, c.duplicate);
    EXPECT_EQ(contest.Snap(), before);
    EXPECT_EQ(contest.Count(c.second) == -1, c.duplicate);
  }
}

TEST(Duplicates, EveryCountedQsoIsFoundAmongOtherQsosOfItsCall) {
  // Several QSOs of one call, interleaved with calls sorting before and after.
  const std::vector<Qso> log = {
      {.call = "UA1ABC", .band = "14", .mode = "CW"}, {.call = "A", .band = "14", .mode = "CW"},
      {.call = "UA1ABC", .band = "7", .mode = "CW"},  {.call = "ZZ9", .band = "14", .mode = "CW"},
      {.call = "UA1ABC", .band = "14", .mode = "SSB"}, {.call = "A", .band = "7", .mode = "CW"},
      {.call = "UA1ABD", .band = "14", .mode = "CW"}, {.call = "A", .band = "14", .mode = "SSB"},
  };
  TestContest contest;
  for (const Qso& q : log) ASSERT_GT(contest.Count(q), 0) << q.call << " " << q.band << " " << q.mode;
  EXPECT_EQ(contest.scoring.QsoList().size(), log.size());
  for (const Qso& q : log) {
    SCOPED_TRACE(q.call + " " + q.band + " " + q.mode);
    EXPECT_EQ(contest.Try(q), -1);
    EXPECT_EQ(contest.Count(q), -1);
  }
  EXPECT_EQ(contest.scoring.QsoList().size(), log.size());
}

TEST(Duplicates, TrialCallChangesNothing) {
  TestContest contest;
  const Qso q{.call = "UA1ABC", .exchange = "599 MA", .dxcc = "UA1"};
  EXPECT_EQ(contest.Try(q), 10);
  EXPECT_EQ(contest.Snap(), (Snapshot{0, {}, {}, {}, {}}));
  EXPECT_EQ(contest.hookRuns, 0);
  // Not remembered either: counting it afterwards is its first sight.
  EXPECT_EQ(contest.Count(q), 10);
  EXPECT_EQ(contest.Snap(), (Snapshot{1, {{"14", 1, 10, 1, 1}}, {"14|MA|"}, {"14|UA1|"}, {}}));
  EXPECT_EQ(contest.hookRuns, 1);
}

TEST(Duplicates, CountedDuplicateAddsNothingAndSkipsTheHook) {
  TestContest contest;
  const Qso q{.call = "IT9ABC", .exchange = "59 MO", .mainPrefix = "IT9", .dxcc = "I"};
  ASSERT_EQ(contest.Count(q), 3);
  ASSERT_EQ(contest.hookRuns, 1);
  const Snapshot before = contest.Snap();
  // The repeat brings what would otherwise be new oblast and DXCC keys.
  Qso repeat = q;
  repeat.exchange = "59 MA";
  repeat.mainPrefix = "DL";
  repeat.dxcc = "DL";
  EXPECT_EQ(contest.Count(repeat), -1);
  EXPECT_EQ(contest.Snap(), before);
  EXPECT_EQ(contest.hookRuns, 1);
}

TEST(Scoring, ClearForgetsEverything) {
  TestContest contest;
  const Qso q{.exchange = "59 MA"};
  ASSERT_EQ(contest.Count(q), 3);
  contest.Clear();
  EXPECT_EQ(contest.Snap(), (Snapshot{0, {}, {}, {}, {}}));
  EXPECT_EQ(contest.Count(q), 3);
  EXPECT_EQ(contest.Snap(), (Snapshot{1, {{"14", 1, 3, 1, 1}}, {"14|MA|"}, {"14|F|"}, {}}));
}

// ---------------------------------------------------------------- oblasts

struct ExchangeCase {
  const char* name;
  std::string band;
  std::string exchange;
  std::string code;  // empty: no oblast
};

const ExchangeCase kExchangeCases[] = {
    {"LowerCaseCodeIsUpperCased", "14", "59 mo", "MO"},
    {"TrailingSpacesAreTrimmed", "7", "599 MA  ", "MA"},
    {"TrailingLineBreakIsTrimmed", "3.5", "599 MA\r\n", "MA"},
    {"CodeNeedNotBeSeparated", "28", "59MA", "MA"},
    {"MixedCaseCode", "1.8", "59 mA", "MA"},
    {"LowerCaseEndsOfTheAlphabet", "14", "59 az", "AZ"},
    {"ExactlyTwoLetters", "21", "MA", "MA"},
    {"LastTwoOfThreeLetters", "14", "ABC", "BC"},
    {"OddBandTextKeptInKey", "14.0 ", "59 MA", "MA"},
    {"CodeMustEndTheText", "14", "MA 59", ""},
    {"SpaceBeforeSingleLetter", "14", "59 M", ""},
    {"SingleLetter", "14", "M", ""},
    {"DigitInLastPlace", "14", "599 M1", ""},
    {"CharacterJustBelowA", "14", "59 M@", ""},
    {"CharacterJustAboveZ", "14", "59 M[", ""},
    {"CyrillicLettersAreNotAToZ", "14", "59 \xD0\x9C\xD0\x9E", ""},
    {"EmptyExchange", "14", "", ""},
    {"OnlySpaces", "14", "   ", ""},
};

TEST(Oblasts, ExchangeYieldsCodeOfItsLastTwoLetters) {
  for (const ExchangeCase& c : kExchangeCases) {
    SCOPED_TRACE(c.name);
    TestContest contest;
    ASSERT_GT(contest.Count({.band = c.band, .exchange = c.exchange}), 0);
    const bool counts = !c.code.empty();
    EXPECT_EQ(contest.Oblasts(c.band), counts ? 1 : 0);
    EXPECT_EQ(contest.scoring.OblastKeys().keys(), counts ? Keys{c.band + "|" + c.code + "|"} : Keys{});
  }
}

TEST(Oblasts, CountOncePerBand) {
  TestContest contest;
  contest.Count({.call = "UA3A", .band = "14", .exchange = "59 MA"});
  contest.Count({.call = "UA3B", .band = "14", .exchange = "599ma"});
  contest.Count({.call = "UA3C", .band = "7", .exchange = "59 MA"});
  contest.Count({.call = "UA3D", .band = "14", .exchange = "59 MO"});
  EXPECT_EQ(contest.Oblasts("14"), 2);
  EXPECT_EQ(contest.Oblasts("7"), 1);
  EXPECT_EQ(contest.scoring.OblastKeys().keys(), (Keys{"14|MA|", "7|MA|", "14|MO|"}));
}

TEST(Oblasts, KeysIgnoreLetterCaseOfTheBand) {
  // Two rows (band texts differ byte for byte) but one key.
  TestContest contest;
  contest.Count({.call = "UA3A", .band = "2m", .exchange = "59 MA"});
  contest.Count({.call = "UA3B", .band = "2M", .exchange = "59 MA"});
  contest.Count({.call = "UA3C", .band = "6M", .exchange = "59 MO"});
  contest.Count({.call = "UA3D", .band = "6m", .exchange = "59 MO"});
  EXPECT_EQ(contest.Oblasts("2m"), 1);
  EXPECT_EQ(contest.Oblasts("2M"), 0);
  EXPECT_EQ(contest.Oblasts("6M"), 1);
  EXPECT_EQ(contest.Oblasts("6m"), 0);
  EXPECT_EQ(contest.scoring.OblastKeys().keys(), (Keys{"2m|MA|", "6M|MO|"}));
}

// ---------------------------------------------------------------- DXCC

TEST(Dxcc, KeysIgnoreLetterCaseButNotSpaces) {
  TestContest contest;
  contest.Count({.call = "DL1A", .mainPrefix = "DL", .dxcc = "dl"});
  contest.Count({.call = "DL1B", .mainPrefix = "DL", .dxcc = "DL"});
  EXPECT_EQ(contest.Dxcc("14"), 1);
  contest.Count({.call = "DL1E", .band = "7", .mainPrefix = "DL", .dxcc = "Dl"});
  contest.Count({.call = "DL1F", .band = "7", .mainPrefix = "DL", .dxcc = "dL"});
  EXPECT_EQ(contest.Dxcc("7"), 1);
  contest.Count({.call = "DL1C", .mainPrefix = "DL", .dxcc = "DL "});
  EXPECT_EQ(contest.Dxcc("14"), 2);
  EXPECT_EQ(contest.scoring.DxccKeys().keys(), (Keys{"14|dl|", "7|Dl|", "14|DL |"}));
}

TEST(Dxcc, EmptyPrefixCountsOncePerBand) {
  TestContest contest;
  contest.Count({.call = "X1", .mainPrefix = "", .dxcc = ""});
  contest.Count({.call = "X2", .mainPrefix = "", .dxcc = ""});
  EXPECT_EQ(contest.Dxcc("14"), 1);
  EXPECT_EQ(contest.scoring.DxccKeys().keys(), Keys{"14||"});
}

struct MainPrefixCase {
  const char* name;
  std::string mainPrefix;
  bool mainBranch;
};

const MainPrefixCase kMainPrefixCases[] = {
    {"IT9", "IT9", true},
    {"4U1V", "4U1V", true},
    {"JW/B", "JW/B", true},
    {"TA1", "TA1", true},
    {"Z6", "Z6", true},
    {"ListTestIsASubstringSearch", "IT9:4U1V", true},
    {"LowerCaseIsNotInTheList", "it9", false},
    {"NotTrimmed", "IT9 ", false},
    {"TailOfAnEntryIsNotAnEntry", "T9", false},
    {"Empty", "", false},
};

TEST(Dxcc, MainPrefixEntitiesCountByMainPrefix) {
  for (const MainPrefixCase& c : kMainPrefixCases) {
    SCOPED_TRACE(c.name);
    TestContest contest;
    contest.Count({.call = "X1ABC", .mainPrefix = c.mainPrefix, .dxcc = "I"});
    EXPECT_EQ(contest.Dxcc("14"), 1);
    EXPECT_EQ(contest.scoring.MainPrefixKeys().keys(), c.mainBranch ? Keys{"14|" + c.mainPrefix + "|"} : Keys{});
    EXPECT_EQ(contest.scoring.DxccKeys().keys(), c.mainBranch ? Keys{} : Keys{"14|I|"});
  }
}

TEST(Dxcc, MainPrefixKeysAndDxccKeysAreSeparate) {
  TestContest contest;
  contest.Count({.call = "IT9AAA", .mainPrefix = "IT9", .dxcc = "I"});
  EXPECT_EQ(contest.Dxcc("14"), 1);
  EXPECT_TRUE(contest.scoring.DxccKeys().keys().empty());
  // Same DXCC prefix, main prefix outside the list: a new multiplier.
  contest.Count({.call = "I1BBB", .mainPrefix = "I", .dxcc = "I"});
  EXPECT_EQ(contest.Dxcc("14"), 2);
  contest.Count({.call = "IT9CCC", .mainPrefix = "IT9", .dxcc = "I"});
  contest.Count({.call = "I2DDD", .mainPrefix = "I", .dxcc = "I"});
  EXPECT_EQ(contest.Dxcc("14"), 2);
  EXPECT_EQ(contest.scoring.MainPrefixKeys().keys(), Keys{"14|IT9|"});
  EXPECT_EQ(contest.scoring.DxccKeys().keys(), Keys{"14|I|"});
}

TEST(Dxcc, MaritimeMobileRecordsKeyWithoutCounting) {
  TestContest contest;
  contest.Count({.call = "DL1ABC/MM", .mainPrefix = "DL", .dxcc = "DL"});
  EXPECT_EQ(contest.Dxcc("14"), 0);
  EXPECT_EQ(contest.scoring.DxccKeys().keys(), Keys{"14|DL|"});
  // The recorded key blocks every later QSO with it on that band...
  contest.Count({.call = "DL2XYZ", .mainPrefix = "DL", .dxcc = "DL"});
  EXPECT_EQ(contest.Dxcc("14"), 0);
  // ...but not on another band.
  contest.Count({.call = "DL2XYZ", .band = "7", .mainPrefix = "DL", .dxcc = "DL"});
  EXPECT_EQ(contest.Dxcc("7"), 1);
}

TEST(Dxcc, MaritimeMobileRuleIsUpperCaseAndDxccBranchOnly) {
  TestContest lower;
  lower.Count({.call = "DL1ABC/mm", .mainPrefix = "DL", .dxcc = "DL"});
  EXPECT_EQ(lower.Dxcc("14"), 1);

  TestContest mobile;
  mobile.Count({.call = "DL1ABC/M", .mainPrefix = "DL", .dxcc = "DL"});
  EXPECT_EQ(mobile.Dxcc("14"), 1);

  TestContest mainBranch;
  mainBranch.Count({.call = "IT9ABC/MM", .mainPrefix = "IT9", .dxcc = "I"});
  EXPECT_EQ(mainBranch.Dxcc("14"), 1);
  EXPECT_EQ(mainBranch.scoring.MainPrefixKeys().keys(), Keys{"14|IT9|"});
}

// ---------------------------------------------------------------- statistics

using Figures = std::array<int64_t, 4>;

TEST(Statistics, FirstQsoCreatesTheRowAndLaterOnesAddToIt) {
  TestContest contest;
  contest.Count({.call = "F5A", .exchange = "59 MA"});  // 3 points
  ASSERT_EQ(contest.scoring.StatList().rows().size(), 1u);
  EXPECT_EQ(contest.Snap().rows, (std::vector<RowFigures>{{"14", 1, 3, 1, 1}}));
  contest.Count({.call = "W1A", .exchange = "59 MO", .mainPrefix = "K", .dxcc = "K", .continent = "NA"});
  EXPECT_EQ(contest.Snap().rows, (std::vector<RowFigures>{{"14", 2, 8, 2, 2}}));
  const StatisticsView view = ShowStatistics(contest.scoring.StatList());
  EXPECT_EQ(view.bandRows[3], (Figures{2, 8, 2, 2}));
  EXPECT_EQ(view.total, (Figures{2, 8, 2, 2}));
  EXPECT_EQ(view.scoreLine, "Score: 8*(2+2)=32");
}

struct GridBandCase {
  const char* band;
  std::size_t line;  // bandRows index, grid row - 1
};

const GridBandCase kGridBandCases[] = {{"1.8", 0}, {"3.5", 1}, {"7", 2}, {"14", 3}, {"21", 4}, {"28", 5}};

TEST(Statistics, ContestBandsFillTheirOwnGridRowOnly) {
  for (const GridBandCase& c : kGridBandCases) {
    SCOPED_TRACE(c.band);
    TestContest contest;
    contest.Count({.band = c.band, .exchange = "59 MA"});
    const StatisticsView view = ShowStatistics(contest.scoring.StatList());
    for (std::size_t line = 0; line < view.bandRows.size(); ++line)
      EXPECT_EQ(view.bandRows[line].has_value(), line == c.line) << "line " << line;
    EXPECT_EQ(view.bandRows[c.line], (Figures{1, 3, 1, 1}));
    EXPECT_EQ(view.total, (Figures{1, 3, 1, 1}));
  }
}

TEST(Statistics, OtherBandTextsCountInTotalsWithoutAGridRow) {
  const std::vector<std::string> offGrid = {"10", "18", "24", "7.0", "1.8 ", "14.0", "", "144"};
  TestContest contest;
  int n = 0;
  for (const std::string& band : offGrid)
    contest.Count({.call = "F5X" + std::to_string(n++), .band = band, .exchange = "59 MA"});
  EXPECT_EQ(contest.scoring.StatList().rows().size(), offGrid.size());
  const StatisticsView view = ShowStatistics(contest.scoring.StatList());
  for (const auto& line : view.bandRows) EXPECT_FALSE(line.has_value());
  const int64_t k = static_cast<int64_t>(offGrid.size());
  EXPECT_EQ(view.total, (Figures{k, 3 * k, k, k}));
  EXPECT_EQ(view.scoreLine, "Score: 24*(8+8)=384");

  // "7" and "1.8" are rows of their own beside "7.0" and "1.8 ".
  contest.Count({.call = "F5Y", .band = "7", .exchange = "599"});
  contest.Count({.call = "F5Z", .band = "1.8", .mainPrefix = "DL", .dxcc = "DL"});
  const StatisticsView more = ShowStatistics(contest.scoring.StatList());
  EXPECT_EQ(more.bandRows[2], (Figures{1, 3, 0, 1}));
  EXPECT_EQ(more.bandRows[0], (Figures{1, 2, 0, 1}));
  EXPECT_EQ(contest.scoring.StatList().rows().size(), offGrid.size() + 2);
}

TEST(Statistics, EmptyListGivesZeros) {
  const StatisticsView view = ShowStatistics(StatList{});
  for (const auto& line : view.bandRows) EXPECT_FALSE(line.has_value());
  EXPECT_EQ(view.total, (Figures{0, 0, 0, 0}));
  EXPECT_EQ(view.scoreLine, "Score: 0*(0+0)=0");
}

TEST(Statistics, ScoreMultipliesTotalPointsByAllMultipliers) {
  // 24 QSOs of 5 points on two bands, 5 oblast keys and 7 DXCC keys in all;
  // the same oblast on both bands counts on each.
  const std::vector<std::string> codes = {"MA", "MA", "MO", "SP", "LO"};
  TestContest contest;
  for (int i = 0; i < 24; ++i) {
    const std::string band = i % 2 ? "7" : "14";
    Qso q{.call = "W" + std::to_string(i), .band = band, .continent = "NA"};
    q.exchange = i < 5 ? "599 " + codes[i] : "599";
    q.dxcc = i < 7 ? "P" + std::to_string(i) : (i % 2 ? "P1" : "P0");
    q.mainPrefix = q.dxcc;
    ASSERT_EQ(contest.Count(q), 5);
  }
  const StatisticsView view = ShowStatistics(contest.scoring.StatList());
  EXPECT_EQ(view.bandRows[3], (Figures{12, 60, 3, 4}));
  EXPECT_EQ(view.bandRows[2], (Figures{12, 60, 2, 3}));
  EXPECT_EQ(view.total, (Figures{24, 120, 5, 7}));
  EXPECT_EQ(view.scoreLine, "Score: 120*(5+7)=1440");
}

TEST(Statistics, ScoreBeyond32BitsIsNotWrapped) {
  // Every QSO a new DXCC multiplier at 5 points: S = 5n * n > 2^31.
  constexpr int64_t n = 30000;
  TestContest contest;
  for (int64_t i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    ASSERT_EQ(contest.Count({.call = "W" + id, .mainPrefix = "P" + id, .dxcc = "P" + id, .continent = "NA"}), 5);
  }
  const StatisticsView view = ShowStatistics(contest.scoring.StatList());
  EXPECT_EQ(view.total, (Figures{n, 5 * n, 0, n}));
  EXPECT_EQ(view.scoreLine, "Score: 150000*(0+30000)=4500000000");
}

TEST(Statistics, TotalsBeyond32BitsAreNotWrapped) {
  StatList rows;
  for (const char* band : {"14", "7"}) {
    TStatistic& row = rows.FindOrCreate(band);
    row.QsoCount = 400'000'000;
    row.Points = 2'000'000'000;
    row.OblastCount = 1'000'000'000;
    row.DxccCount = 1;
  }
  const StatisticsView view = ShowStatistics(rows);
  EXPECT_EQ(view.total, (Figures{800'000'000, 4'000'000'000, 2'000'000'000, 2}));
  EXPECT_EQ(view.scoreLine, "Score: 4000000000*(2000000000+2)=8000000008000000000");
}

// ---------------------------------------------------------------- oblast window look-up

bool PlainWalk(const std::vector<std::string>& keys, const std::string& text) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const std::string& key) { return key.find(text) != std::string::npos; });
}

TEST(OblastKeyList, AnyKeyContainsAgreesWithAWalkOverTheKeys) {
  const std::vector<std::string> bands = {"",     "14",  "1.8", "3.5",  "7",    "28",
                                          "1|4",  "|",   "||",  "a|b|", "14 ", "2m",
                                          "1234567890123456789"};
  const std::string alphabet = "ABM|a";
  std::mt19937 rng(20240501);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto randomText = [&](const std::string& chars, std::size_t minLength, std::size_t maxLength) {
    std::string s(minLength + pick(maxLength - minLength + 1), ' ');
    for (char& c : s) c = chars[pick(chars.size())];
    return s;
  };

  // Every caption of 0 to 2 characters, and random ones of 3 and 4.
  std::vector<std::string> captions = {""};
  for (char a : alphabet) {
    captions.push_back(std::string(1, a));
    for (char b : alphabet) captions.push_back(std::string{a, b});
  }
  for (int i = 0; i < 40; ++i) captions.push_back(randomText(alphabet, 3, 4));

  std::size_t checked = 0, found = 0;
  for (int round = 0; round < 60; ++round) {
    OblastKeyList list;
    const std::size_t keyCount = pick(25);
    for (std::size_t k = 0; k < keyCount; ++k) {
      std::string key = MakeKey(bands[pick(bands.size())], randomText(alphabet, 0, 4));
      if (!list.Contains(key)) list.Append(std::move(key));
    }
    const std::vector<std::string>& keys = list.keys();

    std::vector<std::string> texts;
    for (const std::string& band : bands)
      for (const std::string& caption : captions) texts.push_back(band + "|" + caption + "|");
    for (const std::string& key : keys)
      for (int i = 0; i < 10; ++i) {
        const std::size_t begin = pick(key.size() + 1);
        texts.push_back(key.substr(begin, pick(key.size() - begin + 1)));
      }
    for (int i = 0; i < 300; ++i) texts.push_back(randomText("ABM|a14. ", 0, 20));
    texts.push_back("|");
    for (std::size_t length = 14; length <= 18; ++length) texts.push_back(std::string(length - 1, 'A') + "|");

    for (const std::string& text : texts) {
      const bool expected = PlainWalk(keys, text);
      ASSERT_EQ(list.AnyKeyContains(text), expected) << "text \"" << text << "\" round " << round;
      ++checked;
      found += expected;
    }
    list.Clear();
    EXPECT_TRUE(list.keys().empty());
    EXPECT_FALSE(list.AnyKeyContains("14|MA|"));
    EXPECT_FALSE(list.AnyKeyContains("|"));
    EXPECT_FALSE(list.AnyKeyContains(""));
  }
  // The generated texts must exercise both answers.
  EXPECT_GT(found, checked / 20);
  EXPECT_LT(found, checked - checked / 20);
}

}  // namespace
}  // namespace rdxc
