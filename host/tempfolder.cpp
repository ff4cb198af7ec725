#include "tempfolder.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace rdxc::host {
namespace {

// The folders that exist now. Held while a folder is removed, by its owner
// or by the watcher, so that the two never race.
std::mutex& FoldersLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& Folders() {
  static std::vector<std::string> folders;
  return folders;
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void RemoveFolder(const std::string& path) {
  // The program may still be writing into it (an SQLite journal): try again
  // until it is gone.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    if (!std::filesystem::exists(path, ignored)) return;
  }
}

[[noreturn]] void Watch(sigset_t set) {
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  // The lock stays held: no folder is made or removed from here to the end.
  FoldersLock().lock();
  for (const std::string& path : Folders()) RemoveFolder(path);
  // End as the signal ends a program, so that the caller sees which one.
  ::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

void RemoveTemporaryFoldersOnSignal() {
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(Watch, set).detach();
}

TemporaryFolder::TemporaryFolder() {
  const std::lock_guard<std::mutex> hold(FoldersLock());
  folder_.emplace();
  if (folder_->isValid()) Folders().push_back(folder_->path().toStdString());
}

TemporaryFolder::~TemporaryFolder() {
  const std::lock_guard<std::mutex> hold(FoldersLock());
  if (!folder_->isValid()) return;
  std::vector<std::string>& folders = Folders();
  folders.erase(std::remove(folders.begin(), folders.end(), folder_->path().toStdString()), folders.end());
  folder_.reset();
}

}  // namespace rdxc::host
