// The recount's counting against ScoreQso: arbitrary log rows, counted by
// the recount (on one thread, and split into ranges of calls on several)
// and one by one through ScoreQso in byte-wise call order, must leave the
// same register, rows, key lists and record; the QSOs logged afterwards
// must get the same answers from both.
//
// An input is a list of rows. A row starts with a byte whose bits pick, for
// each of the seven columns, a value from a small table of awkward ones
// (bit clear) or literal bytes (bit set: a length byte, then that many
// bytes). Byte 0 of the input picks the own station and how often the rows
// are copied under other calls (bits 6 and 7 both set), so that the split
// into ranges is reached.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "contest.h"
#include "logrows.h"
#include "rdxc.h"
#include "scoring.h"

namespace {

using rdxc::LogColumn;
using Row = std::array<std::string, rdxc::kLogColumnCount>;

const std::vector<std::string> kValues[rdxc::kLogColumnCount] = {
    // QSOReportRecived
    {"599 MA", "59 mo", "599 001", "MA 59", "", "599 M", "ABC", "599 kk\t", " MA", "599 \xD0\xBC"},
    // DXCCPrefix
    {"UA1", "UA9", "ua9", "UA1 ", "DL", "dl", "", "UA1:UA2", "DL|", "|", "G"},
    // MainPrefix
    {"IT9", "it9", "4U1V", "JW/B", "IT9:4U1V", "", "UA3A", "IT9 ", "Z6", "TA1"},
    // CallSign
    {"UA3ABC", "ua3abc", "DL1XX", "G4AA/MM", "G4AA/mm", "", "UA3ABCDEFGH", "UA3ABCDEFGI", std::string("UA\0", 3), "A"},
    // DigiBand
    {"14", "7", "m", "M", "1|4", "|", "14|DL", "", "14 ", "28"},
    // QSOMode
    {"CW", "cw", "SSB", "", "CW "},
    // Continent
    {"EU", "eu", "AS", "", "EU ", "Na"},
};
const std::vector<std::pair<std::string, std::string>> kStations = {
    {"DL", "EU"}, {"UA1", "EU"}, {"ua9 ", "as"}, {"", ""}, {"UA1:UA2", "eu"}, {"K", "NA"}};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "recount check failed: %s\n", what);
  std::abort();
}

struct State {
  std::size_t qsos = 0;
  std::vector<std::tuple<std::string, int64_t, int64_t, int64_t, int64_t>> rows;
  std::vector<std::string> oblastKeys, dxccKeys, mainPrefixKeys;
  bool operator==(const State&) const = default;
};

State Capture(const rdxc::Scoring& scoring) {
  State state{scoring.QsoList().size(), {}, scoring.OblastKeys().keys(), scoring.DxccKeys().keys(),
              scoring.MainPrefixKeys().keys()};
  for (const rdxc::TStatistic& row : scoring.StatList().rows())
    state.rows.emplace_back(row.Band, row.QsoCount, row.Points, row.OblastCount, row.DxccCount);
  return state;
}

std::string& At(Row& row, LogColumn column) { return row[static_cast<std::size_t>(column)]; }

rdxc::Qso QsoOf(Row& row, std::string_view myDxcc, std::string_view myContinent) {
  return rdxc::Qso{At(row, LogColumn::CallSign),   At(row, LogColumn::DigiBand),   At(row, LogColumn::QSOMode),
                   At(row, LogColumn::Continent),  At(row, LogColumn::QSOReportRecived), At(row, LogColumn::MainPrefix),
                   At(row, LogColumn::DXCCPrefix), myDxcc,                        myContinent};
}

Row Cut(Row row) {
  for (std::string& text : row) text.resize(std::min(text.size(), rdxc::kMaxSlotText));
  return row;
}

TContestData Record(const std::string& myDxcc, const std::string& myContinent) {
  TContestData record{};
  rdxc::WriteSlot(record.MyDXCCPrefix, myDxcc);
  rdxc::WriteSlot(record.MyContinent, myContinent);
  return record;
}

