#include "logfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "bands.h"
#include "readfile.h"
#include "logtext.h"

namespace rdxc::host {
namespace {

constexpr std::string_view kPhoneModes[] = {"PH", "SSB", "USB", "LSB", "AM", "FM", "PHONE"};
constexpr std::string_view kRttyModes[] = {"RY", "RTTY", "FSK"};
constexpr std::string_view kDigitalModes[] = {"DG",  "DIGI", "DATA", "PSK",    "PSK31", "PSK63",
                                              "FT8", "FT4",  "JT65", "JT9",    "MFSK",  "OLIVIA",
                                              "HELL", "PKT", "JS8",  "CONTESTI"};


bool StartsWithNoCase(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && Upper(text.substr(0, head.size())) == head;
}

char UpperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Where tag ("<EOR>", in capitals) first occurs in text, in any letter case.
std::size_t FindTag(std::string_view text, std::string_view tag) {
  for (std::size_t at = text.find(tag.front()); at != std::string_view::npos; at = text.find(tag.front(), at + 1)) {
    if (text.size() - at < tag.size()) break;
    bool same = true;
    for (std::size_t i = 1; i < tag.size() && same; ++i) same = UpperByte(text[at + i]) == tag[i];
    if (same) return at;
  }
  return std::string_view::npos;
}

template <std::size_t N>
bool OneOf(const std::string_view (&list)[N], std::string_view text) {
  return std::find(std::begin(list), std::end(list), text) != std::end(list);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

int Number(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  return value;
}

// "2026-03-21" from the year, month and day digits, when they make a date.
std::optional<std::string> MakeDate(std::string_view year, std::string_view month, std::string_view day) {
  if (year.size() != 4 || month.size() != 2 || day.size() != 2 || !AllDigits(year) || !AllDigits(month) ||
      !AllDigits(day))
    return std::nullopt;
  const int m = Number(month);
  const int d = Number(day);
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return std::string(year) + "-" + std::string(month) + "-" + std::string(day);
}

// "1755" from the first four digits of HHMM or HHMMSS, when they make a time.
std::optional<std::string> MakeTime(std::string_view text) {
  if ((text.size() != 4 && text.size() != 6) || !AllDigits(text)) return std::nullopt;
  if (Number(text.substr(0, 2)) > 23 || Number(text.substr(2, 2)) > 59) return std::nullopt;
  return std::string(text.substr(0, 4));
}

std::string FormatKHz(double khz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", khz);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string JoinExchange(std::string_view rst, std::string_view exchange) {
  if (rst.empty()) return std::string(exchange);
  if (exchange.empty()) return std::string(rst);
  return std::string(rst) + " " + std::string(exchange);
}

std::string Where(const std::string& path, int line) { return path + ":" + std::to_string(line) + ": "; }

// The file's own text quoted inside an error: control bytes written out, so
// that every error stays one line of output and moves no cursor, and cut
// short, so that a field of any length makes a short message.
std::string Quote(std::string_view text) { return "'" + Excerpt(text) + "'"; }

void AddError(LogFile& log, std::string text) {
  if (log.errors.size() < kListedErrors) {
    log.errors.push_back(std::move(text));
  } else {
    ++log.unlistedErrors;
  }
}

// Whether a text of a QSO is too long for the plug-in's record; *problem
// names it then.
bool TooLong(const LogQso& qso, std::string* problem) {
  const std::pair<const char*, const std::string*> texts[] = {
      {"call", &qso.call}, {"sent exchange", &qso.sentExchange}, {"received exchange", &qso.receivedExchange}};
  for (const auto& [name, text] : texts) {
    if (text->size() > kMaxTextBytes) {
      *problem = std::string(name) + " is longer than " + std::to_string(kMaxTextBytes) + " bytes";
      return true;
    }
  }
  return false;
}

// Keeps a Cabrillo header line for the Cabrillo file to write, unless it is
// too long for one or the log has more than a log can hold.
void AddHeader(LogFile& log, const std::string& path, int number, const std::string& tag, std::string_view value) {
  if (tag.size() > kMaxTextBytes || value.size() > kMaxTextBytes) {
    AddError(log, Where(path, number) + "header line is longer than " + std::to_string(kMaxTextBytes) + " bytes");
  } else if (log.headers.size() >= kMaxHeaderLines) {
    AddError(log, Where(path, number) + "more than " + std::to_string(kMaxHeaderLines) + " header lines");
  } else {
    log.headers.emplace_back(tag, std::string(value));
  }
}

// The own call of a header line or field, when it fits the record.
std::string OwnCall(std::string_view text) { return text.size() > kMaxTextBytes ? std::string() : Upper(text); }

bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Splits text into lines without their line ends (LF, CR LF or a lone CR),
// counting from 1.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
    if (!visit(++number, line)) return;
  }
}

// How many line ends text[from, to) holds, counted as ForEachLine splits:
// a CR is one unless an LF follows it.
int LineEnds(std::string_view text, std::size_t from, std::size_t to) {
  int ends = 0;
  for (std::size_t at = from; at < to; ++at) {
    if (text[at] == '\n') ++ends;
    if (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n')) ++ends;
  }
  return ends;
}

// The tag of a Cabrillo line ("QSO", "CALLSIGN"), or empty when the line has none.
std::string CabrilloTag(std::string_view line, std::string_view* value) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view tag = Trim(line.substr(0, colon));
  const bool ok = !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
  });
  if (!ok) return {};
  if (value) *value = Trim(line.substr(colon + 1));
  return Upper(tag);
}

