#include "feed.h"

#include <algorithm>
#include <numeric>

#include "contest.h"
#include "statwindow.h"

namespace rdxc::host {

std::string DuplicateKey(const HostQso& qso) { return qso.call + '\x1f' + qso.band + '\x1f' + qso.mode; }

OneByOne::OneByOne(const PluginLibrary& plugin, const Station& station, QWidget* window)
    : plugin_(plugin), station_(station), window_(window) {
  if (const std::optional<GridLine> total = ReadTotalLine(window_)) {
    oblasts_ = total->Number(kOblasts);
    dxcc_ = total->Number(kDxcc);
  }
}

std::optional<QsoOutcome> OneByOne::Add(const HostQso& qso, QsoRef ref) {
  const TContestData record = MakeRecord(station_, &qso);
  QsoOutcome outcome;
  outcome.qso = ref;
  outcome.points = plugin_.AddQSO(&record);
  const auto first = firstLines_.emplace(DuplicateKey(qso), qso.line).first;
  if (outcome.duplicate()) outcome.firstLine = first->second;
  const std::optional<GridLine> total = ReadTotalLine(window_);
  if (!total) return std::nullopt;
  // A QSO counts at most one of each, on its own band.
  if (total->Number(kOblasts) > oblasts_) outcome.newOblast = OblastCode(qso.received);
  if (total->Number(kDxcc) > dxcc_) outcome.newDxcc = DxccKeyOf(qso.mainPrefix, qso.dxccPrefix);
  oblasts_ = total->Number(kOblasts);
  dxcc_ = total->Number(kDxcc);
  // Now and then the window's own queued work, as a logger's event loop would run it.
  if (++added_ % 64 == 0) RunEvents();
  return outcome;
}

std::optional<std::vector<QsoOutcome>> AddInRecountOrder(const PluginLibrary& plugin, const Station& station,
                                                         QWidget* window, const QsoList& qsos) {
  std::vector<std::size_t> order(qsos.size());
  std::iota(order.begin(), order.end(), 0);
  // Bytes compared as unsigned, as the database sorts the column.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return qsos.Call(a) < qsos.Call(b); });
  OneByOne feed(plugin, station, window);
  std::vector<QsoOutcome> outcomes(qsos.size());
  for (std::size_t index : order) {
    std::optional<QsoOutcome> outcome = feed.Add(qsos.At(index), QsoRef(&qsos, index));
    if (!outcome) return std::nullopt;
    outcomes[index] = std::move(*outcome);
  }
  RunEvents();
  return outcomes;
}

}  // namespace rdxc::host
