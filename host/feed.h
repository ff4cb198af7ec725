// QSOs handed to the plug-in one at a time through _AddQSO, and what each one
// counted, read from the statistics window: its points (or a duplicate), and
// whether it brought a new oblast or DXCC multiplier, seen as a step in the
// window's total line. The plug-in's own figures, QSO by QSO; the host
// computes none of them.
#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "qsolist.h"

namespace rdxc::host {

// One QSO as the plug-in counted it.
struct QsoOutcome {
  QsoRef qso;  // in the log's QSO list
  int32_t points = 0;     // _AddQSO's answer: 10, 5, 3 or 2, or -1 for a duplicate
  int firstLine = 0;      // for a duplicate, the line of the QSO it repeats
  // The multipliers it counted first on its band: an oblast code, a DXCC (or
  // main) prefix, which may be the empty prefix of a call in no entity.
  std::optional<std::string> newOblast;
  std::optional<std::string> newDxcc;
  bool duplicate() const { return points == -1; }
};

// Hands QSOs to an open statistics window.
class OneByOne {
 public:
  OneByOne(const PluginLibrary& plugin, const Station& station, QWidget* window);

  // _AddQSO for qso, which ref names in the log, and what it counted;
  // nullopt when the window has no grid.
  std::optional<QsoOutcome> Add(const HostQso& qso, QsoRef ref);

 private:
  const PluginLibrary& plugin_;
  const Station& station_;
  QWidget* window_;
  std::map<std::string, int> firstLines_;  // by call, band and mode
  long long oblasts_ = 0;
  long long dxcc_ = 0;
  std::size_t added_ = 0;
};

// The key of the duplicate rule: call, band and mode, byte for byte.
std::string DuplicateKey(const HostQso& qso);

// Hands every QSO to the window in the order the recount reads the log (by
// call sign, byte for byte; log order among equal calls), so that the window
// ends with the recount's figures. Returns the outcomes in log order, or
// nullopt when the window has no grid.
std::optional<std::vector<QsoOutcome>> AddInRecountOrder(const PluginLibrary& plugin, const Station& station,
                                                         QWidget* window, const QsoList& qsos);

}  // namespace rdxc::host
