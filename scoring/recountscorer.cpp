#include "recountscorer.h"

#include <algorithm>

#include "rdxc_names.h"

namespace rdxc {

namespace {

// Texts as the register keeps them.
std::string_view Cut(std::string_view text) { return text.substr(0, std::min<std::size_t>(text.size(), 255)); }

std::string RunKey(std::string_view band, std::string_view mode) {
  std::string key;
  key.reserve(2 + band.size() + mode.size());
  key.push_back(static_cast<char>(band.size()));
  key.append(band).push_back(static_cast<char>(mode.size()));
  key.append(mode);
  return key;
}

bool HasPipe(std::string_view text) { return text.find('|') != std::string_view::npos; }

// The index, 0 to 675, of an oblast code of two letters A to Z.
std::size_t CodeIndex(char first, char second) {
  return static_cast<std::size_t>(first - 'A') * 26 + static_cast<std::size_t>(second - 'A');
}

}  // namespace

RecountScorer::RecountScorer(Scoring& scoring, std::string_view myDxcc, std::string_view myContinent)
    : scoring_(scoring), myDxcc_(myDxcc), myContinent_(myContinent) {}

bool RecountScorer::IsDuplicate(const Qso& qso) {
  if (!anyCall_ || qso.call != call_) {
    call_ = qso.call;
    anyCall_ = true;
    run_.clear();
    runKeys_.clear();
    return false;
  }
  // A call worked very often is looked up in a set of its own.
  if (run_.size() > kLongestRun) {
    if (runKeys_.empty())
      for (const auto& [band, mode] : run_) runKeys_.insert(RunKey(band, mode));
    return runKeys_.count(RunKey(qso.band, qso.mode)) != 0;
  }
  for (const auto& [band, mode] : run_)
    if (band == qso.band && mode == qso.mode) return true;
  return false;
}

uint32_t RecountScorer::FoldedId(std::string_view text) {
  const UpperText folded(text);
  if (auto found = folded_.find(folded.view()); found != folded_.end()) return found->second;
  const auto id = static_cast<uint32_t>(folded_.size());
  folded_.emplace(std::string(folded.view()), id);
  return id;
}

const RecountScorer::Band& RecountScorer::BandOf(std::string_view band) {
  if (lastBandIndex_ != SIZE_MAX && band == lastBand_) return bands_[lastBandIndex_];
  auto found = bandIndex_.find(band);
  if (found == bandIndex_.end()) {
    // The first counted QSO on the band makes its row, as FindOrCreate does.
    StatList& list = scoring_.statList_;
    const TStatistic& row = list.FindOrCreate(band);
    const auto rowIndex = static_cast<std::size_t>(&row - list.rows().data());
    const uint32_t folded = FoldedBandId(band);
    bands_.push_back(Band{rowIndex, folded, HasPipe(band)});
    found = bandIndex_.emplace(std::string(band), bands_.size() - 1).first;
  }
  lastBand_ = band;
  lastBandIndex_ = found->second;
  return bands_[lastBandIndex_];
}

uint32_t RecountScorer::FoldedBandId(std::string_view band) {
  const UpperText folded(band);
  if (auto found = foldedBands_.find(folded.view()); found != foldedBands_.end()) return found->second;
  const auto id = static_cast<uint32_t>(foldedBands_.size());
  foldedBands_.emplace(std::string(folded.view()), id);
  oblastSeen_.emplace_back();
  return id;
}

const RecountScorer::Pair& RecountScorer::PairOf(std::string_view dxcc, std::string_view continent) {
  if (lastPair_ != nullptr && dxcc == lastDxcc_ && continent == lastContinent_) return *lastPair_;
  // The two texts behind a length byte each: no two pairs share a key.
  char key[2 + 2 * 255];
  std::size_t size = 0;
  for (std::string_view part : {dxcc, continent}) {
    key[size++] = static_cast<char>(part.size());
    std::copy(part.begin(), part.end(), key + size);
    size += part.size();
  }
  const std::string_view keyText(key, size);
  auto found = pairs_.find(keyText);
  if (found == pairs_.end()) {
    const Pair pair{QsoPoints(dxcc, continent, myDxcc_, myContinent_), FoldedId(dxcc), HasPipe(dxcc)};
    found = pairs_.emplace(std::string(keyText), pair).first;
  }
  lastDxcc_ = dxcc;
  lastContinent_ = continent;
  lastPair_ = &found->second;
  return *lastPair_;
}

const RecountScorer::Main& RecountScorer::MainOf(std::string_view mainPrefix) {
  if (lastMainInfo_ != nullptr && mainPrefix == lastMain_) return *lastMainInfo_;
  auto found = mains_.find(mainPrefix);
  if (found == mains_.end()) {
    const bool entity = InColonList(kMainPrefixEntities, mainPrefix);
    // Only an entity's prefix makes a key; the entities hold no "|".
    found = mains_.emplace(std::string(mainPrefix), Main{entity, entity ? FoldedId(mainPrefix) : 0}).first;
  }
  lastMain_ = mainPrefix;
  lastMainInfo_ = &found->second;
  return *lastMainInfo_;
}

bool RecountScorer::FirstSight(std::vector<uint64_t>& seen, std::unordered_set<uint64_t>& more, uint32_t band,
                               uint32_t value) {
  if (band < 64) {
    if (seen.size() <= value) seen.resize(folded_.size(), 0);
    const uint64_t bit = uint64_t{1} << band;
    if (seen[value] & bit) return false;
    seen[value] |= bit;
    return true;
  }
  return more.insert(uint64_t{band} << 32 | value).second;
}

void RecountScorer::OblastStep(const Qso& qso, const Band& band, TStatistic& row) {
  // The exchange upper-cased and trimmed ends in two letters A to Z: the
  // last two bytes before the trailing codes 0 to 32, whatever leads.
  const std::string_view exchange = qso.exchange;
  std::size_t end = exchange.size();
  while (end > 0 && static_cast<unsigned char>(exchange[end - 1]) <= 32) --end;
  if (end < 2) return;
  const char first = UpperByte(exchange[end - 2]);
  const char second = UpperByte(exchange[end - 1]);
  if (first < 'A' || first > 'Z' || second < 'A' || second > 'Z') return;
  // A band and a code of two letters make each key text once: no other
  // band and code give the same text, even where the band holds a "|".
  std::array<uint64_t, 11>& seen = oblastSeen_[band.folded];
  const std::size_t code = CodeIndex(first, second);
  const uint64_t bit = uint64_t{1} << (code % 64);
  if (seen[code / 64] & bit) return;
  seen[code / 64] |= bit;
  row.OblastCount += 1;
  oblastRows_.push_back(band.row);
  const char letters[2] = {first, second};
  scoring_.oblastKeys_.Append(MakeKey(qso.band, std::string_view(letters, 2)));
}

void RecountScorer::DxccStep(const Qso& qso, const Band& band, const Pair& pair, TStatistic& row) {
  // A band and a value without "|" make a key text that no other pair
  // makes; keys of texts that hold one are compared as texts.
  const Main& main = MainOf(qso.mainPrefix);
  if (main.entity) {
    const bool first = band.pipe ? mainPiped_.insert(UpperAscii(MakeKey(qso.band, qso.mainPrefix))).second
                                 : FirstSight(mainSeen_, mainMore_, band.folded, main.folded);
    if (!first) return;
    row.DxccCount += 1;
    mainRows_.push_back(band.row);
    scoring_.mainPrefixKeys_.Append(MakeKey(qso.band, qso.mainPrefix));
    return;
  }
  const bool first = band.pipe || pair.pipe ? dxccPiped_.insert(UpperAscii(MakeKey(qso.band, qso.dxccPrefix))).second
                                            : FirstSight(dxccSeen_, dxccMore_, band.folded, pair.folded);
  if (!first) return;
  // A maritime-mobile station records its entity's key without counting it.
  const bool counts = qso.call.find("/MM") == std::string_view::npos;
  if (counts) row.DxccCount += 1;
  dxccRows_.push_back(band.row);
  dxccCounted_.push_back(counts);
  scoring_.dxccKeys_.Append(MakeKey(qso.band, qso.dxccPrefix));
}

void RecountScorer::MoveInto(Scoring& target) {
  // Bands in the order this part first counted them, after those before.
  std::vector<std::size_t> rows;
  for (const TStatistic& row : scoring_.statList_.rows()) {
    TStatistic& into = target.statList_.FindOrCreate(row.Band);
    rows.push_back(static_cast<std::size_t>(&into - target.statList_.rows().data()));
    into.QsoCount += row.QsoCount;
    into.Points += row.Points;
  }
  // A key counts where it was first seen in call order: in the first part
  // that has it, by that part's first QSO with it.
  const auto merge = [&](const KeyList& keys, KeyList& into, const std::vector<std::size_t>& keyRows,
                         const std::vector<bool>* counted, int64_t TStatistic::*count, auto append) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string& key = keys.keys()[i];
      if (into.Contains(key)) continue;
      if (counted == nullptr || (*counted)[i]) target.statList_.Row(rows[keyRows[i]]).*count += 1;
      append(key);
    }
  };
  merge(scoring_.oblastKeys_, target.oblastKeys_, oblastRows_, nullptr, &TStatistic::OblastCount,
        [&](const std::string& key) { target.oblastKeys_.Append(key); });
  merge(scoring_.mainPrefixKeys_, target.mainPrefixKeys_, mainRows_, nullptr, &TStatistic::DxccCount,
        [&](const std::string& key) { target.mainPrefixKeys_.Append(key); });
  merge(scoring_.dxccKeys_, target.dxccKeys_, dxccRows_, &dxccCounted_, &TStatistic::DxccCount,
        [&](const std::string& key) { target.dxccKeys_.Append(key); });
  target.qsoList_.AppendRegister(std::move(scoring_.qsoList_));
  scoring_.Clear();
}

int32_t RecountScorer::Count(const Qso& given) {
  Qso qso = given;
  qso.call = Cut(qso.call);
  qso.band = Cut(qso.band);
  qso.mode = Cut(qso.mode);
  if (IsDuplicate(qso)) return -1;
  scoring_.qsoList_.AppendInCallOrder(TQSO{qso.call, qso.band, qso.mode});
  run_.emplace_back(qso.band, qso.mode);
  if (!runKeys_.empty()) runKeys_.insert(RunKey(qso.band, qso.mode));
  const Band& band = BandOf(qso.band);
  const Pair& pair = PairOf(qso.dxccPrefix, qso.continent);
  TStatistic& row = scoring_.statList_.Row(band.row);
  row.QsoCount += 1;
  row.Points += pair.points;
  OblastStep(qso, band, row);
  DxccStep(qso, band, pair, row);
  return pair.points;
}

}  // namespace rdxc
