#include "logfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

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

std::size_t FindNoCase(std::string_view text, std::string_view needle) {
  const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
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

// The file's own text inside an error, with its line breaks written out, so
// that every error stays one line of output.
std::string OneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Splits text into lines without their line ends, counting from 1.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  int number = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!visit(++number, line)) return;
  }
}

// The tag of a Cabrillo line ("QSO", "CALLSIGN"), or empty when the line has none.
std::string CabrilloTag(std::string_view line, std::string_view* value) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string tag = Upper(Trim(line.substr(0, colon)));
  const bool ok = !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
  if (!ok) return {};
  if (value) *value = Trim(line.substr(colon + 1));
  return tag;
}

std::optional<LogQso> ParseCabrilloQso(std::string_view value, int line, std::string* problem,
                                       std::string* ownCall) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0; at < value.size();) {
    while (at < value.size() && IsSpace(value[at])) ++at;
    const std::size_t start = at;
    while (at < value.size() && !IsSpace(value[at])) ++at;
    if (at > start) fields.push_back(value.substr(start, at - start));
  }
  // freq mode date time own-call rst exchange call rst exchange [transmitter]
  if (fields.size() < 10) {
    *problem = "QSO line has " + std::to_string(fields.size()) + " fields, expected at least 10";
    return std::nullopt;
  }
  if (fields.size() > 11) {
    *problem = "QSO line has " + std::to_string(fields.size()) + " fields, expected at most 11";
    return std::nullopt;
  }
  LogQso qso;
  qso.line = line;
  const std::optional<double> khz = ParseNumber(fields[0]);
  if (!khz) {
    *problem = "bad frequency '" + std::string(fields[0]) + "'";
    return std::nullopt;
  }
  qso.khz = *khz;
  const std::optional<std::string> band = BandFromKHz(*khz);
  if (!band) {
    *problem = "unknown band for frequency " + std::string(fields[0]) + " kHz";
    return std::nullopt;
  }
  qso.band = *band;
  const std::optional<std::string> mode = NormaliseMode(fields[1]);
  if (!mode) {
    *problem = "unknown mode '" + std::string(fields[1]) + "'";
    return std::nullopt;
  }
  qso.mode = *mode;
  const std::string_view date = fields[2];
  const std::optional<std::string> day =
      date.size() == 10 && date[4] == '-' && date[7] == '-'
          ? MakeDate(date.substr(0, 4), date.substr(5, 2), date.substr(8, 2))
          : std::nullopt;
  if (!day) {
    *problem = "bad date '" + std::string(date) + "'";
    return std::nullopt;
  }
  qso.date = *day;
  const std::optional<std::string> time = fields[3].size() == 4 ? MakeTime(fields[3]) : std::nullopt;
  if (!time) {
    *problem = "bad time '" + std::string(fields[3]) + "'";
    return std::nullopt;
  }
  qso.time = *time;
  *ownCall = Upper(fields[4]);
  qso.ownCall = *ownCall;
  qso.sentExchange = JoinExchange(fields[5], fields[6]);
  qso.call = Upper(fields[7]);
  qso.receivedExchange = JoinExchange(fields[8], fields[9]);
  return qso;
}

void ReadCabrillo(std::string_view text, const std::string& path, LogFile& log) {
  std::string firstOwnCall;
  ForEachLine(text, [&](int number, std::string_view line) {
    if (Trim(line).empty()) return true;
    std::string_view value;
    const std::string tag = CabrilloTag(line, &value);
    if (tag.empty()) {
      log.errors.push_back(Where(path, number) + "not a Cabrillo line");
      return true;
    }
    if (tag == "END-OF-LOG") return false;
    if (tag == "CALLSIGN") {
      log.myCall = Upper(value);
    } else if (tag == "CLAIMED-SCORE") {
      log.claimedText = std::string(value);
      log.claimedLine = number;
      if (const std::optional<long long> claimed = ParseClaimedScore(value)) {
        log.claimedScore = claimed;
      } else if (!value.empty()) {
        log.errors.push_back(Where(path, number) + "bad claimed score '" + OneLine(value) + "'");
      }
    } else if (tag == "QSO") {
      std::string problem;
      std::string ownCall;
      std::optional<LogQso> qso = ParseCabrilloQso(value, number, &problem, &ownCall);
      if (!qso) {
        log.errors.push_back(Where(path, number) + OneLine(problem));
        return true;
      }
      if (firstOwnCall.empty()) firstOwnCall = ownCall;
      log.qsos.push_back(std::move(*qso));
    } else if (tag != "START-OF-LOG" && tag != "X-QSO") {
      log.headers.emplace_back(tag, std::string(value));
    }
    // Every other tag (X-QSO included, which never counts) says nothing a QSO needs.
    return true;
  });
  if (log.myCall.empty()) log.myCall = firstOwnCall;
}

