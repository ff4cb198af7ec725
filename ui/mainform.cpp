#include "mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include "domlist.h"
#include "icons.h"
#include "lifetime.h"
#include "records.h"
#include "text.h"

namespace rdxc {

namespace {

constexpr int kGridColumns = 5;
constexpr int kGridRows = 8;
const QColor kGridColour(253, 255, 206);
const QColor kButtonColour(157, 157, 157);
const QColor kPanelColour(192, 192, 192);

// StringGrid1DrawCell: fill with the colour the grid chose for the cell, then
// set the text centred horizontally at the cell's top.
class StringGrid1DrawCell : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(rect, selected ? option.palette.brush(QPalette::Active, QPalette::Highlight)
                                     : QBrush(kGridColour));
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                             : option.palette.color(QPalette::Active, QPalette::WindowText));
    const QFontMetrics metrics(option.font);
    const int x = rect.left() + (rect.width()) / 2 - metrics.horizontalAdvance(text) / 2;
    painter->drawText(QPoint(x, rect.top() + metrics.ascent()), text);
  }
};

// The record is copied before anything reads it; the query binds to the
// connection that the copy names.
uint32_t TakeRecord(const TContestData& data) {
  CopyRecord(CurrentQso(), data);
  return CurrentQso().Connection;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QIcon& icon,
                        const QRect& geometry) {
  auto* button = new QPushButton(icon, caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  button->setIconSize(QSize(16, 16));
  button->setAutoDefault(false);
  // Raised grey face, lighter while the pointer is over it.
  button->setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; border: 1px solid rgb(96,96,96); }"
                     "QPushButton:hover { background-color: rgb(200,200,200); }"
                     "QPushButton:pressed { background-color: rgb(128,128,128); }")
          .arg(kButtonColour.name()));
  return button;
}

// While a recount counts its rows, the oblast window follows their bands
// once, after the last row, instead of once per row: nothing processes events
// in between, so nothing could tell the difference, and each selection costs
// the list a restyle. Only the rows' loop is covered, not the event
// processing before it, where the host may log QSOs of its own.
class DeferredBand {
 public:
  explicit DeferredBand(const TfmMainForm* form) : form_(form), outer_(active_) {}
  ~DeferredBand() {
    try {
      Finish();
    } catch (...) {
      // The recount's own failure is the one to show.
    }
  }
  DeferredBand(const DeferredBand&) = delete;
  DeferredBand& operator=(const DeferredBand&) = delete;

  // The rows come next.
  void Start() { active_ = this; }
  // Events are processed next (or the rows are done).
  void Stop() {
    if (active_ == this) active_ = outer_;
  }
  // Stops and selects the band of the last counted row that had one.
  void Finish() {
    Stop();
    const int band = band_;
    band_ = 0;
    if (band != 0 && !OblastWindow.isNull()) OblastWindow->SelectBand(band);
  }
  // The deferral of form's rows now running, or null.
  static DeferredBand* For(const TfmMainForm* form) { return active_ && active_->form_ == form ? active_ : nullptr; }
  void Note(int band) { band_ = band; }

 private:
  static inline DeferredBand* active_ = nullptr;
  const TfmMainForm* form_;
  DeferredBand* outer_;
  int band_ = 0;
};

}  // namespace

TfmMainForm::TfmMainForm(const TContestData& data, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      scoring_(CurrentQso()),
      LogQuery_(TakeRecord(data)),
      directory_(LoadDirectoryLines(HostDirectoryPath())),
      formStorage1_(this, QStringLiteral("TfmMainForm"), false) {
  setObjectName(QStringLiteral("fmMainForm"));
  const std::string_view title = ReadSlot(CurrentQso().TitleText);
  setWindowTitle(QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size())) +
                 QStringLiteral(" in Russian DX Contest"));
  setFixedSize(328, 193);
  move(1010, 173);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  setAutoFillBackground(true);

  RecalcStatistic = new QAction(QStringLiteral("Recalc Statistic"), this);
  RecalcStatistic->setObjectName(QStringLiteral("RecalcStatistic"));
  connect(RecalcStatistic, &QAction::triggered, this, [this] { Guarded(this, [this] { RecalcStatisticExecute(); }); });

  StringGrid1 = new QTableWidget(kGridRows, kGridColumns, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setGeometry(0, 0, 328, 149);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
  StringGrid1->verticalHeader()->setMinimumSectionSize(1);
  for (int column = 0; column < kGridColumns; ++column) StringGrid1->setColumnWidth(column, 64);
  for (int row = 0; row < kGridRows; ++row) StringGrid1->setRowHeight(row, 17);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setFrameShape(QFrame::NoFrame);
  StringGrid1->setShowGrid(true);
  StringGrid1->setItemDelegate(new StringGrid1DrawCell(StringGrid1));
  QPalette gridPalette = StringGrid1->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    gridPalette.setColor(group, QPalette::Base, kGridColour);
  StringGrid1->setPalette(gridPalette);
  for (int row = 0; row < kGridRows; ++row)
    for (int column = 0; column < kGridColumns; ++column) StringGrid1->setItem(row, column, new QTableWidgetItem);
  StringGrid1->setEnabled(false);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 149, 328, 44);
  Panel1->setFrameShape(QFrame::NoFrame);
  Panel1->setAutoFillBackground(true);
  QPalette panelPalette = Panel1->palette();
  panelPalette.setColor(QPalette::Window, kPanelColour);
  Panel1->setPalette(panelPalette);

  Label1 = new QLabel(Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(8, 0);
  QFont labelFont(QStringLiteral("Courier"));
  labelFont.setPixelSize(13);
  labelFont.setBold(true);
  Label1->setFont(labelFont);
  QPalette labelPalette = Label1->palette();
  labelPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Label1->setPalette(labelPalette);
  Label1->adjustSize();

  RzBitBtn1 = MakeButton(Panel1, "RzBitBtn1", QStringLiteral("Recalc"), CalculatorIcon(), QRect(120, 18, 102, 25));
  RzBitBtn2 = MakeButton(Panel1, "RzBitBtn2", QStringLiteral("RU Oblast"), SheetsIcon(), QRect(224, 18, 102, 25));
  setTabOrder(RzBitBtn1, RzBitBtn2);
  // Not bound to the action: a click recounts even while a recount runs.
  connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Guarded(this, [this] { RecalcStatisticExecute(); }); });
  connect(RzBitBtn2, &QPushButton::clicked, this, [this] { Guarded(this, [this] { btnOBL1Click(); }); });

  formStorage1_.DeclareValue(QStringLiteral("CurrentBand"), QStringLiteral("0"));
  formStorage1_.SetErrorHandler([this](const QString& text) { ShowErrorBox(this, text); });
  scoring_.SetCountedHook([this] { ShowDXList(); });
}