// freq mode date time own-call rst exchange call rst exchange [transmitter]
constexpr std::size_t kFewestQsoFields = 10;
constexpr std::size_t kMostQsoFields = 11;

std::optional<LogQso> ParseCabrilloQso(std::string_view value, int line, std::string* problem,
                                       std::string* ownCall) {
  // Only the count of the fields past the last one a QSO can have: a line of
  // millions of one-letter fields keeps a handful.
  std::vector<std::string_view> fields;
  std::size_t count = 0;
  for (std::size_t at = 0; at < value.size();) {
    while (at < value.size() && IsSpace(value[at])) ++at;
    const std::size_t start = at;
    while (at < value.size() && !IsSpace(value[at])) ++at;
    if (at == start) continue;
    if (++count <= kMostQsoFields) fields.push_back(value.substr(start, at - start));
  }
  if (count < kFewestQsoFields) {
    *problem = "QSO line has " + std::to_string(count) + " fields, expected at least 10";
    return std::nullopt;
  }
  if (count > kMostQsoFields) {
    *problem = "QSO line has " + std::to_string(count) + " fields, expected at most 11";
    return std::nullopt;
  }
  LogQso qso;
  qso.line = line;
  const std::optional<double> khz = ParseNumber(fields[0]);
  if (!khz) {
    *problem = "bad frequency " + Quote(fields[0]);
    return std::nullopt;
  }
  qso.khz = *khz;
  const std::optional<std::string> band = BandFromKHz(*khz);
  if (!band) {
    *problem = "unknown band for frequency " + Excerpt(fields[0]) + " kHz";
    return std::nullopt;
  }
  qso.band = *band;
  const std::optional<std::string> mode = NormaliseMode(fields[1]);
  if (!mode) {
    *problem = "unknown mode " + Quote(fields[1]);
    return std::nullopt;
  }
  qso.mode = *mode;
  const std::string_view date = fields[2];
  const std::optional<std::string> day =
      date.size() == 10 && date[4] == '-' && date[7] == '-'
          ? MakeDate(date.substr(0, 4), date.substr(5, 2), date.substr(8, 2))
          : std::nullopt;
  if (!day) {
    *problem = "bad date " + Quote(date);
    return std::nullopt;
  }
  qso.date = *day;
  const std::optional<std::string> time = fields[3].size() == 4 ? MakeTime(fields[3]) : std::nullopt;
  if (!time) {
    *problem = "bad time " + Quote(fields[3]);
    return std::nullopt;
  }
  qso.time = *time;
  *ownCall = OwnCall(fields[4]);
  qso.ownCall = *ownCall;
  qso.sentExchange = JoinExchange(fields[5], fields[6]);
  qso.call = Upper(fields[7]);
  qso.receivedExchange = JoinExchange(fields[8], fields[9]);
  if (TooLong(qso, problem)) return std::nullopt;
  return qso;
}

using QsoSink = std::function<void(LogQso&&)>;

