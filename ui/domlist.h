// The oblast window, fmDomList: the oblast codes of the directory in columns,
// those already counted on the chosen band red and bold, under a bar of the
// nine band buttons. It reads its owner's directory and oblast keys, so the
// statistics window owns it and it never outlives that window.
#pragma once

#include <QWidget>

#include <array>
#include <string>

#include "formstorage.h"

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QListView;
class QToolButton;

namespace rdxc {

class TfmMainForm;
class DomListItems;

class TfmDomList : public QWidget {
  Q_OBJECT

 public:
  // FormCreate: builds the list from owner's directory. The window stays hidden.
  explicit TfmDomList(TfmMainForm* owner);
  ~TfmDomList() override;

  // Puts band button n (1..9) down and makes its band the current one; any
  // other n changes neither. Either way the list is redrawn against the
  // current band and n is kept as the owner's CurrentBand.
  void SelectBand(int n);

  // The band text of the selected button; empty until a band is selected.
  const std::string& CurrentBandText() const { return currentBandText_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void RzBitBtn1Click(QAbstractButton* button);
  void Panel2Resize();
  // Bar on top, splitter at the bottom, the list between them.
  void DockControls();

  TfmMainForm* owner_;
  std::string currentBandText_;
  FormStorage formStorage1_;
  QFrame* Panel2;
  std::array<QToolButton*, 9> bandButtons_{};
  QButtonGroup* bandGroup_;
  QListView* LV1;
  DomListItems* items_;
  QFrame* spl1;
};

}  // namespace rdxc
