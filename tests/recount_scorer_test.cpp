// The recount's counting against the plain one: the rows of a log, in call
// order, through ScoreQso one by one must leave exactly the state that the
// recount leaves, on one thread and split into ranges of calls on several.
// The logs are drawn from tables of awkward values, so that every shortcut
// the recount takes (points per prefix and continent, keys as numbers, the
// duplicate check within a call's rows, the merge of the ranges) meets the
// inputs where it could go wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "contest.h"
#include "logrows.h"
#include "rdxc.h"
#include "scoring.h"

namespace rdxc {
namespace {

// One log row, in the columns' reading order.
using Row = std::array<std::string, kLogColumnCount>;

std::string Text(const Row& row, LogColumn column) { return row[static_cast<std::size_t>(column)]; }

// Everything a recount leaves: the register (by its answers), the rows, the
// three key lists, and the record's fields that the rows write.
struct State {
  std::size_t qsos = 0;
  std::vector<std::tuple<std::string, int64_t, int64_t, int64_t, int64_t>> rows;
  std::vector<std::string> oblastKeys, dxccKeys, mainPrefixKeys;
  bool operator==(const State&) const = default;
};

State Capture(const Scoring& scoring) {
  State state{scoring.QsoList().size(), {}, scoring.OblastKeys().keys(), scoring.DxccKeys().keys(),
              scoring.MainPrefixKeys().keys()};
  for (const TStatistic& row : scoring.StatList().rows())
    state.rows.emplace_back(row.Band, row.QsoCount, row.Points, row.OblastCount, row.DxccCount);
  return state;
}

std::string Describe(const State& state) {
  std::string text = "qsos " + std::to_string(state.qsos) + "\n";
  for (const auto& [band, qsos, points, oblasts, dxcc] : state.rows)
    text += "[" + band + "] " + std::to_string(qsos) + " " + std::to_string(points) + " " + std::to_string(oblasts) +
            " " + std::to_string(dxcc) + "\n";
  for (const auto* keys : {&state.oblastKeys, &state.dxccKeys, &state.mainPrefixKeys}) {
    for (const std::string& key : *keys) text += "{" + key + "}";
    text += "\n";
  }
  return text;
}

Qso QsoOf(const Row& row, std::string_view myDxcc, std::string_view myContinent) {
  const auto at = [&](LogColumn column) { return std::string_view(row[static_cast<std::size_t>(column)]); };
  return Qso{at(LogColumn::CallSign),   at(LogColumn::DigiBand),   at(LogColumn::QSOMode),
             at(LogColumn::Continent),  at(LogColumn::QSOReportRecived), at(LogColumn::MainPrefix),
             at(LogColumn::DXCCPrefix), myDxcc,                    myContinent};
}

// The texts as a record slot holds them.
Row Cut(Row row) {
  for (std::string& text : row) text = text.substr(0, std::min(text.size(), kMaxSlotText));
  return row;
}

// The plain way: the rows stably sorted by call, byte-wise, each counted by
// ScoreQso, Continent upper-cased as the record would hold it.
void CountPlainly(Scoring& scoring, std::vector<Row> rows, std::string_view myDxcc, std::string_view myContinent) {
  for (Row& row : rows) row = Cut(row);
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return Text(a, LogColumn::CallSign) < Text(b, LogColumn::CallSign);
  });
  for (Row row : rows) {
    std::string& continent = row[static_cast<std::size_t>(LogColumn::Continent)];
    for (char& c : continent) c = UpperByte(c);
    scoring.ScoreQso(QsoOf(row, myDxcc, myContinent), true);
  }
}

TContestData Station(std::string_view myDxcc, std::string_view myContinent) {
  TContestData record{};
  WriteSlot(record.MyDXCCPrefix, myDxcc);
  WriteSlot(record.MyContinent, myContinent);
  WriteSlot(record.DigiBand, "14");
  return record;
}

