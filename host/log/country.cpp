#include "country.h"

#include "readfile.h"
#include "logtext.h"
#include "rdxc_names.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace rdxc::host {
namespace {

constexpr std::string_view kContinents[] = {"AF", "AN", "AS", "EU", "NA", "OC", "SA"};

// Suffixes that say how a station operates, not where it is.
constexpr std::string_view kIgnoredSuffixes[] = {"P", "M", "A", "AM", "QRP", "QRPP", "B", "LH"};

constexpr std::string_view kMaritimeMobile = "MM";

// cty.dat's primary prefixes of the three Russian entities.
constexpr std::string_view kEuropeanRussia = "UA";
constexpr std::string_view kKaliningrad = "UA2";
constexpr std::string_view kAsiaticRussia = "UA9";

// cty.dat lists these WAE regions (marked '*') as entities of their own; for
// DXCC they belong to a parent entity, and the plug-in compares DXCC prefixes
// for points, so they go out with the parent's prefix.
constexpr std::pair<std::string_view, std::string_view> kWaeParents[] = {
    {"IT9", "I"}, {"IG9", "I"}, {"4U1V", "OE"}, {"JW/B", "JW"}, {"TA1", "TA"}, {"GM/S", "GM"},
};

std::string DxccParent(const std::string& prefix) {
  for (const auto& [region, parent] : kWaeParents)
    if (region == prefix) return std::string(parent);
  return prefix;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsContinent(std::string_view text) {
  return std::find(std::begin(kContinents), std::end(kContinents), text) != std::end(kContinents);
}

bool IsIgnoredSuffix(std::string_view part) {
  return std::find(std::begin(kIgnoredSuffixes), std::end(kIgnoredSuffixes), part) !=
         std::end(kIgnoredSuffixes);
}

// A part that ends in a letter after a digit reads as a whole call (W1AW),
// one without (DL, KH6, 3DA0) as a prefix.
bool LooksLikeCall(std::string_view part) {
  return part.find_first_of("0123456789") != std::string_view::npos && IsLetter(part.back());
}

std::string UpToLastDigit(std::string_view part) {
  const std::size_t digit = part.find_last_of("0123456789");
  return std::string(digit == std::string_view::npos ? part : part.substr(0, digit + 1));
}

std::string ReplaceDistrict(std::string call, char digit) {
  const std::size_t at = call.find_last_of("0123456789");
  if (at != std::string::npos) call[at] = digit;
  return call;
}

// The letters before the digit of a Russian call: R, RA to RZ or UA to UI.
bool IsRussianFamily(std::string_view letters) {
  if (letters == "R") return true;
  if (letters.size() != 2) return false;
  return (letters[0] == 'R' && IsLetter(letters[1])) || (letters[0] == 'U' && letters[1] >= 'A' && letters[1] <= 'I');
}

// The main prefix of a call of European Russia, Kaliningrad or Asiatic Russia:
// "UA", the district digit and the first suffix letter, whatever the prefix
// letters (RN3AB, R3AX and UB3AZ are all UA3A), so that one directory line
// serves a district. Where the call does not name a district, the name ends
// before the letter ("UA3", "UA20", "UA"), which no district line matches:
// - a station away from home signs /digit, the number of the federal district
//   it is in, and only /2, Kaliningrad Oblast, names one oblast (UA2F);
// - a prefix of its own (R3A/K4AC, RA/SM6LRR) names no district;
// - temporary calls with two or more digits (R20ABC) and calls of no family.
std::string RussianMainPrefix(std::string_view base, std::string_view prefixPart, char movedTo) {
  std::string name = "UA";
  if (!prefixPart.empty()) {
    const std::size_t digit = prefixPart.find_last_of("0123456789");
    if (digit != std::string_view::npos) name += prefixPart[digit];
    return name;
  }
  if (movedTo) return movedTo == '2' ? "UA2F" : name + movedTo;
  const std::size_t digits = base.find_first_of("0123456789");
  if (digits == std::string_view::npos) return name;
  const std::size_t suffix = std::min(base.find_first_not_of("0123456789", digits), base.size());
  name += base.substr(digits, suffix - digits);
  if (!IsRussianFamily(base.substr(0, digits))) return "UA";
  if (suffix - digits == 1 && suffix < base.size() && IsLetter(base[suffix])) name += base[suffix];
  return name;
}

std::string Where(const std::string& name, std::size_t line) {
  return name + ":" + std::to_string(line) + ": ";
}

}  // namespace

struct CountryFile::CallShape {
  std::string base;        // W1AW of DL/W1AW/P
  std::string prefixPart;  // DL of DL/W1AW; empty when the call has none
  std::string stripped;    // the call without its ignored suffixes
  char digit = 0;          // of a "/digit" suffix; 0 when none
  bool maritime = false;
};

std::optional<CountryFile> CountryFile::Load(const std::string& path, std::string* error) {
  const std::optional<std::string> text = ReadWholeFile(path, kMaxCountryFileBytes, error);
  if (!text) return std::nullopt;
  return Parse(*text, path, error);
}

std::optional<CountryFile> CountryFile::Parse(std::string_view text, const std::string& name,
                                              std::string* error) {
  CountryFile file;
  std::string failure;
  std::size_t lineNo = 0;
  std::size_t headerLine = 0;
  bool inList = false;

  auto addEntry = [&](std::string_view token, std::size_t line) {
    token = Trim(token);
    if (token.empty()) return true;
    const bool exact = token.front() == '=';
    const std::size_t bodyStart = exact ? 1 : 0;
    const std::size_t bodyEnd = std::min(token.find_first_of("([<{~", bodyStart), token.size());
    const std::string body = Upper(token.substr(bodyStart, bodyEnd - bodyStart));
    const bool bodyOk = !body.empty() && std::all_of(body.begin(), body.end(), [](char c) {
      return IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '/';
    });
    if (!bodyOk) {
      failure = Where(name, line) + "bad prefix entry '" + Excerpt(token) + "'";
      return false;
    }
    std::string continent;
    for (std::size_t at = bodyEnd; at < token.size();) {
      const char open = token[at];
      const char close = open == '(' ? ')' : open == '[' ? ']' : open == '<' ? '>' : open == '{' ? '}'
                         : open == '~' ? '~' : '\0';
      const std::size_t end = close ? token.find(close, at + 1) : std::string_view::npos;
      if (end == std::string_view::npos) {
        failure = Where(name, line) + "bad override in '" + Excerpt(token) + "'";
        return false;
      }
      if (open == '{') {
        continent = Upper(token.substr(at + 1, end - at - 1));
        if (!IsContinent(continent)) {
          failure = Where(name, line) + "unknown continent in '" + Excerpt(token) + "'";
          return false;
        }
      }
      at = end + 1;
    }
    const std::size_t entity = file.entities_.size() - 1;
    Target target{entity, continent.empty() ? file.entities_[entity].continent : continent};
    if (exact) {
      file.exactCalls_.emplace(body, std::move(target));
    } else {
      file.longestPrefix_ = std::max(file.longestPrefix_, body.size());
      file.prefixes_.emplace(body, std::move(target));
    }
    return true;
  };

  while (!text.empty() && failure.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trim(line).empty()) continue;

    const bool indented = IsSpace(line.front());
    if (inList && !indented) {
      failure = Where(name, headerLine) + "entity '" + Excerpt(file.entities_.back().name) +
                "' has no closing ';'";
      break;
    }
    if (!inList) {
      if (indented) {
        failure = Where(name, lineNo) + "prefixes outside an entity";
        break;
      }
      // Name: CQ: ITU: Continent: Lat: Lon: UTC: Prefix:
      std::vector<std::string_view> fields;
      for (std::size_t colon; (colon = line.find(':')) != std::string_view::npos;) {
        fields.push_back(Trim(line.substr(0, colon)));
        line.remove_prefix(colon + 1);
      }
      const bool ok = fields.size() == 8 && Trim(line).empty() && !fields[0].empty() &&
                      IsContinent(Upper(fields[3])) && !fields[7].empty();
      if (!ok) {
        failure = Where(name, lineNo) + "bad entity header";
        break;
      }
      std::string prefix = Upper(fields[7]);
      const bool waeOnly = prefix.front() == '*';
      if (waeOnly) prefix.erase(0, 1);
      Entity entity;
      entity.name = std::string(fields[0]);
      entity.continent = Upper(fields[3]);
      entity.russian = prefix == kEuropeanRussia || prefix == kKaliningrad || prefix == kAsiaticRussia;
      entity.prefix = prefix;
      // The contest calls European Russia UA1, beside cty.dat's UA2 and UA9.
      entity.dxccPrefix = prefix == kEuropeanRussia ? "UA1" : waeOnly ? DxccParent(prefix) : prefix;
      entity.keyedByMainPrefix =
          !prefix.empty() && kMainPrefixEntities.find(":" + prefix + ":") != std::string_view::npos;
      file.entities_.push_back(std::move(entity));
      inList = true;
      headerLine = lineNo;
      continue;
    }
    while (!line.empty()) {
      const std::size_t stop = line.find_first_of(",;");
      if (!addEntry(line.substr(0, stop), lineNo)) break;
      if (stop == std::string_view::npos) break;
      const bool closing = line[stop] == ';';
      line.remove_prefix(stop + 1);
      if (closing) {
        inList = false;
        if (!Trim(line).empty()) failure = Where(name, lineNo) + "text after ';'";
        break;
      }
    }
  }
  if (failure.empty() && inList)
    failure = Where(name, headerLine) + "entity '" + Excerpt(file.entities_.back().name) + "' has no closing ';'";
  if (failure.empty() && file.entities_.empty()) failure = name + ": no entities";
  if (!failure.empty()) {
    if (error) *error = failure;
    return std::nullopt;
  }
  return file;
}

