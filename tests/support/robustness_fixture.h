// What the robustness tests share: the built plug-in loaded with dlopen by a
// Qt host, a SQLite log with known figures, the settings file and the oblast
// directory beside the program at known paths, and the fixture that puts
// them back after every test.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include "loaded_plugin.h"
#include "test_main.h"
#include "window_probe.h"

namespace rdxc::test {



// Counted from the log: 40 points, 3 oblasts, 6 DXCC.
inline const std::vector<QsoRow>& kLog = kSmallLog;
inline const char* const kLogTotal = "6";
inline const char* const kLogScore = "Score: 40*(3+6)=360";
// A second table: one QSO on 28.
inline const std::vector<QsoRow> kOther = {{"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"}};
inline const QsoRow kLive = {"JA1XX", "21", "CW", "AS", "599 8", "JA1", "JA"};  // 5 points
inline const QByteArray kDirectory = "UA3A=MA\r\nUA9C=SV\r\n";

inline QString SettingsPath() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("robustness_test")).fileName();
}
inline QString DirectoryPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins/Russia.DOM"); }

// Whatever is at path goes: a file, a link, a folder.
inline void RemovePath(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink()) QDir(path).removeRecursively();
  else QFile::remove(path);
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  RemovePath(path);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

inline bool HasText(const std::vector<std::string>& texts, const char* part) {
  for (const std::string& text : texts)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

// The operator can reach it: wholly inside the usable area of a screen.
inline bool FullyOnAScreen(QWidget* window) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(window->frameGeometry())) return true;
  return false;
}

inline TContestData Record(const QsoRow& qso = {}, const std::string& table = "log") {
  Station station;
  station.table = table;
  return MakeRecord(station, qso);
}

// _Run as the host calls it; the window its handle names.
inline QWidget* Open(const std::string& table = "log", const std::string& title = "Test") {
  Station station;
  station.table = table;
  station.title = title;
  const TContestData record = MakeRecord(station);
  return WindowOf(plugin.Run(0, &record));
}

inline std::string Grab(const std::string& prefix) {
  QsoRow qso;
  qso.mainPrefix = prefix;
  const TContestData record = Record(qso);
  uint8_t slot[256];
  std::memset(slot, '#', sizeof slot);
  plugin.GrabNumber(&record, slot);
  return Get(slot);
}

class Robustness : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db_.setDatabaseName(WorkDir().filePath(QStringLiteral("log.sqlite")));
    ASSERT_TRUE(db_.open());
    CreateLog(db_, "log", kLog);
    CreateLog(db_, "other", kOther);
    RemovePath(SettingsPath());
    WriteFile(DirectoryPath(), kDirectory);
  }
  void TearDown() override {
    plugin.Release();
    Settle(plugin, Record());
    TakeErrorBoxes();
    RemovePath(SettingsPath());
    WriteFile(DirectoryPath(), kDirectory);
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
  }

  // The window shows the log's figures and still counts a live QSO.
  static void ExpectCounting(QWidget* window, const std::string& what) {
    ASSERT_NE(window, nullptr) << what;
    EXPECT_TRUE(window->isVisible()) << what;
    EXPECT_EQ(Cell(window, 7, 1), kLogTotal) << what;
    const TContestData live = Record(kLive);
    EXPECT_EQ(plugin.AddQSO(&live), 5) << what;
    EXPECT_EQ(Cell(window, 7, 1), "7") << what;
  }

  QSqlDatabase db_;
};

}  // namespace rdxc::test
