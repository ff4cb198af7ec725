// What the oblast window tests share: an open contest of the session over a
// real SQLite log on Qt's default connection and a real directory file beside
// this program, its statistics window on the offscreen platform, and how the
// oblast window's items are drawn.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCollator>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "directory.h"
#include "formstorage.h"
#include "rdxc.h"
#include "releasequeue.h"
#include "session.h"
#include "statisticswindow.h"
#include "test_main.h"
#include "oblastwindow.h"

namespace rdxc::test {


// One directory for the whole program: every process of this test writes the
// same bytes, so parallel runs cannot disturb each other. Captions, in file
// order: SP, MA, MOSC, kr, KR, SP, "", "", NS, MO X, AD (the line without "="
// and the blank line give none).
inline const QByteArray kDirectory =
    "UA1A=SP\r\n"
    "UA3A=MA\r\n"
    "UA3B=MOSCOW\r\n"
    "UA6=kr\r\n"
    "UA6A=KR\r\n"
    "UA1B=SP\r\n"
    "UA4A=    X\r\n"
    "UA4B=\r\n"
    "no equals here\r\n"
    "\r\n"
    "UA9=\tNS\t more\r\n"
    "UA0=MO X\r\n"
    "RA=  AD\r\n";

struct QsoRow {
  std::string call, band, report;
};

// The directory beside this program and the log on Qt's default connection,
// in the program's own folder.
class LogAndDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    const QString path = QString::fromStdString(HostDirectoryPath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kDirectory);
    ASSERT_TRUE(file.commit());

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(WorkDir().filePath(QStringLiteral("log.sqlite")));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
  }
  void TearDown() override {
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
  }
};

[[maybe_unused]] inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LogAndDirectory);

inline QSettings Store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, HostProgramName()); }

inline void CreateLog(const std::vector<QsoRow>& rows) {
  QSqlQuery query;
  ASSERT_TRUE(query.exec(QStringLiteral("DROP TABLE IF EXISTS log")));
  ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE log (CallSign TEXT, DigiBand TEXT, QSOMode TEXT,"
                                        " Continent TEXT, QSOReportRecived TEXT, MainPrefix TEXT, DXCCPrefix TEXT)")))
      << query.lastError().text().toStdString();
  for (const QsoRow& row : rows) {
    query.prepare(QStringLiteral("INSERT INTO log VALUES (?, ?, 'CW', 'EU', ?, 'UA1', 'UA')"));
    query.addBindValue(QString::fromStdString(row.call));
    query.addBindValue(QString::fromStdString(row.band));
    query.addBindValue(QString::fromStdString(row.report));
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
  }
}

inline bool ErrorBoxShown() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) return true;
  return false;
}