const CountryFile::Target* CountryFile::FindExact(const std::string& call) const {
  const auto it = exactCalls_.find(call);
  return it == exactCalls_.end() ? nullptr : &it->second;
}

const CountryFile::Target* CountryFile::FindLongestPrefix(std::string_view call) const {
  for (std::size_t length = std::min(call.size(), longestPrefix_); length > 0; --length) {
    const auto it = prefixes_.find(std::string(call.substr(0, length)));
    if (it != prefixes_.end()) return &it->second;
  }
  return nullptr;
}

const CountryFile::Target* CountryFile::FindCall(const std::string& call) const {
  const Target* exact = FindExact(call);
  return exact ? exact : FindLongestPrefix(call);
}

CountryFile::CallShape CountryFile::Analyse(const std::string& call) const {
  CallShape shape;
  std::vector<std::string> candidates;
  std::size_t index = 0;
  for (std::size_t start = 0; start <= call.size(); ++index) {
    const std::size_t slash = std::min(call.find('/', start), call.size());
    const std::string part = call.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    if (index > 0 && IsIgnoredSuffix(part)) continue;
    if (index > 0 && part == kMaritimeMobile) {
      shape.maritime = true;
      continue;
    }
    if (!shape.stripped.empty()) shape.stripped += '/';
    shape.stripped += part;
    if (index > 0 && part.size() == 1 && IsDigit(part[0])) {
      shape.digit = part[0];
      continue;
    }
    candidates.push_back(part);
  }
  if (candidates.empty()) return shape;
  if (candidates.size() == 1) {
    shape.base = candidates[0];
    return shape;
  }
  // Of two parts, the prefix is the one cty.dat lists as a prefix, else the
  // one that does not read as a whole call, else the shorter (the first on a tie).
  const std::string& a = candidates[0];
  const std::string& b = candidates[1];
  bool aIsPrefix;
  const bool aListed = prefixes_.count(a) != 0;
  const bool bListed = prefixes_.count(b) != 0;
  if (aListed != bListed) {
    aIsPrefix = aListed;
  } else if (LooksLikeCall(a) != LooksLikeCall(b)) {
    aIsPrefix = !LooksLikeCall(a);
  } else {
    aIsPrefix = a.size() <= b.size();
  }
  shape.prefixPart = aIsPrefix ? a : b;
  shape.base = aIsPrefix ? b : a;
  return shape;
}

