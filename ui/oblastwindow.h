// The oblast window, fmDomList: the oblast codes of the contest's directory in
// columns, those counted on the chosen band red and bold, under a bar of the
// nine band buttons. It observes its contest, follows the band of each
// counted QSO, and keeps the band chosen last as CurrentBand in a store it is
// given (the statistics window's). The statistics window owns it.
#pragma once

#include <QWidget>

#include <array>
#include <string>

#include "contest.h"
#include "formstorage.h"

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QListView;
class QToolButton;

namespace rdxc {

class OblastItems;

class OblastWindow : public QWidget, private ContestObserver {
  Q_OBJECT

 public:
  // FormCreate: builds the list from the contest's directory. bandStore holds
  // the value CurrentBand; owner, contest and bandStore outlive the window.
  // The window stays hidden.
  OblastWindow(QWidget* owner, Contest& contest, FormStorage& bandStore);
  ~OblastWindow() override;

  // Puts band button n (1..9) down and makes its band the current one; any
  // other n changes neither. Either way the list is redrawn against the
  // current band and n is kept as CurrentBand.
  void selectBand(int n);

  // The band text of the selected button; empty until a band is selected.
  const std::string& currentBandText() const { return currentBandText_; }

 signals:
  // The operator closed the window: it has saved its placement, no longer
  // follows the contest, and waits to be released.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The contest's news: what selectBand does, but only the items whose look
  // changed are drawn again.
  void bandFollowed(int band) override;
  void recountStarted() override;
  void figuresChanged() override;
  // Puts band button n down when there is one, makes its band the current
  // one, and keeps n as CurrentBand.
  void chooseBand(int n);
  // FormShow: selects the stored band.
  void selectStoredBand();
  void bandClicked(QAbstractButton* button);
  // Panel2Resize: lays the band buttons out across the bar.
  void layOutBandButtons();
  // Bar on top, splitter at the bottom, the list between them.
  void dockControls();

  Contest& contest_;
  FormStorage& bandStore_;
  std::string currentBandText_;
  FormStorage placement_;
  QFrame* bandBar_;
  std::array<QToolButton*, 9> bandButtons_{};
  QButtonGroup* bandGroup_;
  QListView* list_;
  OblastItems* items_;
  QFrame* splitter_;
};

}  // namespace rdxc
