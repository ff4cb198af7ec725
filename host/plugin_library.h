// The scoring plug-in as a logging program sees it: a shared library opened
// with dlopen, six entry points found by name, and the exchange record filled
// field by field. Only the public header rdxc.h is known of the plug-in.
#pragma once

#include <optional>
#include <string>

#include "rdxc.h"

namespace rdxc::host {

class PluginLibrary {
 public:
  // Opens the library and finds all six entry points; on failure returns
  // nullopt and sets error to "PATH: what".
  static std::optional<PluginLibrary> Load(const std::string& path, std::string* error);

  // The library stays loaded until the process ends: it owns Qt objects
  // whose code must outlive the host's QApplication.
  const std::string& path() const { return path_; }

  RdxcGetInfoFn GetInfo = nullptr;
  RdxcRunFn Run = nullptr;
  RdxcAddQsoFn AddQSO = nullptr;
  RdxcGetScoreFn GetScore = nullptr;
  RdxcGrabNumberFn GrabNumber = nullptr;
  RdxcReleaseFn Release = nullptr;

 private:
  std::string path_;
};

// The own station and the log, as every record names them.
struct Station {
  std::string call;       // "DL9ZZ", also the window's title
  std::string dxcc;       // MyDXCCPrefix
  std::string continent;  // MyContinent
  std::string table = "log";
  uint32_t connection = 1;
};

// One QSO in the host's column terms; also a row of the host's log table.
struct HostQso {
  int line = 0;              // where it came from: file line, or row id of an SQLite log
  std::string date;          // "2026-03-21"
  std::string time;          // "1755"
  double khz = 0;
  std::string call;          // CallSign
  std::string band;          // DigiBand: "1.8" ... "28"
  std::string mode;          // QSOMode: "CW", "PH", "RY", "DG"
  std::string sent;          // QSOReportSent
  std::string received;      // QSOReportRecived
  std::string continent;     // Continent
  std::string mainPrefix;    // MainPrefix
  std::string dxccPrefix;    // DXCCPrefix
  std::string ownCall;       // the own call the log's QSO names; empty when it names none (not a column)
  bool inNoEntity = false;   // the worked call is in no entity of the country file (not a column)
};

// A zeroed record naming the station and the log, carrying qso when given.
TContestData MakeRecord(const Station& station, const HostQso* qso = nullptr);

// The plug-in this program loads by default, the first that exists of:
// Plugins/librdxc.so beside the executable (the installed layout), the
// compiled-in path of the plug-in built with it (a build tree), librdxc.so
// beside the executable. With none there, the first.
std::string DefaultLibraryPath();

}  // namespace rdxc::host
