// A folder of a test's own for running the built rdxc-host as users run it,
// headless: its working folder, temporary files, settings and runtime folder
// all inside, so that a test sees everything the program leaves behind.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace rdxc::test {

class HostSandbox {
 public:
  // Makes cwd/, tmp/, config/ and runtime/ (private, as XDG wants it).
  HostSandbox() {
    for (const char* folder : {"cwd", "tmp", "config", "runtime"})
      made_ = made_ && dir_.isValid() && QDir(dir_.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(Path(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  bool isValid() const { return made_; }
  QString path() const { return dir_.path(); }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // This process's environment without a display, drawing offscreen, with
  // settings, runtime and temporary files in the sandbox.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("tmp")));
    return env;
  }

  // Sets process to run with Environment() in cwd/.
  void Prepare(QProcess& process) const {
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(Path(QStringLiteral("cwd")));
  }

 private:
  QTemporaryDir dir_;
  bool made_ = true;
};

}  // namespace rdxc::test
