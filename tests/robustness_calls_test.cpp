// The built plug-in against a host that calls its entry points at the wrong
// time: in every state without a statistics window, twice in a row, and from
// inside the library's own recount.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include "support/robustness_fixture.h"


namespace rdxc::test {
namespace {

// --- Entry points in every state ---------------------------------------------

// A state without a statistics window, and how the host got there.
struct EndedState {
  const char* name;
  std::function<void()> reach;
};

std::ostream& operator<<(std::ostream& out, const EndedState& c) { return out << c.name; }

const EndedState kEndedStates[] = {
    {"NeverOpened", [] {}},
    {"ReleasedOnce", [] { Open(); plugin.Release(); }},
    {"ReleasedTwice", [] { Open(); plugin.Release(); plugin.Release(); }},
    {"ReleasedAndSettled", [] { Open(); plugin.Release(); Settle(plugin, MakeRecord({})); plugin.Release(); }},
    {"ClosedByTheHost", [] { Open()->close(); }},
    {"ReleasedWithTheOblastWindowOpen", [] { Click(Open(), "RzBitBtn2"); plugin.Release(); }},
    {"ClosedWithTheOblastWindowOpen", [] {
       QWidget* window = Open();
       Click(window, "RzBitBtn2");
       window->close();
     }},
    {"ReleasedWhileMinimised", [] {
       QWidget* window = Open();
       QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
       plugin.Release();
     }},
};

class WithoutAWindow : public Robustness, public ::testing::WithParamInterface<EndedState> {};

TEST_P(WithoutAWindow, EveryEntryPointAnswersEmptyAndTheNextRunStartsAfresh) {
  std::vector<QPointer<QWidget>> before;
  GetParam().reach();
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName().startsWith(QLatin1String("fm"))) {
      before.emplace_back(widget);
      EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString() << " is gone from the screen at once";
    }

  TPluginInfo info;
  std::memset(&info, 0, sizeof info);
  plugin.GetInfo(&info);
  EXPECT_EQ(Get(info.PluginName), "Russian DX Contest");
  const TContestData live = Record(kLive);
  EXPECT_EQ(plugin.AddQSO(&live), 0);
  EXPECT_EQ(plugin.GetScore(&live), 0);
  EXPECT_EQ(plugin.AddQSO(&live), 0);
  uint8_t slot[256];
  std::memset(slot, '#', sizeof slot);
  QsoRow known;
  known.mainPrefix = "UA3A";
  const TContestData lookup = Record(known);
  plugin.GrabNumber(&lookup, slot);
  EXPECT_EQ(slot[0], 0);
  EXPECT_EQ(slot[1], '#');
  plugin.Release();
  plugin.Release();
  for (const QPointer<QWidget>& widget : before) EXPECT_TRUE(widget.isNull()) << "deleted at the latest by those calls";

