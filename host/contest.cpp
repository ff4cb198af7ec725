#include "contest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "bands.h"
#include "logfile.h"
#include "logtext.h"
#include "readfile.h"

namespace rdxc::host {
namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

std::optional<int> Digits(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

UtcMinute MinuteOf(std::chrono::sys_days day, int hour, int minute) {
  return static_cast<UtcMinute>(day.time_since_epoch().count()) * 24 * 60 + hour * 60 + minute;
}

std::string DayText(std::chrono::year_month_day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

}  // namespace

bool IsContestBand(std::string_view band) {
  return std::find(std::begin(kContestBands), std::end(kContestBands), band) != std::end(kContestBands);
}

bool IsContestMode(std::string_view mode) {
  const std::optional<std::string> normal = NormaliseMode(mode);
  return normal && (*normal == "CW" || *normal == "PH");
}

std::string BandLabel(std::string_view band) {
  if (const std::optional<std::string_view> metres = BandMetres(band)) return std::string(*metres);
  return std::string(band);
}

ContestPeriod ContestPeriodOf(int year) {
  using namespace std::chrono;
  // A weekend of March is full when its Sunday is in March too, which every
  // Saturday's is but the 31st's; so the third full weekend starts on the
  // third Saturday.
  const sys_days saturday{std::chrono::year{year} / March / Saturday[3]};
  const sys_days sunday = saturday + days{1};
  ContestPeriod period;
  period.first = MinuteOf(saturday, 12, 0);
  period.last = MinuteOf(sunday, 11, 59);
  period.text = DayText(year_month_day{saturday}) + " 1200 to " + DayText(year_month_day{sunday}) + " 1159 UTC";
  return period;
}

std::optional<int> YearOf(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  return Digits(date.substr(0, 4));
}

std::optional<UtcMinute> ReadUtcMinute(std::string_view date, std::string_view time) {
  using namespace std::chrono;
  const std::optional<int> year = YearOf(date);
  const std::optional<int> month = year ? Digits(date.substr(5, 2)) : std::nullopt;
  const std::optional<int> dayOfMonth = year ? Digits(date.substr(8, 2)) : std::nullopt;
  if (!year || !month || !dayOfMonth) return std::nullopt;
  const year_month_day day{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                           std::chrono::day{static_cast<unsigned>(*dayOfMonth)}};
  if (!day.ok()) return std::nullopt;
  std::string clock;
  for (char c : time)
    if (c != ':') clock += c;
  if (clock.size() != 4 && clock.size() != 6) return std::nullopt;
  const std::optional<int> hour = Digits(std::string_view(clock).substr(0, 2));
  const std::optional<int> minute = Digits(std::string_view(clock).substr(2, 2));
  const std::optional<int> second = Digits(std::string_view(clock).substr(clock.size() == 6 ? 4 : 2, 2));
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return MinuteOf(sys_days{day}, *hour, *minute);
}

std::string OblastCode(std::string_view exchange) {
  const std::string upper = Upper(exchange);
  const std::string_view text = TrimControls(upper);
  if (text.size() < 2) return {};
  const std::string_view code = text.substr(text.size() - 2);
  return IsCapital(code[0]) && IsCapital(code[1]) ? std::string(code) : std::string();
}

bool IsRussian(std::string_view dxccPrefix) {
  const std::string upper = Upper(dxccPrefix);
  const std::string_view prefix = TrimControls(upper);
  return prefix == "UA1" || prefix == "UA2" || prefix == "UA9";
}

bool IsMaritime(std::string_view call) { return call.find("/MM") != std::string_view::npos; }

bool KeyedByMainPrefix(std::string_view mainPrefix) {
  return !mainPrefix.empty() && kMainPrefixEntities.find(":" + std::string(mainPrefix) + ":") != std::string_view::npos;
}

std::string DxccKeyOf(std::string_view mainPrefix, std::string_view dxccPrefix) {
  return std::string(KeyedByMainPrefix(mainPrefix) ? mainPrefix : dxccPrefix);
}

std::string DirectoryPath() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  const std::filesystem::path folder = failed ? std::filesystem::path(".") : self.parent_path();
  return (folder / "Plugins" / "Russia.DOM").string();
}

std::optional<std::vector<std::string>> ReadDirectoryCodes(const std::string& path, std::string* error) {
  const std::optional<std::string> bytes = ReadWholeFile(path, kMaxDirectoryFileBytes, error);
  if (!bytes) return std::nullopt;
  // Lines end at CR, LF or NUL, and a NUL ends the file, as the plug-in reads it.
  const std::string_view text(bytes->data(), std::min(bytes->size(), bytes->find('\0')));
  std::set<std::string> codes;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.size(), text.find_first_of("\r\n", at));
    const std::string_view line = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view shown = TrimControls(line.substr(equals + 1, 4));
    if (shown.size() == 2 && IsCapital(shown[0]) && IsCapital(shown[1])) codes.emplace(shown);
  }
  return std::vector<std::string>(codes.begin(), codes.end());
}

}  // namespace rdxc::host
