// The oblast window's band: chosen with a button, followed from the counted
// QSOs and a recount, kept as CurrentBand from one opening to the next and in
// the stored values, and the window's own opening, closing and placement.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCollator>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/oblast_fixture.h"

namespace rdxc::test {
namespace {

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
}  // namespace rdxc::test
