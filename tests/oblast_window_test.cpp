// The oblast window as it opens from the statistics window of an open
// contest: the window itself, the layout of its band bar, and its list of
// the directory's oblast codes with those counted on the band highlighted.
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

}  // namespace
}  // namespace rdxc::test