// The recount's way, its rows split into up to parts ranges of calls;
// returns how many ranges they made.
std::size_t CountAsRecount(Contest& contest, const std::vector<Row>& rows, std::size_t parts) {
  contest.StartRecount();
  LogRows logRows;
  for (const Row& row : rows) {
    LogRow views;
    for (std::size_t i = 0; i < views.size(); ++i) views[i] = row[i];
    logRows.Add(views);
  }
  const std::vector<std::size_t> bounds = logRows.SortByCall(parts);
  contest.CountRows(logRows, bounds);
  return bounds.size() - 1;
}

// The awkward values each column draws from.
const std::vector<std::string> kCallHeads = {"UA3", "ua3", "DL1", "W1", "RN0", "G4", "IT9", "9A", "A", "",
                                             "UA3ABCDEFGH", "UA3ABCDEFGHI", std::string("UA\0", 3), "\xD0\xA3"};
const std::vector<std::string> kCallTails = {"", "ABC", "AB", "/MM", "/mm", "/P", " ", "ABC/MM", "Z"};
const std::vector<std::string> kBands = {"14", "7", "1.8", "3.5", "21", "28", "10", "14.0", "7 ", "",
                                         "m", "M", "1|4", "|", "14|DL", "a|b|", "2M", "2m"};
const std::vector<std::string> kModes = {"CW", "cw", "SSB", "PH", "", "CW "};
const std::vector<std::string> kContinents = {"EU", "eu", "AS", "NA", "", "EU ", "Eu"};
const std::vector<std::string> kReports = {"599 MA", "59 mo", "599 001", "59MA", "MA 59", "ABC", "599 SV ",
                                           "", "599 M", "599 \xD0\xBC\xD0\xB0", "599 kk\t", "M", " MA", "599 ma"};
const std::vector<std::string> kMainPrefixes = {"UA3A", "DL1", "IT9", "it9", "4U1V", "JW/B", "TA1", "Z6",
                                                "IT9:4U1V", "", "IT9 ", "W1", "ua9c"};
const std::vector<std::string> kDxccPrefixes = {"UA1", "UA2", "UA9", "ua9", "UA1 ", " ua1", "DL", "dl", "K",
                                                "I", "", "UA1:UA2", "DL|", "|", "G", "\xD0\x94"};
const std::vector<std::pair<std::string, std::string>> kStations = {
    {"DL", "EU"}, {"UA1", "EU"}, {"ua9 ", "as"}, {"", ""}, {"UA1:UA2", "EU"}, {"K", "NA"}};

class LogMaker {
 public:
  explicit LogMaker(uint32_t seed) : random_(seed) {}

  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  const std::string& From(const std::vector<std::string>& values) { return values[Pick(values.size())]; }

  // A call that many rows share, drawn from a set of about calls calls.
  std::string Call(std::size_t calls) {
    const std::size_t n = Pick(calls);
    std::string call = kCallHeads[n % kCallHeads.size()] + std::to_string(n / kCallHeads.size() % 10);
    call += kCallTails[n / kCallHeads.size() / 10 % kCallTails.size()];
    return call;
  }

  Row Next(std::size_t calls, const std::vector<std::string>& bands) {
    Row row;
    row[static_cast<std::size_t>(LogColumn::QSOReportRecived)] = From(kReports);
    row[static_cast<std::size_t>(LogColumn::DXCCPrefix)] = From(kDxccPrefixes);
    row[static_cast<std::size_t>(LogColumn::MainPrefix)] = From(kMainPrefixes);
    row[static_cast<std::size_t>(LogColumn::CallSign)] = Call(calls);
    row[static_cast<std::size_t>(LogColumn::DigiBand)] = From(bands);
    row[static_cast<std::size_t>(LogColumn::QSOMode)] = From(kModes);
    row[static_cast<std::size_t>(LogColumn::Continent)] = From(kContinents);
    return row;
  }

 private:
  std::mt19937 random_;
};

