#include "test_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace rdxc::test {
namespace {
QTemporaryDir* workDir = nullptr;
QByteArray applicationKind;
}  // namespace

const QTemporaryDir& WorkDir() { return *workDir; }
const QByteArray& ApplicationKind() { return applicationKind; }

}  // namespace rdxc::test

int main(int argc, char** argv) {
  using rdxc::test::applicationKind;
  applicationKind = qgetenv("RDXC_TEST_APP");
  if (applicationKind.isEmpty()) applicationKind = RDXC_TEST_DEFAULT_APP;
  if (applicationKind != "gui" && applicationKind != "core" && applicationKind != "none") applicationKind = "widgets";
  // Without an application object the library picks the platform itself.
  if (applicationKind != "none" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  if (!dir.isValid()) {
    std::fprintf(stderr, "cannot make the program's temporary folder: %s\n", qPrintable(dir.errorString()));
    return 1;
  }
  rdxc::test::workDir = &dir;
  // Before any application exists, so that QSettings never sees the real home.
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  std::unique_ptr<QCoreApplication> app;
  if (applicationKind == "widgets") app = std::make_unique<QApplication>(argc, argv);
  else if (applicationKind == "gui") app = std::make_unique<QGuiApplication>(argc, argv);
  else if (applicationKind == "core") app = std::make_unique<QCoreApplication>(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
