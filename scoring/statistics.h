// Per-band statistics rows and the figures of the statistics grid.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rdxc_names.h"
#include "text.h"

namespace rdxc {

// One band's row. Counters are 64-bit so that no log, however large, shows a
// wrapped figure.
struct TStatistic {
  std::string Band;
  int64_t QsoCount = 0;
  int64_t Points = 0;
  int64_t OblastCount = 0;
  int64_t DxccCount = 0;
};

// The rows in the order their bands were first counted; band texts are unique
// byte for byte. A hash beside the list finds a row in one probe.
class StatList {
 public:
  // Returns the row of band, appending TStatistic{band} when there is none.
  TStatistic& FindOrCreate(std::string_view band);
  // Returns row i. REQUIRES: i < rows().size().
  TStatistic& Row(std::size_t i) { return rows_[i]; }
  void Clear();
  const std::vector<TStatistic>& rows() const { return rows_; }

 private:
  std::vector<TStatistic> rows_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> index_;
};

// What ShowStatistics writes: grid rows 1..6 (only for bands with a row;
// the others keep their texts), the total row 7 and the score label.
struct StatisticsView {
  // bandRows[i] is grid row i + 1: QSOs, points, oblasts, DXCC.
  std::array<std::optional<std::array<int64_t, 4>>, 6> bandRows;
  std::array<int64_t, 4> total{};
  std::string scoreLine;
};

// Returns the grid figures and the line "Score: P*(O+D)=S" for rows.
StatisticsView ShowStatistics(const StatList& rows);

}  // namespace rdxc