// Counts rows both ways, with every own station, on one thread and split,
// and expects the same state; then the host's next QSOs must get the same
// answers from both, duplicates of recounted rows among them.
void ExpectSameCount(const std::vector<Row>& rows, const std::vector<Row>& later, const std::string& what) {
  std::string lastCall;
  for (const Row& row : rows) lastCall = std::max(lastCall, Cut(row)[static_cast<std::size_t>(LogColumn::CallSign)]);
  for (const auto& [myDxcc, myContinent] : kStations) {
    Scoring plain;
    CountPlainly(plain, rows, myDxcc, myContinent);
    const State expected = Capture(plain);
    for (std::size_t parts : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{8}}) {
      Contest contest(Station(myDxcc, myContinent), OblastDirectory{});
      const std::size_t ranges = CountAsRecount(contest, rows, parts);
      // A log of a few thousand rows and many calls is split when asked.
      if (parts > 1 && rows.size() >= 4096) {
        EXPECT_GT(ranges, 1u) << what;
      }
      const State counted = Capture(contest.scoring());
      ASSERT_EQ(counted, expected) << what << ", own station [" << myDxcc << "] [" << myContinent << "], " << parts
                                   << " parts\nrecount:\n"
                                   << Describe(counted) << "plain:\n"
                                   << Describe(expected);
      // The record holds the last row in call order, as counting it one by
      // one would leave it.
      if (!rows.empty()) {
        EXPECT_EQ(ReadSlot(contest.record().CallSign), lastCall) << what;
      }
      // Indexed as the recount's end does, or by the first lookup.
      if (parts > 2) contest.FinishRecount("14");
      Scoring copy;
      CountPlainly(copy, rows, myDxcc, myContinent);
      for (const Row& row : later) {
        const Row cut = Cut(row);
        const Qso qso = QsoOf(cut, myDxcc, myContinent);
        TContestData record = Station(myDxcc, myContinent);
        WriteSlot(record.QSOReportRecived, qso.exchange);
        WriteSlot(record.DXCCPrefix, qso.dxccPrefix);
        WriteSlot(record.MainPrefix, qso.mainPrefix);
        WriteSlot(record.CallSign, qso.call);
        WriteSlot(record.DigiBand, qso.band);
        WriteSlot(record.QSOMode, qso.mode);
        WriteSlot(record.Continent, qso.continent);
        contest.TakeRecord(record);
        ASSERT_EQ(contest.TryQso(), copy.ScoreQso(qso, false)) << what;
        ASSERT_EQ(contest.AddQso(), copy.ScoreQso(qso, true)) << what;
      }
      ASSERT_EQ(Capture(contest.scoring()), Capture(copy)) << what << ", after the later QSOs, " << parts << " parts\n"
                                                           << Describe(Capture(contest.scoring())) << "plain:\n"
                                                           << Describe(Capture(copy));
    }
  }
}

// Later QSOs: some rows of the log again, some new ones.
std::vector<Row> LaterQsos(LogMaker& maker, const std::vector<Row>& rows, std::size_t calls,
                           const std::vector<std::string>& bands) {
  std::vector<Row> later;
  for (int i = 0; i < 60; ++i) {
    if (!rows.empty() && i % 2 == 0)
      later.push_back(rows[maker.Pick(rows.size())]);
    else
      later.push_back(maker.Next(calls, bands));
  }
  return later;
}

