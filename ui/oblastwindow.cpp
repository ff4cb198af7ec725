#include "oblastwindow.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCollator>
#include <QFrame>
#include <QListView>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <numeric>
#include <vector>

#include "guard.h"
#include "rdxc_names.h"

namespace rdxc {

namespace {

constexpr int kBarHeight = 18;
constexpr int kSplitterHeight = 3;

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// spl1: the sizing bar under the list. Dragging it changes the window's
// height, so the list gets the room.
class BottomSplitter : public QFrame {
 public:
  explicit BottomSplitter(QWidget* parent) : QFrame(parent) {
    setObjectName(QString::fromLatin1(kSplitterName));
    setCursor(Qt::SizeVerCursor);
    setFrameShape(QFrame::NoFrame);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    dragging_ = true;
    pressY_ = event->globalPosition().toPoint().y();
    startHeight_ = window()->height();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return QFrame::mouseMoveEvent(event);
    // The bar and the splitter always keep their room.
    const int height = std::max(kBarHeight + kSplitterHeight,
                                startHeight_ + event->globalPosition().toPoint().y() - pressY_);
    window()->resize(window()->width(), height);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dragging_ = false;
    QFrame::mouseReleaseEvent(event);
  }

 private:
  bool dragging_ = false;
  int pressY_ = 0;
  int startHeight_ = 0;
};

}  // namespace

// The items of the list (LV1): the directory's captions in the order of the
// system locale, letter case significant. The colour and weight of an item
// are worked out each time the view asks for them, so the highlighting
// always matches the oblast keys as they are at that drawing.
class OblastItems : public QAbstractListModel {
 public:
  OblastItems(std::vector<std::string> captions, const OblastKeyList& keys, const std::string& bandText,
               const QWidget& list, QObject* parent)
      : QAbstractListModel(parent), keys_(keys), bandText_(bandText), list_(list) {
    std::vector<QString> shown;
    shown.reserve(captions.size());
    for (const std::string& caption : captions) shown.push_back(Latin1(caption));
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<std::size_t> order(captions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable: equal captions stay in file order, all of them listed.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return collator.compare(shown[a], shown[b]) < 0; });
    captions_.reserve(order.size());
    shown_.reserve(order.size());
    for (std::size_t i : order) {
      captions_.push_back(std::move(captions[i]));
      shown_.push_back(std::move(shown[i]));
    }
    given_.assign(captions_.size(), Look::Unknown);
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount({})) return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
      case Qt::DisplayRole:
        return shown_[row];
      case Qt::ForegroundRole:
      case Qt::FontRole: {
        // LV1CustomDrawItem; no keys at all leaves the list's own look.
        const Look look = LookOf(row);
        given_[row] = look;
        if (look == Look::Own) return {};
        if (role == Qt::ForegroundRole) return look == Look::Red ? QColor(Qt::red) : QColor(Qt::black);
        QFont font = list_.font();
        font.setBold(look == Look::Red);
        return font;
      }
      default:
        return {};
    }
  }

  // Tells the view that every item's colour and weight may have changed.
  void Restyle() {
    if (captions_.empty()) return;
    for (std::size_t row = 0; row < captions_.size(); ++row) given_[row] = LookOf(row);
    Seen();
    emit dataChanged(index(0), index(rowCount({}) - 1), {Qt::ForegroundRole, Qt::FontRole});
  }

  // Tells the view of each item whose look is no longer the one it was last
  // given, so that only those are drawn again.
  void RestyleChanged() {
    // Keys are only ever appended, or all removed after KeysMayReset: with
    // as many keys as before and the same band no look can have changed.
    if (!stale_ && keys_.size() == seenKeys_ && bandText_ == seenBand_) return;
    for (std::size_t row = 0; row < captions_.size(); ++row) {
      const Look look = LookOf(row);
      if (look == given_[row]) continue;
      given_[row] = look;
      const QModelIndex item = index(static_cast<int>(row));
      emit dataChanged(item, item, {Qt::ForegroundRole, Qt::FontRole});
    }
    Seen();
  }

  // The keys are about to be emptied (a recount).
  void KeysMayReset() { stale_ = true; }

  const std::vector<QString>& shown() const { return shown_; }

 private:
  enum class Look : unsigned char { Unknown, Own, Black, Red };

  Look LookOf(std::size_t row) const {
    if (keys_.size() == 0) return Look::Own;
    return Counted(row) ? Look::Red : Look::Black;
  }

  // True iff some oblast key contains band + "|" + caption + "|", so with an
  // empty band text a code counted on any band qualifies.
  bool Counted(std::size_t row) const {
    std::string text;
    text.reserve(bandText_.size() + captions_[row].size() + 2);
    text.append(bandText_).push_back('|');
    text.append(captions_[row]).push_back('|');
    return keys_.AnyKeyContains(text);
  }

  void Seen() {
    seenKeys_ = keys_.size();
    seenBand_ = bandText_;
    stale_ = false;
  }

  const OblastKeyList& keys_;
  const std::string& bandText_;
  const QWidget& list_;
  std::vector<std::string> captions_;
  std::vector<QString> shown_;
  // The look each item was last given, to the view or to anyone asking: an
  // item drawn between a change of the keys and the news of it was drawn as
  // it then stood, and is drawn again if that look does not last.
  mutable std::vector<Look> given_;
  // The keys and the band as of the last restyle.
  std::size_t seenKeys_ = 0;
  std::string seenBand_;
  bool stale_ = true;
};