TfmMainForm::~TfmMainForm() {
  // The oblast window goes first: it draws from this window's state. Only
  // this window's own: after a _Release and a new _Run the library's oblast
  // window may belong to the new statistics window.
  for (TfmDomList* own : findChildren<TfmDomList*>(Qt::FindDirectChildrenOnly)) delete own;
  LogQuery_.Close();
  formStorage1_.SaveIfUnsaved();
}

void TfmMainForm::ShowAndRaise() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TfmMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Un-minimising is not a new showing.
  if (event->spontaneous()) return;
  Guarded(this, [this] { formStorage1_.Restore(); });
  Guarded(this, [this] { FormShow(); });
}

void TfmMainForm::FormShow() {
  StringGrid1->clearSelection();
  StringGrid1->setCurrentItem(nullptr);
  static const char* const kHeader[kGridColumns] = {"Band", "QSOs", "Points", "RU Oblast", "DXCC"};
  static const char* const kBands[kGridRows] = {"Band", "160", "80", "40", "20", "15", "10", "Total"};
  for (int column = 0; column < kGridColumns; ++column)
    StringGrid1->item(0, column)->setText(QString::fromLatin1(kHeader[column]));
  for (int row = 1; row < kGridRows; ++row) StringGrid1->item(row, 0)->setText(QString::fromLatin1(kBands[row]));
  RecalcStatistic->trigger();
}

void TfmMainForm::RecalcStatisticExecute() {
  BusyScope busy;
  QApplication::processEvents();
  RecalcStatistic->setEnabled(false);
  try {
    DeferredBand rowsBand(this);
    RecalcHooks hooks;
    hooks.blankGrid = [this] { BlankGrid(); };
    hooks.showDxList = [this] { ShowDXList(); };
    hooks.processEvents = [&rowsBand] {
      rowsBand.Stop();
      QApplication::processEvents();
      rowsBand.Start();
    };
    RecalcFromLog(scoring_, CurrentQso(), LogQuery_, hooks);
    rowsBand.Finish();
    ShowStatistics();
  } catch (...) {
    RecalcStatistic->setEnabled(true);
    throw;
  }
  RecalcStatistic->setEnabled(true);
}

void TfmMainForm::BlankGrid() {
  for (int column = 1; column < StringGrid1->columnCount(); ++column)
    for (int row = 1; row < StringGrid1->rowCount(); ++row) StringGrid1->item(row, column)->setText(QString());
}

void TfmMainForm::ShowStatistics() {
  const StatisticsView view = rdxc::ShowStatistics(scoring_.StatList());
  for (std::size_t line = 0; line < view.bandRows.size(); ++line) {
    if (!view.bandRows[line]) continue;
    for (int column = 0; column < 4; ++column)
      StringGrid1->item(static_cast<int>(line) + 1, column + 1)->setText(QString::number((*view.bandRows[line])[column]));
  }
  for (int column = 0; column < 4; ++column)
    StringGrid1->item(kGridRows - 1, column + 1)->setText(QString::number(view.total[column]));
  Label1->setText(QString::fromStdString(view.scoreLine));
  Label1->adjustSize();
}

std::string_view TfmMainForm::LookupOblast() const {
  return directory_.LookupOblast(ReadSlot(CurrentQso().MainPrefix));
}

void TfmMainForm::ShowDXList() {
  const std::string_view band = TrimControl(ReadSlot(CurrentQso().DigiBand));
  if (band.empty() || OblastWindow.isNull()) return;
  for (std::size_t i = 0; i < kBandNames.size(); ++i) {
    if (kBandNames[i] == band) {
      if (DeferredBand* rows = DeferredBand::For(this)) {
        rows->Note(static_cast<int>(i) + 1);
      } else {
        OblastWindow->SelectBand(static_cast<int>(i) + 1);
      }
      return;
    }
  }
}

void TfmMainForm::btnOBL1Click() {
  if (!OblastWindow.isNull()) return;
  OblastWindow = new TfmDomList(this);
  OblastWindow->show();
}

void TfmMainForm::closeEvent(QCloseEvent* event) {
  // The operator's close only minimises: the contest goes on being counted.
  if (event->spontaneous()) {
    event->ignore();
    show();
    showMinimized();
    return;
  }
  // FormCloseQuery: the close is always allowed.
  LogQuery_.Close();
  formStorage1_.Save();
  // FormClose: released after this event, the oblast window with it.
  if (StatWindow.data() == this) StatWindow = nullptr;
  if (!OblastWindow.isNull() && OblastWindow->parent() == this) {
    OblastWindow->close();
    OblastWindow = nullptr;
  }
  ReleaseLater(this);
  event->accept();
}

}  // namespace rdxc
