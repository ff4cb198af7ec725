#include "lifetime.h"

#include <QMessageBox>
#include <QTimer>

#include <vector>

#include "domlist.h"
#include "mainform.h"

namespace rdxc {

QPointer<TfmMainForm>& StatWindow = *new QPointer<TfmMainForm>;
QPointer<TfmDomList>& OblastWindow = *new QPointer<TfmDomList>;

namespace {
int busyDepth = 0;
// Queued calls carry this context, so that unloading the library cancels the
// ones still pending instead of leaving them to call into unmapped code.
QObject* releaseContext = nullptr;
QObject* ReleaseContext() {
  if (releaseContext == nullptr) releaseContext = new QObject;
  return releaseContext;
}
// These lists are never destroyed: at process exit static objects go before
// the library's unload handler, which still walks them.
std::vector<QPointer<QWidget>>& Released() {
  static auto* released = new std::vector<QPointer<QWidget>>;
  return *released;
}
// Error boxes on screen; their texts may live in this library's memory.
std::vector<QPointer<QMessageBox>>& Boxes() {
  static auto* boxes = new std::vector<QPointer<QMessageBox>>;
  return *boxes;
}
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
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Russian DX Contest"), text, QMessageBox::Ok,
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
