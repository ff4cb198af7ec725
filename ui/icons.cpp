#include "icons.h"

#include <QPainter>
#include <QPixmap>

namespace rdxc {

QIcon CalculatorIcon() {
  QPixmap image(16, 16);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(QColor(40, 40, 40));
  painter.setBrush(QColor(220, 220, 210));
  painter.drawRect(2, 0, 11, 15);
  painter.fillRect(4, 2, 8, 3, QColor(60, 90, 60));
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column)
      painter.fillRect(4 + column * 3, 7 + row * 2, 2, 1, column == 2 && row == 3 ? QColor(200, 40, 40)
                                                                                   : QColor(40, 40, 40));
  return QIcon(image);
}

QIcon SheetsIcon() {
  QPixmap image(16, 16);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const QColor shades[] = {QColor(0, 100, 0), QColor(0, 150, 0), QColor(60, 200, 60)};
  for (int sheet = 0; sheet < 3; ++sheet) {
    const int offset = sheet * 3;
    painter.setPen(QColor(0, 60, 0));
    painter.setBrush(shades[sheet]);
    painter.drawRect(1 + offset, 1 + offset, 8, 8);
  }
  return QIcon(image);
}

}  // namespace rdxc
