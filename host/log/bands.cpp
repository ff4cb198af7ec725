#include "bands.h"

#include <array>
#include <cctype>
#include <cmath>

#include "logtext.h"
#include "rdxc_names.h"

namespace rdxc::host {
namespace {

struct BandPlan {
  double lowKHz;
  double highKHz;
  std::string_view band;
  std::string_view adif;
};

// In the plug-in's band order, so each band is the plug-in's own text.
constexpr std::array<BandPlan, kBandNames.size()> kBands{{
    {1800, 2000, kBandNames[0], "160m"},
    {3500, 4000, kBandNames[1], "80m"},
    {7000, 7300, kBandNames[2], "40m"},
    {10100, 10150, kBandNames[3], "30m"},
    {14000, 14350, kBandNames[4], "20m"},
    {18068, 18168, kBandNames[5], "17m"},
    {21000, 21450, kBandNames[6], "15m"},
    {24890, 24990, kBandNames[7], "12m"},
    {28000, 29700, kBandNames[8], "10m"},
}};

}  // namespace

std::optional<std::string> BandFromKHz(double khz) {
  for (const BandPlan& plan : kBands)
    if (khz >= plan.lowKHz && khz <= plan.highKHz) return std::string(plan.band);
  return std::nullopt;
}

std::optional<std::string> BandFromMHz(double mhz) {
  if (!std::isfinite(mhz)) return std::nullopt;
  // Rounded to whole Hz so that 14.35 MHz is the edge 14350 kHz, not a hair above it.
  return BandFromKHz(std::round(mhz * 1e6) / 1e3);
}

std::optional<std::string> BandFromAdif(std::string_view band) {
  band = Trim(band);
  for (const BandPlan& plan : kBands) {
    if (band.size() != plan.adif.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < band.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(band[i])) == plan.adif[i];
    if (same) return std::string(plan.band);
  }
  return std::nullopt;
}

std::optional<std::string_view> BandMetres(std::string_view band) {
  for (const BandPlan& plan : kBands)
    if (band == plan.band) return plan.adif.substr(0, plan.adif.size() - 1);  // "160m" without its "m"
  return std::nullopt;
}

std::optional<double> BandLowerEdgeKHz(std::string_view band) {
  for (const BandPlan& plan : kBands)
    if (band == plan.band) return plan.lowKHz;
  return std::nullopt;
}

}  // namespace rdxc::host
