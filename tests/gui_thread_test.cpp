// Entry points called from a thread other than the host's GUI thread: each
// answers as with no window and changes nothing, while the GUI thread goes
// on painting the windows. Each case runs in a child process of its own,
// which makes its application object itself: heap corruption there is what
// this used to do.
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/own_application.h"
#include "support/window_probe.h"

namespace rdxc::test {
namespace {

const std::vector<QsoRow> kLog = {{"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"},
                                  {"W1AW", "21", "CW", "NA", "599 005", "W1", "K"}};
const QsoRow kLive = {"JA1XX", "21", "CW", "AS", "599 8", "JA1", "JA"};  // 5 points

const TContestData& LiveRecord() {
  static const TContestData record = MakeRecord({}, kLive);
  return record;
}

// Calls every entry point but _GetInfo from a thread of its own, rounds
// times, while paint runs on this thread until it is done; returns the
// answers that were not those without a window (at most ten).
std::vector<std::string> CallFromAnotherThread(const Plugin& plugin, int rounds, const std::function<void()>& paint) {
  std::vector<std::string> wrong;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    const TContestData record = MakeRecord({});
    for (int round = 0; round < rounds && wrong.size() < 10; ++round) {
      if (const intptr_t handle = plugin.Run(0, &record); handle != 0)
        wrong.push_back("_Run: a window " + std::to_string(handle));
      for (std::string& answer : NotAsWithNoWindow(plugin, LiveRecord())) wrong.push_back(std::move(answer));
    }
    done = true;
  });
  while (!done) paint();
  worker.join();
  return wrong;
}

TEST(OtherThread, WhileTheWindowsPaintEveryCallAnswersAsWithNoWindowAndChangesNothing) {
  InChild([] {
    std::unique_ptr<QApplication> app = MakeApplication();
    OpenLog(kLog);
    Plugin plugin = Plugin::Load(RDXC_LIBRARY);
    const TContestData record = MakeRecord({});
    const QPointer<QWidget> window = WindowOf(plugin.Run(0, &record));
    ASSERT_FALSE(window.isNull());
    Click(window, "RzBitBtn2");
    const QPointer<QWidget> oblast = ShownWindow("fmDomList");
    ASSERT_FALSE(oblast.isNull());
    const int widgets = QApplication::allWidgets().size();

    const std::vector<std::string> wrong = CallFromAnotherThread(plugin, 200, [&] {
      window->repaint();
      oblast->repaint();
      QApplication::processEvents();
    });
    EXPECT_EQ(wrong, std::vector<std::string>{});

    // Nothing changed: the same windows, the log's two QSOs, the live QSO
    // not yet counted, and no release pending.
    RunEventLoop();
    ASSERT_FALSE(window.isNull());
    ASSERT_FALSE(oblast.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(oblast->isVisible());
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(Cell(window, 7, 1), "2");
    EXPECT_EQ(plugin.AddQSO(&LiveRecord()), 5);
    EXPECT_EQ(Cell(window, 7, 1), "3");
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    plugin.Release();
    Settle(plugin, record);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(dlclose(plugin.handle), 0);
  });
}

TEST(OtherThread, WithNoApplicationObjectRunBuildsNothingThere) {
  InChild([] {
    OpenLog(kLog);
    Plugin plugin = Plugin::Load(RDXC_LIBRARY);
    EXPECT_EQ(CallFromAnotherThread(plugin, 1, [] {}), std::vector<std::string>{});
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "an application object made on the worker";

    // The main thread opens the contest on an application of the library's own.
    const TContestData record = MakeRecord({});
    QWidget* window = WindowOf(plugin.Run(0, &record));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Cell(window, 7, 1), "2");
    EXPECT_EQ(dlclose(plugin.handle), 0);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
  });
}

TEST(OtherThread, GetInfoAnswersOnAnyThread) {
  InChild([] {
    std::unique_ptr<QApplication> app = MakeApplication();
    Plugin plugin = Plugin::Load(RDXC_LIBRARY);
    TPluginInfo info;
    std::memset(&info, 0, sizeof info);
    std::thread([&] { plugin.GetInfo(&info); }).join();
    EXPECT_EQ(Get(info.PluginName), "Russian DX Contest");
    EXPECT_EQ(Get(info.PluginKind), "tolmar_contest");
    EXPECT_EQ(info.NameFlag, 1);
    EXPECT_EQ(info.KindFlag, 1);
    EXPECT_EQ(dlclose(plugin.handle), 0);
  });
}

}  // namespace
}  // namespace rdxc::test
