// The six entry points. Each body runs inside one guard so that no exception
// ever reaches the host; results are plain values.
#include <QApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "domlist.h"
#include "lifetime.h"
#include "mainform.h"
#include "rdxc.h"
#include "rdxc_names.h"
#include "records.h"

namespace rdxc {
namespace {

// The application-level handle under which the library's windowing layer
// places its windows; _Run saves it, _Release gives it back.
intptr_t appHandle = 0;
intptr_t SavedAppHandle = 0;

// A QApplication the library made because the host had none; it goes when
// the library is unloaded, or a reload would take it for the host's.
QApplication* ownApplication = nullptr;

// Returns a QApplication to build windows on, making one when the process
// has none. Where no display can be reached the windows go offscreen rather
// than taking the host down.
bool EnsureApplication() {
  QCoreApplication* existing = QCoreApplication::instance();
  if (existing != nullptr) return qobject_cast<QApplication*>(existing) != nullptr;
  static int argc = 1;
  static char name[] = "rdxc";
  static char* argv[] = {name, nullptr};
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (platform.isEmpty()) qputenv("QT_QPA_PLATFORM", display ? "xcb;wayland;offscreen" : "offscreen");
  ownApplication = new QApplication(argc, argv);
  // The host's environment is its own.
  if (platform.isEmpty()) qunsetenv("QT_QPA_PLATFORM");
  return true;
}

template <typename Result, typename Body>
Result Guard(Result fallback, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

// Set when the process is exiting. Handlers registered from this library run
// at exit before its unload function, and at dlclose after it.
bool exiting = false;
void MarkExiting() { exiting = true; }

// Unloading with windows open would crash at their next paint: destroy them,
// and an application object of the library's own, while the code is mapped.
// At process exit nothing will paint again, and Qt's own static objects may
// be gone already: leave it all to the end of the process.
__attribute__((destructor)) void Unload() {
  Guard(0, [] {
    if (exiting || QCoreApplication::instance() == nullptr) return 0;
    DestroyAllWindows();
    delete ownApplication;
    ownApplication = nullptr;
    return 0;
  });
}

}  // namespace
}  // namespace rdxc

using namespace rdxc;

// The definitions below are the header's declarations; these keep the
// pointer types that hosts use with dlsym in step with them.
static_assert(std::is_same_v<decltype(&_GetInfo), RdxcGetInfoFn>);
static_assert(std::is_same_v<decltype(&_Run), RdxcRunFn>);
static_assert(std::is_same_v<decltype(&_AddQSO), RdxcAddQsoFn>);
static_assert(std::is_same_v<decltype(&_GetScore), RdxcGetScoreFn>);
static_assert(std::is_same_v<decltype(&_GrabNumber), RdxcGrabNumberFn>);
static_assert(std::is_same_v<decltype(&_Release), RdxcReleaseFn>);

extern "C" void _GetInfo(TPluginInfo* info) {
  Guard(0, [&] {
    info->NameFlag = 1;
    WriteSlot(info->PluginName, kPluginName);
    WriteSlot(info->PluginKind, kPluginKind);
    info->KindFlag = 1;
    return 0;
  });
}

extern "C" intptr_t _Run(intptr_t /*ignored*/, const TContestData* data) {
  return Guard<intptr_t>(0, [&]() -> intptr_t {
    FlushReleases();
    if (!EnsureApplication()) return 0;
    static const bool exitHandler = (std::atexit(MarkExiting), true);
    (void)exitHandler;
    SavedAppHandle = appHandle;
    if (StatWindow.isNull()) {
      StatWindow = new TfmMainForm(*data);
      StatWindow->winId();
    }
    // Host events dispatched during the first recount may end the window, or
    // end it and open another: the answer is the window open now, if any.
    StatWindow->ShowAndRaise();
    return StatWindow.isNull() ? 0 : static_cast<intptr_t>(StatWindow->winId());
  });
}

extern "C" int32_t _AddQSO(const TContestData* data) {
  return Guard<int32_t>(0, [&]() -> int32_t {
    CopyRecord(CurrentQso(), *data);
    FlushReleases();
    if (StatWindow.isNull()) return 0;
    BusyScope busy;
    QPointer<TfmMainForm> window = StatWindow;
    const int32_t points = window->ScoreQso(true);
    if (!window.isNull()) window->ShowStatistics();
    return points;
  });
}

extern "C" int32_t _GetScore(const TContestData* data) {
  return Guard<int32_t>(0, [&]() -> int32_t {
    CopyRecord(CurrentQso(), *data);
    FlushReleases();
    if (StatWindow.isNull()) return 0;
    return StatWindow->ScoreQso(false);
  });
}

extern "C" void _GrabNumber(const TContestData* data, uint8_t* slot) {
  Guard(0, [&] {
    CopyRecord(CurrentQso(), *data);
    FlushReleases();
    WriteSlot(slot, StatWindow.isNull() ? std::string_view() : StatWindow->LookupOblast());
    return 0;
  });
}

extern "C" void _Release() {
  Guard(0, [] {
    appHandle = SavedAppHandle;
    if (StatWindow.isNull()) return 0;
    if (!OblastWindow.isNull()) OblastWindow->close();
    OblastWindow = nullptr;
    ReleaseLater(StatWindow.data());
    StatWindow = nullptr;
    return 0;
  });
}
