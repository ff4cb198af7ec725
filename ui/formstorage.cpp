#include "formstorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <string>

#include "inivalue.h"
#include "initext.h"
#include "rdxc_names.h"
#include "textfile.h"

namespace rdxc {

namespace {

// A host's settings file is a few kilobytes; far beyond that it is no such
// file, and reading it whole at every showing of a window would hurt.
constexpr std::size_t kLargestStore = 64 * 1024 * 1024;

// Qt's settings cache outlives this library, which may be unloaded: it gets
// texts of its own, never one that points at a literal in this library.
QString Owned(const QString& text) { return QString(text.constData(), text.size()); }

// The file where QSettings keeps the settings of an organisation named after
// the host program, per user, in INI form: where earlier versions of the
// plug-in stored the placement through QSettings. QSettings is asked for the
// file of a name that names no file, which gives the folder (Qt's rules for
// XDG_CONFIG_HOME, or a folder the host set) without reading the host's file.
QString StorePath() {
  const QString probe = Owned(QStringLiteral("rdxc-settings-folder"));
  const QString probeFile = QSettings(QSettings::IniFormat, QSettings::UserScope, probe).fileName();
  const QString suffix = probe + QStringLiteral(".ini");
  const QString folder = probeFile.endsWith(suffix)
                             ? probeFile.chopped(suffix.size())
                             : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/';
  return folder + HostProgramName() + QStringLiteral(".ini");
}

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString Damaged(const QString& path, const IniDamage& damage) {
  return QStringLiteral("The settings file %1 is damaged: line %2 holds %3.")
      .arg(path)
      .arg(damage.line)
      .arg(QString::fromStdString(damage.reason));
}

// Coordinates and sizes beyond any desktop are junk and would overflow the
// geometry arithmetic: they count as not stored.
constexpr int kFarthest = 1 << 20;

std::optional<int> StoredNumber(const std::optional<IniGroup>& group, std::string_view key) {
  if (!group) return std::nullopt;
  const std::optional<std::string_view> raw = group->Value(key);
  if (!raw) return std::nullopt;
  bool ok = false;
  const int value = DecodeIniValue(*raw).toInt(&ok);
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
  // The values as the file holds them now: another program may have changed
  // it since the last look, and nothing of it is kept between two looks.
  const QString path = StorePath();
  const TextFileRead file = ReadTextFile(Native(path), kLargestStore);
  const std::string section = section_.toStdString();
  std::optional<IniGroup> group;
  QString error;
  if (file.status == TextFileRead::Status::kFailed) {
    error = QStringLiteral("Cannot read the settings file %1: %2").arg(path, QString::fromLocal8Bit(file.error));
  } else {
    IniDamage damage;
    group = IniGroup::Find(file.bytes, section, &damage);
    if (!group) error = Damaged(path, damage);
  }

  QPoint at = form_->pos();
  if (const auto left = StoredNumber(group, kLeftKey)) at.setX(*left);
  if (const auto top = StoredNumber(group, kTopKey)) at.setY(*top);
  QSize size = form_->size();
  if (keepSize_) {
    const auto width = StoredNumber(group, kWidthKey);
    const auto height = StoredNumber(group, kHeightKey);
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
  // A value the store does not hold, or cannot give, is back at its initial text.
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    const auto raw = group ? group->Value(it.key().toStdString()) : std::nullopt;
    it.value() = raw ? DecodeIniValue(*raw) : initial_.value(it.key());
  }
  restored_ = true;
  savedSinceRestore_ = false;
  if (!error.isEmpty() && onError_) onError_(error);
}

void FormStorage::Save() {
  if (!restored_) return;
  IniValues values;
  const auto put = [&values](const QString& key, const QString& text) {
    values.emplace_back(key.toStdString(), EncodeIniValue(text));
  };
  const QPoint at = form_->pos();
  put(QLatin1String(kLeftKey), QString::number(at.x()));
  put(QLatin1String(kTopKey), QString::number(at.y()));
  if (keepSize_) {
    put(QLatin1String(kWidthKey), QString::number(form_->width()));
    put(QLatin1String(kHeightKey), QString::number(form_->height()));
  } else {
    put(QLatin1String(kWindowStateKey), QString::number(form_->isMinimized() ? 1 : 0));
  }
  for (auto it = values_.cbegin(); it != values_.cend(); ++it) put(it.key(), it.value());
  savedSinceRestore_ = true;

  // Read afresh and changed only in this window's own lines: the file is the
  // host's, and it may have written it since the restore.
  const QString path = StorePath();
  const TextFileRead file = ReadTextFile(Native(path), kLargestStore);
  QString error;
  if (file.status == TextFileRead::Status::kFailed) {
    error = QStringLiteral("Cannot write the settings file %1: %2").arg(path, QString::fromLocal8Bit(file.error));
  } else {
    const std::string section = section_.toStdString();
    IniDamage damage;
    const std::optional<IniGroup> group = IniGroup::Find(file.bytes, section, &damage);
    if (!group) {
      error = Damaged(path, damage) + QStringLiteral(" It was left as it is, without the window's placement.");
    } else if (const IniEdit edit = group->Edit(values);
               file.status == TextFileRead::Status::kMissing || edit.changed) {
      const std::string failure = ReplaceTextFile(Native(path), edit.pieces);
      if (!failure.empty())
        error = QStringLiteral("Cannot write the settings file %1: %2").arg(path, QString::fromLocal8Bit(failure));
    }
  }
  if (!error.isEmpty() && onError_) onError_(error);
}

void FormStorage::SaveIfUnsaved() {
  if (!savedSinceRestore_) Save();
}

}  // namespace rdxc