void ReadCabrillo(std::string_view text, const std::string& path, LogFile& log, const QsoSink& take) {
  std::string firstOwnCall;
  ForEachLine(text, [&](int number, std::string_view line) {
    if (HasNul(line)) {
      AddError(log, Where(path, number) + "NUL byte in the line");
      return true;
    }
    if (Trim(line).empty()) return true;
    std::string_view value;
    const std::string tag = CabrilloTag(line, &value);
    if (tag.empty()) {
      AddError(log, Where(path, number) + "not a Cabrillo line");
      return true;
    }
    if (tag == "END-OF-LOG") return false;
    if (tag == "CALLSIGN") {
      if (value.size() > kMaxTextBytes) {
        AddError(log, Where(path, number) + "CALLSIGN is longer than " + std::to_string(kMaxTextBytes) + " bytes");
      } else {
        log.myCall = Upper(value);
      }
    } else if (tag == "CLAIMED-SCORE") {
      log.claimedText = std::string(value.substr(0, kMaxTextBytes));  // for messages only
      log.claimedLine = number;
      if (const std::optional<long long> claimed = ParseClaimedScore(value)) {
        log.claimedScore = claimed;
      } else if (!value.empty()) {
        AddError(log, Where(path, number) + "bad claimed score " + Quote(value));
      }
    } else if (tag == "QSO") {
      std::string problem;
      std::string ownCall;
      std::optional<LogQso> qso = ParseCabrilloQso(value, number, &problem, &ownCall);
      if (!qso) {
        AddError(log, Where(path, number) + problem);
        return true;
      }
      if (firstOwnCall.empty()) firstOwnCall = ownCall;
      take(std::move(*qso));
    } else if (tag != "START-OF-LOG" && tag != "X-QSO") {
      AddHeader(log, path, number, tag, value);
    }
    // Every other tag (X-QSO included, which never counts) says nothing a QSO needs.
    return true;
  });
  if (log.myCall.empty()) log.myCall = firstOwnCall;
}

// A record's fields as views of the file's text: a field of any length is
// never copied unless a QSO needs it.
using AdifRecord = std::unordered_map<std::string, std::string_view>;

std::string_view Field(const AdifRecord& record, const char* name) {
  const auto it = record.find(name);
  return it == record.end() ? std::string_view() : Trim(it->second);
}

std::string_view FirstField(const AdifRecord& record, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (std::string_view value = Field(record, name); !value.empty()) return value;
  return {};
}

std::optional<LogQso> MakeAdifQso(const AdifRecord& record, int line, std::string* problem) {
  LogQso qso;
  qso.line = line;
  const std::string_view call = Field(record, "CALL");
  if (call.size() > kMaxTextBytes) {
    *problem = "call is longer than " + std::to_string(kMaxTextBytes) + " bytes";
    return std::nullopt;
  }
  qso.call = Upper(call);
  if (qso.call.empty()) {
    *problem = "QSO has no CALL";
    return std::nullopt;
  }
  const std::string_view bandText = Field(record, "BAND");
  const std::string_view freqText = Field(record, "FREQ");
  std::optional<double> khz;
  if (!freqText.empty()) {
    const std::optional<double> mhz = ParseNumber(freqText);
    if (!mhz) {
      *problem = "bad FREQ " + Quote(freqText);
      return std::nullopt;
    }
    khz = std::round(*mhz * 1e6) / 1e3;
  }
  std::optional<std::string> band;
  if (!bandText.empty()) {
    band = BandFromAdif(bandText);
    if (!band) {
      *problem = "unknown band " + Quote(bandText);
      return std::nullopt;
    }
  } else if (khz) {
    band = BandFromKHz(*khz);
    if (!band) {
      *problem = "unknown band for frequency " + FormatKHz(*khz) + " kHz";
      return std::nullopt;
    }
  } else {
    *problem = "QSO has no BAND or FREQ";
    return std::nullopt;
  }
  qso.band = *band;
  qso.khz = khz ? *khz : *BandLowerEdgeKHz(qso.band);

  const std::string_view modeText = Field(record, "MODE");
  if (modeText.empty()) {
    *problem = "QSO has no MODE";
    return std::nullopt;
  }
  // ADIF names dozens of digital modes; whatever is not CW, phone or RTTY is one.
  qso.mode = NormaliseMode(modeText).value_or("DG");

  const std::string_view date = Field(record, "QSO_DATE");
  const std::optional<std::string> day =
      date.size() == 8 ? MakeDate(date.substr(0, 4), date.substr(4, 2), date.substr(6, 2)) : std::nullopt;
  if (!day) {
    *problem = date.empty() ? "QSO has no QSO_DATE" : "bad QSO_DATE " + Quote(date);
    return std::nullopt;
  }
  qso.date = *day;
  const std::string_view timeText = Field(record, "TIME_ON");
  const std::optional<std::string> time = MakeTime(timeText);
  if (!time) {
    *problem = timeText.empty() ? "QSO has no TIME_ON" : "bad TIME_ON " + Quote(timeText);
    return std::nullopt;
  }
  qso.time = *time;
  qso.receivedExchange =
      JoinExchange(Field(record, "RST_RCVD"), FirstField(record, {"SRX_STRING", "SRX", "STATE"}));
  qso.sentExchange = JoinExchange(Field(record, "RST_SENT"), FirstField(record, {"STX_STRING", "STX"}));
  qso.ownCall = OwnCall(Field(record, "STATION_CALLSIGN"));
  if (TooLong(qso, problem)) return std::nullopt;
  return qso;
}

