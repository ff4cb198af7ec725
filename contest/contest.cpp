#include "contest.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "parallel.h"
#include "rdxc_names.h"
#include "recountscorer.h"
#include "text.h"

namespace rdxc {

namespace {

// The record slot that column is written into.
uint8_t* ColumnSlot(TContestData& record, LogColumn column) {
  switch (column) {
    case LogColumn::QSOReportRecived: return record.QSOReportRecived;
    case LogColumn::DXCCPrefix: return record.DXCCPrefix;
    case LogColumn::MainPrefix: return record.MainPrefix;
    case LogColumn::CallSign: return record.CallSign;
    case LogColumn::DigiBand: return record.DigiBand;
    case LogColumn::QSOMode: return record.QSOMode;
    case LogColumn::Continent: return record.Continent;
  }
  return nullptr;
}

}  // namespace

int BandNumber(std::string_view band) {
  band = TrimControl(band);
  if (band.empty()) return 0;
  for (std::size_t i = 0; i < kBandNames.size(); ++i)
    if (kBandNames[i] == band) return static_cast<int>(i) + 1;
  return 0;
}

Contest::Contest(const TContestData& record, OblastDirectory directory) : directory_(std::move(directory)) {
  TakeRecord(record);
}

void Contest::TakeRecord(const TContestData& record) { std::memcpy(&record_, &record, sizeof record_); }

Qso Contest::RecordQso() const {
  return Qso{ReadSlot(record_.CallSign),         ReadSlot(record_.DigiBand),   ReadSlot(record_.QSOMode),
             ReadSlot(record_.Continent),        ReadSlot(record_.QSOReportRecived), ReadSlot(record_.MainPrefix),
             ReadSlot(record_.DXCCPrefix),       ReadSlot(record_.MyDXCCPrefix), ReadSlot(record_.MyContinent)};
}

int32_t Contest::AddQso() {
  const Qso qso = RecordQso();
  const int32_t points = scoring_.ScoreQso(qso, true);
  // Only a QSO that was counted moves the oblast window.
  if (points > 0) Follow(BandNumber(qso.band));
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i]->figuresChanged();
  return points;
}

int32_t Contest::TryQso() { return scoring_.ScoreQso(RecordQso(), false); }

std::string_view Contest::LookupOblast() const { return directory_.LookupOblast(ReadSlot(record_.MainPrefix)); }

void Contest::FollowRecordBand() { Follow(BandNumber(ReadSlot(record_.DigiBand))); }

void Contest::Follow(int band) {
  if (band == 0) return;
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i]->bandFollowed(band);
}

void Contest::StartRecount() {
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i]->recountStarted();
  scoring_.Clear();
  FollowRecordBand();
}

void Contest::WriteRow(const LogRow& row, std::size_t columns) {
  for (std::size_t i = 0; i < columns && i < row.size(); ++i) {
    const auto column = static_cast<LogColumn>(i);
    if (column == LogColumn::Continent)
      WriteSlot(ColumnSlot(record_, column), UpperText(row[i]).view());
    else
      WriteSlot(ColumnSlot(record_, column), row[i]);
  }
}

namespace {

// Counts rows begin to end through score, which answers a row's points;
// band becomes the number of the last counted row's band that has one, and
// at the row reached, also when score throws. Both are written once, at the
// end: on threads of their own, parts write nothing shared per row.
template <class Score>
void CountRange(const LogRows& rows, std::size_t begin, std::size_t end, std::string_view myDxcc,
                std::string_view myContinent, Score score, int& bandOut, std::size_t& atOut) {
  int band = bandOut;
  std::size_t at = begin;
  // The band number of the last band text looked up: rows of one call are
  // mostly on a few bands.
  std::string_view lastBand;
  int lastNumber = -1;
  try {
    for (; at < end; ++at) {
      if (at + 16 < end) rows.Prefetch(at + 16);
      const LogRow row = rows.Row(at);
      // Continent as it stands: the points rule compares continents with
      // letter case folded, as upper-casing it first would.
      const Qso qso{Column(row, LogColumn::CallSign),   Column(row, LogColumn::DigiBand),
                    Column(row, LogColumn::QSOMode),    Column(row, LogColumn::Continent),
                    Column(row, LogColumn::QSOReportRecived), Column(row, LogColumn::MainPrefix),
                    Column(row, LogColumn::DXCCPrefix), myDxcc, myContinent};
      if (score(qso) <= 0) continue;
      if (lastNumber < 0 || qso.band != lastBand) {
        lastBand = qso.band;
        lastNumber = BandNumber(qso.band);
      }
      if (lastNumber != 0) band = lastNumber;
    }
  } catch (...) {
    bandOut = band;
    atOut = at;
    throw;
  }
  bandOut = band;
  atOut = at;
}

}  // namespace

