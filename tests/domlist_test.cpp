// The oblast window, driven in-process through the statistics window that owns
// it: real widgets on the offscreen platform, a real SQLite log on Qt's
// default connection, and a real directory file beside this program.
#include "oblastwindow.h"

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
#include "support/test_main.h"

namespace rdxc {
namespace {

// One directory for the whole program: every process of this test writes the
// same bytes, so parallel runs cannot disturb each other. Captions, in file
// order: SP, MA, MOSC, kr, KR, SP, "", "", NS, MO X, AD (the line without "="
// and the blank line give none).
const QByteArray kDirectory =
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
    db.setDatabaseName(test::WorkDir().filePath(QStringLiteral("log.sqlite")));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
  }
  void TearDown() override {
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
  }
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LogAndDirectory);

QSettings Store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, HostProgramName()); }

void CreateLog(const std::vector<QsoRow>& rows) {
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

bool ErrorBoxShown() {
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
  void Count(const QsoRow& qso) {
    TContestData current = record_;
    WriteSlot(current.CallSign, qso.call);
    WriteSlot(current.DigiBand, qso.band);
    WriteSlot(current.QSOMode, "CW");
    WriteSlot(current.Continent, "EU");
    WriteSlot(current.QSOReportRecived, qso.report);
    WriteSlot(current.MainPrefix, "UA1");
    WriteSlot(current.DXCCPrefix, "UA");
    TheContest().TakeRecord(current);
    EXPECT_GT(TheContest().AddQso(), 0);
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

QListView* List(QWidget* window) { return window->findChild<QListView*>(QStringLiteral("LV1")); }

std::vector<QString> Captions(QWidget* window) {
  const QAbstractItemModel* model = List(window)->model();
  std::vector<QString> captions;
  for (int row = 0; row < model->rowCount(); ++row) captions.push_back(model->index(row, 0).data().toString());
  return captions;
}

// How one item is drawn: red and bold, black and regular, or left to the list.
enum class Look { Own, Black, Red, Mixed };

Look LookOf(QWidget* window, int row) {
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
std::vector<QString> RedCaptions(QWidget* window) {
  std::vector<QString> red;
  const std::vector<QString> captions = Captions(window);
  for (int row = 0; row < static_cast<int>(captions.size()); ++row) {
    const Look look = LookOf(window, row);
    EXPECT_NE(look, Look::Mixed) << captions[row].toStdString();
    if (look == Look::Red) red.push_back(captions[row]);
  }
  return red;
}

std::vector<QString> Texts(std::initializer_list<const char*> texts) {
  std::vector<QString> list;
  for (const char* text : texts) list.push_back(QString::fromLatin1(text));
  return list;
}

// --- The window itself --------------------------------------------------------

TEST_F(DomList, OpensAsASmallAlwaysOnTopWindowWithTheBandBar) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->objectName(), QStringLiteral("fmDomList"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("RU Oblast"));
  EXPECT_EQ(window->parent(), main_.data()) << "owned by the statistics window";
  EXPECT_TRUE(window->isVisible());
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(window->isWindow());
  for (Qt::WindowType wanted : {Qt::WindowStaysOnTopHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowCloseButtonHint})
    EXPECT_TRUE(flags.testFlag(wanted)) << wanted;
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window->size(), QSize(327, 141)) << "nothing stored yet";
  EXPECT_LT(window->minimumWidth(), 10) << "resizable";
  EXPECT_GT(window->maximumHeight(), 1000) << "resizable";
  EXPECT_EQ(window->font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(window->font().pointSize(), 8);

  auto* bar = window->findChild<QWidget*>(QStringLiteral("Panel2"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 327, 18));
  QButtonGroup* group = Button(window, 1)->group();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->exclusive());
  for (int n = 1; n <= 9; ++n) {
    QAbstractButton* button = Button(window, n);
    ASSERT_NE(button, nullptr) << n;
    EXPECT_EQ(button->parentWidget(), bar);
    EXPECT_EQ(button->text().toStdString(), kBandNames[n - 1]);
    EXPECT_TRUE(button->isCheckable());
    EXPECT_EQ(button->group(), group);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    // First layout at the first showing: 327 / 9 = 36, the last 327 - 288 - 4.
    EXPECT_EQ(button->geometry(), QRect((n - 1) * 36, 0, n == 9 ? 35 : 36, 17)) << n;
  }

  QListView* list = List(window);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->viewMode(), QListView::ListMode);
  EXPECT_EQ(list->flow(), QListView::TopToBottom);
  EXPECT_TRUE(list->isWrapping());
  EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(list->geometry(), QRect(0, 18, 327, 141 - 18 - 3));

  auto* splitter = window->findChild<QWidget*>(QStringLiteral("spl1"));
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->geometry(), QRect(0, 138, 327, 3));
  EXPECT_EQ(splitter->cursor().shape(), Qt::SizeVerCursor);
}

