// Reading a contest log from a Cabrillo 3.0 or ADIF file into plain QSOs: the
// worked call, the band as the plug-in names it, one text per mode, and both
// exchanges as "RST EXCHANGE". A bad QSO is reported and left out, and reading
// goes on; only a file that is not a log at all fails. Line ends are LF, CR
// LF or a lone CR; a line or field holding a NUL byte is reported by its line.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rdxc::host {

struct LogQso {
  int line = 0;                  // where the QSO starts in the file, from 1
  std::string call;              // worked station, in capitals
  std::string band;              // "1.8" ... "28"
  std::string mode;              // "CW", "PH", "RY" or "DG"
  std::string sentExchange;      // "599 0001"
  std::string receivedExchange;  // "599 0365", "59 MA"
  std::string date;              // "2026-03-21"
  std::string time;              // "1755", UTC
  double khz = 0;                // as logged; an ADIF QSO without FREQ has its band's lower edge
  std::string ownCall{};         // the own call the QSO names (ADIF: STATION_CALLSIGN), in capitals; may be empty
};

struct LogFile {
  std::string format;  // "cabrillo" or "adif"
  std::string myCall;
  std::optional<long long> claimedScore;
  std::string claimedText;  // the CLAIMED-SCORE value as written, read or not
  int claimedLine = 0;      // its line; 0 without one
  // The Cabrillo header lines other than START-OF-LOG, QSO, X-QSO and
  // END-OF-LOG, as tag and value in file order; empty for ADIF.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<LogQso> qsos;
  std::vector<std::string> errors;  // "FILE:LINE: what is wrong", one per skipped QSO or bad line
  std::size_t unlistedErrors = 0;   // bad lines beyond the first kListedErrors, counted only
};

// The longest text a QSO or an own call may have: what a field of the
// plug-in's record carries. Longer ones are errors, not cut.
inline constexpr std::size_t kMaxTextBytes = 255;

// How many header lines a Cabrillo log keeps; those beyond are errors.
inline constexpr std::size_t kMaxHeaderLines = 1000;

// How many errors a log lists; a file of junk lines would otherwise hold a
// message for each of millions of lines.
inline constexpr std::size_t kListedErrors = 1000;

// Returns the mode text of a Cabrillo or ADIF mode: SSB, USB, LSB, AM, FM and
// PH are "PH"; RTTY, RY and FSK "RY"; CW "CW"; DG and the usual digital modes
// "DG"; nullopt for anything else.
std::optional<std::string> NormaliseMode(std::string_view mode);

// Returns the number of a claimed score: digits, grouped in thousands or not
// ("1600", "1,600", "1.600", "1 600", "1'600"); nullopt for any other text.
std::optional<long long> ParseClaimedScore(std::string_view text);

// Reads a Cabrillo or ADIF log, told apart by content and, when the content
// fits both, by extension (.adi, .adif for ADIF); on failure returns nullopt
// and sets fatalError, when given, to "FILE: cannot open: REASON" or
// "FILE: not a Cabrillo or ADIF log".
// The file must be a regular file of at most kMaxLogFileBytes ("FILE:
// cannot read: ..." otherwise).
std::optional<LogFile> ReadLogFile(const std::string& path, std::string* fatalError);

// Reads like ReadLogFile, but hands each QSO to take as soon as it is read
// and keeps none: the returned log's qsos stays empty.
std::optional<LogFile> ReadLogFile(const std::string& path, std::string* fatalError,
                                   const std::function<void(LogQso&&)>& take);

}  // namespace rdxc::host