OblastWindow::OblastWindow(QWidget* owner, Contest& contest, FormStorage& bandStore)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      contest_(contest),
      bandStore_(bandStore),
      placement_(this, QString::fromLatin1(kOblastSection), true) {
  setObjectName(QString::fromLatin1(kOblastWindowName));
  setWindowTitle(QString::fromLatin1(kOblastWindowTitle));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  resize(327, 141);
  move(1020, 164);

  bandBar_ = new QFrame(this);
  bandBar_->setObjectName(QString::fromLatin1(kBandBarName));
  bandBar_->setFrameShape(QFrame::NoFrame);
  bandGroup_ = new QButtonGroup(this);
  bandGroup_->setExclusive(true);
  for (std::size_t k = 0; k < bandButtons_.size(); ++k) {
    auto* button = new QToolButton(bandBar_);
    button->setObjectName(QString::fromLatin1(kBandButtonPrefix) + QString::number(k + 1));
    button->setText(Latin1(kBandNames[k]));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    bandGroup_->addButton(button, static_cast<int>(k) + 1);
    bandButtons_[k] = button;
  }
  bandButtons_[3]->setChecked(true);
  connect(bandGroup_, &QButtonGroup::buttonClicked, this,
          [this](QAbstractButton* button) { Guarded(this, [&] { bandClicked(button); }); });
  bandBar_->installEventFilter(this);

  list_ = new QListView(this);
  list_->setObjectName(QString::fromLatin1(kOblastListName));
  list_->setViewMode(QListView::ListMode);
  list_->setFlow(QListView::TopToBottom);
  list_->setWrapping(true);
  list_->setResizeMode(QListView::Adjust);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list is fixed while the window is open; its items are built once.
  items_ = new OblastItems(OblastCaptions(contest_.directory().lines()), contest_.scoring().OblastKeys(),
                           currentBandText_, *list_, this);
  list_->setModel(items_);
  // One cell size for all, wide enough for the widest caption in bold, so a
  // caption turning bold is never cut short.
  QFont bold = list_->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  int widest = metrics.horizontalAdvance(QLatin1Char('W'));
  for (const QString& caption : items_->shown()) widest = std::max(widest, metrics.horizontalAdvance(caption));
  list_->setGridSize(QSize(widest + 12, std::max(metrics.height(), QFontMetrics(list_->font()).height()) + 2));

  splitter_ = new BottomSplitter(this);
  dockControls();

  placement_.SetErrorHandler([this](const QString& text) { ShowErrorBox(this, text); });
  contest_.AddObserver(this);
}

OblastWindow::~OblastWindow() {
  contest_.RemoveObserver(this);
  placement_.SaveIfUnsaved();
}

void OblastWindow::dockControls() {
  bandBar_->setGeometry(0, 0, width(), kBarHeight);
  splitter_->setGeometry(0, std::max(kBarHeight, height() - kSplitterHeight), width(), kSplitterHeight);
  list_->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight - kSplitterHeight));
}

void OblastWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  dockControls();
}

bool OblastWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bandBar_ && event->type() == QEvent::Resize) layOutBandButtons();
  return QWidget::eventFilter(watched, event);
}

void OblastWindow::layOutBandButtons() {
  if (bandBar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() || bandBar_->width() == 0) return;
  const int n = static_cast<int>(bandButtons_.size());
  if (n == 0) return;
  const int w = bandBar_->width() / n;
  const int h = bandBar_->height() - 1;
  for (int k = 0; k < n; ++k) bandButtons_[k]->setGeometry(k * w, 0, w, h);
  // The last one ends 4 pixels inside the bar. On a bar too narrow for that
  // the width cannot be set, and the button keeps the width of the others.
  const int last = bandBar_->width() - (n - 1) * w - 4;
  if (last >= 0) bandButtons_[n - 1]->resize(last, h);
}

void OblastWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Un-minimising is not an opening.
  if (event->spontaneous()) return;
  Guarded(this, [this] { placement_.Restore(); });
  Guarded(this, [this] { selectStoredBand(); });
}

void OblastWindow::selectStoredBand() {
  // The value is written here only, as 0 to 9; anything else counts as 0.
  bool ok = false;
  const int band = bandStore_.Value(QString::fromLatin1(kCurrentBandKey)).toInt(&ok, 10);
  selectBand(ok ? band : 0);
}

void OblastWindow::selectBand(int n) {
  chooseBand(n);
  // Queued for the next paint: the window only has to be right when the
  // events are processed.
  items_->Restyle();
  list_->viewport()->update();
}

void OblastWindow::bandFollowed(int band) {
  chooseBand(band);
  // After every counted QSO: only the items whose look it changed are drawn.
  items_->RestyleChanged();
}

void OblastWindow::recountStarted() { items_->KeysMayReset(); }

// A QSO that counts nothing on one of the nine bands can still add a key that
// an item looks for.
void OblastWindow::figuresChanged() { items_->RestyleChanged(); }

void OblastWindow::chooseBand(int n) {
  if (n >= 1 && n <= static_cast<int>(bandButtons_.size())) {
    bandButtons_[static_cast<std::size_t>(n) - 1]->setChecked(true);
    currentBandText_ = std::string(kBandNames[static_cast<std::size_t>(n) - 1]);
  }
  bandStore_.SetValue(QString::fromLatin1(kCurrentBandKey), QString::number(n));
}

void OblastWindow::bandClicked(QAbstractButton* button) {
  // The exclusive group has already put it down; a down one stays down.
  button->setChecked(true);
  selectBand(bandGroup_->id(button));
}

void OblastWindow::closeEvent(QCloseEvent* event) {
  Guarded(this, [this] {
    placement_.Save();
    // FormClose: it follows the contest no more and is gone once this event
    // has been handled.
    contest_.RemoveObserver(this);
    emit closed();
  });
  event->accept();
}

}  // namespace rdxc