TEST_F(DomList, StartsWithTenDownAndNoBand) {
  OpenMain();
  ASSERT_FALSE(HasFatalFailure());
  // Created but not shown: the state before any band has been selected.
  OblastWindow window(main_, TheContest(), main_->placement());
  EXPECT_EQ(DownButton(&window), 4);
  EXPECT_EQ(window.currentBandText(), "");
  EXPECT_FALSE(window.isVisible());
}

// --- Laying out the band bar --------------------------------------------------

struct BarCase {
  const char* name;
  int width;
  int each;  // width of buttons 1 to 8
  int last;  // width of button 9
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }


class BarLayout : public DomList, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarLayout, SplitsTheBarIntoNineButtons) {
  const BarCase& c = GetParam();
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  window->resize(c.width, 141);
  auto* bar = window->findChild<QWidget*>(QStringLiteral("Panel2"));
  ASSERT_EQ(bar->size(), QSize(c.width, 18)) << "the bar spans the window";
  for (int n = 1; n <= 8; ++n)
    EXPECT_EQ(Button(window, n)->geometry(), QRect((n - 1) * c.each, 0, c.each, 17)) << "button " << n;
  EXPECT_EQ(Button(window, 9)->geometry(), QRect(8 * c.each, 0, c.last, 17));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, BarLayout,
    ::testing::Values(BarCase{"Default327", 327, 36, 35}, BarCase{"Narrow100", 100, 11, 8},
                      BarCase{"Even400", 400, 44, 44}, BarCase{"LastWider500", 500, 55, 56},
                      BarCase{"LastZero12", 12, 1, 0},
                      // 9 - 8 - 4 is no width: the last keeps the width of the others.
                      BarCase{"TooNarrow9", 9, 1, 1}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST_F(DomList, ABarOfNoWidthMovesNoButton) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  auto* bar = window->findChild<QWidget*>(QStringLiteral("Panel2"));
  std::vector<QRect> before;
  for (int n = 1; n <= 9; ++n) before.push_back(Button(window, n)->geometry());
  bar->resize(0, 30);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(Button(window, n)->geometry(), before[n - 1]) << n;
  bar->resize(90, 30);
  EXPECT_EQ(Button(window, 2)->geometry(), QRect(10, 0, 10, 29)) << "the height follows the bar";
}

TEST_F(DomList, DraggingTheSplitterResizesTheWindow) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  auto* splitter = window->findChild<QWidget*>(QStringLiteral("spl1"));
  const int height = window->height();
  const QPointF local(50, 1);
  const QPointF global = splitter->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(splitter, &press);
  QMouseEvent move(QEvent::MouseMove, local, global + QPointF(0, 40), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(splitter, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global + QPointF(0, 40), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(splitter, &release);
  EXPECT_EQ(window->height(), height + 40);
  EXPECT_EQ(List(window)->height(), height + 40 - 21);
  EXPECT_EQ(splitter->y(), height + 40 - 3);
}

// --- The list -----------------------------------------------------------------

TEST_F(DomList, ListsEveryCaptionOfTheDirectorySorted) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  std::vector<QString> captions = Captions(window);

  // Every line with "=" gives one item, duplicates and empty captions too.
  std::vector<QString> all = captions;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, Texts({"", "", "AD", "KR", "MA", "MO X", "MOSC", "NS", "SP", "SP", "kr"}));

  // The order is the system locale's, with letter case significant.
  QCollator collator(QLocale::system());
  collator.setCaseSensitivity(Qt::CaseSensitive);
  for (std::size_t i = 1; i < captions.size(); ++i)
    EXPECT_LE(collator.compare(captions[i - 1], captions[i]), 0)
        << captions[i - 1].toStdString() << " before " << captions[i].toStdString();
  // Whatever the locale, these stand in this order.
  std::vector<QString> upper;
  std::copy_if(captions.begin(), captions.end(), std::back_inserter(upper),
               [](const QString& caption) { return caption != QStringLiteral("kr"); });
  EXPECT_EQ(upper, Texts({"", "", "AD", "KR", "MA", "MO X", "MOSC", "NS", "SP", "SP"}));