Resolution CountryFile::Resolve(std::string_view raw) const {
  Resolution result;
  const std::string call = Upper(Trim(raw));
  if (call.empty()) return result;
  const CallShape shape = Analyse(call);
  result.maritimeMobile = shape.maritime;

  const Target* target = FindExact(call);
  if (!target && shape.stripped != call) target = FindExact(shape.stripped);
  // At sea a station is in no entity, unless cty.dat places the very call.
  if (!target && shape.maritime) return result;

  const std::string districtCall = shape.digit ? ReplaceDistrict(shape.base, shape.digit) : shape.base;
  if (!target) {
    if (!shape.prefixPart.empty()) {
      target = FindLongestPrefix(shape.prefixPart);
    } else if (!shape.base.empty()) {
      target = FindCall(shape.base);
      // Only Russia's call districts span entities: European, Asiatic, Kaliningrad.
      if (shape.digit && target && entities_[target->entity].russian) {
        const Target* moved = FindCall(districtCall);
        if (moved && entities_[moved->entity].russian) target = moved;
      }
    }
  }

  const Entity* entity = target ? &entities_[target->entity] : nullptr;
  if (entity && entity->keyedByMainPrefix) {
    result.mainPrefix = entity->prefix;
  } else if (entity && entity->russian) {
    result.mainPrefix = RussianMainPrefix(shape.base, shape.prefixPart, shape.digit);
  } else if (!shape.prefixPart.empty()) {
    result.mainPrefix = UpToLastDigit(shape.prefixPart);
  } else {
    result.mainPrefix = UpToLastDigit(districtCall);
  }
  if (!entity) return result;
  result.dxccPrefix = entity->dxccPrefix;
  result.continent = target->continent;
  result.entityName = entity->name;
  result.found = true;
  return result;
}

std::string DefaultCtyPath() { return std::string(kDefaultCtyPath); }

}  // namespace rdxc::host
