#include "contest.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "rdxc_names.h"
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

void Contest::CountRows(const LogRows& rows) {
  // The own station is the record's, which the rows never write.
  const std::string_view myDxcc = ReadSlot(record_.MyDXCCPrefix);
  const std::string_view myContinent = ReadSlot(record_.MyContinent);
  int band = 0;
  std::size_t at = 0;
  try {
    for (; at < rows.size(); ++at) {
      if (at + 8 < rows.size()) rows.Prefetch(at + 8);
      const LogRow row = rows.Row(at);
      // Continent as it stands: the points rule compares continents with
      // letter case folded, as upper-casing it first would.
      const Qso qso{Column(row, LogColumn::CallSign),   Column(row, LogColumn::DigiBand),
                    Column(row, LogColumn::QSOMode),    Column(row, LogColumn::Continent),
                    Column(row, LogColumn::QSOReportRecived), Column(row, LogColumn::MainPrefix),
                    Column(row, LogColumn::DXCCPrefix), myDxcc, myContinent};
      if (scoring_.ScoreQso(qso, true) > 0) {
        if (const int number = BandNumber(qso.band)) band = number;
      }
    }
  } catch (...) {
    WriteRow(rows.Row(at));
    Follow(band);
    throw;
  }
  // Nothing dispatches events while the rows are counted, so following the
  // last band once shows what following every row's band would.
  if (!rows.empty()) WriteRow(rows.Row(rows.size() - 1));
  scoring_.IndexQsos();
  Follow(band);
}

void Contest::FinishRecount(std::string_view band) {
  WriteSlot(record_.DigiBand, band);
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i]->figuresChanged();
}

void Contest::AddObserver(ContestObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void Contest::RemoveObserver(ContestObserver* observer) { std::erase(observers_, observer); }

}  // namespace rdxc
