// The interactive stand-in logger: call, band, mode and exchange fields in
// front of the plug-in. Entering a call pre-fills the exchange through
// _GrabNumber and shows the points of _GetScore; Enter logs the QSO into the
// SQLite log and hands it to _AddQSO; closing the window calls _Release.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include "country.h"
#include "logdb.h"
#include "plugin_library.h"

namespace rdxc::host {

class LoggerWindow : public QWidget {
 public:
  // Child object names: callEdit, bandBox, modeBox, exchangeEdit,
  // pointsLabel, statusLabel, logList.
  LoggerWindow(const PluginLibrary& plugin, const CountryFile& countries, const Station& station, LogDatabase& db,
               QWidget* parent = nullptr);

  // Logs the QSO in the fields; what Enter does.
  void LogQso();
  int logged() const { return logged_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  HostQso CurrentQso() const;
  std::string Rst() const;
  void CallEdited();
  void Refresh();
  void AddToList(const HostQso& qso, int32_t points);

  const PluginLibrary& plugin_;
  const CountryFile& countries_;
  const Station& station_;
  LogDatabase& db_;
  QLineEdit* call_;
  QComboBox* band_;
  QComboBox* mode_;
  QLineEdit* exchange_;
  QLabel* points_;
  QLabel* status_;
  QListWidget* list_;
  bool exchangeTyped_ = false;  // the operator wrote the exchange: no more pre-filling
  int logged_ = 0;
  bool released_ = false;
};

}  // namespace rdxc::host