// The length of an ADIF field, of any number of digits; a length that fits
// no size_t is longer than any file.
std::size_t FieldLength(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  return ec == std::errc() && end == digits.data() + digits.size() ? length : SIZE_MAX;
}

void ReadAdif(std::string_view text, const std::string& path, LogFile& log, const QsoSink& take) {
  std::size_t pos = 0;
  // Everything up to <EOH> is the header, free text that may hold stray '<'.
  if (const std::size_t eoh = FindTag(text, "<EOH>"); eoh != std::string_view::npos) pos = eoh + 5;

  int line = 1;
  std::size_t counted = 0;
  auto lineAt = [&](std::size_t offset) {
    line += LineEnds(text, counted, offset);
    counted = offset;
    return line;
  };
  // A NUL byte outside a field's data, reported once for its line.
  int nulLine = 0;
  auto checkNul = [&](std::size_t from, std::size_t to) {
    const std::size_t nul = text.substr(from, to - from).find('\0');
    if (nul == std::string_view::npos) return;
    const int where = lineAt(from + nul);
    if (where != nulLine) AddError(log, Where(path, where) + "NUL byte outside a field");
    nulLine = where;
  };

  AdifRecord record;
  int recordLine = 0;
  std::string stationCall;
  std::string operatorCall;
  auto endRecord = [&] {
    if (!record.empty()) {
      std::string problem;
      std::optional<LogQso> qso = MakeAdifQso(record, recordLine, &problem);
      if (qso) {
        take(std::move(*qso));
      } else {
        AddError(log, Where(path, recordLine) + problem);
      }
      if (stationCall.empty()) stationCall = OwnCall(Field(record, "STATION_CALLSIGN"));
      if (operatorCall.empty()) operatorCall = OwnCall(Field(record, "OPERATOR"));
    }
    record.clear();
  };
  while (true) {
    const std::size_t open = text.find('<', pos);
    checkNul(pos, open == std::string_view::npos ? text.size() : open);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open);
    const int tagLine = lineAt(open);
    if (close == std::string_view::npos) {
      AddError(log, Where(path, tagLine) + "unterminated tag");
      break;
    }
    const std::string_view tagText = text.substr(open + 1, close - open - 1);
    pos = close + 1;
    const std::size_t colon = tagText.find(':');
    const std::string name = Upper(Trim(tagText.substr(0, colon)));
    auto badTag = [&] {
      AddError(log, Where(path, tagLine) + "bad tag " + Quote("<" + std::string(tagText.substr(0, 60)) + ">"));
    };
    if (HasNul(tagText)) {
      badTag();
      continue;
    }
    if (colon == std::string_view::npos) {
      if (name == "EOR") {
        endRecord();
      } else if (name != "EOH") {
        badTag();
      }
      continue;
    }
    std::string_view lengthText = tagText.substr(colon + 1);
    lengthText = lengthText.substr(0, lengthText.find(':'));  // drop a data type indicator
    if (name.empty() || !AllDigits(lengthText)) {
      badTag();
      continue;
    }
    const std::size_t length = FieldLength(lengthText);
    if (record.empty()) recordLine = tagLine;
    // A length that runs past the end of the file, or into the record's
    // <EOR>, is wrong: the record ends there, reported by its first line,
    // and the next one is read as written.
    const std::string_view data = text.substr(pos, length);
    const std::size_t eor = FindTag(data, "<EOR>");
    if (length > text.size() - pos || eor != std::string_view::npos) {
      const char* past = length > text.size() - pos ? " runs past the end of the file" : " runs past <EOR>";
      AddError(log, Where(path, recordLine) + "field " + Excerpt(name) + past);
      record.clear();
      if (eor == std::string_view::npos) break;
      pos += eor + 5;
      continue;
    }
    if (const std::size_t nul = data.find('\0'); nul != std::string_view::npos) {
      // The record goes; its fields up to here and after are skipped to its <EOR>.
      AddError(log, Where(path, lineAt(pos + nul)) + "NUL byte in field " + Excerpt(name));
      const std::size_t eor = FindTag(text.substr(pos + length), "<EOR>");
      record.clear();
      if (eor == std::string_view::npos) break;
      pos += length + eor + 5;
      continue;
    }
    record[name] = data;
    pos += length;
  }
  if (!record.empty()) AddError(log, Where(path, recordLine) + "QSO has no <EOR>");
  log.myCall = !stationCall.empty() ? stationCall : operatorCall;
}