  // Laid out top to bottom, in more than one column when the list is short.
  QListView* list = List(window);
  const QRect first = list->visualRect(list->model()->index(0, 0));
  const QRect second = list->visualRect(list->model()->index(1, 0));
  EXPECT_EQ(second.left(), first.left());
  EXPECT_GT(second.top(), first.top());
  window->resize(327, 21 + 2 * first.height());
  QCoreApplication::processEvents();
  const QRect third = list->visualRect(list->model()->index(2, 0));
  EXPECT_GT(third.left(), first.left()) << "the third item wraps into the next column";
}

TEST_F(DomList, ItemsTakeTheListsOwnLookWhileNothingIsCounted) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(TheContest().scoring().OblastKeys().size(), 0u);
  for (int row = 0; row < static_cast<int>(Captions(window).size()); ++row)
    EXPECT_EQ(LookOf(window, row), Look::Own) << row;
}

TEST_F(DomList, HighlightsTheOblastsCountedOnTheSelectedBand) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);

  Count({"UA1AA", "14", "599 SP"});
  EXPECT_EQ(DownButton(window), 5) << "follows the counted QSO";
  EXPECT_EQ(window->currentBandText(), "14");
  EXPECT_EQ(RedCaptions(window), Texts({"SP", "SP"})) << "both lines with the code";

  Count({"UA3AA", "7", "599 ma"});
  EXPECT_EQ(DownButton(window), 3);
  EXPECT_EQ(RedCaptions(window), Texts({"MA"})) << "SP was counted on 14 only";

  Button(window, 5)->click();
  EXPECT_EQ(RedCaptions(window), Texts({"SP", "SP"}));
  const std::vector<QString> captions = Captions(window);
  for (int row = 0; row < static_cast<int>(captions.size()); ++row)
    if (captions[row] != QStringLiteral("SP")) {
      EXPECT_EQ(LookOf(window, row), Look::Black) << row;
    }

  // A code in another case, or with more after it, is not the counted one.
  Count({"UA6AA", "14", "599 KR"});
  Count({"UA3BB", "14", "599 MO"});
  EXPECT_EQ(RedCaptions(window), Texts({"KR", "SP", "SP"}));
}

TEST_F(DomList, WithoutABandAnOblastCountedOnAnyBandIsRed) {
  // First opening: nothing stored, so "10" is down and no band is selected.
  OblastWindow* window = Open({{"UA1AA", "14", "599 SP"}, {"UA3AA", "7", "599 MA"}, {"UA9AA", "21", "599 001"}});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(DownButton(window), 4);
  EXPECT_EQ(window->currentBandText(), "");
  EXPECT_EQ(StoredBand(), QStringLiteral("0"));
  EXPECT_EQ(RedCaptions(window), Texts({"MA", "SP", "SP"}));
}

TEST_F(DomList, DrawsTheHighlightedItemsInRed) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  const auto redPixels = [&] {
    const QImage image = List(window)->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80) ++red;
      }
    return red;
  };
  Count({"UA1AA", "14", "599 SP"});
  EXPECT_GT(redPixels(), 0);
  Button(window, 9)->click();
  EXPECT_EQ(redPixels(), 0) << "nothing counted on 28";
}

TEST_F(DomList, SelectingABandRestylesEveryItem) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  QSignalSpy changed(List(window)->model(), &QAbstractItemModel::dataChanged);
  window->selectBand(3);
  ASSERT_EQ(changed.count(), 1);
  const QList<QVariant> signal = changed.takeFirst();
  EXPECT_EQ(signal[0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(signal[1].value<QModelIndex>().row(), static_cast<int>(Captions(window).size()) - 1);
  const QList<int> roles = signal[2].value<QList<int>>();
  EXPECT_TRUE(roles.contains(Qt::ForegroundRole));
  EXPECT_TRUE(roles.contains(Qt::FontRole));

  window->selectBand(0);
  EXPECT_EQ(changed.count(), 1) << "also when no button changes";
}

// --- Choosing the band --------------------------------------------------------

TEST_F(DomList, ABandButtonSelectsItsBand) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Button(window, 6)->click();
  EXPECT_EQ(DownButton(window), 6);
  EXPECT_EQ(window->currentBandText(), "18");
  EXPECT_EQ(StoredBand(), QStringLiteral("6"));

  // A click on the one that is down keeps it down and selects its band again.
  main_->placement().SetValue(QStringLiteral("CurrentBand"), QStringLiteral("x"));
  Button(window, 6)->click();
  EXPECT_EQ(DownButton(window), 6);
  EXPECT_EQ(window->currentBandText(), "18");
  EXPECT_EQ(StoredBand(), QStringLiteral("6"));

  Button(window, 1)->click();
  EXPECT_EQ(DownButton(window), 1);
  EXPECT_EQ(window->currentBandText(), "1.8");
  EXPECT_EQ(StoredBand(), QStringLiteral("1"));
}

