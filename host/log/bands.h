// The contest's bands as the plug-in names them ("1.8", "3.5", "7" ... "28"),
// found from a logged frequency or an ADIF band name. Only the nine HF amateur
// bands are known; anything else has no band.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rdxc::host {

// Returns the band of a frequency in kHz, band edges included; Cabrillo's band
// designators (1800, 3500, 7000 ...) are band edges and so resolve too.
std::optional<std::string> BandFromKHz(double khz);

// Returns the band of a frequency in MHz, as ADIF's FREQ field gives it.
std::optional<std::string> BandFromMHz(double mhz);

// Returns the band of an ADIF BAND value ("160m" ... "10m"), in any letter case.
std::optional<std::string> BandFromAdif(std::string_view band);

// Returns a band's wavelength in metres ("14" -> "20", "1.8" -> "160").
std::optional<std::string_view> BandMetres(std::string_view band);

// Returns the lower edge of a band in kHz ("14" -> 14000), for a QSO logged
// without a frequency.
std::optional<double> BandLowerEdgeKHz(std::string_view band);

}  // namespace rdxc::host
