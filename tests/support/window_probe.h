// The plug-in's windows read from the host's side, the way a host or an
// operator finds them: the statistics window from the handle that _Run
// returns, its grid and score line and buttons by object name, the windows on
// screen, the error boxes that a failed event handler leaves, and letting
// released windows go.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <string>
#include <vector>

#include "plugin_host.h"

namespace rdxc::test {

// Lets queued releases and repaints run, as a host's event loop would.
inline void RunEventLoop() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

inline QWidget* WindowOf(intptr_t handle) { return QWidget::find(static_cast<WId>(handle)); }

// The library's window of that object name that is on screen, or null.
inline QWidget* ShownWindow(const char* objectName) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String(objectName) && widget->isVisible()) return widget;
  return nullptr;
}

inline void Click(QWidget* window, const char* button) {
  window->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
}

inline void ClickRecalc(QWidget* window) { Click(window, "RzBitBtn1"); }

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

// Runs the host's event loop a little and makes one more call into the
// library (a trial score of record), which deletes whatever was released.
inline void Settle(const Plugin& plugin, const TContestData& record) {
  RunEventLoop();
  plugin.GetScore(&record);
  QApplication::processEvents();
}

}  // namespace rdxc::test
