// The statistics window, fmMainForm: the owner of the scoring state of an
// open contest. It shows the per-band grid and the score line, recounts the
// host's log, opens the oblast window, and only minimises when the operator
// closes it.
#pragma once

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <string_view>

#include "directory.h"
#include "formstorage.h"
#include "rdxc.h"
#include "rdxc_names.h"
#include "recalc.h"
#include "scoring.h"

namespace rdxc {

class TfmMainForm : public QWidget {
  Q_OBJECT

 public:
  // Copies data into CurrentQso and builds the scoring state, the query on
  // the host's connection and the oblast directory. The window stays hidden.
  explicit TfmMainForm(const TContestData& data, QWidget* owner = nullptr);
  ~TfmMainForm() override;

  // Shows the window (the first showing recounts the log) and raises it.
  void ShowAndRaise();

  // Scores the current QSO; see Scoring::ScoreQso.
  int32_t ScoreQso(bool commit) { return scoring_.ScoreQso(commit); }
  // Writes the grid's value cells and the score line from the statistics rows.
  void ShowStatistics();
  // Returns the directory's value for MainPrefix of CurrentQso, or empty.
  std::string_view LookupOblast() const;
  // An open oblast window switches to the band of CurrentQso.
  void ShowDXList();

  // Recounts the log and shows the statistics; throws RecalcError.
  void RecalcStatisticExecute();

  const Scoring& scoring() const { return scoring_; }
  const OblastDirectory& directory() const { return directory_; }
  FormStorage& FormStorage1() { return formStorage1_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormShow();
  void btnOBL1Click();
  void BlankGrid();

  Scoring scoring_;
  LogQuery LogQuery_;
  OblastDirectory directory_;
  class FormStorage formStorage1_;
  QFrame* Panel1;
  QAction* RecalcStatistic;
  QTableWidget* StringGrid1;
  QLabel* Label1;
  QPushButton* RzBitBtn1;
  QPushButton* RzBitBtn2;
};

}  // namespace rdxc
