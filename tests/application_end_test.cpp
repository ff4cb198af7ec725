// The host's QApplication ends while the plug-in's windows live: they must go
// first, saving their placement, and the plug-in must carry on as with no
// window, then open afresh on the host's next application object or on one
// of its own. Each case runs in a child process that makes and ends its
// application objects itself: a crash there is what this used to do.
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/own_application.h"
#include "support/window_probe.h"

namespace rdxc::test {
namespace {

const std::vector<QsoRow> kLog = {{"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"},
                                  {"W1AW", "21", "CW", "NA", "599 005", "W1", "K"}};
const QsoRow kLive = {"JA1XX", "21", "CW", "AS", "599 8", "JA1", "JA"};  // 5 points

// Every window of the library: its two windows and its error boxes.
std::vector<QPointer<QWidget>> LibraryWidgets() {
  std::vector<QPointer<QWidget>> widgets;
  for (QWidget* widget : QApplication::allWidgets())
    if (widget->isWindow() && (widget->objectName().startsWith(QLatin1String("fm")) ||
                               qobject_cast<QMessageBox*>(widget) != nullptr))
      widgets.emplace_back(widget);
  return widgets;
}

// The store is named after the host program: this one.
QByteArray SettingsFile() {
  const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).completeBaseName();
  QFile file(WorkDir().filePath(QStringLiteral("config/") + program + QStringLiteral(".ini")));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the plug-in answers with no window: 0, the empty text, and a
// _Release and a _GetInfo that work.
void ExpectNoWindow(const Plugin& plugin) {
  const TContestData live = MakeRecord({}, kLive);
  EXPECT_EQ(NotAsWithNoWindow(plugin, live), std::vector<std::string>{});
  EXPECT_EQ(NotAsWithNoWindow(plugin, live), std::vector<std::string>{}) << "a second time";
  TPluginInfo info;
  std::memset(&info, 0, sizeof info);
  plugin.GetInfo(&info);
  EXPECT_EQ(Get(info.PluginName), "Russian DX Contest");
}

// _Run on the log: the statistics window, recounted without a failure.
QWidget* Open(const Plugin& plugin) {
  const TContestData record = MakeRecord({});
  QWidget* window = WindowOf(plugin.Run(0, &record));
  EXPECT_NE(window, nullptr);
  if (window == nullptr) return nullptr;
  EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
  EXPECT_EQ(Cell(window, 7, 1), "2");
  return window;
}

// The library unloaded, as the host unloads it; nothing of it stays mapped.
void Unload(Plugin& plugin) {
  EXPECT_EQ(dlclose(plugin.handle), 0);
  plugin.handle = nullptr;
  EXPECT_FALSE(Loaded());
}

TEST(ApplicationEnds, WithBothWindowsAndAnErrorBoxOpenTheyGoFirstAndSaveTheirPlacement) {
  InChild([] {
    std::unique_ptr<QApplication> app = MakeApplication();
    OpenLog(kLog);
    Plugin plugin = Plugin::Load(RDXC_LIBRARY);
    QWidget* window = Open(plugin);
    ASSERT_NE(window, nullptr);
    window->move(40, 30);
    Click(window, "RzBitBtn2");
    QWidget* oblast = ShownWindow("fmDomList");
    ASSERT_NE(oblast, nullptr);
    oblast->move(60, 70);
    // A recount of a table that is not there leaves its error box up.
    const TContestData missing = MakeRecord({.table = "no such table"});
    plugin.GetScore(&missing);
    Click(window, "RzBitBtn1");
    window->grab();
    oblast->grab();
    const std::vector<QPointer<QWidget>> widgets = LibraryWidgets();
    ASSERT_EQ(widgets.size(), 3u) << "both windows and the failed recount's box";

    app.reset();
    for (const QPointer<QWidget>& widget : widgets) EXPECT_TRUE(widget.isNull()) << "deleted before the application";
    const QByteArray saved = SettingsFile();
    EXPECT_TRUE(saved.contains("[TfmMainForm]")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Left=40\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("[TfmDomList]")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Left=60\n")) << saved.toStdString();

    // No application at all now: every call answers as with no window.
    ExpectNoWindow(plugin);

    // The host's next application: a fresh contest where the last one was left.
    app = MakeApplication();
    OpenLog(kLog);
    ExpectNoWindow(plugin);
    window = Open(plugin);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    const TContestData live = MakeRecord({}, kLive);
    EXPECT_EQ(plugin.AddQSO(&live), 5);
    EXPECT_EQ(Cell(window, 7, 1), "3");
    Click(window, "RzBitBtn2");
    ASSERT_NE(ShownWindow("fmDomList"), nullptr);
    EXPECT_EQ(ShownWindow("fmDomList")->pos(), QPoint(60, 70));

    // And that one ends as well, with the windows open once more.
    const std::vector<QPointer<QWidget>> again = LibraryWidgets();
    ASSERT_EQ(again.size(), 2u);
    app.reset();
    for (const QPointer<QWidget>& widget : again) EXPECT_TRUE(widget.isNull());
    ExpectNoWindow(plugin);
    Unload(plugin);
  });
}

TEST(ApplicationEnds, WithAReleasePendingAndThenTheLibraryMakesItsOwn) {
  InChild([] {
    std::unique_ptr<QApplication> app = MakeApplication();
    OpenLog(kLog);
    Plugin plugin = Plugin::Load(RDXC_LIBRARY);
    QPointer<QWidget> window = Open(plugin);
    ASSERT_FALSE(window.isNull());
    plugin.Release();
    ASSERT_FALSE(window.isNull()) << "the release waits for the host's event loop";
    app.reset();
    EXPECT_TRUE(window.isNull());
    ASSERT_EQ(QCoreApplication::instance(), nullptr);

    // No application object in the process: the library makes one of its own.
    OpenLog(kLog);
    QWidget* fresh = Open(plugin);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    const TContestData live = MakeRecord({}, kLive);
    EXPECT_EQ(plugin.AddQSO(&live), 5);
    EXPECT_EQ(plugin.AddQSO(&live), -1);
    // Unloading takes the library's own application with it.
    Unload(plugin);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
  });
}

TEST(ApplicationEnds, AfterTheLibraryWasUnloadedItIsNotCalledBack) {
  // Once with the windows released and gone, once with them open at the unload.
  for (const bool release : {true, false}) {
    InChild([release] {
      std::unique_ptr<QApplication> app = MakeApplication();
      OpenLog(kLog);
      Plugin plugin = Plugin::Load(RDXC_LIBRARY);
      QPointer<QWidget> window = Open(plugin);
      ASSERT_FALSE(window.isNull());
      if (release) {
        plugin.Release();
        Settle(plugin, MakeRecord({}));
      }
      Unload(plugin);
      EXPECT_TRUE(window.isNull());
      app.reset();
      app = MakeApplication();
    });
  }
}

}  // namespace
}  // namespace rdxc::test
