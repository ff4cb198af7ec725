// Unloading the plug-in while its windows are open, in a Qt host that goes on
// living afterwards: the library must take everything of its own with it, and
// leave nothing in the host's Qt that points into its unmapped code or data.
// Its own program, so that the other tests keep their library loaded.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/test_main.h"
#include "support/window_probe.h"

namespace rdxc::test {
namespace {


bool Loaded() {
  void* handle = dlopen(RDXC_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// Top-level widgets that are not the host's own.
std::vector<QPointer<QWidget>> LibraryWidgets() {
  std::vector<QPointer<QWidget>> widgets;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName().startsWith(QLatin1String("fm")) || qobject_cast<QMessageBox*>(widget) != nullptr)
      widgets.emplace_back(widget);
  return widgets;
}

class Unload : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db_.setDatabaseName(WorkDir().filePath(QStringLiteral("log.sqlite")));
    ASSERT_TRUE(db_.open());
    CreateLog(db_, "log", {{"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"},
                           {"W1AW", "21", "CW", "NA", "599 005", "W1", "K"}});
  }
  void TearDown() override {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
  }

  // Loads the library and opens both windows, an error box from a failed
  // recount over them and a release still pending.
  static Plugin OpenEverything() {
    Plugin plugin = Plugin::Load(RDXC_LIBRARY);
    const TContestData record = MakeRecord({});
    QWidget* window = WindowOf(plugin.Run(0, &record));
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return plugin;
    EXPECT_EQ(Cell(window, 7, 1), "2");
    Click(window, "RzBitBtn2");
    EXPECT_NE(ShownWindow("fmDomList"), nullptr);
    const TContestData missing = MakeRecord({.table = "no such table"});
    plugin.GetScore(&missing);
    Click(window, "RzBitBtn1");
    EXPECT_EQ(TakeErrorBoxes().size(), 1u) << "the failed recount's box";
    Click(window, "RzBitBtn1");  // a second one, left open
    // Drawn once, so that fonts, styles and backing stores are all in use.
    window->grab();
    ShownWindow("fmDomList")->grab();
    return plugin;
  }

  QSqlDatabase db_;
};

TEST_F(Unload, WithBothWindowsOpenTakesThemAllAndTheHostLivesOn) {
  Plugin plugin = OpenEverything();
  const std::vector<QPointer<QWidget>> widgets = LibraryWidgets();
  EXPECT_GE(widgets.size(), 3u);
  ASSERT_EQ(dlclose(plugin.handle), 0);
  EXPECT_FALSE(Loaded()) << "nothing keeps the library mapped";
  for (const QPointer<QWidget>& widget : widgets) EXPECT_TRUE(widget.isNull());
  EXPECT_TRUE(LibraryWidgets().empty());

  // The host goes on: its loop, its own windows and fonts, its settings.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // Fonts as the library asked for them, so that Qt's font caches are
  // searched for exactly its entries.
  QFont sansPixels(QString::fromLatin1("MS Sans Serif"));
  sansPixels.setPixelSize(11);
  QFont courier(QString::fromLatin1("Courier"));
  courier.setPixelSize(13);
  courier.setBold(true);
  for (const QFont& font : {sansPixels, QFont(QString::fromLatin1("MS Sans Serif"), 8), courier}) {
    QLabel label(QStringLiteral("Host window after the plug-in went"));
    label.setFont(font);
    label.show();
    EXPECT_FALSE(label.grab().isNull());
    EXPECT_GT(QFontMetrics(font).horizontalAdvance(QStringLiteral("Score")), 0);
    EXPECT_FALSE(QFontInfo(font).family().isEmpty());
  }
  QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("unload_test"));
  EXPECT_TRUE(store.contains(QStringLiteral("TfmMainForm/Left"))) << "the windows saved on their way out";
  for (const QString& key : store.allKeys()) EXPECT_FALSE(store.value(key).toString().isNull()) << key.toStdString();
  EXPECT_EQ(store.value(QStringLiteral("TfmMainForm/WindowState")).toString(), QStringLiteral("0"));
  EXPECT_EQ(store.value(QStringLiteral("TfmMainForm/CurrentBand")).toString(), QStringLiteral("0"));
}

TEST_F(Unload, AFreshLoadStartsAfresh) {
  Plugin first = OpenEverything();
  ASSERT_EQ(dlclose(first.handle), 0);
  QApplication::processEvents();

  Plugin plugin = Plugin::Load(RDXC_LIBRARY);
  const TContestData record = MakeRecord({}, {"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"});
  EXPECT_EQ(plugin.AddQSO(&record), 0) << "no window after the reload";
  QWidget* window = WindowOf(plugin.Run(0, &record));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(TakeErrorBoxes().empty());
  EXPECT_EQ(Cell(window, 7, 1), "2") << "a fresh recount";
  EXPECT_EQ(plugin.AddQSO(&record), 5);
  Click(window, "RzBitBtn2");
  EXPECT_NE(ShownWindow("fmDomList"), nullptr);
  plugin.Release();
  Settle(plugin, record);
  EXPECT_TRUE(LibraryWidgets().empty());
  ASSERT_EQ(dlclose(plugin.handle), 0);
  EXPECT_FALSE(Loaded());
}

TEST_F(Unload, WithAReleaseAndTheHostsTimersStillPending) {
  Plugin plugin = OpenEverything();
  plugin.Release();
  int fired = 0;
  QTimer::singleShot(0, qApp, [&fired] { ++fired; });
  ASSERT_EQ(dlclose(plugin.handle), 0);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(LibraryWidgets().empty());
}

}  // namespace
}  // namespace rdxc::test
