#include "domlist.h"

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

#include "lifetime.h"
#include "mainform.h"

namespace rdxc {

namespace {

constexpr int kBarHeight = 18;
constexpr int kSplitterHeight = 3;
const QString kCurrentBand = QStringLiteral("CurrentBand");

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// spl1: the sizing bar under the list. Dragging it changes the window's
// height, so the list gets the room.
class BottomSplitter : public QFrame {
 public:
  explicit BottomSplitter(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("spl1"));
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

// The items of LV1: the directory's captions in the order of the system
// locale, letter case significant. The colour and weight of an item are
// worked out each time the view asks for them, so the highlighting always
// matches the oblast keys as they are at that drawing.
class DomListItems : public QAbstractListModel {
 public:
  DomListItems(std::vector<std::string> captions, const OblastKeyList& keys, const std::string& bandText,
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
        // LV1CustomDrawItem; no keys at all leaves the list's own look.
        if (keys_.size() == 0) return {};
        return Counted(row) ? QColor(Qt::red) : QColor(Qt::black);
      case Qt::FontRole: {
        if (keys_.size() == 0) return {};
        QFont font = list_.font();
        font.setBold(Counted(row));
        return font;
      }
      default:
        return {};
    }
  }

  // Tells the view that every item's colour and weight may have changed.
  void Restyle() {
    if (captions_.empty()) return;
    emit dataChanged(index(0), index(rowCount({}) - 1), {Qt::ForegroundRole, Qt::FontRole});
  }

  const std::vector<QString>& shown() const { return shown_; }

 private:
  // True iff some oblast key contains band + "|" + caption + "|", so with an
  // empty band text a code counted on any band qualifies.
  bool Counted(std::size_t row) const {
    std::string text;
    text.reserve(bandText_.size() + captions_[row].size() + 2);
    text.append(bandText_).push_back('|');
    text.append(captions_[row]).push_back('|');
    return keys_.AnyKeyContains(text);
  }

  const OblastKeyList& keys_;
  const std::string& bandText_;
  const QWidget& list_;
  std::vector<std::string> captions_;
  std::vector<QString> shown_;
};

TfmDomList::TfmDomList(TfmMainForm* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      owner_(owner),
      formStorage1_(this, QStringLiteral("TfmDomList"), true) {
  setObjectName(QStringLiteral("fmDomList"));
  setWindowTitle(QStringLiteral("RU Oblast"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  resize(327, 141);
  move(1020, 164);

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFrameShape(QFrame::NoFrame);
  bandGroup_ = new QButtonGroup(this);
  bandGroup_->setExclusive(true);
  for (std::size_t k = 0; k < bandButtons_.size(); ++k) {
    auto* button = new QToolButton(Panel2);
    button->setObjectName(QStringLiteral("RzBitBtn%1").arg(k + 1));
    button->setText(Latin1(kBandNames[k]));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    bandGroup_->addButton(button, static_cast<int>(k) + 1);
    bandButtons_[k] = button;
  }
  bandButtons_[3]->setChecked(true);
  connect(bandGroup_, &QButtonGroup::buttonClicked, this,
          [this](QAbstractButton* button) { Guarded(this, [&] { RzBitBtn1Click(button); }); });
  Panel2->installEventFilter(this);

  LV1 = new QListView(this);
  LV1->setObjectName(QStringLiteral("LV1"));
  LV1->setViewMode(QListView::ListMode);
  LV1->setFlow(QListView::TopToBottom);
  LV1->setWrapping(true);
  LV1->setResizeMode(QListView::Adjust);
  LV1->setFrameShape(QFrame::NoFrame);
  LV1->setFocusPolicy(Qt::NoFocus);
  LV1->setSelectionMode(QAbstractItemView::NoSelection);
  LV1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list is fixed while the window is open; its items are built once.
  items_ = new DomListItems(OblastCaptions(owner_->directory().lines()), owner_->scoring().OblastKeys(),
                            currentBandText_, *LV1, this);
  LV1->setModel(items_);
  // One cell size for all, wide enough for the widest caption in bold, so a
  // caption turning bold is never cut short.
  QFont bold = LV1->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  int widest = metrics.horizontalAdvance(QLatin1Char('W'));
  for (const QString& caption : items_->shown()) widest = std::max(widest, metrics.horizontalAdvance(caption));
  LV1->setGridSize(QSize(widest + 12, std::max(metrics.height(), QFontMetrics(LV1->font()).height()) + 2));

  spl1 = new BottomSplitter(this);
  DockControls();

  formStorage1_.SetErrorHandler([this](const QString& text) { ShowErrorBox(this, text); });
}

TfmDomList::~TfmDomList() { formStorage1_.SaveIfUnsaved(); }

void TfmDomList::DockControls() {
  Panel2->setGeometry(0, 0, width(), kBarHeight);
  spl1->setGeometry(0, std::max(kBarHeight, height() - kSplitterHeight), width(), kSplitterHeight);
  LV1->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight - kSplitterHeight));
}

void TfmDomList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  DockControls();
}

bool TfmDomList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel2 && event->type() == QEvent::Resize) Panel2Resize();
  return QWidget::eventFilter(watched, event);
}

void TfmDomList::Panel2Resize() {
  if (Panel2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() || Panel2->width() == 0) return;
  const int n = static_cast<int>(bandButtons_.size());
  if (n == 0) return;
  const int w = Panel2->width() / n;
  const int h = Panel2->height() - 1;
  for (int k = 0; k < n; ++k) bandButtons_[k]->setGeometry(k * w, 0, w, h);
  // The last one ends 4 pixels inside the bar. On a bar too narrow for that
  // the width cannot be set, and the button keeps the width of the others.
  const int last = Panel2->width() - (n - 1) * w - 4;
  if (last >= 0) bandButtons_[n - 1]->resize(last, h);
}

void TfmDomList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Un-minimising is not an opening.
  if (event->spontaneous()) return;
  Guarded(this, [this] { formStorage1_.Restore(); });
  Guarded(this, [this] { FormShow(); });
}

void TfmDomList::FormShow() {
  // The value is written here only, as 0 to 9; anything else counts as 0.
  bool ok = false;
  const int band = owner_->FormStorage1().Value(kCurrentBand).toInt(&ok, 10);
  SelectBand(ok ? band : 0);
}

void TfmDomList::SelectBand(int n) {
  if (n >= 1 && n <= static_cast<int>(bandButtons_.size())) {
    bandButtons_[static_cast<std::size_t>(n) - 1]->setChecked(true);
    currentBandText_ = std::string(kBandNames[static_cast<std::size_t>(n) - 1]);
  }
  // Queued for the next paint: during a recount this runs once per counted
  // QSO, and the window only has to be right when the events are processed.
  items_->Restyle();
  LV1->viewport()->update();
  owner_->FormStorage1().SetValue(kCurrentBand, QString::number(n));
}

void TfmDomList::RzBitBtn1Click(QAbstractButton* button) {
  // The exclusive group has already put it down; a down one stays down.
  button->setChecked(true);
  SelectBand(bandGroup_->id(button));
}

void TfmDomList::closeEvent(QCloseEvent* event) {
  Guarded(this, [this] {
    formStorage1_.Save();
    // FormClose: gone once this event has been handled.
    if (OblastWindow.data() == this) OblastWindow = nullptr;
    ReleaseLater(this);
  });
  event->accept();
}

}  // namespace rdxc
