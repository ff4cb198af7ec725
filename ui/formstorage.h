// FormStorage1 of both windows: a window's placement and named values kept
// per user in the INI file that QSettings keeps under the host program's
// name, one group per window class. The file is the host's too: a save edits
// only this window's own lines in place (initext.h). The file, group and key
// names are frozen: stored settings outlive versions.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

namespace rdxc {

// Returns the settings name: the host program's file name without folder and
// extension (the process's executable, not this library).
QString HostProgramName();

class FormStorage {
 public:
  // section is the window's class name; keepSize stores its size as well.
  FormStorage(QWidget* form, QString section, bool keepSize);

  // Called with the text of a failure to read or write the store.
  void SetErrorHandler(std::function<void(const QString&)> handler) { onError_ = std::move(handler); }
  // Declares a named value with its initial text, which a restore also gives
  // it when the store holds none.
  void DeclareValue(const QString& name, const QString& initial) {
    values_[name] = initial;
    initial_[name] = initial;
  }
  QString Value(const QString& name) const { return values_.value(name); }
  void SetValue(const QString& name, const QString& text) { values_[name] = text; }

  // Moves (and sizes) the form to its stored placement, always in the normal
  // state and on a screen, then reads the named values.
  void Restore();
  // Writes placement and named values; only after a restore.
  void Save();
  // At destruction: saves unless a save happened since the last restore.
  void SaveIfUnsaved();

 private:
  QWidget* form_;
  QString section_;
  bool keepSize_;
  bool restored_ = false;
  bool savedSinceRestore_ = false;
  QMap<QString, QString> values_;
  QMap<QString, QString> initial_;
  std::function<void(const QString&)> onError_;
};

}  // namespace rdxc
