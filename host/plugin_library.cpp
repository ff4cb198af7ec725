#include "plugin_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace rdxc::host {
namespace {

template <typename Fn>
bool Find(void* handle, const char* name, Fn* fn, std::string* missing) {
  *fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (*fn == nullptr && missing->empty()) *missing = name;
  return *fn != nullptr;
}

}  // namespace

std::optional<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error) {
  // dlopen searches the library path for a bare name; a host names its file.
  std::string file = path;
  if (file.find('/') == std::string::npos) file = "./" + file;
  // dlopen would wait for ever on a FIFO.
  std::error_code ignored;
  if (std::filesystem::exists(file, ignored) && !std::filesystem::is_regular_file(file, ignored)) {
    if (error) *error = path + ": cannot load the plug-in: not a regular file";
    return std::nullopt;
  }
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    if (error) *error = path + ": cannot load the plug-in: " + (reason ? reason : "unknown reason");
    return std::nullopt;
  }
  PluginLibrary library;
  library.path_ = path;
  std::string missing;
  Find(handle, "_GetInfo", &library.GetInfo, &missing);
  Find(handle, "_Run", &library.Run, &missing);
  Find(handle, "_AddQSO", &library.AddQSO, &missing);
  Find(handle, "_GetScore", &library.GetScore, &missing);
  Find(handle, "_GrabNumber", &library.GrabNumber, &missing);
  Find(handle, "_Release", &library.Release, &missing);
  if (!missing.empty()) {
    if (error) *error = path + ": not the scoring plug-in: it has no entry point " + missing;
    dlclose(handle);
    return std::nullopt;
  }
  return library;
}

TContestData MakeRecord(const Station& station, const HostQso* qso) {
  TContestData record;
  std::memset(&record, 0, sizeof record);
  record.Connection = station.connection;
  WriteSlot(record.TableName, station.table);
  WriteSlot(record.TitleText, station.call);
  WriteSlot(record.MyDXCCPrefix, station.dxcc);
  WriteSlot(record.MyContinent, station.continent);
  if (qso != nullptr) {
    WriteSlot(record.CallSign, qso->call);
    WriteSlot(record.DigiBand, qso->band);
    WriteSlot(record.QSOMode, qso->mode);
    WriteSlot(record.Continent, qso->continent);
    WriteSlot(record.QSOReportRecived, qso->received);
    WriteSlot(record.MainPrefix, qso->mainPrefix);
    WriteSlot(record.DXCCPrefix, qso->dxccPrefix);
  }
  return record;
}

std::string DefaultLibraryPath() {
  // The kernel resolves the link in bin/ of an installed host, so its
  // Plugins/ is the one beside the real file, as the plug-in finds it too.
  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
  std::vector<std::string> candidates;
  if (!failed) candidates.push_back((folder / "Plugins" / "librdxc.so").string());
#ifdef RDXC_DEFAULT_LIBRARY
  candidates.push_back(RDXC_DEFAULT_LIBRARY);
#endif
  if (!failed) candidates.push_back((folder / "librdxc.so").string());
  for (const std::string& candidate : candidates) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
  }
  return failed ? "librdxc.so" : candidates.front();
}

}  // namespace rdxc::host