void WriteQso(TContestData& record, Row& row) {
  rdxc::WriteSlot(record.QSOReportRecived, At(row, LogColumn::QSOReportRecived));
  rdxc::WriteSlot(record.DXCCPrefix, At(row, LogColumn::DXCCPrefix));
  rdxc::WriteSlot(record.MainPrefix, At(row, LogColumn::MainPrefix));
  rdxc::WriteSlot(record.CallSign, At(row, LogColumn::CallSign));
  rdxc::WriteSlot(record.DigiBand, At(row, LogColumn::DigiBand));
  rdxc::WriteSlot(record.QSOMode, At(row, LogColumn::QSOMode));
  rdxc::WriteSlot(record.Continent, At(row, LogColumn::Continent));
}

void Check(const std::vector<Row>& rows, const std::vector<Row>& later, const std::string& myDxcc,
           const std::string& myContinent, std::size_t parts) {
  // The plain way.
  std::vector<Row> sorted;
  for (const Row& row : rows) sorted.push_back(Cut(row));
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Row& a, const Row& b) { return a[3] < b[3]; });
  rdxc::Scoring plain;
  for (Row row : sorted) {
    for (char& c : At(row, LogColumn::Continent)) c = rdxc::UpperByte(c);
    plain.ScoreQso(QsoOf(row, myDxcc, myContinent), true);
  }
  // The recount's.
  rdxc::Contest contest(Record(myDxcc, myContinent), rdxc::OblastDirectory{});
  contest.StartRecount();
  rdxc::LogRows logRows;
  for (const Row& row : rows) {
    rdxc::LogRow views;
    for (std::size_t i = 0; i < views.size(); ++i) views[i] = row[i];
    logRows.Add(views);
  }
  const std::vector<std::size_t> bounds = logRows.SortByCall(parts);
  contest.CountRows(logRows, bounds);
  if (!(Capture(contest.scoring()) == Capture(plain))) Fail("the recount's state differs from ScoreQso's");
  if (!sorted.empty() && rdxc::ReadSlot(contest.record().CallSign) != sorted.back()[3])
    Fail("the record does not hold the last row's call");
  for (const Row& given : later) {
    Row row = Cut(given);
    TContestData record = Record(myDxcc, myContinent);
    WriteQso(record, row);
    contest.TakeRecord(record);
    const rdxc::Qso qso = QsoOf(row, myDxcc, myContinent);
    if (contest.TryQso() != plain.ScoreQso(qso, false)) Fail("a trial after the recount differs");
    if (contest.AddQso() != plain.ScoreQso(qso, true)) Fail("a QSO after the recount differs");
  }
  if (!(Capture(contest.scoring()) == Capture(plain))) Fail("the states differ after the later QSOs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t head = data[0];
  std::size_t at = 1;
  std::vector<Row> rows;
  while (at < size && rows.size() < 400) {
    const uint8_t mask = data[at++];
    Row row;
    for (std::size_t column = 0; column < row.size(); ++column) {
      const std::vector<std::string>& values = kValues[column];
      if (at >= size) break;
      if (mask & (1u << column)) {
        const std::size_t length = data[at++];
        const std::size_t n = std::min(length, size - at);
        row[column].assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
      } else {
        row[column] = values[data[at++] % values.size()];
      }
    }
    rows.push_back(std::move(row));
  }
  // Later QSOs: the rows again, in reverse, each with its call's first letter
  // changed in every other one.
  std::vector<Row> later(rows.rbegin(), rows.rend());
  for (std::size_t i = 0; i < later.size(); i += 2) At(later[i], LogColumn::CallSign) += "X";
  const auto& [myDxcc, myContinent] = kStations[head % kStations.size()];
  Check(rows, later, myDxcc, myContinent, 1);
  // Copies of the rows under calls that start with other letters, enough of
  // them for the recount to split the log into ranges of calls.
  if (!rows.empty() && (head & 0xC0) == 0xC0) {
    std::vector<Row> many;
    const std::size_t copies = std::max<std::size_t>(1, 2100 / (rows.size() * 26) + 1);
    for (std::size_t copy = 0; copy < copies; ++copy)
      for (char letter = 'A'; letter <= 'Z'; ++letter)
        for (Row row : rows) {
          At(row, LogColumn::CallSign).insert(0, std::string(1, letter) + (copy ? std::to_string(copy) : ""));
          many.push_back(std::move(row));
        }
    Check(many, later, myDxcc, myContinent, 2 + head % 7);
  }
  return 0;
}
