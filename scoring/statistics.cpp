#include "statistics.h"

namespace rdxc {

TStatistic& StatList::FindOrCreate(std::string_view band) {
  if (auto found = index_.find(band); found != index_.end()) return rows_[found->second];
  auto [it, added] = index_.try_emplace(std::string(band), rows_.size());
  if (added) rows_.push_back(TStatistic{std::string(band)});
  return rows_[it->second];
}

void StatList::Clear() {
  rows_ = {};
  index_ = {};
}

StatisticsView ShowStatistics(const StatList& list) {
  StatisticsView view;
  for (const TStatistic& row : list.rows()) {
    const std::array<int64_t, 4> figures = {row.QsoCount, row.Points, row.OblastCount, row.DxccCount};
    for (std::size_t i = 0; i < 4; ++i) view.total[i] += figures[i];
    for (std::size_t line = 0; line < kGridBands.size(); ++line)
      if (row.Band == kGridBands[line]) view.bandRows[line] = figures;
  }
  const int64_t points = view.total[1];
  const int64_t multipliers = view.total[2] + view.total[3];
  view.scoreLine = std::string(kScoreLinePrefix) + std::to_string(points) + "*(" + std::to_string(view.total[2]) + "+" +
                   std::to_string(view.total[3]) + ")=" + std::to_string(points * multipliers);
  return view;
}

}  // namespace rdxc