using AdifRecord = std::unordered_map<std::string, std::string>;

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
  qso.call = Upper(Field(record, "CALL"));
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
      *problem = "bad FREQ '" + std::string(freqText) + "'";
      return std::nullopt;
    }
    khz = std::round(*mhz * 1e6) / 1e3;
  }
  std::optional<std::string> band;
  if (!bandText.empty()) {
    band = BandFromAdif(bandText);
    if (!band) {
      *problem = "unknown band '" + std::string(bandText) + "'";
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
    *problem = date.empty() ? "QSO has no QSO_DATE" : "bad QSO_DATE '" + std::string(date) + "'";
    return std::nullopt;
  }
  qso.date = *day;
  const std::string_view timeText = Field(record, "TIME_ON");
  const std::optional<std::string> time = MakeTime(timeText);
  if (!time) {
    *problem = timeText.empty() ? "QSO has no TIME_ON" : "bad TIME_ON '" + std::string(timeText) + "'";
    return std::nullopt;
  }
  qso.time = *time;
  qso.receivedExchange =
      JoinExchange(Field(record, "RST_RCVD"), FirstField(record, {"SRX_STRING", "SRX", "STATE"}));
  qso.sentExchange = JoinExchange(Field(record, "RST_SENT"), FirstField(record, {"STX_STRING", "STX"}));
  qso.ownCall = Upper(Field(record, "STATION_CALLSIGN"));
  return qso;
}

void ReadAdif(std::string_view text, const std::string& path, LogFile& log) {
  std::size_t pos = 0;
  // Everything up to <EOH> is the header, free text that may hold stray '<'.
  if (const std::size_t eoh = FindNoCase(text, "<EOH>"); eoh != std::string_view::npos) pos = eoh + 5;

  int line = 1;
  std::size_t counted = 0;
  auto lineAt = [&](std::size_t offset) {
    line += static_cast<int>(std::count(text.begin() + counted, text.begin() + offset, '\n'));
    counted = offset;
    return line;
  };

  AdifRecord record;
  int recordLine = 0;
  std::string stationCall;
  std::string operatorCall;
  while (true) {
    const std::size_t open = text.find('<', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open);
    const int tagLine = lineAt(open);
    if (close == std::string_view::npos) {
      log.errors.push_back(Where(path, tagLine) + "unterminated tag");
      break;
    }
    const std::string_view tagText = text.substr(open + 1, close - open - 1);
    pos = close + 1;
    const std::size_t colon = tagText.find(':');
    const std::string name = Upper(Trim(tagText.substr(0, colon)));
    if (colon == std::string_view::npos) {
      if (name == "EOR") {
        if (!record.empty()) {
          std::string problem;
          std::optional<LogQso> qso = MakeAdifQso(record, recordLine, &problem);
          if (qso) {
            log.qsos.push_back(std::move(*qso));
          } else {
            log.errors.push_back(Where(path, recordLine) + OneLine(problem));
          }
          if (stationCall.empty()) stationCall = Upper(Field(record, "STATION_CALLSIGN"));
          if (operatorCall.empty()) operatorCall = Upper(Field(record, "OPERATOR"));
        }
        record.clear();
      } else if (name != "EOH") {
        log.errors.push_back(Where(path, tagLine) + "bad tag '<" + OneLine(tagText) + ">'");
      }
      continue;
    }
    std::string_view lengthText = tagText.substr(colon + 1);
    lengthText = lengthText.substr(0, lengthText.find(':'));  // drop a data type indicator
    if (name.empty() || !AllDigits(lengthText) || lengthText.size() > 6) {
      log.errors.push_back(Where(path, tagLine) + "bad tag '<" + OneLine(tagText) + ">'");
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(Number(lengthText));
    if (length > text.size() - pos) {
      log.errors.push_back(Where(path, tagLine) + "field " + OneLine(name) + " runs past the end of the file");
      record.clear();
      break;
    }
    if (record.empty()) recordLine = tagLine;
    record[name] = std::string(text.substr(pos, length));
    pos += length;
  }
  if (!record.empty()) log.errors.push_back(Where(path, recordLine) + "QSO has no <EOR>");
  log.myCall = !stationCall.empty() ? stationCall : operatorCall;
}

enum class Format { kNone, kCabrillo, kAdif };

Format Detect(std::string_view text, const std::string& path) {
  if (text.find('\0') != std::string_view::npos) return Format::kNone;
  bool startOfLog = false;
  bool qsoLines = false;
  bool firstLine = true;
  ForEachLine(text, [&](int, std::string_view line) {
    line = Trim(line);
    if (line.empty()) return true;
    if (firstLine && StartsWithNoCase(line, "START-OF-LOG:")) startOfLog = true;
    firstLine = false;
    if (CabrilloTag(line, nullptr) == "QSO") qsoLines = true;
    return !qsoLines;
  });
  const bool adifTags =
      FindNoCase(text, "<EOR>") != std::string_view::npos || FindNoCase(text, "<EOH>") != std::string_view::npos;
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

std::optional<LogFile> ReadLogFile(const std::string& path, std::string* fatalError) {
  std::optional<std::string> bytes = ReadWholeFile(path, fatalError);
  if (!bytes) return std::nullopt;
  std::string text = std::move(*bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);

  LogFile log;
  switch (Detect(text, path)) {
    case Format::kCabrillo:
      log.format = "cabrillo";
      ReadCabrillo(text, path, log);
      return log;
    case Format::kAdif:
      log.format = "adif";
      ReadAdif(text, path, log);
      return log;
    case Format::kNone:
      break;
  }
  if (fatalError) *fatalError = path + ": not a Cabrillo or ADIF log";
  return std::nullopt;
}

}  // namespace rdxc::host
