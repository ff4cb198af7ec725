// A host that makes and ends its application objects itself (a test program
// built with APP none): its QApplication, its log on Qt's default connection,
// and each case run in a child process of its own, where a crash fails that
// case alone.
#pragma once

#include <QApplication>
#include <QSqlDatabase>

#include <dlfcn.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "plugin_host.h"
#include "test_main.h"

namespace rdxc::test {

// The host's application object, as a logging program makes it.
inline std::unique_ptr<QApplication> MakeApplication() {
  static int argc = 1;
  static char name[] = "own_application";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QApplication>(argc, argv);
}

// Opens the log on the default connection, with rows in table "log". A
// connection belongs to the thread object it was made under, which ends with
// the application: a host opens it again under the next one.
inline void OpenLog(const std::vector<QsoRow>& rows) {
  const QString name = QLatin1String(QSqlDatabase::defaultConnection);
  if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  db.setDatabaseName(WorkDir().filePath(QStringLiteral("log.sqlite")));
  ASSERT_TRUE(db.open());
  CreateLog(db, "log", rows);
}

// True while the plug-in is mapped in this process.
inline bool Loaded() {
  void* handle = dlopen(RDXC_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// The child's side of InChild: runs body, prints its failed assertions to
// standard error, which the parent shows, and ends the child.
[[noreturn]] inline void RunAsChild(const std::function<void()>& body) {
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    body();
  }
  int failures = 0;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    ++failures;
    std::fprintf(stderr, "%s:%d: %s\n", result.file_name() != nullptr ? result.file_name() : "?",
                 result.line_number(), result.message());
  }
  std::fflush(stderr);
  std::_Exit(failures == 0 ? 0 : 1);
}

// Runs body in a child process; the case passes when the child ends normally
// with no failed assertion.
inline void InChild(const std::function<void()>& body) {
  EXPECT_EXIT(RunAsChild(body), ::testing::ExitedWithCode(0), "");
}

}  // namespace rdxc::test
