// The library's references to its two windows and their deferred release.
// A window released from a host call must not die while one of its handlers
// is still on the stack, and a host may run a Qt loop, a glib loop or none:
// released windows are deleted from a queued call (which every such loop
// runs) or, at the latest, at the start of the next entry-point call.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

namespace rdxc {

class TfmMainForm;
class TfmDomList;

// The open statistics window, or null. Both references outlive every static
// object, so that the unload handler can still read them at process exit.
extern QPointer<TfmMainForm>& StatWindow;
// The open oblast window, or null.
extern QPointer<TfmDomList>& OblastWindow;

// Hides window now and deletes it once no handler of the library is running.
void ReleaseLater(QWidget* window);
// Deletes the windows released so far, unless a handler is running.
void FlushReleases();
// Deletes every window of the library at once (the library is unloading).
void DestroyAllWindows();

// Marks a handler of the library as running for its lifetime.
class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  static bool Busy();
};

// Shows text in the standard error box, over parent while that is on screen.
// The box does not block: the call that failed returns to the host, and the
// window stays usable. It outlasts parent, but not the library.
void ShowErrorBox(QWidget* parent, const QString& text);

// Runs an event handler of window: a failure goes to the error box instead
// of through Qt's event loop, and no window of the library is deleted while
// the handler is on the stack.
template <class Handler>
void Guarded(QWidget* window, Handler&& handler) {
  BusyScope busy;
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(window, QString::fromUtf8(error.what()));
  } catch (...) {
    ShowErrorBox(window, QStringLiteral("Unexpected failure"));
  }
}

}  // namespace rdxc
