#include "cabrillo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

#include "bands.h"
#include "contest.h"
#include "logfile.h"
#include "logtext.h"

namespace rdxc::host {
namespace {

using Header = std::pair<std::string, std::string>;

// Lines the file writes itself, whatever the log says.
constexpr std::string_view kOwnTags[] = {"START-OF-LOG", "END-OF-LOG", "QSO",          "X-QSO",
                                         "CONTEST",      "CALLSIGN",   "CLAIMED-SCORE", "CREATED-BY"};

// The categories in the order a Cabrillo header lists them.
constexpr std::string_view kCategoryOrder[] = {"CATEGORY-OPERATOR", "CATEGORY-ASSISTED", "CATEGORY-BAND",
                                               "CATEGORY-MODE",     "CATEGORY-POWER",    "CATEGORY-STATION",
                                               "CATEGORY-TIME",     "CATEGORY-TRANSMITTER", "CATEGORY-OVERLAY"};

template <std::size_t N>
int Rank(const std::string_view (&list)[N], std::string_view tag) {
  return static_cast<int>(std::find(std::begin(list), std::end(list), tag) - std::begin(list));
}

bool IsCategory(const std::string& tag) { return tag.starts_with("CATEGORY"); }

std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::size_t at = 0; at < text.size();) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !IsSpace(text[at])) ++at;
    if (at > start) tokens.push_back(text.substr(start, at - start));
  }
  return tokens;
}

bool LooksLikeReport(std::string_view token) {
  return (token.size() == 2 || token.size() == 3) && std::all_of(token.begin(), token.end(), IsDigit) &&
         token[0] >= '1' && token[0] <= '5';
}

// "599 MA" as the two fields RST and exchange. Words past the first are
// joined with '-', never run together, so that the last two characters, where
// the plug-in looks for an oblast, are letters exactly when they were.
std::pair<std::string, std::string> SplitExchange(std::string_view exchange, const std::string& mode) {
  const std::vector<std::string_view> tokens = Tokens(exchange);
  std::size_t from = 0;
  std::string report = mode == "PH" ? "59" : "599";
  if (!tokens.empty() && LooksLikeReport(tokens[0])) {
    report = std::string(tokens[0]);
    from = 1;
  }
  std::string rest;
  for (std::size_t i = from; i < tokens.size(); ++i) rest += (rest.empty() ? "" : "-") + Printable(tokens[i]);
  return {report, rest.empty() ? std::string("-") : rest};
}

std::string Pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string QsoLine(const HostQso& qso, const Station& station, std::string* problem) {
  const std::optional<std::string> mode = NormaliseMode(qso.mode);
  if (!mode) {
    *problem = "mode '" + qso.mode + "' has no Cabrillo name";
    return {};
  }
  const std::optional<double> edge = BandLowerEdgeKHz(qso.band);
  if (!edge) {
    *problem = "band '" + qso.band + "' is none of the nine";
    return {};
  }
  if (Tokens(qso.call).size() != 1 || Tokens(qso.ownCall).size() > 1) {
    *problem = "call '" + qso.call + "' is not one word";
    return {};
  }
  if (!ReadUtcMinute(qso.date, qso.time)) {
    *problem = "date '" + qso.date + "' and time '" + qso.time + "' are no date and time";
    return {};
  }
  std::string clock;
  for (char c : qso.time)
    if (IsDigit(c) && clock.size() < 4) clock += c;
  char khz[16];
  std::snprintf(khz, sizeof khz, "%5.0f", qso.khz > 0 ? std::round(qso.khz) : *edge);
  const auto [sentReport, sent] = SplitExchange(qso.sent, *mode);
  const auto [receivedReport, received] = SplitExchange(qso.received, *mode);
  const std::string own = Printable(qso.ownCall.empty() ? station.call : qso.ownCall);
  std::string line = "QSO: " + std::string(khz) + " " + *mode + " " + qso.date + " " + clock + " " + Pad(own, 13) +
                     " " + Pad(sentReport, 3) + " " + Pad(sent, 6) + " " + Pad(Printable(qso.call), 13) + " " +
                     Pad(receivedReport, 3) + " " + received;
  return line;
}

