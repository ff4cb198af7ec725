#include "session.h"

#include <QByteArray>

#include <utility>

#include "directory.h"
#include "guard.h"

namespace rdxc {

OpenContest::OpenContest(const TContestData& record, ReleaseQueue& releases)
    : contest_(record, LoadDirectory(HostDirectoryPath())),
      query_(contest_.record().Connection),
      releases_(releases),
      window_(new StatisticsWindow(contest_, query_)) {
  connect(window_, &StatisticsWindow::oblastWindowRequested, this, [this] { openOblastWindow(); });
  connect(window_, &StatisticsWindow::closed, this, [this] { statisticsWindowClosed(); });
}

OpenContest::~OpenContest() {
  // The windows go before the contest and the query they use.
  delete window_.data();
}

void OpenContest::showAndRaise() {
  if (!window_.isNull()) window_->showAndRaise();
}

void OpenContest::openOblastWindow() {
  // Also while it is minimised: the open window is not brought forward.
  if (!oblast_.isNull() || window_.isNull()) return;
  oblast_ = new OblastWindow(window_, contest_, window_->placement());
  connect(oblast_, &OblastWindow::closed, this, [this, closing = oblast_] {
    if (oblast_ == closing) oblast_ = nullptr;
    releases_.Release(closing);
  });
  oblast_->show();
}

void OpenContest::closeOblastWindow() {
  if (!oblast_.isNull()) oblast_->close();
  oblast_ = nullptr;
}

void OpenContest::statisticsWindowClosed() {
  closeOblastWindow();
  emit ended(this);
}

Session& Session::Get() { return Immortal<Session>(); }

// Qt runs its post routines first thing in the application object's
// destructor, while fonts, styles and windows still work; its destroyed
// signal, a child object or aboutToQuit (only after exec) would come too late
// or not at all.
void ApplicationEnds() {
  try {
    Session::Get().ApplicationEnding();
  } catch (...) {
  }
}

void Session::WatchApplication() {
  // The routines of an application run once, when it ends.
  if (watching_) return;
  qAddPostRoutine(&ApplicationEnds);
  watching_ = true;
}

void Session::ApplicationEnding() {
  watching_ = false;
  if (exiting_) return;
  // The library's own application ended by someone else is not deleted again.
  if (QCoreApplication::instance() == ownApplication_) ownApplication_ = nullptr;
  DestroyWindows();
}

bool Session::EnsureApplication() {
  QCoreApplication* existing = QCoreApplication::instance();
  if (existing != nullptr) return qobject_cast<QApplication*>(existing) != nullptr;
  static int argc = 1;
  static char name[] = "rdxc";
  static char* argv[] = {name, nullptr};
  // Where no display can be reached the windows go offscreen rather than
  // taking the host down.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (platform.isEmpty()) qputenv("QT_QPA_PLATFORM", display ? "xcb;wayland;offscreen" : "offscreen");
  ownApplication_ = new QApplication(argc, argv);
  // The host's environment is its own.
  if (platform.isEmpty()) qunsetenv("QT_QPA_PLATFORM");
  return true;
}

intptr_t Session::Run(const TContestData& record) {
  releases_.Flush();
  if (!EnsureApplication()) return 0;
  WatchApplication();
  if (!open_) {
    open_ = std::make_unique<OpenContest>(record, releases_);
    QObject::connect(open_.get(), &OpenContest::ended, open_.get(), [this](OpenContest* contest) { ended(contest); });
    open_->statisticsWindow()->winId();
  }
  // Host events dispatched during the first recount may end the contest, or
  // end it and open another: the answer is the window open now, if any. An
  // ended contest is only released, not deleted, while its window recounts.
  open_->showAndRaise();
  return open_ ? static_cast<intptr_t>(open_->statisticsWindow()->winId()) : 0;
}

int32_t Session::AddQso(const TContestData& record) {
  releases_.Flush();
  if (!open_) return 0;
  BusyScope busy;
  open_->contest().TakeRecord(record);
  return open_->contest().AddQso();
}

int32_t Session::GetScore(const TContestData& record) {
  releases_.Flush();
  if (!open_) return 0;
  open_->contest().TakeRecord(record);
  return open_->contest().TryQso();
}

void Session::GrabNumber(const TContestData& record, uint8_t* slot) {
  releases_.Flush();
  if (!open_) {
    WriteSlot(slot, {});
    return;
  }
  open_->contest().TakeRecord(record);
  WriteSlot(slot, open_->contest().LookupOblast());
}

void Session::Release() {
  if (!open_) return;
  open_->closeOblastWindow();
  QWidget* window = open_->statisticsWindow();
  releases_.Release(window, std::move(open_));
}

void Session::ended(OpenContest* contest) {
  // A contest already released may see its window closed once more.
  if (open_.get() != contest) return;
  QWidget* window = open_->statisticsWindow();
  releases_.Release(window, std::move(open_));
}

void Session::DestroyWindows() {
  releases_.DeleteAll();
  open_.reset();
  // After the windows: their last save may have put up a box.
  DestroyErrorBoxes();
}

void Session::DestroyAll() {
  // Not called back once unloaded, whenever the host's application ends.
  if (watching_) qRemovePostRoutine(&ApplicationEnds);
  watching_ = false;
  DestroyWindows();
  delete ownApplication_;
  ownApplication_ = nullptr;
}

}  // namespace rdxc
