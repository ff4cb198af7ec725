// The statistics window, fmMainForm: the per-band grid and the score line of
// one contest, a Recalc button that recounts the host's log and an RU Oblast
// button that asks for the oblast window. It observes its contest and asks
// it for the figures; the session owns the contest, the query and this
// window. The operator's close only minimises it.
#pragma once

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "contest.h"
#include "formstorage.h"
#include "recalc.h"

namespace rdxc {

class FigureCell;
class GridCellPainter;
class ScoreLabel;

class StatisticsWindow : public QWidget, private ContestObserver {
  Q_OBJECT

 public:
  // A window over contest, recounting through query; both outlive it. The
  // caption comes from the contest's record. The window stays hidden.
  StatisticsWindow(Contest& contest, LogQuery& query, QWidget* owner = nullptr);
  ~StatisticsWindow() override;

  // Shows the window (the first showing recounts the log) and raises it.
  void showAndRaise();
  // Recounts the log and shows the figures (the Recalc action); throws
  // RecalcError, with the action enabled again.
  void recount();

  // The window's placement store. It also keeps the named value CurrentBand,
  // which the oblast window reads and writes and this window saves.
  FormStorage& placement() { return placement_; }

 signals:
  // The RU Oblast button was pressed.
  void oblastWindowRequested();
  // The window was closed by the host or the system, not minimised: it ends.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void recountStarted() override;
  void figuresChanged() override;
  // Sets the header texts and recounts; every showing runs it.
  void fillHeadersAndRecount();
  void blankGrid();
  // Gives the value cell at row (1 to 7) and column (1 to 4) figure, or
  // blanks it, when it shows something else; what that changes on the
  // screen joins changed.
  void setCell(int row, int column, std::optional<int64_t> figure, QRegion& changed);
  void setScoreLine(const std::string& line);
  // Makes the score line exactly the size of its text.
  void fitScoreLine();

  Contest& contest_;
  LogQuery& query_;
  FormStorage placement_;
  QFrame* panel_;
  QAction* recalcAction_;
  QTableWidget* grid_;
  GridCellPainter* gridPainter_;
  ScoreLabel* scoreLabel_;
  QPushButton* recalcButton_;
  QPushButton* oblastButton_;
  // The value cells, row 1 first, and the score line as shown, so that
  // only what changed is set and repainted.
  std::array<std::array<FigureCell*, 4>, 7> cells_{};
  std::string shownScoreLine_;
  // With a fixed-pitch font the score line's size follows the length of its
  // text alone; else it is measured at every change.
  bool scoreFontFixedPitch_ = false;
  qsizetype fittedLength_ = -1;
};

}  // namespace rdxc