TEST_F(DomList, ANumberOutsideTheBarChangesNoButton) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  window->selectBand(8);
  for (int n : {0, 10, -1}) {
    window->selectBand(n);
    EXPECT_EQ(DownButton(window), 8) << n;
    EXPECT_EQ(window->currentBandText(), "24") << n;
    EXPECT_EQ(StoredBand(), QString::number(n)) << "stored all the same";
  }
}

struct QsoBandCase {
  const char* name;
  const char* band;
  int button;        // 0: the window stays on 3.5
  const char* text;
};
void PrintTo(const QsoBandCase& c, std::ostream* os) { *os << c.name; }


class QsoBand : public DomList, public ::testing::WithParamInterface<QsoBandCase> {};

TEST_P(QsoBand, TheWindowFollowsTheBandOfTheQso) {
  const QsoBandCase& c = GetParam();
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Button(window, 2)->click();
  SetBand(c.band);
  TheContest().FollowRecordBand();
  const int button = c.button == 0 ? 2 : c.button;
  EXPECT_EQ(DownButton(window), button);
  EXPECT_EQ(window->currentBandText(), c.button == 0 ? "3.5" : c.text);
  EXPECT_EQ(StoredBand(), QString::number(button));
}

INSTANTIATE_TEST_SUITE_P(
    Bands, QsoBand,
    ::testing::Values(QsoBandCase{"Padded14", " 14 ", 5, "14"}, QsoBandCase{"Tabbed28", "\t28\r\n", 9, "28"},
                      QsoBandCase{"Band1_8", "1.8", 1, "1.8"}, QsoBandCase{"Metres20", "20", 0, ""},
                      QsoBandCase{"Metres160", "160", 0, ""}, QsoBandCase{"Empty", "", 0, ""},
                      QsoBandCase{"Blank", "   ", 0, ""}, QsoBandCase{"Comma3_5", "3,5", 0, ""}),
    [](const ::testing::TestParamInfo<QsoBandCase>& info) { return std::string(info.param.name); });

TEST_F(DomList, ARecountEndsOnTheBandOfTheLastCountedRow) {
  // In call-sign order RA1AA (7), RZ3B (21), UA1ZZ (14), UZ9 (20, no button).
  OblastWindow* window = Open(
      {{"UA1ZZ", "14", "599 SP"}, {"RA1AA", "7", "599 MA"}, {"UZ9ZZ", "20", "599 NS"}, {"RZ3B", "21", "599 AD"}});
  ASSERT_NE(window, nullptr);
  Button(window, 3)->click();
  EXPECT_EQ(RedCaptions(window), Texts({"MA"}));

  SetBand("28");
  main_->recount();
  EXPECT_EQ(DownButton(window), 5);
  EXPECT_EQ(window->currentBandText(), "14");
  EXPECT_EQ(StoredBand(), QStringLiteral("5"));
  EXPECT_EQ(RedCaptions(window), Texts({"SP", "SP"}));
  EXPECT_EQ(ReadSlot(TheContest().record().DigiBand), "28") << "the band put back does not move the window";
}

// --- Opening and closing ------------------------------------------------------

TEST_F(DomList, ReopeningSelectsTheLastBandFromMemory) {
  QPointer<OblastWindow> first = Open();
  ASSERT_FALSE(first.isNull());
  Button(first, 7)->click();
  first->close();
  EXPECT_EQ(Oblast(), nullptr) << "cleared at the close";
  EXPECT_FALSE(first->isVisible()) << "hidden at once";
  QCoreApplication::processEvents();
  EXPECT_TRUE(first.isNull()) << "destroyed once the close was handled";

  PressOblast();
  OblastWindow* second = Oblast();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(DownButton(second), 7);
  EXPECT_EQ(second->currentBandText(), "21");
  EXPECT_FALSE(Store().contains(QStringLiteral("TfmMainForm/CurrentBand")))
      << "the band is kept in memory until the statistics window saves";
}

TEST_F(DomList, AShowingWithNothingStoredForgetsTheBandInMemory) {
  QPointer<OblastWindow> first = Open();
  ASSERT_FALSE(first.isNull());
  Button(first, 6)->click();
  ASSERT_EQ(StoredBand(), QStringLiteral("6"));
  first->close();
  QCoreApplication::processEvents();
  ASSERT_FALSE(Store().contains(QStringLiteral("TfmMainForm/CurrentBand")));

  // Every showing restores the stored values; with none stored the band is 0.
  main_->hide();
  main_->showAndRaise();
  QCoreApplication::processEvents();
  EXPECT_EQ(StoredBand(), QStringLiteral("0"));
  PressOblast();
  ASSERT_NE(Oblast(), nullptr);
  EXPECT_EQ(DownButton(Oblast()), 4);
  EXPECT_EQ(Oblast()->currentBandText(), "");
}

