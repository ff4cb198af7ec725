// A contest log read from a file into the host's QSO rows: Cabrillo and ADIF
// through the log readers, with every worked call resolved in cty.dat, or an
// SQLite log of the host's own schema, taken as it stands.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "country.h"
#include "plugin_library.h"
#include "qsolist.h"

namespace rdxc::host {

struct LoadedLog {
  std::string path;
  std::string format;  // "cabrillo", "adif" or "sqlite"
  std::string myCall;  // from the log's header; empty when it names none
  std::optional<long long> claimedScore;
  std::string claimedText;  // CLAIMED-SCORE as written, read or not; empty without one
  int claimedLine = 0;      // its line in the file; 0 without one or in an SQLite log
  // Header lines to carry into a Cabrillo file (CATEGORY-MODE, NAME, ...), tag
  // and value in the log's order: a Cabrillo log's own, an SQLite log's header table.
  std::vector<std::pair<std::string, std::string>> headers;
  QsoList qsos;
  std::vector<std::string> errors;    // "FILE:LINE: what": a line or QSO left out
  std::vector<std::string> warnings;  // "FILE:LINE: what": a QSO kept, with a doubt
  // Beyond the first kListedErrors of each, only counted.
  std::size_t unlistedErrors = 0;
  std::size_t unlistedWarnings = 0;
};

// Reads path; returns nullopt and sets fatal for a file that cannot be read
// (not a regular file, or larger than kMaxLogFileBytes for Cabrillo and
// ADIF) or is no log at all.
std::optional<LoadedLog> LoadLog(const std::string& path, const CountryFile& countries, std::string* fatal);

// Fills the worked station's Continent, MainPrefix and DXCCPrefix of qso from
// its call; returns false when cty.dat knows no entity for it (a maritime
// mobile, which is in none, returns true).
bool ResolveWorked(const CountryFile& countries, HostQso& qso);

// The own station of call: its DXCC prefix and continent for the record.
// Returns false when cty.dat knows no entity for it.
bool ResolveStation(const CountryFile& countries, const std::string& call, Station& station);

// Returns true iff band is one of the plug-in's nine band texts.
bool IsBandText(const std::string& band);

}  // namespace rdxc::host
