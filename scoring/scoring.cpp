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

int32_t Scoring::ScoreQso(bool commit) {
  const TQSO qso{ReadSlot(current_.CallSign), ReadSlot(current_.DigiBand), ReadSlot(current_.QSOMode)};
  // Counting checks and appends in one probe; the points read nothing of it.
  if (commit ? !qsoList_.AppendIfNew(qso) : qsoList_.IsDuplicate(qso)) return -1;
  const int32_t points = QsoPoints(ReadSlot(current_.DXCCPrefix), ReadSlot(current_.Continent),
                                   ReadSlot(current_.MyDXCCPrefix), ReadSlot(current_.MyContinent));
  if (!commit) return points;

  TStatistic& row = statList_.FindOrCreate(qso.Band);
  row.QsoCount += 1;
  row.Points += points;
  OblastStep(row);
  DxccStep(row);
  if (countedHook_) countedHook_();
  return points;
}

void Scoring::OblastStep(TStatistic& row) {
  const UpperText exchange(ReadSlot(current_.QSOReportRecived));
  const std::string_view code = OblastCode(TrimControl(exchange.view()));
  if (code.empty()) return;
  std::string key = MakeKey(ReadSlot(current_.DigiBand), code);
  if (oblastKeys_.Contains(key)) return;
  row.OblastCount += 1;
  oblastKeys_.Append(std::move(key));
}

void Scoring::DxccStep(TStatistic& row) {
  const std::string_view band = ReadSlot(current_.DigiBand);
  const std::string_view mainPrefix = ReadSlot(current_.MainPrefix);
  if (InColonList(kMainPrefixEntities, mainPrefix)) {
    std::string key = MakeKey(band, mainPrefix);
    if (mainPrefixKeys_.Contains(key)) return;
    row.DxccCount += 1;
    mainPrefixKeys_.Append(std::move(key));
    return;
  }
  std::string key = MakeKey(band, ReadSlot(current_.DXCCPrefix));
  if (dxccKeys_.Contains(key)) return;
  // A maritime-mobile station records its entity's key without counting it.
  if (ReadSlot(current_.CallSign).find("/MM") == std::string_view::npos) row.DxccCount += 1;
  dxccKeys_.Append(std::move(key));
}

void Scoring::Clear() {
  qsoList_.Clear();
  statList_.Clear();
  oblastKeys_.Clear();
  dxccKeys_.Clear();
  mainPrefixKeys_.Clear();
}

}  // namespace rdxc
