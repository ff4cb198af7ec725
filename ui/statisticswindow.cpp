#include "statisticswindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include "guard.h"
#include "icons.h"
#include "rdxc_names.h"

namespace rdxc {

namespace {

constexpr int kGridColumns = 5;
constexpr int kGridRows = 8;
const QColor kGridColour(253, 255, 206);
const QColor kButtonColour(157, 157, 157);
const QColor kPanelColour(192, 192, 192);

// The grid's cell painting (StringGrid1DrawCell): fill with the colour the grid chose for the cell, then
// set the text centred horizontally at the cell's top.
class GridCellPainter : public QStyledItemDelegate {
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

}  // namespace

// A value cell of the grid: its text is its figure, or empty, worked out
// whenever the cell is drawn or read. A new figure then costs no more than
// storing it, where a new text would go through the whole model and view.
class FigureCell : public QTableWidgetItem {
 public:
  QVariant data(int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QTableWidgetItem::data(role);
    return figure ? QString::number(*figure) : QString();
  }

  std::optional<int64_t> figure;
};

StatisticsWindow::StatisticsWindow(Contest& contest, LogQuery& query, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      contest_(contest),
      query_(query),
      placement_(this, QString::fromLatin1(kStatisticsSection), false) {
  setObjectName(QString::fromLatin1(kStatisticsWindowName));
  const std::string_view title = ReadSlot(contest_.record().TitleText);
  setWindowTitle(QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size())) +
                 QString::fromLatin1(kStatisticsTitleSuffix));
  setFixedSize(328, 193);
  move(1010, 173);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  setAutoFillBackground(true);

  recalcAction_ = new QAction(QString::fromLatin1(kRecalcActionCaption), this);
  recalcAction_->setObjectName(QString::fromLatin1(kRecalcActionName));
  connect(recalcAction_, &QAction::triggered, this, [this] { Guarded(this, [this] { recount(); }); });

  grid_ = new QTableWidget(kGridRows, kGridColumns, this);
  grid_->setObjectName(QString::fromLatin1(kGridName));
  grid_->setGeometry(0, 0, 328, 149);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setMinimumSectionSize(1);
  grid_->verticalHeader()->setMinimumSectionSize(1);
  for (int column = 0; column < kGridColumns; ++column) grid_->setColumnWidth(column, 64);
  for (int row = 0; row < kGridRows; ++row) grid_->setRowHeight(row, 17);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setShowGrid(true);
  grid_->setItemDelegate(new GridCellPainter(grid_));
  QPalette gridPalette = grid_->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    gridPalette.setColor(group, QPalette::Base, kGridColour);
  grid_->setPalette(gridPalette);
  for (int row = 0; row < kGridRows; ++row)
    for (int column = 0; column < kGridColumns; ++column) {
      if (row == 0 || column == 0) {
        grid_->setItem(row, column, new QTableWidgetItem);
        continue;
      }
      auto* cell = new FigureCell;
      cells_[static_cast<std::size_t>(row) - 1][static_cast<std::size_t>(column) - 1] = cell;
      grid_->setItem(row, column, cell);
    }
  grid_->setEnabled(false);

  panel_ = new QFrame(this);
  panel_->setObjectName(QString::fromLatin1(kButtonPanelName));
  panel_->setGeometry(0, 149, 328, 44);
  panel_->setFrameShape(QFrame::NoFrame);
  panel_->setAutoFillBackground(true);
  QPalette panelPalette = panel_->palette();
  panelPalette.setColor(QPalette::Window, kPanelColour);
  panel_->setPalette(panelPalette);

  scoreLabel_ = new QLabel(panel_);
  scoreLabel_->setObjectName(QString::fromLatin1(kScoreLabelName));
  scoreLabel_->move(8, 0);
  QFont labelFont(QStringLiteral("Courier"));
  labelFont.setPixelSize(13);
  labelFont.setBold(true);
  scoreLabel_->setFont(labelFont);
  QPalette labelPalette = scoreLabel_->palette();
  labelPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  scoreLabel_->setPalette(labelPalette);
  // "Score: ..." is never markup; saying so spares the check at every QSO.
  scoreLabel_->setTextFormat(Qt::PlainText);
  scoreFontFixedPitch_ = scoreLabel_->fontInfo().fixedPitch();
  fitScoreLine();

  recalcButton_ = MakeButton(panel_, kRecalcButtonName, QString::fromLatin1(kRecalcButtonCaption), CalculatorIcon(),
                             QRect(120, 18, 102, 25));
  oblastButton_ = MakeButton(panel_, kOblastButtonName, QString::fromLatin1(kOblastButtonCaption), SheetsIcon(),
                             QRect(224, 18, 102, 25));
  setTabOrder(recalcButton_, oblastButton_);
  // Not bound to the action: a click recounts even while a recount runs.
  connect(recalcButton_, &QPushButton::clicked, this, [this] { Guarded(this, [this] { recount(); }); });
  connect(oblastButton_, &QPushButton::clicked, this, [this] { Guarded(this, [this] { emit oblastWindowRequested(); }); });

