#include "lifetime.h"

#include <QMessageBox>
#include <QTimer>

#include <new>
#include <vector>

#include "domlist.h"
#include "mainform.h"
#include "rdxc_names.h"

namespace rdxc {

namespace {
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
}  // namespace

QPointer<TfmMainForm>& StatWindow = Immortal<QPointer<TfmMainForm>>();
QPointer<TfmDomList>& OblastWindow = Immortal<QPointer<TfmDomList>>();

namespace {
int busyDepth = 0;
// Queued calls carry this context, so that unloading the library cancels the
// ones still pending instead of leaving them to call into unmapped code.
QObject* releaseContext = nullptr;
QObject* ReleaseContext() {
  if (releaseContext == nullptr) releaseContext = new QObject;
  return releaseContext;
}
std::vector<QPointer<QWidget>>& Released() { return Immortal<std::vector<QPointer<QWidget>>>(); }
// Error boxes on screen; their texts may live in this library's memory.
std::vector<QPointer<QMessageBox>>& Boxes() { return Immortal<std::vector<QPointer<QMessageBox>>>(); }
}  // namespace

BusyScope::BusyScope() { ++busyDepth; }
BusyScope::~BusyScope() { --busyDepth; }
bool BusyScope::Busy() { return busyDepth > 0; }

void ReleaseLater(QWidget* window) {
  if (window == nullptr) return;
  window->hide();
  Released().emplace_back(window);
  QTimer::singleShot(0, ReleaseContext(), [] { FlushReleases(); });
}

void FlushReleases() {
  if (BusyScope::Busy()) {
    // A handler is still on the stack; come back once it has returned.
    if (!Released().empty()) QTimer::singleShot(10, ReleaseContext(), [] { FlushReleases(); });
    return;
  }
  std::vector<QPointer<QWidget>> released;
  released.swap(Released());
  for (QPointer<QWidget>& window : released) delete window.data();
}

void DestroyAllWindows() {
  std::vector<QPointer<QWidget>> released;
  released.swap(Released());
  for (QPointer<QWidget>& window : released) delete window.data();
  delete OblastWindow.data();
  delete StatWindow.data();
  // Let go of the pointers' tracking blocks before the library is unmapped.
  OblastWindow = nullptr;
  StatWindow = nullptr;
  // After the windows: their last save may have put up a box.
  std::vector<QPointer<QMessageBox>> boxes;
  boxes.swap(Boxes());
  for (QPointer<QMessageBox>& box : boxes) delete box.data();
  delete releaseContext;
  releaseContext = nullptr;
}

void ShowErrorBox(QWidget* parent, const QString& text) {
  // No parent: a failed save at a window's close or release must outlast the
  // window. On top, as the library's windows are, so that none covers it.
  auto* box = new QMessageBox(QMessageBox::Critical, QString::fromLatin1(kErrorBoxTitle), text, QMessageBox::Ok,
                              nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  std::erase_if(Boxes(), [](const QPointer<QMessageBox>& shown) { return shown.isNull(); });
  Boxes().emplace_back(box);
  box->show();
  if (parent != nullptr && parent->isVisible() && !parent->isMinimized())
    box->move(parent->frameGeometry().center() - box->rect().center());
}

}  // namespace rdxc
