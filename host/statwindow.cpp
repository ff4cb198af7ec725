#include "statwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QTableWidget>

#include "rdxc_names.h"

namespace rdxc::host {
namespace {

std::string CellText(QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item == nullptr ? std::string() : item->text().toStdString();
}

GridLine ReadLine(QTableWidget* grid, int row) {
  GridLine line;
  line.label = CellText(grid, row, 0);
  for (int column = 1; column <= 4; ++column) line.cells[column - 1] = CellText(grid, row, column);
  return line;
}

QTableWidget* FindGrid(QWidget* window) {
  if (window == nullptr) return nullptr;
  auto* grid = window->findChild<QTableWidget*>(QLatin1String(kGridName));
  return grid != nullptr && grid->rowCount() >= 8 && grid->columnCount() >= 5 ? grid : nullptr;
}

}  // namespace

long long GridLine::Number(int column) const {
  bool ok = false;
  const long long value = QString::fromStdString(cells[column]).trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

void RunEvents() {
  for (int i = 0; i < 3; ++i) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

QWidget* FindWindow(intptr_t handle) {
  if (handle == 0) return nullptr;
  return QWidget::find(static_cast<WId>(handle));
}

std::optional<GridLine> ReadTotalLine(QWidget* window) {
  QTableWidget* grid = FindGrid(window);
  if (grid == nullptr) return std::nullopt;
  return ReadLine(grid, 7);
}

std::optional<Figures> ReadFigures(QWidget* window) {
  QTableWidget* grid = FindGrid(window);
  auto* label = window == nullptr ? nullptr : window->findChild<QLabel*>(QLatin1String(kScoreLabelName));
  if (grid == nullptr || label == nullptr) return std::nullopt;
  Figures figures;
  figures.title = window->windowTitle().toStdString();
  for (int column = 0; column < 5; ++column) figures.header[column] = CellText(grid, 0, column);
  for (int row = 1; row <= 6; ++row) {
    GridLine line = ReadLine(grid, row);
    line.band = kGridBands[row - 1];
    figures.bands.push_back(std::move(line));
  }
  figures.total = ReadLine(grid, 7);
  figures.scoreLine = label->text().toStdString();
  static const QRegularExpression kScore(QStringLiteral("=\\s*(-?\\d+)\\s*$"));
  const QRegularExpressionMatch match = kScore.match(label->text());
  if (match.hasMatch()) figures.score = match.captured(1).toLongLong();
  return figures;
}

bool ClickButton(QWidget* window, const char* name) {
  // The oblast window is a child of the statistics window and has buttons
  // of the same names; only the window's own buttons count.
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>(QString::fromLatin1(name))) {
    if (button->window() != window) continue;
    button->click();
    return true;
  }
  return false;
}

QWidget* FindOblastWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String(kOblastWindowName) && widget->isVisible()) return widget;
  return nullptr;
}

bool SelectOblastBand(QWidget* oblastWindow, const std::string& band) {
  for (QAbstractButton* button : oblastWindow->findChildren<QAbstractButton*>()) {
    if (button->window() != oblastWindow || !button->isCheckable()) continue;
    if (button->text().toStdString() != band) continue;
    button->click();
    return true;
  }
  return false;
}

std::vector<std::string> TakeErrorBoxes() {
  RunEvents();
  std::vector<std::string> texts;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    texts.push_back(box->text().toStdString());
    box->done(0);
  }
  RunEvents();
  return texts;
}

bool SavePicture(QWidget* window, const QString& file, std::string* error) {
  const QPixmap picture = window->grab();
  if (!picture.isNull() && picture.save(file, "PNG")) return true;
  if (error) *error = file.toStdString() + ": cannot write the picture";
  return false;
}

}  // namespace rdxc::host