TEST_F(DomList, ASecondPressLeavesTheOpenWindowAsItIs) {
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Button(window, 8)->click();
  main_->placement().SetValue(QStringLiteral("CurrentBand"), QStringLiteral("2"));
  PressOblast();
  EXPECT_EQ(Oblast(), window);
  EXPECT_EQ(main_->findChildren<OblastWindow*>().size(), 1);
  EXPECT_EQ(DownButton(window), 8) << "not shown again";

  window->showMinimized();
  QCoreApplication::processEvents();
  PressOblast();
  EXPECT_EQ(Oblast(), window);
  EXPECT_EQ(main_->findChildren<OblastWindow*>().size(), 1);
  EXPECT_TRUE(window->isMinimized()) << "not brought forward";
  EXPECT_EQ(DownButton(window), 8);
}

struct StoredBandCase {
  const char* name;
  const char* stored;
  int button;
  const char* text;
  const char* storedAfter;
};
void PrintTo(const StoredBandCase& c, std::ostream* os) { *os << c.name; }


class StoredCurrentBand : public DomList, public ::testing::WithParamInterface<StoredBandCase> {};

TEST_P(StoredCurrentBand, OpensOnTheStoredBand) {
  const StoredBandCase& c = GetParam();
  {
    QSettings store = Store();
    store.setValue(QStringLiteral("TfmMainForm/CurrentBand"), QString::fromLatin1(c.stored));
  }
  OblastWindow* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(DownButton(window), c.button);
  EXPECT_EQ(window->currentBandText(), c.text);
  EXPECT_EQ(StoredBand(), QString::fromLatin1(c.storedAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredCurrentBand,
    ::testing::Values(StoredBandCase{"Decimal", "6", 6, "18", "6"}, StoredBandCase{"Zero", "0", 4, "", "0"},
                      StoredBandCase{"OutOfRange", "12", 4, "", "12"}, StoredBandCase{"Letters", "abc", 4, "", "0"},
                      StoredBandCase{"Fraction", "3.5", 4, "", "0"}, StoredBandCase{"TrailingJunk", "7x", 4, "", "0"},
                      StoredBandCase{"Empty", "", 4, "", "0"}, StoredBandCase{"Hex", "0x5", 4, "", "0"}),
    [](const ::testing::TestParamInfo<StoredBandCase>& info) { return std::string(info.param.name); });

TEST_F(DomList, KeepsItsPlacementInItsOwnGroup) {
  QPointer<OblastWindow> window = Open();
  ASSERT_FALSE(window.isNull());
  window->move(120, 90);
  window->resize(400, 250);
  const QPoint at = window->pos();
  window->close();
  {
    QSettings store = Store();
    EXPECT_EQ(store.value(QStringLiteral("TfmDomList/Left")).toString(), QString::number(at.x()));
    EXPECT_EQ(store.value(QStringLiteral("TfmDomList/Top")).toString(), QString::number(at.y()));
    EXPECT_EQ(store.value(QStringLiteral("TfmDomList/Width")).toString(), QStringLiteral("400"));
    EXPECT_EQ(store.value(QStringLiteral("TfmDomList/Height")).toString(), QStringLiteral("250"));
    EXPECT_FALSE(store.contains(QStringLiteral("TfmDomList/CurrentBand"))) << "the band is the owner's value";
  }
  QCoreApplication::processEvents();
  ASSERT_TRUE(window.isNull());

  PressOblast();
  ASSERT_NE(Oblast(), nullptr);
  EXPECT_EQ(Oblast()->pos(), at);
  EXPECT_EQ(Oblast()->size(), QSize(400, 250));
  EXPECT_EQ(Oblast()->findChild<QWidget*>(QStringLiteral("Panel2"))->width(), 400);
}

TEST_F(DomList, EndsWithItsOwnerAndSavesItsPlacement) {
  QPointer<OblastWindow> window = Open();
  ASSERT_FALSE(window.isNull());
  window->resize(350, 160);
  delete main_.data();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Oblast(), nullptr);
  EXPECT_EQ(Store().value(QStringLiteral("TfmDomList/Width")).toString(), QStringLiteral("350"));
}

}  // namespace
}  // namespace rdxc
