#include "formstorage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <optional>

#include "rdxc_names.h"

namespace rdxc {

namespace {

QSettings OpenStore() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, HostProgramName());
}

QString ReadErrorText(const QSettings& store) {
  switch (store.status()) {
    case QSettings::AccessError: return QStringLiteral("Cannot read the settings file %1").arg(store.fileName());
    case QSettings::FormatError: return QStringLiteral("The settings file %1 is damaged").arg(store.fileName());
    default: return {};
  }
}

// After a write that replaced a damaged text Qt still reports the format
// error of the old one; only an access error means the write failed.
QString WriteErrorText(const QSettings& store) {
  if (store.status() != QSettings::AccessError) return {};
  return QStringLiteral("Cannot write the settings file %1").arg(store.fileName());
}

// Qt's settings cache outlives this library, which may be unloaded: it gets
// texts of its own, never one that points at a literal in this library.
QString Owned(const QString& text) { return QString(text.constData(), text.size()); }

// Coordinates and sizes beyond any desktop are junk and would overflow the
// geometry arithmetic: they count as not stored.
constexpr int kFarthest = 1 << 20;

std::optional<int> StoredNumber(const QSettings& store, const QString& key) {
  bool ok = false;
  const int value = store.value(key).toString().toInt(&ok);
  if (!ok || value < -kFarthest || value > kFarthest) return std::nullopt;
  return value;
}

// The screen that shows the most of frame; the primary one when none does.
QScreen* ScreenFor(const QRect& frame) {
  QScreen* best = QGuiApplication::primaryScreen();
  long long bestArea = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry() & frame;
    const long long area = static_cast<long long>(common.width()) * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  return best;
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
  QPoint at = form_->pos();
  if (const auto left = StoredNumber(store, QLatin1String(kLeftKey))) at.setX(*left);
  if (const auto top = StoredNumber(store, QLatin1String(kTopKey))) at.setY(*top);
  QSize size = form_->size();
  if (keepSize_) {
    const auto width = StoredNumber(store, QLatin1String(kWidthKey));
    const auto height = StoredNumber(store, QLatin1String(kHeightKey));
    if (width && height && *width > 0 && *height > 0) size = QSize(*width, *height);
  }
  // Saved while minimised or not, the window comes back in the normal state.
  form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
  // Saved on a screen that is gone, or partly off the screens, the window
  // could have its title bar out of reach: it goes wholly onto the screen
  // that shows most of it, as close to where it was as fits, and no larger.
  const QRect inner = form_->geometry();
  const QRect outer = form_->frameGeometry();
  const QMargins frameMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom());
  QRect frame(at, size.grownBy(frameMargins));
  if (QScreen* screen = ScreenFor(frame)) {
    const QRect area = screen->availableGeometry();
    if (keepSize_) {
      size = size.boundedTo(area.size().shrunkBy(frameMargins)).expandedTo(QSize(1, 1));
      frame.setSize(size.grownBy(frameMargins));
    }
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
  }
  if (keepSize_) form_->resize(size);
  form_->move(frame.topLeft());
  for (auto it = values_.begin(); it != values_.end(); ++it)
    it.value() = store.contains(it.key()) ? store.value(it.key()).toString() : initial_.value(it.key());
  store.endGroup();
  restored_ = true;
  savedSinceRestore_ = false;
  const QString error = ReadErrorText(store);
  if (!error.isEmpty() && onError_) onError_(error);
}

void FormStorage::Save() {
  if (!restored_) return;
  QSettings store = OpenStore();
  store.beginGroup(section_);
  const QPoint at = form_->pos();
  store.setValue(QLatin1String(kLeftKey), QString::number(at.x()));
  store.setValue(QLatin1String(kTopKey), QString::number(at.y()));
  if (keepSize_) {
    store.setValue(QLatin1String(kWidthKey), QString::number(form_->width()));
    store.setValue(QLatin1String(kHeightKey), QString::number(form_->height()));
  } else {
    store.setValue(QLatin1String(kWindowStateKey), QString::number(form_->isMinimized() ? 1 : 0));
  }
  for (auto it = values_.cbegin(); it != values_.cend(); ++it) store.setValue(it.key(), Owned(it.value()));
  store.endGroup();
  store.sync();
  savedSinceRestore_ = true;
  const QString error = WriteErrorText(store);
  if (!error.isEmpty() && onError_) onError_(error);
}

void FormStorage::SaveIfUnsaved() {
  if (!savedSinceRestore_) Save();
}

}  // namespace rdxc
