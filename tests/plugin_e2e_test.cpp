// The built plug-in driven through its six entry points by a Qt host, as a
// logging program drives it: a real SQLite log on the host's default
// connection, the windows read back through their object names.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>
#include <glib.h>

#include <cstring>

#include "support/loaded_plugin.h"
#include "support/test_main.h"
#include "support/window_probe.h"

using rdxc::test::Cell;
using rdxc::test::Get;
using rdxc::test::MakeRecord;
using rdxc::test::Plugin;
using rdxc::test::plugin;
using rdxc::test::WorkDir;
using rdxc::test::QsoRow;
using rdxc::test::kSmallLog;
using rdxc::test::RunEventLoop;
using rdxc::test::ScoreLine;
using rdxc::test::Station;
using rdxc::test::TakeErrorBoxes;
using rdxc::test::WindowOf;

namespace {


std::vector<std::string> GridRow(QWidget* window, int row) { return rdxc::test::Grid(window)[row]; }

void WriteDirectory(const QByteArray& bytes) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins");
  QDir().mkpath(folder);
  QFile file(folder + QStringLiteral("/Russia.DOM"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}


class PluginE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db_.setDatabaseName(WorkDir().filePath(QStringLiteral("log.sqlite")));
    ASSERT_TRUE(db_.open());
    rdxc::test::CreateLog(db_, "log", kSmallLog);
  }
  void TearDown() override {
    plugin.Release();
    RunEventLoop();
    TakeErrorBoxes();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
  }
  QWidget* Open(const Station& station = {}) {
    const TContestData record = MakeRecord(station);
    const intptr_t handle = plugin.Run(0, &record);
    EXPECT_NE(handle, 0);
    return WindowOf(handle);
  }
  QSqlDatabase db_;
};

