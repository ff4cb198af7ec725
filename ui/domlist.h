// The oblast window, fmDomList.
#pragma once

#include <QWidget>

namespace rdxc {

class TfmMainForm;

class TfmDomList : public QWidget {
  Q_OBJECT

 public:
  explicit TfmDomList(TfmMainForm* owner);
  // Selects band button n (1..9) and redraws the list against its band.
  void SelectBand(int n);

 private:
  TfmMainForm* owner_;
};

}  // namespace rdxc
