// The one guard of the windows' event handlers. A failure inside a handler
// goes to the standard error box instead of through Qt's event loop, and
// while any handler of the library is on the stack no window of the library
// may be deleted (the release queue asks BusyScope).
#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <new>

namespace rdxc {

// An object built in the library's own static storage and never destroyed:
// at process exit static objects go before the library's unload handler,
// which still reads these. Emptied by that handler, they hold no heap memory
// when the library is unmapped.
template <class T>
T& Immortal() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* object = new (storage) T();
  return *object;
}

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
// Deletes the error boxes still on screen (the library is unloading: their
// texts may live in its memory).
void DestroyErrorBoxes();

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
