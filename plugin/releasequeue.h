// The deferred release of the library's windows. A window released from a
// host call must not die while one of its handlers is still on the stack, and
// a host may run a Qt loop, a glib loop or none: released windows are hidden
// at once and deleted from a queued call (which every such loop runs) or, at
// the latest, at the start of the next entry-point call.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace rdxc {

class ReleaseQueue {
 public:
  ReleaseQueue() = default;
  ReleaseQueue(const ReleaseQueue&) = delete;
  ReleaseQueue& operator=(const ReleaseQueue&) = delete;
  ~ReleaseQueue() { DeleteAll(); }

  // Hides window now and deletes it, then owner, once no handler of the
  // library is running. owner may be null; window may be one that owner
  // deletes itself.
  void Release(QWidget* window, std::unique_ptr<QObject> owner = nullptr);
  // Deletes what was released so far, unless a handler is running; then it
  // comes back shortly.
  void Flush();
  // Deletes everything released at once and cancels the queued calls (the
  // library is unloading).
  void DeleteAll();

 private:
  struct Released {
    QPointer<QWidget> window;
    std::unique_ptr<QObject> owner;
  };
  // The queued calls carry this context, so that unloading the library
  // cancels the ones still pending instead of leaving them to call into
  // unmapped code.
  QObject* Context();

  std::vector<Released> released_;
  std::unique_ptr<QObject> context_;
};

}  // namespace rdxc
