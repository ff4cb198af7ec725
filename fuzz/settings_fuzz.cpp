// The host's INI file as the windows' placement edits it: any bytes as the
// file. A text that parses is edited so that it reads back the new values,
// a second edit changes nothing, and every line but the plug-in's own key
// lines stays, in order; the value codec reads back what it wrote.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "initext.h"
#include "inivalue.h"

namespace {

constexpr std::string_view kGroup = "TfmMainForm";
constexpr std::string_view kKeys[] = {"Left", "Top", "WindowState", "CurrentBand"};

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "settings check failed: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The lines of text, without their ends, less the key lines of kKeys in
// the group kGroup: what an edit must keep. hasGroup: the text has kGroup.
std::vector<std::string_view> OtherLines(std::string_view text, bool& hasGroup) {
  hasGroup = false;
  std::vector<std::string_view> lines;
  bool inGroup = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string_view line = text.substr(at, end - at);
    at = end;
    if (at < text.size()) at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
    std::string_view content = line;
    if (line.data() == text.data() && content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    content = Trim(content);
    if (content.starts_with('[')) {
      inGroup = Trim(content.substr(1, content.find(']') - 1)) == kGroup;
      hasGroup = hasGroup || inGroup;
    } else if (inGroup && !content.starts_with(';') && !content.starts_with('#')) {
      const std::string_view key = Trim(content.substr(0, content.find('=')));
      bool ours = false;
      for (std::string_view k : kKeys) ours = ours || key == k;
      if (ours) continue;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The codec, on the first line as a raw value.
  const std::string_view raw = text.substr(0, text.find_first_of("\r\n"));
  const QString decoded = rdxc::DecodeIniValue(raw);
  const std::string encoded = rdxc::EncodeIniValue(decoded);
  if (encoded.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    Fail("a line end or NUL written", encoded);
  // A lone surrogate has no UTF-8 form; QSettings writes such text no better.
  if (decoded.isValidUtf16() && rdxc::DecodeIniValue(encoded) != decoded)
    Fail("the codec reads back otherwise", encoded);

  rdxc::IniDamage damage;
  const std::optional<rdxc::IniGroup> group = rdxc::IniGroup::Find(text, kGroup, &damage);
  if (!group) {
    if (damage.line == 0 || damage.reason.empty()) Fail("damage without a line or reason");
    return 0;
  }
  const rdxc::IniValues values = {{"Left", "120"}, {"Top", "-80"}, {"WindowState", "0"}, {"CurrentBand", encoded}};
  const std::string edited = group->WithValues(values);
  const std::optional<rdxc::IniGroup> again = rdxc::IniGroup::Find(edited, kGroup, &damage);
  if (!again) Fail("the edited text does not parse", damage.reason);
  for (const auto& [key, value] : values)
    if (again->Value(key) != std::string_view(value)) Fail("a value does not read back", key);
  if (again->WithValues(values) != edited) Fail("a second edit changes the text");

  bool hadGroup = false;
  bool hasGroup = false;
  std::vector<std::string_view> before = OtherLines(text, hadGroup);
  const std::vector<std::string_view> after = OtherLines(edited, hasGroup);
  if (!hasGroup) Fail("no group after the edit");
  if (!hadGroup) {
    // Added at the end, after a blank line unless the text ends in one.
    if (!before.empty() && !Trim(before.back()).empty()) before.push_back({});
    before.push_back("[TfmMainForm]");
  }
  if (before != after) Fail("a line other than the plug-in's changed", edited);
  return 0;
}