TEST(RecountScorer, HandPickedLogsCountAsScoreQsoCountsThem) {
  const auto row = [](std::string call, std::string band, std::string mode, std::string dxcc = "DL",
                      std::string mainPrefix = "DL1", std::string report = "599 MA", std::string continent = "EU") {
    return Row{report, dxcc, mainPrefix, call, band, mode, continent};
  };
  const std::string longText(300, 'x');
  const std::vector<std::pair<std::string, std::vector<Row>>> logs = {
      {"empty", {}},
      {"a duplicate in another mode and on another band",
       {row("UA3A", "14", "CW"), row("UA3A", "14", "CW"), row("UA3A", "14", "SSB"), row("UA3A", "7", "CW")}},
      {"the first of two duplicate rows counts, with its own prefix and exchange",
       {row("UA3A", "14", "CW", "DL", "DL1", "599 MA"), row("UA3A", "14", "CW", "UA9", "UA9", "599 MO")}},
      {"keys differing in case are one key, counted on the first row's band",
       {row("A1", "m", "CW", "dl"), row("A2", "M", "CW", "DL"), row("A3", "M", "CW", "Dl", "DL1", "59 ma")}},
      {"pipes make equal key texts of different bands and prefixes",
       {row("B1", "14|DL", "CW", ""), row("B2", "14", "CW", "DL|"), row("B3", "14|DL|", "CW", ""),
        row("B4", "14", "CW", "DL||")}},
      {"a maritime-mobile station's key blocks the later rows",
       {row("C1/MM", "14", "CW", "G"), row("C2", "14", "CW", "G"), row("C0", "7", "CW", "G"),
        row("C3/MM", "7", "CW", "G")}},
      {"main-prefix entities count apart from the DXCC keys",
       {row("D1", "14", "CW", "I", "IT9"), row("D2", "14", "CW", "I", "it9"), row("D3", "14", "CW", "I", "IT9:4U1V"),
        row("D4", "14|x", "CW", "I", "IT9"), row("D5/MM", "14", "CW", "K", "4U1V")}},
      {"empty texts everywhere", {row("", "", "", "", "", "", ""), row("", "", "", "", "", "", "")}},
      {"texts past 255 bytes are cut before anything compares them",
       {row(longText, longText, longText, longText, longText, longText + "MA", longText),
        row(longText + "y", longText + "z", longText, longText, longText, longText, longText)}},
      {"calls sharing their first seven bytes, and calls with zero bytes",
       {row("UA3ABCDEFGH", "14", "CW"), row("UA3ABCDEF", "14", "CW"), row("UA3ABCDEFGH", "14", "CW"),
        row("UA3ABCD", "14", "CW"), row(std::string("UA3\0", 4), "14", "CW"), row("UA3", "14", "CW"),
        row(std::string("UA3\0\0", 5), "14", "CW"), row("UA3ABCDEFGI", "7", "CW")}},
  };
  for (const auto& [what, rows] : logs) ExpectSameCount(rows, rows, what);
}

TEST(RecountScorer, AOneCallLogAndManyBandsCountAsScoreQsoCountsThem) {
  LogMaker maker(11);
  // One call on 150 band texts, most of its rows duplicates.
  std::vector<std::string> bands;
  for (int i = 0; i < 150; ++i) bands.push_back(std::to_string(i % 2 ? i : 1000 + i) + (i % 3 ? "" : "|"));
  std::vector<Row> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back(maker.Next(1, bands));
  ExpectSameCount(rows, LaterQsos(maker, rows, 1, bands), "one call, 150 bands");
  // Many calls, 100 band texts in two cases each.
  std::vector<std::string> cased;
  for (int i = 0; i < 100; ++i) {
    cased.push_back("b" + std::to_string(i));
    cased.push_back("B" + std::to_string(i));
  }
  rows.clear();
  for (int i = 0; i < 6000; ++i) rows.push_back(maker.Next(400, cased));
  ExpectSameCount(rows, LaterQsos(maker, rows, 400, cased), "200 band texts");
}

TEST(RecountScorer, DrawnLogsCountAsScoreQsoCountsThem) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    LogMaker maker(seed);
    // Few calls give long runs of one call; many give short ones over many
    // ranges of calls. Past a few thousand rows the recount splits them.
    const std::size_t calls = seed % 2 ? 30 : 3000;
    const std::size_t count = seed <= 2 ? 200 : 9000;
    std::vector<Row> rows;
    for (std::size_t i = 0; i < count; ++i) rows.push_back(maker.Next(calls, kBands));
    ExpectSameCount(rows, LaterQsos(maker, rows, calls, kBands), "seed " + std::to_string(seed));
  }
}

TEST(RecountScorer, ALogOfManyBlocksCountsAsScoreQsoCountsIt) {
  // Reports padded in front to about 250 bytes: the rows fill more than the
  // few blocks that are made before the next ones are made ready ahead.
  LogMaker maker(7);
  std::vector<Row> rows;
  for (std::size_t i = 0; i < 34000; ++i) {
    Row row = maker.Next(3000, kBands);
    std::string& report = row[static_cast<std::size_t>(LogColumn::QSOReportRecived)];
    report.insert(0, 240, ' ');
    rows.push_back(row);
  }
  ExpectSameCount(rows, LaterQsos(maker, rows, 3000, kBands), "many blocks");
}

}  // namespace
}  // namespace rdxc
