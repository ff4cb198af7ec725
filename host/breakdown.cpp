#include "breakdown.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>

#include "contest.h"
#include "import.h"
#include "rdxc_names.h"

namespace rdxc::host {
namespace {

int BandRank(const std::string& band) {
  return static_cast<int>(std::find(kBandNames.begin(), kBandNames.end(), band) - kBandNames.begin());
}

int ModeRank(const std::string& mode) {
  static constexpr const char* kModes[] = {"CW", "PH", "RY", "DG"};
  const auto at = std::find_if(std::begin(kModes), std::end(kModes), [&](const char* m) { return mode == m; });
  return static_cast<int>(at - std::begin(kModes));
}

bool Before(const ModeLine& a, const ModeLine& b) {
  return std::make_tuple(BandRank(a.band), a.band, ModeRank(a.mode), a.mode) <
         std::make_tuple(BandRank(b.band), b.band, ModeRank(b.mode), b.mode);
}

}  // namespace

Breakdown MakeBreakdown(const std::vector<QsoOutcome>& outcomes, const std::vector<std::string>* directoryCodes) {
  Breakdown breakdown;
  for (const QsoOutcome& outcome : outcomes) {
    if (outcome.duplicate()) continue;
    const HostQso& qso = *outcome.qso;
    auto line = std::find_if(breakdown.lines.begin(), breakdown.lines.end(),
                             [&](const ModeLine& l) { return l.band == qso.band && l.mode == qso.mode; });
    if (line == breakdown.lines.end()) {
      breakdown.lines.push_back({qso.band, qso.mode});
      line = std::prev(breakdown.lines.end());
    }
    ++line->qsos;
    line->points += outcome.points;
    line->oblasts += outcome.newOblast ? 1 : 0;
    line->dxcc += outcome.newDxcc ? 1 : 0;
  }
  std::sort(breakdown.lines.begin(), breakdown.lines.end(), Before);

  if (directoryCodes == nullptr) return breakdown;
  breakdown.directoryCodes = directoryCodes->size();
  for (std::string_view band : kContestBands) {
    std::set<std::string> worked;
    for (const QsoOutcome& outcome : outcomes)
      if (!outcome.duplicate() && outcome.qso->band == band) worked.insert(OblastCode(outcome.qso->received));
    BandGap gap{std::string(band), {}};
    for (const std::string& code : *directoryCodes)
      if (!worked.count(code)) gap.codes.push_back(code);
    breakdown.notWorked.push_back(std::move(gap));
  }
  return breakdown;
}

}  // namespace rdxc::host
