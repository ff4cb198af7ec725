// rdxc-host run as a user runs it, for the tests of its commands: the built
// program started headless in a folder of the test's own, its temporary
// files and settings kept there, its output and exit code collected.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rdxc::test {

struct HostRun {
  int exitCode = -1;  // -1 when the program did not end normally
  QString out;
  QString err;
  QJsonDocument json;  // stdout read as JSON when asked
};

class HostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* folder : {"cwd", "tmp", "config", "runtime"}) ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
    QFile::setPermissions(Path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Starts program with arguments in cwd/, without a display, its settings,
  // runtime and temporary files in the test's folder.
  void Start(QProcess& process, const QString& program, const QStringList& arguments) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("tmp")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Path(QStringLiteral("cwd")));
    process.start(program, arguments);
  }

  // Runs program with arguments; stdout is read as JSON when json is true.
  HostRun Run(const QString& program, const QStringList& arguments, bool json = false) const {
    QProcess process;
    Start(process, program, arguments);
    HostRun run;
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1)) {
      run.err = process.errorString();
      return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    if (json) {
      QJsonParseError error;
      run.json = QJsonDocument::fromJson(run.out.toUtf8(), &error);
      EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString() << run.err.toStdString();
    }
    return run;
  }

  QTemporaryDir dir_;
};

}  // namespace rdxc::test
