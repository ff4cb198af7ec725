// The stand-in logger window of rdxc-host driven by key presses, in front of
// the real plug-in loaded with dlopen and a real SQLite log.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "logger.h"
#include "session.h"
#include "statwindow.h"
#include "support/test_main.h"

using rdxc::host::Figures;
using rdxc::host::LoggerWindow;
using rdxc::host::Options;
using rdxc::host::ReadFigures;
using rdxc::host::RunEvents;
using rdxc::host::Session;
using rdxc::test::WorkDir;

namespace {


Options LoggerOptions(const QString& db) {
  Options options;
  options.command = "gui";
  options.myCall = "DL1ABC";
  options.cty = RDXC_CTY_EXCERPT;
  options.library = RDXC_LIBRARY;
  options.db = db.toStdString();
  return options;
}

template <typename T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

int Rows(const QString& db, const QString& where = QString()) {
  QSqlQuery query(QSqlDatabase::database(QStringLiteral("1")));
  EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM log") + where)) << db.toStdString();
  return query.next() ? query.value(0).toInt() : -1;
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { db_ = WorkDir().filePath(QStringLiteral("%1.sqlite").arg(testing::UnitTest::GetInstance()->current_test_info()->name())); }
  QString db_;
};

TEST_F(LoggerTest, EnteringACallPrefillsTheExchangeAndShowsThePoints) {
  Session session(LoggerOptions(db_));
  ASSERT_TRUE(session.Prepare(Session::Table::kKeep));
  QPointer<QWidget> statistics = session.Open();
  ASSERT_NE(statistics, nullptr);
  LoggerWindow logger(session.plugin(), session.countries(), session.station(), session.db());
  logger.show();
  auto* call = Child<QLineEdit>(&logger, "callEdit");
  auto* exchange = Child<QLineEdit>(&logger, "exchangeEdit");
  auto* points = Child<QLabel>(&logger, "pointsLabel");
  auto* mode = Child<QComboBox>(&logger, "modeBox");

  struct Case {
    const char* name;
    const char* typed;
    const char* mode;
    const char* exchange;  // pre-filled
    const char* points;    // how the points line starts
  } cases[] = {
      // UA3A=MA and UA9C=SV in the directory beside the program; DL1ABC is in Europe.
      {"Russian station from abroad", "ua3abc", "CW", "599 MA", "10 points"},
      {"phone report", "RA9CX", "PH", "59 SV", "10 points"},
      {"no district in the call", "RA1ZZ/3", "CW", "599 ", "10 points"},
      {"own entity", "DL2AA", "CW", "599 ", "2 points"},
      {"other continent", "W1AW", "CW", "599 ", "5 points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mode->setCurrentText(QString::fromLatin1(c.mode));
    call->clear();
    QTest::keyClicks(call, QString::fromLatin1(c.typed));
    EXPECT_EQ(call->text(), QString::fromLatin1(c.typed).toUpper());
    EXPECT_EQ(exchange->text(), QString::fromLatin1(c.exchange));
    EXPECT_TRUE(points->text().startsWith(QString::fromLatin1(c.points))) << points->text().toStdString();
  }
  // An exchange the operator typed stays when the call changes.
  call->clear();
  QTest::keyClicks(call, QStringLiteral("UA3AB"));
  exchange->clear();
  QTest::keyClicks(exchange, QStringLiteral("599 MO"));
  QTest::keyClicks(call, QStringLiteral("C"));
  EXPECT_EQ(exchange->text(), QStringLiteral("599 MO"));

  const std::optional<Figures> figures = ReadFigures(statistics);
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->total.cells[0], "0") << "trial scores count nothing";
  EXPECT_EQ(Rows(db_), 0);
  logger.close();
}

TEST_F(LoggerTest, EnterLogsTheQsoAndTheStatisticsFollow) {
  {
    Session session(LoggerOptions(db_));
    ASSERT_TRUE(session.Prepare(Session::Table::kKeep));
    QPointer<QWidget> statistics = session.Open();
    ASSERT_NE(statistics, nullptr);
    LoggerWindow logger(session.plugin(), session.countries(), session.station(), session.db());
    logger.show();
    auto* call = Child<QLineEdit>(&logger, "callEdit");
    auto* exchange = Child<QLineEdit>(&logger, "exchangeEdit");
    auto* status = Child<QLabel>(&logger, "statusLabel");
    auto* band = Child<QComboBox>(&logger, "bandBox");

    // 14: UA3ABC 10 (oblast MA, DXCC UA1), then the same again: a duplicate, logged all
    // the same; 7: DL2AA 2 (DXCC DL). Total 2 QSOs, 12 points, 1 oblast, 2 DXCC.
    for (const char* typed : {"UA3ABC", "UA3ABC"}) {
      QTest::keyClicks(call, QString::fromLatin1(typed));
      QTest::keyClick(call, Qt::Key_Return);
    }
    EXPECT_EQ(status->text(), QStringLiteral("UA3ABC logged: duplicate"));
    band->setCurrentText(QStringLiteral("7"));
    QTest::keyClicks(call, QStringLiteral("DL2AA"));
    QTest::keyClicks(exchange, QStringLiteral("0042"));
    QTest::keyClick(exchange, Qt::Key_Enter);
    EXPECT_EQ(status->text(), QStringLiteral("DL2AA logged: 2 points"));
    EXPECT_TRUE(call->text().isEmpty());
    EXPECT_TRUE(exchange->text().isEmpty());
    QTest::keyClick(call, Qt::Key_Return);
    EXPECT_EQ(status->text(), QStringLiteral("Enter a call first"));

    EXPECT_EQ(logger.logged(), 3);
    EXPECT_EQ(Rows(db_), 3);
    EXPECT_EQ(Rows(db_, QStringLiteral(" WHERE CallSign = 'DL2AA' AND DigiBand = '7' AND QSOReportRecived = '599 0042'"
                                       " AND DXCCPrefix = 'DL' AND Continent = 'EU' AND MainPrefix = 'DL2'")),
              1);
    EXPECT_EQ(Rows(db_, QStringLiteral(" WHERE CallSign = 'UA3ABC' AND QSOReportRecived = '599 MA'")), 2);
    const std::optional<Figures> figures = ReadFigures(statistics);
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->total.cells, (std::array<std::string, 4>{"2", "12", "1", "2"}));
    EXPECT_EQ(figures->scoreLine, "Score: 12*(1+2)=36");

    // Closing the logger releases the plug-in: the statistics window goes.
    logger.close();
    RunEvents();
    EXPECT_TRUE(statistics.isNull());
  }
  // The next run continues the log: the recount knows the three QSOs.
  Session again(LoggerOptions(db_));
  ASSERT_TRUE(again.Prepare(Session::Table::kKeep));
  QWidget* statistics = again.Open();
  ASSERT_NE(statistics, nullptr);
  LoggerWindow logger(again.plugin(), again.countries(), again.station(), again.db());
  EXPECT_EQ(Child<QListWidget>(&logger, "logList")->count(), 3);
  EXPECT_EQ(ReadFigures(statistics)->scoreLine, "Score: 12*(1+2)=36");
  logger.close();
}

}  // namespace
