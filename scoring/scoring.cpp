#include "scoring.h"

#include "text.h"

namespace rdxc {

int32_t QsoPoints(std::string_view dxcc, std::string_view continent, std::string_view myDxcc,
                  std::string_view myContinent) {
  const UpperText worked(dxcc);
  const UpperText own(myDxcc);
  const std::string_view workedTrim = TrimControl(worked.view());
  const std::string_view ownTrim = TrimControl(own.view());
  if (InColonList(kUA1UA2UA9List, workedTrim) && !InColonList(kUA1UA2UA9List, ownTrim)) return 10;
  if (InColonList(kUA1UA2List, ownTrim) && InColonList(kUA1UA2List, workedTrim)) return 2;
  if (worked.view() == own.view()) return 2;
  // Equal once both are upper-cased.
  if (EqualsIgnoreCase(continent, myContinent)) return 3;
  return 5;
}

std::string_view OblastCode(std::string_view text) {
  if (text.size() < 2) return {};
  const std::string_view code = text.substr(text.size() - 2);
  for (char c : code)
    if (c < 'A' || c > 'Z') return {};
  return code;
}

int32_t Scoring::ScoreQso(const Qso& qso, bool commit) {
  const TQSO worked{qso.call, qso.band, qso.mode};
  // Counting checks and appends in one probe; the points read nothing of it.
  if (commit ? !qsoList_.AppendIfNew(worked) : qsoList_.IsDuplicate(worked)) return -1;
  const int32_t points = QsoPoints(qso.dxccPrefix, qso.continent, qso.myDxccPrefix, qso.myContinent);
  if (!commit) return points;

  TStatistic& row = statList_.FindOrCreate(qso.band);
  row.QsoCount += 1;
  row.Points += points;
  OblastStep(qso, row);
  DxccStep(qso, row);
  return points;
}

void Scoring::OblastStep(const Qso& qso, TStatistic& row) {
  const UpperText exchange(qso.exchange);
  const std::string_view code = OblastCode(TrimControl(exchange.view()));
  if (code.empty()) return;
  std::string key = MakeKey(qso.band, code);
  if (oblastKeys_.Contains(key)) return;
  row.OblastCount += 1;
  oblastKeys_.Append(std::move(key));
}

void Scoring::DxccStep(const Qso& qso, TStatistic& row) {
  const std::string_view band = qso.band;
  const std::string_view mainPrefix = qso.mainPrefix;
  if (InColonList(kMainPrefixEntities, mainPrefix)) {
    std::string key = MakeKey(band, mainPrefix);
    if (mainPrefixKeys_.Contains(key)) return;
    row.DxccCount += 1;
    mainPrefixKeys_.Append(std::move(key));
    return;
  }
  std::string key = MakeKey(band, qso.dxccPrefix);
  if (dxccKeys_.Contains(key)) return;
  // A maritime-mobile station records its entity's key without counting it.
  if (qso.call.find("/MM") == std::string_view::npos) row.DxccCount += 1;
  dxccKeys_.Append(std::move(key));
}

bool Scoring::IsEmpty() const {
  return qsoList_.size() == 0 && statList_.rows().empty() && oblastKeys_.size() == 0 && dxccKeys_.size() == 0 &&
         mainPrefixKeys_.size() == 0;
}

void Scoring::Clear() {
  qsoList_.Clear();
  statList_.Clear();
  oblastKeys_.Clear();
  dxccKeys_.Clear();
  mainPrefixKeys_.Clear();
}

}  // namespace rdxc
