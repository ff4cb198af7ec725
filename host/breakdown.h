// The plug-in's figures broken down further than its window shows them: QSOs,
// points and multipliers per band and mode, added up from what each QSO
// counted, and the directory's oblast codes not yet worked on each band.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "feed.h"

namespace rdxc::host {

// One band and mode. A multiplier counts per band; it is put on the mode of
// the QSO that brought it.
struct ModeLine {
  std::string band;  // "1.8" ... "28"
  std::string mode;  // as logged: "CW", "PH" ...
  long long qsos = 0;
  long long points = 0;
  long long oblasts = 0;
  long long dxcc = 0;
};

// The directory's codes that no counted QSO on the band sent.
struct BandGap {
  std::string band;
  std::vector<std::string> codes;  // alphabetical
};

struct Breakdown {
  std::vector<ModeLine> lines;  // band by band, lowest first; CW, PH, RY, DG, then the rest
  std::optional<std::size_t> directoryCodes;  // how many codes the directory knows; nullopt without one
  std::vector<BandGap> notWorked;  // the six contest bands, empty without a directory
};

// directoryCodes: the directory's oblast codes, or null when there is no directory.
Breakdown MakeBreakdown(const std::vector<QsoOutcome>& outcomes, const std::vector<std::string>* directoryCodes);

}  // namespace rdxc::host
