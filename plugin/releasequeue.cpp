#include "releasequeue.h"

#include <QTimer>

#include "guard.h"

namespace rdxc {

QObject* ReleaseQueue::Context() {
  if (!context_) context_ = std::make_unique<QObject>();
  return context_.get();
}

void ReleaseQueue::Release(QWidget* window, std::unique_ptr<QObject> owner) {
  if (window == nullptr && !owner) return;
  if (window != nullptr) window->hide();
  released_.push_back(Released{window, std::move(owner)});
  QTimer::singleShot(0, Context(), [this] { Flush(); });
}

void ReleaseQueue::Flush() {
  if (BusyScope::Busy()) {
    // A handler is still on the stack; come back once it has returned.
    if (!released_.empty()) QTimer::singleShot(10, Context(), [this] { Flush(); });
    return;
  }
  std::vector<Released> released;
  released.swap(released_);
  for (Released& entry : released) {
    delete entry.window.data();
    entry.owner.reset();
  }
}

void ReleaseQueue::DeleteAll() {
  std::vector<Released> released;
  released.swap(released_);
  for (Released& entry : released) {
    delete entry.window.data();
    entry.owner.reset();
  }
  context_.reset();
}

}  // namespace rdxc
