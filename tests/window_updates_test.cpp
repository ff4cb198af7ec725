// The windows update only what a QSO, a band change, a recount or a clear
// changed. Whatever they skip, what is on the screen must be what a full
// repaint would draw: after each step of a sequence the pixels of the
// offscreen platform's window are compared with the window drawn afresh,
// and the texts, the score line's size and the highlights with what the
// figures and the keys say.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/oblast_fixture.h"

namespace rdxc::test {
namespace {

using Lines = std::vector<std::vector<std::string>>;

// What the platform shows of window: its pixels as last painted and flushed.
QImage OnScreen(QWidget* window) {
  return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// window drawn from scratch, as a full repaint would draw it.
QImage Redrawn(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The value cells, rows 1 to 7 and columns 1 to 4, as the grid gives them.
Lines ValueCells(QWidget* window) {
  auto* grid = window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  Lines lines(7, std::vector<std::string>(4));
  for (int row = 1; row <= 7; ++row)
    for (int column = 1; column <= 4; ++column)
      lines[row - 1][column - 1] = grid->item(row, column)->text().toStdString();
  return lines;
}

QLabel* ScoreLabel(QWidget* window) { return window->findChild<QLabel*>(QStringLiteral("Label1")); }

class WindowUpdates : public DomList {
 protected:
  // Lets the queued repaints run, as the host's event loop does after a call.
  static void Pass() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // The grid as the rules say it must read: blanked by a recount, and rows 1
  // to 6 written only for the bands counted, the others kept.
  void ExpectRecount() {
    expected_.assign(7, std::vector<std::string>(4));
  }
  void ExpectFigures() {
    const StatisticsView view = TheContest().Statistics();
    for (std::size_t line = 0; line < view.bandRows.size(); ++line)
      if (view.bandRows[line])
        for (std::size_t c = 0; c < 4; ++c) expected_[line][c] = std::to_string((*view.bandRows[line])[c]);
    for (std::size_t c = 0; c < 4; ++c) expected_[6][c] = std::to_string(view.total[c]);
  }

  void Recount(const std::vector<QsoRow>& rows) {
    CreateLog(rows);
    main_->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn1"))->click();
    ExpectRecount();
    ExpectFigures();
  }

  // A QSO that the host logs, and the figures it must leave.
  int32_t Log(const QsoRow& qso) {
    const int32_t points = AddQso(qso);
    ExpectFigures();
    return points;
  }

  // Both windows over a log of two oblasts, on 20 and 40 m.
  void OpenBoth() {
    OpenMain({{"UA1AA", "14", "599 SP"}, {"UA3AA", "7", "599 MA"}});
    ASSERT_FALSE(HasFatalFailure());
    ExpectRecount();
    ExpectFigures();
    PressOblast();
    ASSERT_NE(Oblast(), nullptr);
  }

  // The statistics window shows what it must, on the screen too.
  void ExpectStatisticsShown(const std::string& step) {
    Pass();
    EXPECT_EQ(ValueCells(main_), expected_) << step;
    QLabel* label = ScoreLabel(main_);
    EXPECT_EQ(label->text().toStdString(), TheContest().Statistics().scoreLine) << step;
    // A label of its own font and text, sized to it as the score line must be.
    QLabel fitted;
    fitted.setFont(label->font());
    fitted.setText(label->text());
    fitted.adjustSize();
    EXPECT_EQ(label->size(), fitted.size()) << step << ": the score line is the size of its text";
    EXPECT_TRUE(OnScreen(main_) == Redrawn(main_)) << step << ": the screen is not what a repaint draws";
  }

  void ExpectOblastShown(const std::string& step, const std::vector<QString>& red) {
    Pass();
    OblastWindow* window = Oblast();
    ASSERT_NE(window, nullptr) << step;
    EXPECT_EQ(RedCaptions(window), red) << step;
    EXPECT_TRUE(OnScreen(window) == Redrawn(window)) << step << ": the list on the screen is not what a repaint draws";
  }

  // Paints the oblast list at once from the recount's wait on the events,
  // after the grid is blanked and the keys emptied, as a window uncovered
  // on the screen would be.
  void DrawListDuringNextRecount() {
    auto* grid = main_->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(grid, &QTableWidget::itemChanged, grid, [this, connection] {
      QObject::disconnect(*connection);
      QMetaObject::invokeMethod(
          qApp,
          [this] {
            EXPECT_EQ(TheContest().scoring().OblastKeys().size(), 0u) << "not in the middle of the recount";
            List(Oblast())->viewport()->repaint();
          },
          Qt::QueuedConnection);
    });
  }

  Lines expected_ = Lines(7, std::vector<std::string>(4));
};

TEST_F(WindowUpdates, TheScreenAgreesWithAFullRepaintBeforeAnyChange) {
  OpenMain({{"UA1AA", "14", "599 SP"}});
  ASSERT_FALSE(HasFatalFailure());
  ExpectRecount();
  ExpectFigures();
  ExpectStatisticsShown("opened");
  PressOblast();
  ExpectOblastShown("oblast window opened", Texts({"SP", "SP"}));
}

// A table of steps, each checked as it is done: QSOs counted and repeated on
// grid bands and on others, figures getting longer, and recounts of logs
// with fewer QSOs and with none, which make the texts shorter again.
TEST_F(WindowUpdates, TheGridAndTheScoreLineFollowEveryStep) {
  OpenMain({{"UA1AA", "14", "599 SP"}, {"UA3AA", "7", "599 MA"}, {"DL1AA", "7", "599 001"}});
  ASSERT_FALSE(HasFatalFailure());
  ExpectRecount();
  ExpectFigures();
  ExpectStatisticsShown("opened");

  struct Step {
    const char* name;
    std::function<void()> action;
  };
  std::vector<QsoRow> many;
  for (int i = 0; i < 120; ++i)
    many.push_back({"UA9" + std::string(1, static_cast<char>('A' + i / 26)) + static_cast<char>('A' + i % 26),
                    i % 2 ? "21" : "3.5", i % 3 ? "599 NS" : "599 AD"});
  const std::vector<Step> steps = {
      {"a QSO on 20 m", [&] { EXPECT_GT(Log({"UA1BB", "14", "599 MA"}), 0); }},
      {"the same QSO again", [&] { EXPECT_EQ(Log({"UA1BB", "14", "599 MA"}), -1); }},
      {"a QSO on 10 MHz, which has no grid row", [&] { EXPECT_GT(Log({"UA1CC", "10", "599 KR"}), 0); }},
      {"a QSO on 7.0, which is not 7", [&] { EXPECT_GT(Log({"UA1DD", "7.0", "599 SP"}), 0); }},
      {"a QSO on 160 m with a new oblast", [&] { EXPECT_GT(Log({"UA6AA", "1.8", "599 KR"}), 0); }},
      {"a foreign QSO on 10 m", [&] { EXPECT_GT(Log({"W1AW", "28", "599 005"}), 0); }},
      {"a recount of a shorter log", [&] { Recount({{"UA1AA", "14", "599 SP"}}); }},
      {"a QSO after it", [&] { EXPECT_GT(Log({"UA3AA", "21", "599 MA"}), 0); }},
      {"a recount of a longer log", [&] { Recount(many); }},
      {"more QSOs than the figures had digits", [&] {
         for (int i = 0; i < 30; ++i)
           Log({"RA3" + std::string(1, static_cast<char>('A' + i / 26)) + static_cast<char>('A' + i % 26), "14",
                "599 MA"});
       }},
      {"a recount of an empty log", [&] { Recount({}); }},
      {"a first QSO after the clear", [&] { EXPECT_GT(Log({"UA1AA", "28", "599 SP"}), 0); }},
      {"a recount of the same empty log again", [&] { Recount({}); }},
  };
  for (const Step& step : steps) {
    step.action();
    ExpectStatisticsShown(step.name);
  }
}

// The same with the oblast window open: the band it follows, the items it
// highlights, and what it must redraw when a key appears without a band to
// follow, when the keys are emptied, and when a recount ends on a band text
// that is none of the nine.
TEST_F(WindowUpdates, TheOblastListFollowsEveryStep) {
  OpenBoth();
  ASSERT_FALSE(HasFatalFailure());
  ExpectOblastShown("opened without a band: counted on any band", Texts({"MA", "SP", "SP"}));

  struct Step {
    const char* name;
    std::function<void()> action;
    std::vector<QString> red;
  };
  const std::vector<QsoRow> on80 = {{"UA1AA", "3.5", "599 SP"}, {"UA3AA", "3.5", "599 MA"}};
  const std::vector<Step> steps = {
      {"a QSO on 20 m: the window follows it", [&] { Log({"UA1BB", "14", "599 NS"}); }, Texts({"NS", "SP", "SP"})},
      {"a QSO on 20 m of an oblast already counted", [&] { Log({"UA1CC", "14", "599 SP"}); },
       Texts({"NS", "SP", "SP"})},
      {"a duplicate", [&] { Log({"UA1CC", "14", "599 SP"}); }, Texts({"NS", "SP", "SP"})},
      {"a QSO on 40 m: a new band", [&] { Log({"UA1DD", "7", "599 AD"}); }, Texts({"AD", "MA"})},
      {"a foreign QSO on 20 m: a new band and no new key", [&] { Log({"W1AW", "14", "599 001"}); },
       Texts({"NS", "SP", "SP"})},
      {"and back to 40 m", [&] { Log({"W1AX", "7", "599 002"}); }, Texts({"AD", "MA"})},
      {"a band button", [&] { Button(Oblast(), 5)->click(); }, Texts({"NS", "SP", "SP"})},
      // 114 is none of the nine: no band to follow, yet its key holds "14|KR|".
      {"a QSO on a band text that contains the shown one", [&] { Log({"UA6AA", "114", "599 KR"}); },
       Texts({"KR", "NS", "SP", "SP"})},
      {"a QSO on a band the window does not know", [&] { Log({"UA6BB", "2", "599 MA"}); },
       Texts({"KR", "NS", "SP", "SP"})},
      {"the same band chosen again", [&] { Button(Oblast(), 5)->click(); }, Texts({"KR", "NS", "SP", "SP"})},
      {"a recount: the keys emptied and counted again", [&] { Recount({{"UA3AA", "14", "599 MA"}}); },
       Texts({"MA"})},
      {"a recount of an empty log: no keys, the list's own look", [&] { Recount({}); }, {}},
      {"a first QSO after it, on 10 m", [&] { Log({"UA1AA", "28", "599 SP"}); }, Texts({"SP", "SP"})},
      {"a recount that ends on a band text of none of the nine", [&] {
         SetBand("2");
         Recount({{"UA1AA", "2", "599 SP"}, {"UA3AA", "2", "599 MA"}});
       },
       {}},
      {"a QSO on 80 m after it", [&] { Log({"UA1BB", "3.5", "599 AD"}); }, Texts({"AD"})},
      {"one more key on 80 m", [&] { Log({"UA1CC", "3.5", "599 NS"}); }, Texts({"AD", "NS"})},
      // As many keys as before, other ones, and no band followed to redraw them.
      {"a recount to other keys as many", [&] {
         ASSERT_EQ(TheContest().scoring().OblastKeys().size(), 4u);
         SetBand("2");
         Recount({{"UA1AA", "2", "599 SP"}, {"UA3AA", "2", "599 MA"}, {"UA6AA", "2", "599 KR"}, {"UA9AA", "2", "599 NS"}});
         ASSERT_EQ(TheContest().scoring().OblastKeys().size(), 4u);
       },
       {}},
      {"a recount of a log on 80 m", [&] { Recount(on80); }, Texts({"MA", "SP", "SP"})},
      // Drawn with no keys in the middle of the recount, the items must be
      // drawn again once the same keys are back.
      {"the same recount, the list drawn while its keys are empty", [&] {
         SetBand("2");
         DrawListDuringNextRecount();
         Recount(on80);
       },
       Texts({"MA", "SP", "SP"})},
  };
  for (const Step& step : steps) {
    step.action();
    ExpectOblastShown(step.name, step.red);
    ExpectStatisticsShown(step.name);
  }
}

// Only what changed is asked for: a cell whose figure stays is not set
// again, and an item whose look stays is not restyled.
TEST_F(WindowUpdates, OnlyWhatChangedIsUpdated) {
  OpenBoth();
  ASSERT_FALSE(HasFatalFailure());
  Log({"UA1BB", "14", "599 NS"});
  Pass();
  auto* grid = main_->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  QSignalSpy cells(grid, &QTableWidget::itemChanged);
  QSignalSpy items(List(Oblast())->model(), &QAbstractItemModel::dataChanged);
  const auto looks = [&] {
    std::vector<Look> all;
    for (int row = 0; row < static_cast<int>(Captions(Oblast()).size()); ++row) all.push_back(LookOf(Oblast(), row));
    return all;
  };

  struct Case {
    const char* name;
    QsoRow qso;
  };
  const Case cases[] = {
      {"a duplicate", {"UA1BB", "14", "599 NS"}},
      {"an oblast counted before on the band", {"UA1CC", "14", "599 SP"}},
      {"a new oblast on the band, listed once", {"UA1DD", "14", "599 AD"}},
      {"another band, where only a code listed twice is counted", {"UA3BB", "3.5", "599 SP"}},
      {"back to the first band", {"UA3CC", "14", "599 MA"}},
  };
  for (const Case& c : cases) {
    const Lines before = expected_;
    const std::vector<Look> looked = looks();
    cells.clear();
    items.clear();
    Log(c.qso);
    int changedCells = 0;
    for (std::size_t row = 0; row < 7; ++row)
      for (std::size_t column = 0; column < 4; ++column) changedCells += before[row][column] != expected_[row][column];
    const std::vector<Look> now = looks();
    int changedItems = 0;
    for (std::size_t row = 0; row < now.size(); ++row) changedItems += now[row] != looked[row];
    EXPECT_EQ(cells.count(), changedCells) << c.name;
    EXPECT_EQ(items.count(), changedItems) << c.name;
    for (const QList<QVariant>& signal : items)
      EXPECT_EQ(signal[0].value<QModelIndex>(), signal[1].value<QModelIndex>()) << c.name << ": one item each";
    ExpectStatisticsShown(c.name);
    ExpectOblastShown(c.name, RedCaptions(Oblast()));
  }
  // The cases did change something.
  EXPECT_GT(cells.count(), 0);
}

}  // namespace
}  // namespace rdxc::test
