// The counting of a recount: every row of the log, in call order, through
// the same steps as Scoring::ScoreQso with commit, into a scoring state that
// starts empty. It gives the same figures, keys and register, but spends a
// fraction of the time per row: the points are worked out once per pair of
// DXCC prefix and continent, a duplicate is looked for among the QSOs of the
// same call only, and the multiplier keys are small numbers until a key is
// new. Plain C++.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qso.h"
#include "scoring.h"
#include "text.h"

namespace rdxc {

class RecountScorer {
 public:
  // Counts into scoring with the own station (myDxcc, myContinent), which
  // the scorer's QSOs do not carry. REQUIRES: scoring.IsEmpty().
  RecountScorer(Scoring& scoring, std::string_view myDxcc, std::string_view myContinent);
  RecountScorer(const RecountScorer&) = delete;
  RecountScorer& operator=(const RecountScorer&) = delete;

  // Counts qso as ScoreQso(qso, true) would: its points, or -1 for a
  // duplicate. REQUIRES: no QSO counted before has a call after qso.call
  // (byte-wise), and the texts that qso views outlive the scorer.
  int32_t Count(const Qso& qso);

  // Moves what this scorer counted into target, which holds what the calls
  // before these counted: the figures and keys come out as if all had been
  // counted into target. REQUIRES: target.IsEmpty() or target was filled
  // by one RecountScorer and the merges of scorers before this one.
  void MoveInto(Scoring& target);

 private:
  // What a band text brings, looked up once per band.
  struct Band {
    std::size_t row;      // its statistics row
    uint32_t folded;      // the id of its letter-folded text
    bool pipe;            // it holds "|", so its keys are compared as texts
  };
  // What a DXCC prefix and continent bring.
  struct Pair {
    int32_t points;
    uint32_t folded;  // the id of the letter-folded prefix
    bool pipe;
  };
  // What a main prefix brings.
  struct Main {
    bool entity;  // one of the main-prefix entities
    uint32_t folded;
  };

  bool IsDuplicate(const Qso& qso);
  const Band& BandOf(std::string_view band);
  const Pair& PairOf(std::string_view dxcc, std::string_view continent);
  const Main& MainOf(std::string_view mainPrefix);
  uint32_t FoldedId(std::string_view text);
  uint32_t FoldedBandId(std::string_view band);
  // Returns true iff the key of folded band and value was not seen before,
  // and marks it seen. seen holds a bit per band for the first 64 bands.
  bool FirstSight(std::vector<uint64_t>& seen, std::unordered_set<uint64_t>& more, uint32_t band, uint32_t value);
  void OblastStep(const Qso& qso, const Band& band, TStatistic& row);
  void DxccStep(const Qso& qso, const Band& band, const Pair& pair, TStatistic& row);

  Scoring& scoring_;
  // For each key appended, in order: the statistics row of its band, and
  // for a DXCC key whether it counted.
  std::vector<std::size_t> oblastRows_, mainRows_, dxccRows_;
  std::vector<bool> dxccCounted_;
  const std::string myDxcc_;
  const std::string myContinent_;

  // The QSOs counted of the current call, as (band, mode).
  std::string_view call_;
  bool anyCall_ = false;
  std::vector<std::pair<std::string_view, std::string_view>> run_;
  // Past kLongestRun of them, their band and mode texts behind a length byte each.
  static constexpr std::size_t kLongestRun = 16;
  std::unordered_set<std::string> runKeys_;

  // Ids of texts, and the last text that each look-up was asked for: rows
  // of one call mostly repeat their prefixes and continent.
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> bandIndex_;
  std::vector<Band> bands_;
  std::string_view lastBand_;
  std::size_t lastBandIndex_ = SIZE_MAX;
  std::unordered_map<std::string, Pair, TextHash, std::equal_to<>> pairs_;
  std::string_view lastDxcc_, lastContinent_;
  const Pair* lastPair_ = nullptr;
  std::unordered_map<std::string, Main, TextHash, std::equal_to<>> mains_;
  std::string_view lastMain_;
  const Main* lastMainInfo_ = nullptr;
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> folded_;
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> foldedBands_;

  // Keys seen: oblast codes per folded band (26 * 26 bits), DXCC and main
  // prefixes per folded value, and the keys whose texts hold "|".
  std::vector<std::array<uint64_t, 11>> oblastSeen_;
  std::vector<uint64_t> dxccSeen_, mainSeen_;
  std::unordered_set<uint64_t> dxccMore_, mainMore_;
  std::unordered_set<std::string> dxccPiped_, mainPiped_;
};

}  // namespace rdxc
