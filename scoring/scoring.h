// The scoring state of one open contest and its one operation, ScoreQso: the
// duplicate check, the QSO points and the two multiplier steps.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "multipliers.h"
#include "register.h"
#include "rdxc.h"
#include "rdxc_names.h"
#include "statistics.h"

namespace rdxc {

// The colon lists of the points rule; frozen, the contest's own. The list of
// the main-prefix entities is kMainPrefixEntities of rdxc_names.h.
inline constexpr std::string_view kUA1UA2UA9List = ":UA1:UA2:UA9:";
inline constexpr std::string_view kUA1UA2List = ":UA1:UA2:";

// Returns the points of a QSO between the own station (myDxcc, myContinent)
// and the worked station (dxcc, continent): 10, 2, 3 or 5.
int32_t QsoPoints(std::string_view dxcc, std::string_view continent, std::string_view myDxcc,
                  std::string_view myContinent);

// Returns the oblast code that an exchange yields: its last two characters
// once upper-cased and trimmed, when both are A to Z; otherwise empty.
std::string_view OblastCode(std::string_view upperTrimmed);

class Scoring {
 public:
  // current is the record every call reads the QSO from (CurrentQso).
  explicit Scoring(const TContestData& current) : current_(current) {}

  // Scores the QSO of the current record: -1 for a duplicate, else its points.
  // With commit it also counts the QSO into the register, its band's row and
  // the multiplier lists, then runs the band hook (the oblast window follows).
  int32_t ScoreQso(bool commit);

  // Empties the register, the rows and the three key lists.
  void Clear();
  // Indexes the QSOs that a recount counted in call order, so that the host's
  // next call does not pay for it.
  void IndexQsos() const { qsoList_.Index(); }

  // Called at the end of every counting call that was not a duplicate.
  void SetCountedHook(std::function<void()> hook) { countedHook_ = std::move(hook); }

  const QsoRegister& QsoList() const { return qsoList_; }
  const class StatList& StatList() const { return statList_; }
  const OblastKeyList& OblastKeys() const { return oblastKeys_; }
  const KeyList& DxccKeys() const { return dxccKeys_; }
  const KeyList& MainPrefixKeys() const { return mainPrefixKeys_; }

 private:
  void OblastStep(TStatistic& row);
  void DxccStep(TStatistic& row);

  const TContestData& current_;
  QsoRegister qsoList_;
  class StatList statList_;
  OblastKeyList oblastKeys_;
  KeyList dxccKeys_;
  KeyList mainPrefixKeys_;
  std::function<void()> countedHook_;
};

}  // namespace rdxc
