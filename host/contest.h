// The contest's own rules that a log is checked against, as the host knows
// them apart from the plug-in: its bands, modes and weekend, how the plug-in
// reads an oblast code out of an exchange, and the oblast codes of the
// directory file that the plug-in reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rdxc_names.h"

namespace rdxc::host {

// The six bands of the contest, lowest first; 30, 17 and 12 m are not among
// them. They are the bands of the plug-in's grid lines.
inline constexpr const auto& kContestBands = kGridBands;
bool IsContestBand(std::string_view band);

// True for CW and phone, in any of the names a log gives phone ("PH", "SSB").
bool IsContestMode(std::string_view mode);

// The band's wavelength in metres ("14" -> "20"), or the band text itself for
// a band that is none of the nine.
std::string BandLabel(std::string_view band);

// Minutes since 1970-01-01 00:00 UTC.
using UtcMinute = long long;

// The contest weekend of a year: the third full weekend of March, Saturday
// 12:00 to Sunday 11:59 UTC, both ends included.
struct ContestPeriod {
  UtcMinute first = 0;
  UtcMinute last = 0;
  std::string text;  // "2026-03-21 1200 to 2026-03-22 1159 UTC"
};
ContestPeriod ContestPeriodOf(int year);

// Reads "2026-03-21" and "1755" (also "17:55", "175500", "17:55:00"); nullopt
// for a text that is no date or time.
std::optional<UtcMinute> ReadUtcMinute(std::string_view date, std::string_view time);
// The year of a "2026-03-21" date, or nullopt.
std::optional<int> YearOf(std::string_view date);

// The oblast code that the plug-in takes from an exchange: its last two
// characters, upper-cased and trimmed, when both are letters A to Z; empty
// otherwise ("599 ma" -> "MA", "599 0162" -> "").
std::string OblastCode(std::string_view exchange);

// True for the DXCC prefixes that the plug-in scores as Russia (UA1, UA2, UA9).
bool IsRussian(std::string_view dxccPrefix);

// A maritime-mobile call: "/MM" in it, upper case, as the plug-in tests it.
bool IsMaritime(std::string_view call);

// True when the plug-in keys the QSO's DXCC multiplier by its main prefix.
bool KeyedByMainPrefix(std::string_view mainPrefix);

// What a counted QSO's DXCC multiplier is keyed by: its main prefix or its DXCC prefix.
std::string DxccKeyOf(std::string_view mainPrefix, std::string_view dxccPrefix);

// The oblast directory the plug-in reads: Plugins/Russia.DOM beside this program.
std::string DirectoryPath();

// The oblast codes of a directory file, each once, in alphabetical order: the
// values that the oblast window can highlight (their first four characters,
// trimmed, two letters A to Z). Returns nullopt and sets error when the file
// cannot be read.
std::optional<std::vector<std::string>> ReadDirectoryCodes(const std::string& path, std::string* error);

}  // namespace rdxc::host
