// gui: the stand-in logger under a real display.
#include <QApplication>

#include <iostream>

#include "commands.h"
#include "logger.h"
#include "session.h"

namespace rdxc::host {

int RunGui(const Options& options) {
  Session session(options);
  const bool continueDb = options.log.empty();
  if (!session.Prepare(continueDb ? Session::Table::kKeep : Session::Table::kImport)) return kExitFailed;
  QWidget* statistics = session.Open();
  if (statistics == nullptr) return kExitFailed;
  LoggerWindow logger(session.plugin(), session.countries(), session.station(), session.db());
  logger.show();
  logger.raise();
  logger.activateWindow();
  // The statistics window stays open beside the logger; the logger's close ends the run.
  QApplication::setQuitOnLastWindowClosed(false);
  struct QuitOnClose : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Close) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
      return false;
    }
  } quitOnClose;
  logger.installEventFilter(&quitOnClose);
  QApplication::exec();
  session.Close();
  std::cout << logger.logged() << " QSOs logged";
  if (session.keptDb()) std::cout << " into " << options.db;
  std::cout << '\n';
  return kExitOk;
}

}  // namespace rdxc::host
