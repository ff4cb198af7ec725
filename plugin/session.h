// The plug-in's session: what the six entry points work on. It holds at most
// one open contest (the contest object, the query over the host's log, the
// statistics window and, while open, its oblast window) and the contests
// released but not yet deleted. Qt has no application-level window handle to
// save at _Run and give back at _Release, so there is none here. The windows
// are wired to each other and to their contest here, in OpenContest, and
// nowhere else.
#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "contest.h"
#include "oblastwindow.h"
#include "rdxc.h"
#include "recalc.h"
#include "releasequeue.h"
#include "statisticswindow.h"

namespace rdxc {

// One open contest and its two windows.
class OpenContest : public QObject {
  Q_OBJECT

 public:
  // Copies record, reads the oblast directory beside the host program and
  // builds the statistics window over them, hidden. Released oblast windows
  // go to releases.
  OpenContest(const TContestData& record, ReleaseQueue& releases);
  ~OpenContest() override;

  Contest& contest() { return contest_; }
  StatisticsWindow* statisticsWindow() const { return window_; }
  // The open oblast window, or null.
  OblastWindow* oblastWindow() const { return oblast_; }

  // Shows the statistics window (its first showing recounts) and raises it.
  void showAndRaise();
  // Closes the oblast window, if open; it saves its placement and is released.
  void closeOblastWindow();

 signals:
  // The statistics window was closed by the host or the system: the contest ends.
  void ended(OpenContest* contest);

 private:
  // The RU Oblast button: opens the oblast window unless one is open.
  void openOblastWindow();
  void statisticsWindowClosed();

  Contest contest_;
  LogQuery query_;
  ReleaseQueue& releases_;
  QPointer<StatisticsWindow> window_;
  QPointer<OblastWindow> oblast_;
};

class Session {
 public:
  // The library's one session. It is never destroyed (the unload handler
  // still reads it at process exit); DestroyAll empties it.
  static Session& Get();

  // The entry points, after the host's record has been taken as it is.
  intptr_t Run(const TContestData& record);
  int32_t AddQso(const TContestData& record);
  int32_t GetScore(const TContestData& record);
  void GrabNumber(const TContestData& record, uint8_t* slot);
  void Release();

  // Deletes every window of the library at once, and an application object
  // of its own (the library is unloading).
  void DestroyAll();

  // The process is exiting: its end takes the windows, whatever ends first.
  void MarkExiting() { exiting_ = true; }
  bool exiting() const { return exiting_; }

 private:
  // Has the application object that windows are built on tell this session
  // when it ends, before it tears down what they need.
  void WatchApplication();
  // That application ends: the windows go, saving their placement, and the
  // session is left as with no window.
  void ApplicationEnding();
  friend void ApplicationEnds();
  void DestroyWindows();
  // Returns true iff there is a QApplication to build windows on, making one
  // when the process has none.
  bool EnsureApplication();
  void ended(OpenContest* contest);

  std::unique_ptr<OpenContest> open_;
  ReleaseQueue releases_;
  // A QApplication the library made because the host had none; it goes when
  // the library is unloaded, or a reload would take it for the host's.
  QApplication* ownApplication_ = nullptr;
  // The end of the current application object is watched.
  bool watching_ = false;
  bool exiting_ = false;
};

}  // namespace rdxc