class DomList : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings store = Store();
    store.clear();
    store.sync();
  }

  void TearDown() override {
    delete main_.data();
    releases_.Flush();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(Oblast(), nullptr);
    open_.reset();
  }

  // Opens the statistics window over a log table holding rows; its showing
  // counts them.
  void OpenMain(const std::vector<QsoRow>& rows = {}) {
    CreateLog(rows);
    std::memset(&record_, 0, sizeof record_);
    WriteSlot(record_.TableName, "log");
    WriteSlot(record_.TitleText, "Test");
    WriteSlot(record_.MyContinent, "EU");
    WriteSlot(record_.MyDXCCPrefix, "DL");
    open_ = std::make_unique<OpenContest>(record_, releases_);
    main_ = open_->statisticsWindow();
    open_->showAndRaise();
    QCoreApplication::processEvents();
    ASSERT_FALSE(ErrorBoxShown()) << "the log was not counted";
  }

  // The operator's press of "RU Oblast".
  void PressOblast() {
    auto* button = main_->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn2"));
    ASSERT_NE(button, nullptr);
    button->click();
    QCoreApplication::processEvents();
  }

  OblastWindow* Open(const std::vector<QsoRow>& rows = {}) {
    OpenMain(rows);
    if (HasFatalFailure()) return nullptr;
    PressOblast();
    EXPECT_NE(Oblast(), nullptr);
    return Oblast();
  }

  // The contest's open oblast window, or null.
  OblastWindow* Oblast() const { return open_ ? open_->oblastWindow() : nullptr; }
  Contest& TheContest() { return open_->contest(); }

  // The host's record, as its latest call passed it, with DigiBand band.
  void SetBand(const char* band) {
    TContestData record = TheContest().record();
    WriteSlot(record.DigiBand, band);
    TheContest().TakeRecord(record);
  }

  // A QSO logged by the host and counted.
  void Count(const QsoRow& qso) { EXPECT_GT(AddQso(qso), 0); }

  // A QSO logged by the host, a duplicate allowed: its points or -1.
  int32_t AddQso(const QsoRow& qso) {
    TContestData current = record_;
    WriteSlot(current.CallSign, qso.call);
    WriteSlot(current.DigiBand, qso.band);
    WriteSlot(current.QSOMode, "CW");
    WriteSlot(current.Continent, "EU");
    WriteSlot(current.QSOReportRecived, qso.report);
    WriteSlot(current.MainPrefix, "UA1");
    WriteSlot(current.DXCCPrefix, "UA");
    TheContest().TakeRecord(current);
    return TheContest().AddQso();
  }

  static QAbstractButton* Button(QWidget* window, int n) {
    return window->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn%1").arg(n));
  }
  // The number of the band button that is down; 0 when none or several are.
  static int DownButton(QWidget* window) {
    int down = 0;
    for (int n = 1; n <= 9; ++n) {
      if (!Button(window, n)->isChecked()) continue;
      if (down != 0) return 0;
      down = n;
    }
    return down;
  }
  QString StoredBand() const { return main_->placement().Value(QStringLiteral("CurrentBand")); }

  ReleaseQueue releases_;
  TContestData record_{};
  std::unique_ptr<OpenContest> open_;
  QPointer<StatisticsWindow> main_;
};

inline QListView* List(QWidget* window) { return window->findChild<QListView*>(QStringLiteral("LV1")); }

inline std::vector<QString> Captions(QWidget* window) {
  const QAbstractItemModel* model = List(window)->model();
  std::vector<QString> captions;
  for (int row = 0; row < model->rowCount(); ++row) captions.push_back(model->index(row, 0).data().toString());
  return captions;
}

// How one item is drawn: red and bold, black and regular, or left to the list.
enum class Look { Own, Black, Red, Mixed };

inline Look LookOf(QWidget* window, int row) {
  const QModelIndex index = List(window)->model()->index(row, 0);
  const QVariant colour = index.data(Qt::ForegroundRole);
  const QVariant font = index.data(Qt::FontRole);
  if (!colour.isValid() && !font.isValid()) return Look::Own;
  if (!colour.isValid() || !font.isValid()) return Look::Mixed;
  const bool bold = font.value<QFont>().bold();
  if (colour.value<QColor>() == QColor(Qt::red) && bold) return Look::Red;
  if (colour.value<QColor>() == QColor(Qt::black) && !bold) return Look::Black;
  return Look::Mixed;
}

// The captions drawn red and bold, in list order.
inline std::vector<QString> RedCaptions(QWidget* window) {
  std::vector<QString> red;
  const std::vector<QString> captions = Captions(window);
  for (int row = 0; row < static_cast<int>(captions.size()); ++row) {
    const Look look = LookOf(window, row);
    EXPECT_NE(look, Look::Mixed) << captions[row].toStdString();
    if (look == Look::Red) red.push_back(captions[row]);
  }
  return red;
}

inline std::vector<QString> Texts(std::initializer_list<const char*> texts) {
  std::vector<QString> list;
  for (const char* text : texts) list.push_back(QString::fromLatin1(text));
  return list;
}

}  // namespace rdxc::test
