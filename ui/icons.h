// The 16 x 16 images of the statistics window's two buttons, drawn in code so
// that the library carries no image files.
#pragma once

#include <QIcon>

namespace rdxc {

// A pocket calculator: the "Recalc" button's image.
QIcon CalculatorIcon();
// Three stacked green sheets: the "RU Oblast" button's image.
QIcon SheetsIcon();

}  // namespace rdxc
