// Country resolution from an AD1C cty.dat file: which DXCC entity a call sign
// belongs to, on which continent, and the main prefix the contest keys some
// multipliers by. Texts come out as the scoring plug-in expects them: the
// entity's primary prefix in capitals, except Russia, which is "UA1"
// (European), "UA2" (Kaliningrad) and "UA9" (Asiatic), and the WAE-only
// regions that cty.dat marks with '*', which give their DXCC entity's prefix
// (Sicily "I", Vienna Intl Ctr "OE", Bear Island "JW", European Turkey "TA").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rdxc::host {

// Where Debian's hamradio-files package installs the file.
inline constexpr std::string_view kDefaultCtyPath = "/usr/share/hamradio-files/cty.dat";

// What a call sign resolves to. A maritime-mobile call ("/MM") is in no
// entity: everything but the flag stays empty, unless cty.dat lists that very
// call.
//
// The main prefix: for the entities of kMainPrefixEntities (rdxc_names.h:
// the plug-in counts them by main prefix), that entity's prefix; for a
// Russian call (European Russia, Kaliningrad, Asiatic Russia) its call-sign
// district in one form for every prefix family, "UA", the digit and
// the first suffix letter (UA3ABC, RN3AB, R3AX -> "UA3A"; RA2FA -> "UA2F"),
// and where the call names no district a name no directory line matches
// (RN0JN/3 -> "UA3", R20ABC -> "UA20"; a /2 portable is in Kaliningrad,
// "UA2F"); for any other portable call's prefix part, that part up to its last
// digit (DL/W1AW -> "DL", KH6/W1AW -> "KH6"); otherwise the call up to and
// including its last digit, a "/digit" suffix replacing that digit
// (DL1ABC -> "DL1", 9A2EU -> "9A2", W1AW/6 -> "W6").
struct Resolution {
  std::string dxccPrefix;  // "DL", "UA1", "I" (for Sicily too); empty when not found
  std::string continent;   // "EU", "AS" ...; empty when not found
  std::string mainPrefix;  // "DL1", "UA3A", "IT9"; kept for an unknown call, empty at sea
  std::string entityName;  // as cty.dat spells it, "Fed. Rep. of Germany"
  bool found = false;
  bool maritimeMobile = false;
};

// The entity of a call comes from, in turn: an exact "=CALL" entry for the
// whole call, then for the call without its ignored suffixes (/P /M /A /AM
// /QRP /QRPP /B /LH); the prefix part of a portable call (DL/W1AW, W1AW/DL:
// the part cty.dat lists as a prefix, else the one that does not read as a
// whole call, else the shorter); the longest prefix of the call. A "/digit"
// suffix moves a Russian call to that district's entity (RN0JN/3 is European
// Russia) and keeps every other call's entity (W1AW/6 stays in the USA).
class CountryFile {
 public:
  // Reads and parses a cty.dat file; on failure returns nullopt and, when error
  // is given, sets it to "FILE: what" or "FILE:LINE: what".
  static std::optional<CountryFile> Load(const std::string& path, std::string* error);

  // Parses cty.dat text; name stands for the file in error messages.
  static std::optional<CountryFile> Parse(std::string_view text, const std::string& name,
                                          std::string* error);

  // Resolves a call sign, in any letter case, to its entity and main prefix.
  Resolution Resolve(std::string_view call) const;

  // Returns how many entities the file holds.
  std::size_t EntityCount() const { return entities_.size(); }

 private:
  struct Entity {
    std::string name;
    std::string prefix;      // cty.dat's primary prefix without '*': "IT9", "UA"
    std::string dxccPrefix;  // what the plug-in gets: "I", "UA1"
    std::string continent;
    bool russian = false;
    bool keyedByMainPrefix = false;
  };
  struct Target {
    std::size_t entity = 0;
    std::string continent;
  };
  struct CallShape;

  const Target* FindExact(const std::string& call) const;
  const Target* FindLongestPrefix(std::string_view call) const;
  const Target* FindCall(const std::string& call) const;
  CallShape Analyse(const std::string& call) const;

  std::vector<Entity> entities_;
  std::unordered_map<std::string, Target> prefixes_;
  std::unordered_map<std::string, Target> exactCalls_;
  std::size_t longestPrefix_ = 0;
};

// Returns the path of the cty.dat that Debian's hamradio-files package installs.
std::string DefaultCtyPath();

}  // namespace rdxc::host