TEST_F(PluginE2E, GetInfoWritesExactlyItsBytes) {
  TPluginInfo info;
  std::memset(&info, 0xAB, sizeof info);
  plugin.GetInfo(&info);
  EXPECT_EQ(Get(info.PluginName), "Russian DX Contest");
  EXPECT_EQ(Get(info.PluginKind), "tolmar_contest");
  EXPECT_EQ(info.NameFlag, 1);
  EXPECT_EQ(info.KindFlag, 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
  for (int i = 19; i < 256; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  for (int i = 275; i < 516; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  TPluginInfo again;
  std::memcpy(&again, &info, sizeof info);
  plugin.GetInfo(&again);
  EXPECT_EQ(std::memcmp(&info, &again, sizeof info), 0);
}

TEST_F(PluginE2E, WithoutAWindowAnswersZeroAndEmptyText) {
  const TContestData record = MakeRecord({}, kSmallLog[0]);
  EXPECT_EQ(plugin.AddQSO(&record), 0);
  EXPECT_EQ(plugin.GetScore(&record), 0);
  uint8_t slot[256];
  std::memset(slot, 'x', sizeof slot);
  plugin.GrabNumber(&record, slot);
  EXPECT_EQ(slot[0], 0);
  EXPECT_EQ(slot[1], 'x');
  plugin.Release();
  plugin.Release();
}

TEST_F(PluginE2E, RunRecountsTheLogIntoGridAndScoreLine) {
  QWidget* window = Open({.title = "UA3XYZ"});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "UA3XYZ in Russian DX Contest");
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->size(), QSize(328, 193));
  EXPECT_TRUE(TakeErrorBoxes().empty());
  using Row = std::vector<std::string>;
  EXPECT_EQ(GridRow(window, 0), (Row{"Band", "QSOs", "Points", "RU Oblast", "DXCC"}));
  EXPECT_EQ(GridRow(window, 1), (Row{"160", "", "", "", ""}));
  EXPECT_EQ(GridRow(window, 3), (Row{"40", "1", "10", "1", "1"}));
  // UA3ABC 10 + DL1XX 2 + F5AB 3 (phone is another mode): three entities, one oblast.
  EXPECT_EQ(GridRow(window, 4), (Row{"20", "3", "15", "1", "3"}));
  EXPECT_EQ(GridRow(window, 5), (Row{"15", "1", "5", "0", "1"}));
  EXPECT_EQ(GridRow(window, 6), (Row{"10", "", "", "", ""}));
  // The 10 MHz QSO counts into the totals only.
  EXPECT_EQ(GridRow(window, 7), (Row{"Total", "6", "40", "3", "6"}));
  EXPECT_EQ(ScoreLine(window), "Score: 40*(3+6)=360");
}

TEST_F(PluginE2E, AddQsoAnswersAndTheGridFollows) {
  db_.exec(QStringLiteral("DELETE FROM log"));
  QWidget* window = Open();
  EXPECT_EQ(GridRow(window, 7), (std::vector<std::string>{"Total", "0", "0", "0", "0"}));
  EXPECT_EQ(ScoreLine(window), "Score: 0*(0+0)=0");
  struct Case {
    const char* name;
    QsoRow qso;
    int32_t points;
  } cases[] = {
      {"Russia from abroad", {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"}, 10},
      {"same call band mode", {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"}, -1},
      {"same call other mode", {"UA3ABC", "14", "PH", "EU", "59 MA", "UA3A", "UA1"}, 10},
      {"same call other band", {"UA3ABC", "3.5", "CW", "EU", "599 MA", "UA3A", "UA1"}, 10},
      {"lower-case call is another station", {"ua3abc", "14", "CW", "EU", "599 MO", "UA3A", "UA1"}, 10},
      {"same entity", {"DL2AA", "14", "CW", "EU", "599 12", "DL2", "DL"}, 2},
      {"same continent", {"OK1AB", "14", "CW", "EU", "599 7", "OK1", "OK"}, 3},
      {"other continent", {"JA1XX", "14", "CW", "AS", "599 8", "JA1", "JA"}, 5},
      {"maritime mobile records its entity uncounted", {"G4AA/MM", "14", "CW", "EU", "599 9", "G4", "G"}, 3},
      {"entity blocked by the maritime mobile", {"G3BB", "14", "CW", "EU", "599 1", "G3", "G"}, 3},
      {"main-prefix entity", {"IT9AB", "14", "CW", "EU", "599 2", "IT9", "I"}, 3},
      {"Italy after Sicily still counts", {"I2XX", "14", "CW", "EU", "599 3", "I2", "I"}, 3},
  };
  for (const Case& c : cases) {
    const TContestData record = MakeRecord({}, c.qso);
    TContestData copy;
    std::memcpy(&copy, &record, sizeof copy);
    EXPECT_EQ(plugin.GetScore(&record), c.points) << c.name;
    EXPECT_EQ(plugin.AddQSO(&record), c.points) << c.name;
    EXPECT_EQ(std::memcmp(&copy, &record, sizeof copy), 0) << c.name << ": the caller's record was written";
  }
  using Row = std::vector<std::string>;
  // 14: QSOs 10, points 10+10+10+2+3+5+3+3+3+3 = 52; oblasts MA, MO; DXCC UA1, DL, OK, JA, G (uncounted), IT9, I.
  EXPECT_EQ(GridRow(window, 4), (Row{"20", "10", "52", "2", "6"}));
  EXPECT_EQ(GridRow(window, 2), (Row{"80", "1", "10", "1", "1"}));
  EXPECT_EQ(ScoreLine(window), "Score: 62*(3+7)=620");
}

TEST_F(PluginE2E, GetScoreChangesNoFigure) {
  QWidget* window = Open();
  const auto before = GridRow(window, 4);
  const TContestData record = MakeRecord({}, {"RA9CX", "14", "CW", "AS", "599 SV", "RA9C", "UA9"});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plugin.GetScore(&record), 10);
  RunEventLoop();
  EXPECT_EQ(GridRow(window, 4), before);
  EXPECT_EQ(plugin.AddQSO(&record), 10);
  EXPECT_EQ(plugin.GetScore(&record), -1);
  EXPECT_EQ(plugin.AddQSO(&record), -1);
}

TEST_F(PluginE2E, SecondRunRaisesTheSameWindowWithoutRecount) {
  QWidget* window = Open();
  const auto total = GridRow(window, 7);
  rdxc::test::CreateLog(db_, "log", {{"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"}});
  QWidget* again = Open({.table = "other", .title = "Changed"});
  EXPECT_EQ(again, window);
  EXPECT_EQ(GridRow(window, 7), total);
  EXPECT_EQ(window->windowTitle().toStdString(), "Test in Russian DX Contest");
}

TEST_F(PluginE2E, ReleaseThenRunStartsAfresh) {
  QPointer<QWidget> first = Open();
  const TContestData extra = MakeRecord({}, {"ON4AA", "21", "CW", "EU", "599 4", "ON4", "ON"});
  EXPECT_EQ(plugin.AddQSO(&extra), 3);
  plugin.Release();
  EXPECT_EQ(plugin.AddQSO(&extra), 0);
  RunEventLoop();
  EXPECT_TRUE(first.isNull()) << "the released window is destroyed once the event loop runs";
  QWidget* second = Open({.title = "Again"});
  EXPECT_EQ(second->windowTitle().toStdString(), "Again in Russian DX Contest");
  // The counted-live QSO is not in the log: the fresh recount does not know it.
  EXPECT_EQ(Cell(second, 7, 1), "6");
  EXPECT_EQ(plugin.AddQSO(&extra), 3);
}

TEST_F(PluginE2E, ReleaseTakesEffectAtTheNextCallWithoutAnEventLoop) {
  QPointer<QWidget> first = Open();
  plugin.Release();
  ASSERT_FALSE(first.isNull());
  const TContestData record = MakeRecord({});
  plugin.GetScore(&record);
  EXPECT_TRUE(first.isNull());
}

TEST_F(PluginE2E, ReleaseTakesEffectInAHostsGlibLoop) {
  QPointer<QWidget> first = Open();
  plugin.Release();
  // A GTK-style host iterates glib's default context and never calls Qt.
  for (int i = 0; i < 50 && !first.isNull(); ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(first.isNull());
}

TEST_F(PluginE2E, RecalcButtonRecountsTheLogWithTheLatestTableName) {
  QWidget* window = Open();
  rdxc::test::CreateLog(db_, "second log", {{"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"}});
  // The latest record names the other table; the recount reads it.
  const TContestData record = MakeRecord({.table = "second log"}, {"JA1XX", "28", "CW", "AS", "599", "JA1", "JA"});
  EXPECT_EQ(plugin.GetScore(&record), 5);
  window->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn1"))->click();
  EXPECT_TRUE(TakeErrorBoxes().empty());
  EXPECT_EQ(GridRow(window, 6), (std::vector<std::string>{"10", "1", "5", "0", "1"}));
  EXPECT_EQ(GridRow(window, 4), (std::vector<std::string>{"20", "", "", "", ""}));
  EXPECT_EQ(ScoreLine(window), "Score: 5*(0+1)=5");
}

TEST_F(PluginE2E, TableNamesWithQuotesAndBlanksAreReadAsThatTable) {
  const std::vector<std::string> names = {"my log", "log \"quoted\"", "\"log\"", "a.b", "[x]", "semi;colon",
                                          "x\"; DROP TABLE log; --"};
  for (const std::string& name : names) {
    rdxc::test::CreateLog(db_, name, {{"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"}});
    QWidget* window = Open({.table = name});
    EXPECT_TRUE(TakeErrorBoxes().empty()) << name;
    EXPECT_EQ(Cell(window, 6, 1), "1") << name;
    plugin.Release();
    RunEventLoop();
  }
  QSqlQuery count(db_);
  ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM log")));
  ASSERT_TRUE(count.next());
  EXPECT_EQ(count.value(0).toInt(), static_cast<int>(kSmallLog.size())) << "the log table is untouched";
}

TEST_F(PluginE2E, FailedRecountIsShownAndTheWindowStaysUsable) {
  struct Case {
    const char* name;
    const char* setup;
    const char* table;
    const char* message;
  } cases[] = {
      {"missing table", nullptr, "nolog", "no such table: nolog"},
      {"missing column", "CREATE TABLE short (CallSign TEXT, DigiBand TEXT, QSOReportRecived TEXT, DXCCPrefix TEXT);"
                         "INSERT INTO short VALUES ('K1ZZ', '28', '599', 'K')",
       "short", "LogQuery: Field 'MainPrefix' not found"},
      {"missing columns unnoticed without rows", "CREATE TABLE empty (Id INTEGER)", "empty", nullptr},
  };
  for (const Case& c : cases) {
    if (c.setup != nullptr) {
      for (const QString& statement : QString::fromLatin1(c.setup).split(QLatin1Char(';')))
        ASSERT_TRUE(QSqlQuery(db_).exec(statement)) << c.name;
    }
    QWidget* window = Open({.table = c.table});
    const std::vector<std::string> boxes = TakeErrorBoxes();
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.empty()) << c.name;
      EXPECT_EQ(ScoreLine(window), "Score: 0*(0+0)=0") << c.name;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_NE(boxes[0].find(c.message), std::string::npos) << c.name << ": " << boxes[0];
      EXPECT_EQ(Cell(window, 7, 1), "") << c.name << ": the grid keeps its blanked cells";
    }
    // Still usable: live QSOs count, and a recount of a good table works.
    const TContestData record = MakeRecord({}, {"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"});
    EXPECT_EQ(plugin.AddQSO(&record), 5) << c.name;
    window->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn1"))->click();
    EXPECT_TRUE(TakeErrorBoxes().empty()) << c.name;
    EXPECT_EQ(Cell(window, 7, 1), "6") << c.name;
    plugin.Release();
    RunEventLoop();
  }
}

TEST_F(PluginE2E, GrabNumberLooksThePrefixUpInTheDirectory) {
  const std::string longValue(300, 'Q');
  WriteDirectory(QByteArray("UA3A=MA\r\nua9c=SV\r\nUA9C=XX\r\nLONG=") + QByteArray::fromStdString(longValue) +
                 "\r\nSPACE =NO\r\n=EMPTY\r\n");
  Open();
  struct Case {
    const char* name;
    std::string mainPrefix;
    std::string answer;
  } cases[] = {
      {"exact", "UA3A", "MA"},
      {"other case, first line wins", "UA9C", "SV"},
      {"unknown", "DL1", ""},
      {"a space before = belongs to the name", "SPACE", ""},
      {"empty prefix matches a line starting with =", "", "EMPTY"},
      {"long value cut at 255", "LONG", longValue.substr(0, 255)},
  };
  for (const Case& c : cases) {
    QsoRow qso;
    qso.mainPrefix = c.mainPrefix;
    const TContestData record = MakeRecord({}, qso);
    uint8_t slot[256];
    std::memset(slot, '#', sizeof slot);
    plugin.GrabNumber(&record, slot);
    EXPECT_EQ(Get(slot), c.answer) << c.name;
    if (c.answer.size() < 255) {
      EXPECT_EQ(slot[1 + c.answer.size()], '#') << c.name << ": the rest of the slot is kept";
    }
  }
  plugin.Release();
  QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins/Russia.DOM"));
  Open();
  uint8_t slot[256] = {};
  QsoRow qso;
  qso.mainPrefix = "UA3A";
  const TContestData record = MakeRecord({}, qso);
  plugin.GrabNumber(&record, slot);
  EXPECT_EQ(slot[0], 0) << "without a directory file every lookup is empty";
}

TEST_F(PluginE2E, HostBytesChangeNothing) {
  Open();
  TContestData plain = MakeRecord({}, {"RA9CX", "14", "CW", "AS", "599 SV", "RA9C", "UA9"});
  TContestData noisy = plain;
  auto* bytes = reinterpret_cast<uint8_t*>(&noisy);
  const std::pair<int, int> hostRanges[] = {{4, 12}, {524, 540}, {1564, 2332}, {2844, 3868}, {4380, 4636}, {4892, 5916}};
  for (auto [from, to] : hostRanges)
    for (int i = from; i < to; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  // Bytes after a text's length are not the text either.
  std::memset(noisy.CallSign + 1 + 5, 'Z', 256 - 6);
  EXPECT_EQ(plugin.GetScore(&noisy), plugin.GetScore(&plain));
  EXPECT_EQ(plugin.AddQSO(&noisy), 10);
  EXPECT_EQ(plugin.AddQSO(&plain), -1);
}

TEST_F(PluginE2E, OperatorCloseMinimisesHostCloseEnds) {
  QPointer<QWidget> window = Open();
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
  RunEventLoop();
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->isMinimized());
  const TContestData record = MakeRecord({}, {"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"});
  EXPECT_EQ(plugin.AddQSO(&record), 5) << "a minimised window goes on counting";
  EXPECT_EQ(Cell(window, 6, 1), "1");

  window->close();
  EXPECT_EQ(plugin.AddQSO(&record), 0);
  RunEventLoop();
  EXPECT_TRUE(window.isNull());
  // The close saved the placement under the host program's name.
  QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plugin_e2e_test"));
  EXPECT_TRUE(store.contains(QStringLiteral("TfmMainForm/Left")));
  EXPECT_EQ(store.value(QStringLiteral("TfmMainForm/CurrentBand")).toString(), "0");
  // A new window comes up where the last one was.
  QWidget* next = Open();
  EXPECT_EQ(next->pos().x(), store.value(QStringLiteral("TfmMainForm/Left")).toString().toInt());
}

TEST_F(PluginE2E, StoredPlacementIsRestoredOnScreen) {
  {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plugin_e2e_test"));
    store.setValue(QStringLiteral("TfmMainForm/Left"), "40");
    store.setValue(QStringLiteral("TfmMainForm/Top"), "30");
  }
  EXPECT_EQ(Open()->pos(), QPoint(40, 30));
  plugin.Release();
  RunEventLoop();
  {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("plugin_e2e_test"));
    store.setValue(QStringLiteral("TfmMainForm/Left"), "-30000");
    store.setValue(QStringLiteral("TfmMainForm/Top"), "not a number");
  }
  QWidget* window = Open();
  EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().intersects(window->frameGeometry()))
      << "a position off every screen comes back onto the screen";
}

// The oblast window as a host sees it: opened from the statistics window,
// found by object name, its highlighting read from the list's model.
TEST_F(PluginE2E, OblastWindowFollowsCountedQsos) {
  WriteDirectory("UA3A=MA\r\nUA9C=SV\r\nUA1A=SP\r\nno code line\r\n");
  QWidget* window = Open();
  auto* open = window->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn2"));
  open->click();
  QWidget* oblasts = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("fmDomList") && widget->isVisible()) oblasts = widget;
  ASSERT_NE(oblasts, nullptr);
  EXPECT_EQ(oblasts->windowTitle(), QStringLiteral("RU Oblast"));
  auto* list = oblasts->findChild<QListView*>(QStringLiteral("LV1"));
  ASSERT_NE(list, nullptr);
  const auto colourOf = [list](const QString& caption) {
    QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->index(row, 0).data().toString() == caption)
        return model->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
    return QColor();
  };
  const auto downButton = [oblasts] {
    for (int n = 1; n <= 9; ++n)
      if (oblasts->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn%1").arg(n))->isChecked()) return n;
    return 0;
  };
  ASSERT_EQ(list->model()->rowCount(), 3);
  // The log counted MA on 14 and 7: with no band chosen yet, MA is lit on any band.
  EXPECT_EQ(downButton(), 4);
  EXPECT_EQ(colourOf(QStringLiteral("MA")), QColor(Qt::red));
  EXPECT_EQ(colourOf(QStringLiteral("SP")), QColor(Qt::black));

  const TContestData sp = MakeRecord({}, {"UA1AAA", "21", "CW", "EU", "599 SP", "UA1A", "UA1"});
  EXPECT_EQ(plugin.AddQSO(&sp), 10);
  EXPECT_EQ(downButton(), 7) << "the window follows the counted QSO's band";
  EXPECT_EQ(colourOf(QStringLiteral("SP")), QColor(Qt::red));
  EXPECT_EQ(colourOf(QStringLiteral("MA")), QColor(Qt::black)) << "MA was not counted on 21";

  const TContestData trial = MakeRecord({}, {"UA3QQ", "3.5", "CW", "EU", "599 MA", "UA3A", "UA1"});
  EXPECT_EQ(plugin.GetScore(&trial), 10);
  EXPECT_EQ(downButton(), 7) << "a trial score moves nothing";

  open->click();
  int windows = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("fmDomList")) ++windows;
  EXPECT_EQ(windows, 1) << "a second RU Oblast press opens no second window";

  QPointer<QWidget> gone = oblasts;
  plugin.Release();
  RunEventLoop();
  EXPECT_TRUE(gone.isNull()) << "the oblast window ends with the statistics window";
  QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins/Russia.DOM"));
}

}  // namespace
