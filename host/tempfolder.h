// Temporary folders that go however a run ends: at the end of their owner's
// life, and also when SIGINT or SIGTERM ends the program, which runs no
// destructor. score and replay keep their log and the plug-in's settings in
// such folders.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace rdxc::host {

// Makes SIGINT and SIGTERM remove every TemporaryFolder that exists, then
// end the program as the signal would have (a shell sees 130 or 143).
// REQUIRES: called in main before any other thread starts: both signals are
// blocked in every thread and taken by a watcher thread of their own.
void RemoveTemporaryFoldersOnSignal();

class TemporaryFolder {
 public:
  // A new folder under the system's temporary folder (TMPDIR).
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  // Removes the folder with everything in it.
  ~TemporaryFolder();

  bool isValid() const { return folder_->isValid(); }
  QString errorString() const { return folder_->errorString(); }
  QString path() const { return folder_->path(); }
  QString filePath(const QString& name) const { return folder_->filePath(name); }

 private:
  std::optional<QTemporaryDir> folder_;  // made while the watcher waits
};

}  // namespace rdxc::host