enum class Format { kNone, kCabrillo, kAdif };

// Whether tag occurs in text on a line without a NUL byte.
bool HasTagOnTextLine(std::string_view text, std::string_view tag) {
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t at = FindTag(text.substr(from), tag);
    if (at == std::string_view::npos) return false;
    const std::size_t hit = from + at;
    const std::size_t start = text.find_last_of("\r\n", hit);
    const std::size_t end = text.find_first_of("\r\n", hit);
    const std::size_t first = start == std::string_view::npos ? 0 : start + 1;
    if (!HasNul(text.substr(first, end == std::string_view::npos ? std::string_view::npos : end - first)))
      return true;
    from = end == std::string_view::npos ? text.size() : end;
  }
  return false;
}

// Lines holding a NUL byte count for neither format: a binary file is no
// log, and a log with one such line is still the log it is.
Format Detect(std::string_view text, const std::string& path) {
  bool startOfLog = false;
  bool qsoLines = false;
  bool firstLine = true;
  ForEachLine(text, [&](int, std::string_view line) {
    if (HasNul(line)) return true;
    line = Trim(line);
    if (line.empty()) return true;
    if (firstLine && StartsWithNoCase(line, "START-OF-LOG:")) startOfLog = true;
    firstLine = false;
    if (CabrilloTag(line, nullptr) == "QSO") qsoLines = true;
    return !qsoLines;
  });
  const bool adifTags = HasTagOnTextLine(text, "<EOR>") || HasTagOnTextLine(text, "<EOH>");
  if (startOfLog) return Format::kCabrillo;
  if (adifTags && qsoLines) {
    const std::string lower = [&] {
      std::string out = path;
      for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return out;
    }();
    const bool adifName = lower.ends_with(".adi") || lower.ends_with(".adif");
    return adifName ? Format::kAdif : Format::kCabrillo;
  }
  if (adifTags) return Format::kAdif;
  if (qsoLines) return Format::kCabrillo;
  return Format::kNone;
}

}  // namespace

std::optional<std::string> NormaliseMode(std::string_view mode) {
  const std::string text = Upper(Trim(mode));
  if (text == "CW") return "CW";
  if (OneOf(kPhoneModes, text)) return "PH";
  if (OneOf(kRttyModes, text)) return "RY";
  if (OneOf(kDigitalModes, text)) return "DG";
  return std::nullopt;
}

std::optional<long long> ParseClaimedScore(std::string_view text) {
  text = Trim(text);
  // One separator throughout, between groups of three digits after a first
  // group of one to three.
  const std::size_t first = text.find_first_of(",. '");
  std::string digits(text.substr(0, first));
  if (first != std::string_view::npos) {
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    for (std::size_t at = first; at < text.size(); at += 4) {
      const std::string_view group = text.substr(at + 1, 3);
      if (text[at] != text[first] || group.size() != 3 || !AllDigits(group)) return std::nullopt;
      digits += group;
    }
  }
  if (!AllDigits(digits) || digits.size() > 18) return std::nullopt;
  return std::stoll(digits);
}

std::optional<LogFile> ReadLogFile(const std::string& path, std::string* fatalError,
                                   const std::function<void(LogQso&&)>& take) {
  const std::optional<std::string> bytes = ReadWholeFile(path, kMaxLogFileBytes, fatalError);
  if (!bytes) return std::nullopt;
  std::string_view text = *bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  LogFile log;
  switch (Detect(text, path)) {
    case Format::kCabrillo:
      log.format = "cabrillo";
      ReadCabrillo(text, path, log, take);
      return log;
    case Format::kAdif:
      log.format = "adif";
      ReadAdif(text, path, log, take);
      return log;
    case Format::kNone:
      break;
  }
  if (fatalError) *fatalError = path + ": not a Cabrillo or ADIF log";
  return std::nullopt;
}

std::optional<LogFile> ReadLogFile(const std::string& path, std::string* fatalError) {
  std::vector<LogQso> qsos;
  std::optional<LogFile> log = ReadLogFile(path, fatalError, [&](LogQso&& qso) { qsos.push_back(std::move(qso)); });
  if (log) log->qsos = std::move(qsos);
  return log;
}

}  // namespace rdxc::host