  // A fresh window: the new record's title and table, a recount, an empty
  // scoring state (the live QSO above was never counted).
  QWidget* window = Open("other", "Fresh");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  EXPECT_EQ(window->windowTitle().toStdString(), "Fresh in Russian DX Contest");
  EXPECT_EQ(Cell(window, 7, 1), "1");
  EXPECT_EQ(ScoreLine(window), "Score: 5*(0+1)=5");
  EXPECT_EQ(plugin.AddQSO(&live), 5);
  EXPECT_EQ(Grab("UA3A"), "MA");
  Click(window, "RzBitBtn2");
  EXPECT_NE(ShownWindow("fmDomList"), nullptr) << "a new oblast window opens";
  EXPECT_TRUE(TakeErrorBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(States, WithoutAWindow, ::testing::ValuesIn(kEndedStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Robustness, RunOnAMinimisedWindowBringsItBackWithoutARecount) {
  QWidget* window = Open();
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
  QApplication::processEvents();
  ASSERT_TRUE(window->isMinimized());
  const TContestData live = Record(kLive);
  EXPECT_EQ(plugin.AddQSO(&live), 5);
  EXPECT_EQ(Open("other", "Ignored"), window);
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "Test in Russian DX Contest");
  EXPECT_EQ(Cell(window, 7, 1), "7") << "the live QSO is still counted: no recount";
  EXPECT_EQ(plugin.AddQSO(&live), -1);
}

TEST_F(Robustness, RunTwiceAndReleaseTwiceInARow) {
  QWidget* window = Open();
  EXPECT_EQ(Open(), window);
  EXPECT_EQ(Open(), window);
  EXPECT_EQ(Cell(window, 7, 1), kLogTotal);
  QPointer<QWidget> ended = window;
  plugin.Release();
  plugin.Release();
  Settle(plugin, Record());
  EXPECT_TRUE(ended.isNull());
  QWidget* next = Open();
  EXPECT_NE(next, nullptr);
  EXPECT_EQ(Cell(next, 7, 1), kLogTotal);
}

TEST_F(Robustness, ReleaseWithTheOblastWindowOpenEndsBoth) {
  QWidget* window = Open();
  Click(window, "RzBitBtn2");
  QPointer<QWidget> oblast = ShownWindow("fmDomList");
  ASSERT_FALSE(oblast.isNull());
  QPointer<QWidget> main = window;
  plugin.Release();
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(oblast->isVisible());
  const TContestData live = Record(kLive);
  EXPECT_EQ(plugin.AddQSO(&live), 0);
  EXPECT_TRUE(main.isNull()) << "that call deleted the released windows";
  EXPECT_TRUE(oblast.isNull());
  Click(Open(), "RzBitBtn2");
  QWidget* again = ShownWindow("fmDomList");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Grab("UA9C"), "SV");
}

// --- Entry points called from events that the recount dispatches -------------

// What becomes of the statistics window that was recounting.
enum class Outcome { Stays, Ends, Replaced };

// Results of the calls made from inside, read after the outer call returned.
struct Inside {
  int calls = 0;
  int32_t answer = 0;
  std::string oblast;
  intptr_t handle = 0;
  QPointer<QWidget> window;  // the statistics window when the event ran
  bool openedOblast = false;       // the event opened the new window's oblast window
  QPointer<QWidget> oblastWindow;  // which it left open
} inside;

// What the host does from inside a recount, as one of its events.
struct Reentry {
  const char* name;
  std::function<void(QWidget* window)> act;  // window: the statistics window on screen
  Outcome outcome;
  std::function<void(intptr_t outer)> check;  // what the calls from inside answered
};

std::ostream& operator<<(std::ostream& out, const Reentry& c) { return out << c.name; }

void OperatorCloses(QWidget* window) {
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
}

const Reentry kReentries[] = {
    {"AddQso", [](QWidget*) { const TContestData r = Record(kLive); inside.answer = plugin.AddQSO(&r); },
     Outcome::Stays, [](intptr_t) { EXPECT_EQ(inside.answer, 5) << "the window exists during its recount"; }},
    {"GetScore", [](QWidget*) { const TContestData r = Record(kLive); inside.answer = plugin.GetScore(&r); },
     Outcome::Stays, [](intptr_t) { EXPECT_EQ(inside.answer, 5); }},
    {"GrabNumber",
     [](QWidget*) {
       QsoRow qso;
       qso.mainPrefix = "UA9C";
       const TContestData r = Record(qso);
       uint8_t slot[256] = {};
       plugin.GrabNumber(&r, slot);
       inside.oblast = Get(slot);
     },
     Outcome::Stays, [](intptr_t) { EXPECT_EQ(inside.oblast, "SV"); }},
    {"Run", [](QWidget*) { const TContestData r = Record(); inside.handle = plugin.Run(0, &r); }, Outcome::Stays,
     [](intptr_t outer) { EXPECT_EQ(inside.handle, outer) << "the same window"; }},
    {"OperatorClosesTheWindow", OperatorCloses, Outcome::Stays, [](intptr_t) {}},
    {"Release", [](QWidget*) { plugin.Release(); }, Outcome::Ends, [](intptr_t) {}},
    {"HostClosesTheWindow", [](QWidget* window) { window->close(); }, Outcome::Ends, [](intptr_t) {}},
    {"OpenTheOblastWindowAndRelease",
     [](QWidget* window) {
       Click(window, "RzBitBtn2");
       plugin.Release();
     },
     Outcome::Ends, [](intptr_t) {}},
    {"ReleaseAndRunAgain",
     [](QWidget*) {
       plugin.Release();
       const TContestData r = Record();
       inside.handle = plugin.Run(0, &r);
     },
     Outcome::Replaced, [](intptr_t) { EXPECT_NE(inside.handle, 0); }},
    {"ReleaseRunAgainAndOpenItsOblastWindow",
     [](QWidget*) {
       plugin.Release();
       const TContestData r = Record();
       inside.handle = plugin.Run(0, &r);
       Click(WindowOf(inside.handle), "RzBitBtn2");
       inside.openedOblast = true;
       inside.oblastWindow = ShownWindow("fmDomList");
     },
     Outcome::Replaced, [](intptr_t) { EXPECT_FALSE(inside.oblastWindow.isNull()); }},
};

// Posts act to run at the first event that the library dispatches.
void PostReentry(const Reentry& c) {
  inside = {};
  QTimer::singleShot(0, qApp, [&c] {
    ++inside.calls;
    inside.window = ShownWindow("fmMainForm");
    if (inside.window != nullptr) c.act(inside.window);
  });
}

void ExpectAfterReentry(const Reentry& c, intptr_t outer) {
  const QPointer<QWidget> first = inside.window;
  EXPECT_EQ(inside.calls, 1) << "the host's event ran inside the call";
  EXPECT_TRUE(TakeErrorBoxes().empty());
  c.check(outer);
  const TContestData live = Record(kLive);
  switch (c.outcome) {
    case Outcome::Stays:
      ASSERT_FALSE(first.isNull());
      EXPECT_EQ(Cell(first, 7, 1), kLogTotal) << "the recount counted the log afresh, once";
      EXPECT_EQ(ScoreLine(first), kLogScore);
      EXPECT_EQ(plugin.AddQSO(&live), 5);
      break;
    case Outcome::Ends: {
      EXPECT_EQ(plugin.AddQSO(&live), 0) << "no window after it ended";
      Settle(plugin, Record());
      EXPECT_TRUE(first.isNull());
      EXPECT_EQ(ShownWindow("fmDomList"), nullptr);
      QWidget* fresh = Open();
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(Cell(fresh, 7, 1), kLogTotal);
      break;
    }
    case Outcome::Replaced: {
      QWidget* second = WindowOf(inside.handle);
      ASSERT_NE(second, nullptr);
      EXPECT_NE(second, first.data());
      EXPECT_EQ(Cell(second, 7, 1), kLogTotal);
      EXPECT_EQ(plugin.AddQSO(&live), 5);
      Settle(plugin, Record());
      EXPECT_TRUE(first.isNull()) << "the released one went";
      EXPECT_EQ(WindowOf(inside.handle), second);
      if (inside.openedOblast) {
        EXPECT_FALSE(inside.oblastWindow.isNull()) << "the old window ends only its own oblast window";
        EXPECT_EQ(ShownWindow("fmDomList"), inside.oblastWindow.data());
      }
      break;
    }
  }
}

class ReentryFromRun : public Robustness, public ::testing::WithParamInterface<Reentry> {};

TEST_P(ReentryFromRun, TheFirstRecountCopesAndTheStatesHold) {
  const Reentry& c = GetParam();
  PostReentry(c);
  const TContestData record = Record();
  const intptr_t handle = plugin.Run(0, &record);
  ASSERT_FALSE(inside.window.isNull()) << "the window exists while it recounts";
  switch (c.outcome) {
    case Outcome::Stays: EXPECT_EQ(WindowOf(handle), inside.window.data()); break;
    case Outcome::Ends: EXPECT_EQ(handle, 0) << "the window ended before the call returned"; break;
    case Outcome::Replaced: EXPECT_EQ(handle, inside.handle) << "the answer is the window open now"; break;
  }
  ExpectAfterReentry(c, handle);
}

INSTANTIATE_TEST_SUITE_P(Calls, ReentryFromRun, ::testing::ValuesIn(kReentries),
                         [](const auto& info) { return std::string(info.param.name); });

class ReentryFromRecalc : public Robustness, public ::testing::WithParamInterface<Reentry> {};

TEST_P(ReentryFromRecalc, TheRecountCopesAndTheStatesHold) {
  const Reentry& c = GetParam();
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  const intptr_t handle = static_cast<intptr_t>(window->winId());
  PostReentry(c);
  Click(window, "RzBitBtn1");
  ASSERT_EQ(inside.window.data(), window);
  ExpectAfterReentry(c, handle);
}

INSTANTIATE_TEST_SUITE_P(Calls, ReentryFromRecalc, ::testing::ValuesIn(kReentries),
                         [](const auto& info) { return std::string(info.param.name); });

// Clicks Recalc once the outer recount has its query open (the grid is blank
// by then), after a trial score that makes the log "other" the current table.
void ClickRecalcInsideTheReading(QPointer<QWidget> window, int* clicks) {
  QTimer::singleShot(0, qApp, [window, clicks] {
    if (window.isNull()) return;
    if (Cell(window, 7, 1).empty()) {
      ++*clicks;
      const TContestData other = MakeRecord({.table = "other"}, kLive);
      plugin.GetScore(&other);
      Click(window, "RzBitBtn1");
      return;
    }
    ClickRecalcInsideTheReading(window, clicks);
  });
}

TEST_F(Robustness, ASecondRecalcInsideTheFirstRunsThroughAndTheFirstThenEnds) {
  QWidget* window = Open();
  ASSERT_EQ(Cell(window, 7, 1), kLogTotal);
  int clicks = 0;
  ClickRecalcInsideTheReading(window, &clicks);
  Click(window, "RzBitBtn1");
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(TakeErrorBoxes().empty());
  // The inner recount read "other"; the outer one found its query closed and
  // counted nothing on top.
  EXPECT_EQ(Cell(window, 6, 1), "1");
  EXPECT_EQ(Cell(window, 7, 1), "1");
  EXPECT_EQ(ScoreLine(window), "Score: 5*(0+1)=5");
  EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("RecalcStatistic"))->isEnabled());
  // And a plain Recalc afterwards reads the current table once.
  Click(window, "RzBitBtn1");
  EXPECT_EQ(Cell(window, 7, 1), "1");
}

TEST_F(Robustness, ARecalcClickInsideTheFirstShowingRunsThrough) {
  int clicks = 0;
  QTimer::singleShot(0, qApp, [&clicks] {
    QWidget* window = ShownWindow("fmMainForm");
    if (window == nullptr) return;
    ++clicks;
    Click(window, "RzBitBtn1");
  });
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(TakeErrorBoxes().empty());
  EXPECT_EQ(Cell(window, 7, 1), kLogTotal);
  EXPECT_EQ(ScoreLine(window), kLogScore);
}

}  // namespace
}  // namespace rdxc::test
