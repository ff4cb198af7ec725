// Hosts that bring no QApplication: one with no Qt application object at all
// (the plug-in makes its own, and takes it when it is unloaded, windows and
// all), and hosts with only a QCoreApplication or QGuiApplication, on which
// no widget can exist (every entry point answers 0 or the empty text).
// RDXC_TEST_APP names the kind: none, core or gui.
#include <QApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "support/test_main.h"
#include "support/window_probe.h"

namespace rdxc::test {
namespace {


bool Loaded() {
  void* handle = dlopen(RDXC_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

const QsoRow kQso = {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"};

TEST(WithoutAHostApplication, UnloadingWithBothWindowsOpenTakesTheLibrarysApplication) {
  if (ApplicationKind() != "none") GTEST_SKIP() << "for a host without an application object";
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "round " << round;
    Plugin plugin = Plugin::Load(RDXC_LIBRARY);
    const TContestData record = MakeRecord({}, kQso);
    QWidget* window = WindowOf(plugin.Run(0, &record));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    // No connection yet: the first recount failed in a box. With the log
    // there, a Recalc counts it.
    EXPECT_EQ(TakeErrorBoxes().size(), 1u);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
      db.setDatabaseName(WorkDir().filePath(QStringLiteral("log.sqlite")));
      ASSERT_TRUE(db.open());
      CreateLog(db, "log", {kQso});
    }
    Click(window, "RzBitBtn1");
    EXPECT_TRUE(TakeErrorBoxes().empty());
    EXPECT_EQ(Cell(window, 7, 1), "1");
    EXPECT_EQ(plugin.AddQSO(&record), -1);
    Click(window, "RzBitBtn2");
    ASSERT_NE(ShownWindow("fmDomList"), nullptr);
    window->grab();
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    ASSERT_EQ(dlclose(plugin.handle), 0);
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the library's application went with it";
  }
}

TEST(WithoutWidgets, EveryEntryPointAnswersEmptyAndNothingBreaks) {
  if (ApplicationKind() == "none") GTEST_SKIP() << "for a host with a QCoreApplication or QGuiApplication";
  QCoreApplication* const app = QCoreApplication::instance();
  ASSERT_NE(app, nullptr);
  for (int round = 0; round < 2; ++round) {
    Plugin plugin = Plugin::Load(RDXC_LIBRARY);
    TPluginInfo info;
    std::memset(&info, 0, sizeof info);
    plugin.GetInfo(&info);
    EXPECT_EQ(Get(info.PluginName), "Russian DX Contest");
    const TContestData record = MakeRecord({}, kQso);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(plugin.Run(0, &record), 0);
      EXPECT_EQ(plugin.AddQSO(&record), 0);
      EXPECT_EQ(plugin.GetScore(&record), 0);
      uint8_t slot[256];
      std::memset(slot, '#', sizeof slot);
      plugin.GrabNumber(&record, slot);
      EXPECT_EQ(slot[0], 0);
      EXPECT_EQ(slot[1], '#');
      plugin.Release();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(QCoreApplication::instance(), app) << "the host's application is left alone";
    ASSERT_EQ(dlclose(plugin.handle), 0);
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(QCoreApplication::instance(), app);
  }
}

}  // namespace
}  // namespace rdxc::test