  placement_.DeclareValue(QString::fromLatin1(kCurrentBandKey), QStringLiteral("0"));
  placement_.SetErrorHandler([this](const QString& text) { ShowErrorBox(this, text); });
  contest_.AddObserver(this);
}

StatisticsWindow::~StatisticsWindow() {
  contest_.RemoveObserver(this);
  // The windows it owns go first: they draw from the contest and save their
  // placement before this one does.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isWindow()) delete child;
  query_.Close();
  placement_.SaveIfUnsaved();
}

void StatisticsWindow::showAndRaise() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void StatisticsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Un-minimising is not a new showing.
  if (event->spontaneous()) return;
  Guarded(this, [this] { placement_.Restore(); });
  Guarded(this, [this] { fillHeadersAndRecount(); });
}

void StatisticsWindow::fillHeadersAndRecount() {
  grid_->clearSelection();
  grid_->setCurrentItem(nullptr);
  for (int column = 0; column < kGridColumns; ++column)
    grid_->item(0, column)->setText(QString::fromLatin1(kGridHeader[column]));
  for (int row = 1; row < kGridRows; ++row) grid_->item(row, 0)->setText(QString::fromLatin1(kGridRowLabels[row]));
  recalcAction_->trigger();
}

void StatisticsWindow::recount() {
  BusyScope busy;
  QApplication::processEvents();
  recalcAction_->setEnabled(false);
  try {
    RecalcFromLog(contest_, query_, [] { QApplication::processEvents(); });
  } catch (...) {
    recalcAction_->setEnabled(true);
    throw;
  }
  recalcAction_->setEnabled(true);
}

void StatisticsWindow::recountStarted() { blankGrid(); }

void StatisticsWindow::blankGrid() {
  for (int row = 1; row < kGridRows; ++row) {
    QRect changed;
    for (int column = 1; column < kGridColumns; ++column) setCell(row, column, std::nullopt, changed);
    if (!changed.isNull()) grid_->viewport()->update(changed);
  }
}

void StatisticsWindow::setCell(int row, int column, std::optional<int64_t> figure, QRect& changed) {
  FigureCell* cell = cells_[static_cast<std::size_t>(row) - 1][static_cast<std::size_t>(column) - 1];
  if (cell->figure == figure) return;
  cell->figure = figure;
  const QModelIndex index = grid_->model()->index(row, column);
  changed |= grid_->visualRect(index);
  // Whoever follows the grid hears of the change as of a new text. The
  // model's signal, which a screen reader follows, also repaints the cell
  // on its own and has the table send its signals; without a screen reader
  // the table's signals alone are sent.
  if (QAccessible::isActive()) {
    emit grid_->model()->dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return;
  }
  emit grid_->itemChanged(cell);
  emit grid_->cellChanged(row, column);
}

void StatisticsWindow::figuresChanged() {
  const StatisticsView view = contest_.Statistics();
  // Only the cells that changed are repainted, a rectangle per grid row.
  const auto showRow = [this](int row, const std::array<int64_t, 4>& figures) {
    QRect changed;
    for (int column = 1; column < kGridColumns; ++column)
      setCell(row, column, figures[static_cast<std::size_t>(column) - 1], changed);
    if (!changed.isNull()) grid_->viewport()->update(changed);
  };
  for (std::size_t line = 0; line < view.bandRows.size(); ++line)
    if (view.bandRows[line]) showRow(static_cast<int>(line) + 1, *view.bandRows[line]);
  showRow(kGridRows - 1, view.total);
  setScoreLine(view.scoreLine);
}

void StatisticsWindow::setScoreLine(const std::string& line) {
  if (line == shownScoreLine_) return;
  shownScoreLine_ = line;
  const QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  scoreLabel_->setText(text);
  // The label sizes itself to its text. Measuring the text is most of the
  // cost of a QSO, and with a fixed pitch only a new length can change it.
  if (scoreFontFixedPitch_ && text.size() == fittedLength_) return;
  fitScoreLine();
  fittedLength_ = text.size();
}

void StatisticsWindow::fitScoreLine() {
  // Fixed at the size of its text: a label of fixed size does not ask its
  // panel for a new layout at every new text. A fixed size would also be the
  // least its size hint gives, so it is released first.
  scoreLabel_->setMinimumSize(0, 0);
  scoreLabel_->setFixedSize(scoreLabel_->sizeHint());
}

void StatisticsWindow::closeEvent(QCloseEvent* event) {
  // The operator's close only minimises: the contest goes on being counted.
  if (event->spontaneous()) {
    event->ignore();
    show();
    showMinimized();
    return;
  }
  // FormCloseQuery: the close is always allowed.
  query_.Close();
  placement_.Save();
  // FormClose: the session releases the window, the oblast window with it.
  emit closed();
  event->accept();
}

}  // namespace rdxc
