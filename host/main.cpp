// rdxc-host: the reference host of the Russian DX Contest scoring plug-in,
// a stand-in for a logging program that loads librdxc.so with dlopen.
#include <QApplication>

#include <QtGlobal>

#include <exception>
#include <iostream>
#include <new>

#include "commands.h"
#include "options.h"
#include "session.h"
#include "tempfolder.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// Offscreen, Qt warns about window operations the platform cannot do and
// about a missing runtime folder; neither says anything about the log.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && (message.contains(QLatin1String("does not support")) ||
                               message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))))
    return;
  qtHandler(type, context, message);
}

int Run(int argc, char** argv) {
  using namespace rdxc::host;
  std::string error;
  const std::optional<Options> options = ParseOptions(argc, argv, &error);
  if (!options) {
    std::cerr << "rdxc-host: " << error << "\n"
              << "'rdxc-host --help' lists the commands, 'rdxc-host COMMAND --help' tells a command's options\n";
    return kExitUsage;
  }
  if (options->command == "help" || options->command == "version") {
    std::cout << options->text;
    return kExitOk;
  }
  // Without a display the windows are drawn offscreen, as the plug-in does
  // for a host without a QApplication.
  const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    if (options->command == "gui") {
      std::cerr << "rdxc-host: gui needs a display (DISPLAY or WAYLAND_DISPLAY is not set)\n";
      return kExitFailed;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") qtHandler = qInstallMessageHandler(QuietOffscreen);
  // score, check, replay and cabrillo are batch runs: the window placement that the plug-in
  // keeps for an operator goes to a folder removed at exit, not to the
  // user's settings.
  TemporaryFolder batchSettings;
  if (options->command != "gui") {
    if (!batchSettings.isValid()) {
      std::cerr << "rdxc-host: cannot make a temporary folder: " << batchSettings.errorString().toStdString() << "\n";
      return kExitFailed;
    }
    qputenv("XDG_CONFIG_HOME", batchSettings.path().toLocal8Bit());
  }
  QApplication app(argc, argv);
  if (options->command == "score") return RunScore(*options);
  if (options->command == "check") return RunCheck(*options);
  if (options->command == "replay") return RunReplay(*options);
  if (options->command == "cabrillo") return RunCabrillo(*options);
  return RunGui(*options);
}

}  // namespace

int main(int argc, char** argv) {
  rdxc::host::RemoveTemporaryFoldersOnSignal();
  // A log too large for the machine ends the run like any other failure.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "rdxc-host: out of memory\n";
  } catch (const std::exception& failure) {
    std::cerr << "rdxc-host: " << failure.what() << '\n';
  }
  return rdxc::host::kExitFailed;
}
