// The six entry points. Each finds the session and calls it inside one guard,
// so that no exception ever reaches the host; results are plain values.
#include <QCoreApplication>
#include <QThread>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "rdxc.h"
#include "rdxc_names.h"
#include "session.h"

namespace rdxc {
namespace {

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
void MarkExiting() { Session::Get().MarkExiting(); }

// True on the thread that may touch the windows: the application object's,
// or while there is none the process's main thread, where one can be made.
// Any other thread is answered as if no window were open.
bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr) return QThread::currentThread() == app->thread();
  return ::gettid() == ::getpid();
}

// Unloading with windows open would crash at their next paint: destroy them,
// and an application object of the library's own, while the code is mapped.
// At process exit nothing will paint again, and Qt's own static objects may
// be gone already: leave it all to the end of the process.
__attribute__((destructor)) void Unload() {
  Guard(0, [] {
    if (QCoreApplication::instance() == nullptr || Session::Get().exiting()) return 0;
    Session::Get().DestroyAll();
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
    if (!OnGuiThread()) return 0;
    static const bool exitHandler = (std::atexit(MarkExiting), true);
    (void)exitHandler;
    return Session::Get().Run(*data);
  });
}

extern "C" int32_t _AddQSO(const TContestData* data) {
  return Guard<int32_t>(0, [&] { return OnGuiThread() ? Session::Get().AddQso(*data) : 0; });
}

extern "C" int32_t _GetScore(const TContestData* data) {
  return Guard<int32_t>(0, [&] { return OnGuiThread() ? Session::Get().GetScore(*data) : 0; });
}

extern "C" void _GrabNumber(const TContestData* data, uint8_t* slot) {
  Guard(0, [&] {
    if (OnGuiThread()) Session::Get().GrabNumber(*data, slot);
    else WriteSlot(slot, {});
    return 0;
  });
}

extern "C" void _Release() {
  Guard(0, [] {
    if (OnGuiThread()) Session::Get().Release();
    return 0;
  });
}
