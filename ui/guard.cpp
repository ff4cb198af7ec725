#include "guard.h"

#include <QMessageBox>
#include <QPointer>

#include <vector>

#include "rdxc_names.h"

namespace rdxc {

namespace {
int busyDepth = 0;
// Error boxes on screen; their texts may live in this library's memory.
std::vector<QPointer<QMessageBox>>& Boxes() { return Immortal<std::vector<QPointer<QMessageBox>>>(); }
}  // namespace

BusyScope::BusyScope() { ++busyDepth; }
BusyScope::~BusyScope() { --busyDepth; }
bool BusyScope::Busy() { return busyDepth > 0; }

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

void DestroyErrorBoxes() {
  std::vector<QPointer<QMessageBox>> boxes;
  boxes.swap(Boxes());
  for (QPointer<QMessageBox>& box : boxes) delete box.data();
}

}  // namespace rdxc
