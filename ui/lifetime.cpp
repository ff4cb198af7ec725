#include "lifetime.h"

#include <QMessageBox>
#include <QTimer>

#include <vector>

#include "domlist.h"
#include "mainform.h"

namespace rdxc {

QPointer<TfmMainForm> StatWindow;
QPointer<TfmDomList> OblastWindow;

namespace {
int busyDepth = 0;
// Queued calls carry this context, so that unloading the library cancels the
// ones still pending instead of leaving them to call into unmapped code.
QObject* releaseContext = nullptr;
QObject* ReleaseContext() {
  if (releaseContext == nullptr) releaseContext = new QObject;
  return releaseContext;
}
std::vector<QPointer<QWidget>>& Released() {
  static std::vector<QPointer<QWidget>> released;
  return released;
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
  delete releaseContext;
  releaseContext = nullptr;
}

void ShowErrorBox(QWidget* parent, const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Russian DX Contest"), text, QMessageBox::Ok,
                              parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
}

}  // namespace rdxc