// CW alone, phone alone, or both.
std::string ModeCategory(const QsoList& qsos) {
  std::set<std::string> modes;
  for (const HostQso& qso : qsos) modes.insert(NormaliseMode(qso.mode).value_or(qso.mode));
  if (modes.size() == 1 && *modes.begin() == "CW") return "CW";
  if (modes.size() == 1 && *modes.begin() == "PH") return "SSB";
  return "MIXED";
}

}  // namespace

CabrilloFile WriteCabrillo(const CabrilloInput& input) {
  CabrilloFile file;
  std::vector<Header> headers;
  for (const auto& [tag, value] : input.log.headers) {
    if (Rank(kOwnTags, tag) < static_cast<int>(std::size(kOwnTags)) || Trim(value).empty()) continue;
    headers.emplace_back(tag, std::string(Trim(value)));
  }
  // A tag given on the command line replaces every line of that tag.
  std::vector<Header> given;
  for (const std::string& line : input.headers) {
    const std::size_t colon = line.find(':');
    given.emplace_back(line.substr(0, colon), std::string(Trim(std::string_view(line).substr(colon + 1))));
  }
  std::erase_if(headers, [&](const Header& h) {
    return std::any_of(given.begin(), given.end(), [&](const Header& g) { return g.first == h.first; });
  });
  headers.insert(headers.end(), given.begin(), given.end());

  const Header defaults[] = {{"CATEGORY-OPERATOR", "SINGLE-OP"},
                             {"CATEGORY-BAND", "ALL"},
                             {"CATEGORY-MODE", ModeCategory(input.log.qsos)},
                             {"CATEGORY-POWER", "HIGH"},
                             {"CATEGORY-TRANSMITTER", "ONE"},
                             {"OPERATORS", input.station.call}};
  for (const Header& fallback : defaults) {
    const bool named = std::any_of(headers.begin(), headers.end(), [&](const Header& h) { return h.first == fallback.first; });
    if (named) continue;
    headers.push_back(fallback);
    file.filledIn.push_back(fallback.first + ": " + fallback.second);
  }
  // Categories first, in their usual order; the rest as the log had them.
  std::stable_sort(headers.begin(), headers.end(), [](const Header& a, const Header& b) {
    const int ra = IsCategory(a.first) ? Rank(kCategoryOrder, a.first) : 100;
    const int rb = IsCategory(b.first) ? Rank(kCategoryOrder, b.first) : 100;
    return ra < rb;
  });

  std::string text = "START-OF-LOG: 3.0\nCONTEST: RDXC\nCALLSIGN: " + Printable(input.station.call) + "\n";
  bool claimed = false;
  for (const Header& header : headers) {
    if (!IsCategory(header.first) && !claimed) {
      text += "CLAIMED-SCORE: " + std::to_string(input.claimedScore) + "\n";
      claimed = true;
    }
    text += Printable(header.first) + ": " + Printable(header.second) + "\n";
  }
  if (!claimed) text += "CLAIMED-SCORE: " + std::to_string(input.claimedScore) + "\n";
  text += "CREATED-BY: " + input.createdBy + "\n";
  for (const HostQso& qso : input.log.qsos) {
    std::string problem;
    const std::string line = QsoLine(qso, input.station, &problem);
    if (!problem.empty()) {
      file.problems.push_back((input.log.format == "sqlite" ? "row " : "line ") + std::to_string(qso.line) + ": " +
                              problem);
      continue;
    }
    text += line + "\n";
  }
  text += "END-OF-LOG:\n";
  if (file.problems.empty()) file.text = std::move(text);
  return file;
}

}  // namespace rdxc::host
