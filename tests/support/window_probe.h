// Reading the plug-in's statistics window from the host's side: the grid
// and the score line by object name, the Recalc button, and the error boxes
// that a failed event handler leaves on screen.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QWidget>

#include <string>
#include <vector>

namespace rdxc::test {

// Lets queued releases and repaints run, as a host's event loop would.
inline void RunEventLoop() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

inline QWidget* WindowOf(intptr_t handle) { return QWidget::find(static_cast<WId>(handle)); }

inline std::string Cell(QWidget* window, int row, int column) {
  auto* grid = window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  return grid->item(row, column)->text().toStdString();
}

using GridLines = std::vector<std::vector<std::string>>;

// Every cell of the grid, header and band column included.
inline GridLines Grid(QWidget* window) {
  auto* grid = window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  GridLines lines;
  for (int row = 0; row < grid->rowCount(); ++row) {
    std::vector<std::string>& line = lines.emplace_back();
    for (int column = 0; column < grid->columnCount(); ++column) line.push_back(Cell(window, row, column));
  }
  return lines;
}

inline std::string ScoreLine(QWidget* window) {
  return window->findChild<QLabel*>(QStringLiteral("Label1"))->text().toStdString();
}

inline void ClickRecalc(QWidget* window) {
  window->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn1"))->click();
}

// The texts of the error boxes on screen; closes them.
inline std::vector<std::string> TakeErrorBoxes() {
  std::vector<std::string> texts;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    texts.push_back(box->text().toStdString());
    box->done(0);
  }
  RunEventLoop();
  return texts;
}

}  // namespace rdxc::test
