#include "domlist.h"

#include "mainform.h"

namespace rdxc {

TfmDomList::TfmDomList(TfmMainForm* owner) : QWidget(owner, Qt::Window), owner_(owner) {
  setObjectName(QStringLiteral("fmDomList"));
  setWindowTitle(QStringLiteral("RU Oblast"));
}

void TfmDomList::SelectBand(int) {}

}  // namespace rdxc
