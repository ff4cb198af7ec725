// The built plug-in, loaded with dlopen by a Qt host whose INI file holds the
// host's own settings beside the plug-in's groups: a contest opened with
// _Run and ended with _Release changes the plug-in's lines and no other
// byte, and a file it cannot parse stays as it was.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "support/loaded_plugin.h"
#include "support/test_main.h"
#include "support/window_probe.h"

namespace rdxc::test {
namespace {


// The host's file, named after the host program as the plug-in finds it.
QString StorePath() {
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return WorkDir().filePath(QStringLiteral("config/")) + program + QStringLiteral(".ini");
}

std::string ReadBytes() {
  QFile file(StorePath());
  if (!file.open(QIODevice::ReadOnly)) return "(no file)";
  return file.readAll().toStdString();
}

void WriteBytes(const std::string& bytes) {
  QFile file(StorePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

TContestData Record() { return MakeRecord(Station{}); }

QWidget* Open() {
  const TContestData record = Record();
  return WindowOf(plugin.Run(0, &record));
}

class SettingsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db_.setDatabaseName(WorkDir().filePath(QStringLiteral("log.sqlite")));
    ASSERT_TRUE(db_.open());
    CreateLog(db_, "log", {{"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"}});
    QDir().mkpath(QFileInfo(StorePath()).path());
    QFile::remove(StorePath());
  }
  void TearDown() override {
    plugin.Release();
    Settle(plugin, Record());
    TakeErrorBoxes();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
  }

  QSqlDatabase db_;
};

// A host that writes its INI file the Windows way: CR LF, comments, blank
// lines, paths with backslashes, keys in its own order.
const std::string kHostHead =
    "; TR4W-like logger settings\r\n"
    "LastLog=C:\\logs\\new\\table.db\r\n"
    "\r\n"
    "[Station]\r\n"
    "Call=DL9ZZ\r\n"
    "Name=\"Dieter; DL9ZZ\"\r\n"
    "\r\n";
const std::string kHostTail =
    "\r\n"
    "[Radio]\r\n"
    "Port=COM3\r\n"
    "Speed = 9600 ; baud\r\n";

TEST_F(SettingsE2E, ARunAndAReleaseChangeOnlyThePluginsLines) {
  WriteBytes(kHostHead +
             "[TfmMainForm]\r\nLeft=40\r\nTop=30\r\nWindowState=1\r\nCurrentBand=2\r\n"
             "\r\n[TfmDomList]\r\n; the oblast window\r\nLeft=60\r\nTop=70\r\nWidth=300\r\nHeight=200\r\n" +
             kHostTail);
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->pos(), QPoint(40, 30)) << "read from the file as it stands";
  Click(window, "RzBitBtn2");
  QWidget* oblast = ShownWindow("fmDomList");
  ASSERT_NE(oblast, nullptr);
  EXPECT_EQ(oblast->pos(), QPoint(60, 70));
  EXPECT_EQ(oblast->size(), QSize(300, 200));
  Click(oblast, "RzBitBtn6");
  oblast->move(65, 75);
  QApplication::processEvents();

  plugin.Release();
  Settle(plugin, Record());
  EXPECT_TRUE(TakeErrorBoxes().empty());
  EXPECT_EQ(ReadBytes(), kHostHead +
                             "[TfmMainForm]\r\nLeft=40\r\nTop=30\r\nWindowState=0\r\nCurrentBand=6\r\n\r\n"
                             "[TfmDomList]\r\n; the oblast window\r\nLeft=65\r\nTop=75\r\nWidth=300\r\nHeight=200\r\n" +
                             kHostTail);
}

TEST_F(SettingsE2E, TheGroupsOfAFirstRunGoAtTheEnd) {
  WriteBytes(kHostHead + "[Radio]\r\nPort=COM3");
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  window->move(50, 45);
  QApplication::processEvents();
  plugin.Release();
  Settle(plugin, Record());
  EXPECT_TRUE(TakeErrorBoxes().empty());
  EXPECT_EQ(ReadBytes(), kHostHead +
                             "[Radio]\r\nPort=COM3\r\n"
                             "\r\n[TfmMainForm]\r\nLeft=50\r\nTop=45\r\nWindowState=0\r\nCurrentBand=0\r\n");
}

TEST_F(SettingsE2E, AFileItCannotParseStaysAsItWas) {
  const std::string damaged = kHostHead + "this line is no INI\r\n[TfmMainForm]\r\nLeft=40\r\n" + kHostTail;
  WriteBytes(damaged);
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  const std::vector<std::string> opening = TakeErrorBoxes();
  ASSERT_EQ(opening.size(), 1u);
  EXPECT_NE(opening[0].find("is damaged: line 8"), std::string::npos) << opening[0];
  plugin.Release();
  Settle(plugin, Record());
  const std::vector<std::string> ending = TakeErrorBoxes();
  ASSERT_EQ(ending.size(), 1u);
  EXPECT_NE(ending[0].find("left as it is"), std::string::npos) << ending[0];
  EXPECT_EQ(ReadBytes(), damaged);
}

}  // namespace
}  // namespace rdxc::test
