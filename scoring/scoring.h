// The scoring state of one open contest and its one operation, ScoreQso: the
// duplicate check, the QSO points and the two multiplier steps.
#pragma once

#include <cstdint>
#include <string_view>

#include "multipliers.h"
#include "qso.h"
#include "rdxc_names.h"
#include "register.h"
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
  // Scores qso: -1 for a duplicate, else its points. With commit it also
  // counts the QSO into the register, its band's row and the multiplier
  // lists. Nothing of qso is kept.
  int32_t ScoreQso(const Qso& qso, bool commit);

  // Empties the register, the rows and the three key lists.
  void Clear();
  // Returns true iff nothing is counted and no key is held.
  bool IsEmpty() const;
  // Indexes the QSOs that a recount counted in call order, so that the host's
  // next call does not pay for it; run as in QsoRegister::Index.
  void IndexQsos(const QsoRegister::Runner& run = {}) const { qsoList_.Index(run); }

  const QsoRegister& QsoList() const { return qsoList_; }
  const class StatList& StatList() const { return statList_; }
  const OblastKeyList& OblastKeys() const { return oblastKeys_; }
  const KeyList& DxccKeys() const { return dxccKeys_; }
  const KeyList& MainPrefixKeys() const { return mainPrefixKeys_; }

 private:
  // Counts a recount's rows into the state, as ScoreQso does one by one.
  friend class RecountScorer;

  void OblastStep(const Qso& qso, TStatistic& row);
  void DxccStep(const Qso& qso, TStatistic& row);

  QsoRegister qsoList_;
  class StatList statList_;
  OblastKeyList oblastKeys_;
  KeyList dxccKeys_;
  KeyList mainPrefixKeys_;
};

}  // namespace rdxc
