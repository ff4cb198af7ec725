#include "formstorage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace rdxc {

namespace {

QSettings OpenStore() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, HostProgramName());
}

QString StatusText(const QSettings& store, const char* what) {
  switch (store.status()) {
    case QSettings::AccessError: return QStringLiteral("Cannot %1 the settings file %2").arg(what, store.fileName());
    case QSettings::FormatError: return QStringLiteral("The settings file %1 is damaged").arg(store.fileName());
    default: return {};
  }
}

// A placement saved on a screen that is gone would hide the window; bring it
// back onto the primary screen, as close to where it was as fits.
QPoint OnScreen(const QRect& frame) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(frame)) return frame.topLeft();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return frame.topLeft();
  const QRect area = primary->availableGeometry();
  const int x = std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1));
  return QPoint(x, y);
}

}  // namespace

QString HostProgramName() {
  QString name = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (name.isEmpty()) name = QCoreApplication::applicationFilePath();
  name = QFileInfo(name).completeBaseName();
  return name.isEmpty() ? QStringLiteral("host") : name;
}

FormStorage::FormStorage(QWidget* form, QString section, bool keepSize)
    : form_(form), section_(std::move(section)), keepSize_(keepSize) {}

void FormStorage::Restore() {
  QSettings store = OpenStore();
  store.beginGroup(section_);
  bool ok = false;
  QPoint at = form_->pos();
  const int left = store.value(QStringLiteral("Left")).toString().toInt(&ok);
  if (ok) at.setX(left);
  const int top = store.value(QStringLiteral("Top")).toString().toInt(&ok);
  if (ok) at.setY(top);
  if (keepSize_) {
    const int width = store.value(QStringLiteral("Width")).toString().toInt(&ok);
    const int height = ok ? store.value(QStringLiteral("Height")).toString().toInt(&ok) : 0;
    if (ok && width > 0 && height > 0) form_->resize(width, height);
  }
  // Saved while minimised or not, the window comes back in the normal state.
  form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
  form_->move(OnScreen(QRect(at, form_->frameGeometry().size())));
  for (auto it = values_.begin(); it != values_.end(); ++it)
    if (store.contains(it.key())) it.value() = store.value(it.key()).toString();
  store.endGroup();
  restored_ = true;
  savedSinceRestore_ = false;
  const QString error = StatusText(store, "read");
  if (!error.isEmpty() && onError_) onError_(error);
}

void FormStorage::Save() {
  if (!restored_) return;
  QSettings store = OpenStore();
  store.beginGroup(section_);
  const QPoint at = form_->pos();
  store.setValue(QStringLiteral("Left"), QString::number(at.x()));
  store.setValue(QStringLiteral("Top"), QString::number(at.y()));
  if (keepSize_) {
    store.setValue(QStringLiteral("Width"), QString::number(form_->width()));
    store.setValue(QStringLiteral("Height"), QString::number(form_->height()));
  } else {
    store.setValue(QStringLiteral("WindowState"), form_->isMinimized() ? QStringLiteral("1") : QStringLiteral("0"));
  }
  for (auto it = values_.cbegin(); it != values_.cend(); ++it) store.setValue(it.key(), it.value());
  store.endGroup();
  store.sync();
  savedSinceRestore_ = true;
  const QString error = StatusText(store, "write");
  if (!error.isEmpty() && onError_) onError_(error);
}

void FormStorage::SaveIfUnsaved() {
  if (!savedSinceRestore_) Save();
}

}  // namespace rdxc
