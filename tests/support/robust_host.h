// What the robustness tests share on top of plugin_host.h: finding the
// library's windows and error boxes the way a host or an operator would, and
// letting released windows go.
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

inline std::string Cell(QWidget* window, int row, int column) {
  auto* grid = window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  return grid->item(row, column)->text().toStdString();
}

inline std::string ScoreLine(QWidget* window) {
  return window->findChild<QLabel*>(QStringLiteral("Label1"))->text().toStdString();
}

// The texts of the error boxes on screen, which it closes.
inline std::vector<std::string> TakeErrorBoxes() {
  std::vector<std::string> texts;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    texts.push_back(box->text().toStdString());
    box->done(0);
  }
  QApplication::processEvents();
  return texts;
}

// Runs the host's event loop a little and makes one more call into the
// library (a trial score of record), which deletes whatever was released.
inline void Settle(const Plugin& plugin, const TContestData& record) {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  plugin.GetScore(&record);
  QApplication::processEvents();
}

}  // namespace rdxc::test