std::size_t RecountParts(std::size_t rows) {
  if (rows < kParallelRows) return 1;
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostRecountParts);
}

void Contest::CountRows(const LogRows& rows, const std::vector<std::size_t>& parts) {
  // The own station is the record's, which the rows never write.
  const std::string_view myDxcc = ReadSlot(record_.MyDXCCPrefix);
  const std::string_view myContinent = ReadSlot(record_.MyContinent);
  int band = 0;
  std::size_t at = 0;
  // QSOs that the host logged while the recount waited for its events are
  // counted already; the rows then go the general way, one by one.
  const bool empty = scoring_.IsEmpty();
  if (empty && parts.size() > 2) return CountParts(rows, parts);
  try {
    if (empty) {
      RecountScorer scorer(scoring_, myDxcc, myContinent);
      CountRange(rows, 0, rows.size(), myDxcc, myContinent, [&](const Qso& qso) { return scorer.Count(qso); }, band,
                 at);
    } else {
      CountRange(rows, 0, rows.size(), myDxcc, myContinent,
                 [&](const Qso& qso) { return scoring_.ScoreQso(qso, true); }, band, at);
    }
  } catch (...) {
    WriteRow(rows.Row(at));
    Follow(band);
    throw;
  }
  // Nothing dispatches events while the rows are counted, so following the
  // last band once shows what following every row's band would.
  if (!rows.empty()) WriteRow(rows.Row(rows.size() - 1));
  Follow(band);
}

void Contest::CountParts(const LogRows& rows, const std::vector<std::size_t>& parts) {
  const std::string_view myDxcc = ReadSlot(record_.MyDXCCPrefix);
  const std::string_view myContinent = ReadSlot(record_.MyContinent);
  // Each range of calls is counted into a state of its own (the first into
  // the contest's), then the states are merged in call order: a QSO can only
  // be a duplicate of one of its own call, and a key counts where it is
  // first seen.
  const std::size_t count = parts.size() - 1;
  // Each part's state on cache lines of its own: the threads write them at
  // every row.
  struct alignas(64) Part {
    Scoring state;
    std::optional<RecountScorer> scorer;
    int band = 0;
    std::size_t at = 0;
    bool failed = false;
  };
  std::vector<std::unique_ptr<Part>> states(count);
  for (std::size_t part = 0; part < count; ++part) {
    states[part] = std::make_unique<Part>();
    states[part]->scorer.emplace(part == 0 ? scoring_ : states[part]->state, myDxcc, myContinent);
  }
  const auto merge = [&](std::size_t last) {
    int band = 0;
    for (std::size_t part = 0; part <= last; ++part) {
      if (part > 0) states[part]->scorer->MoveInto(scoring_);
      if (states[part]->band != 0) band = states[part]->band;
    }
    return band;
  };
  try {
    RunParts(count, [&](std::size_t part) {
      Part& mine = *states[part];
      RecountScorer& scorer = *mine.scorer;
      try {
        CountRange(rows, parts[part], parts[part + 1], myDxcc, myContinent,
                   [&](const Qso& qso) { return scorer.Count(qso); }, mine.band, mine.at);
      } catch (...) {
        mine.failed = true;
        throw;
      }
    });
  } catch (...) {
    // The ranges before the first that failed count whole, that one as far
    // as it went, as if counted one by one.
    std::size_t failed = 0;
    while (failed + 1 < count && !states[failed]->failed) ++failed;
    const int band = merge(failed);
    WriteRow(rows.Row(std::min(states[failed]->at, rows.size() - 1)));
    Follow(band);
    throw;
  }
  const int band = merge(count - 1);
  if (!rows.empty()) WriteRow(rows.Row(rows.size() - 1));
  Follow(band);
}

void Contest::FinishRecount(std::string_view band) {
  // The rows are gone by now: the index of the QSOs does not add to their
  // memory. The ranges of calls counted apart are indexed apart.
  scoring_.IndexQsos([](std::size_t count, const std::function<void(std::size_t)>& piece) { RunParts(count, piece); });
  WriteSlot(record_.DigiBand, band);
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i]->figuresChanged();
}

void Contest::AddObserver(ContestObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void Contest::RemoveObserver(ContestObserver* observer) { std::erase(observers_, observer); }

}  // namespace rdxc
