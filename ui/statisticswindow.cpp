#include "statisticswindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include "glyphset.h"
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

}  // namespace

// The grid's cell painting: fill with the colour the grid chose for the
// cell, then set the text centred horizontally at the cell's top.
class GridCellPainter : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Returns the part of cell that a new text after, in place of before,
  // changes on the screen of device in font: where the figures are set from
  // known glyphs and after's digits sit where before's did, only the digits
  // that differ.
  QRect ChangedPart(const QRect& cell, const QString& before, const QString& after, const QFont& font,
                    const QPaintDevice* device) const {
    if (!figures_.Prepare(font, device)) return cell;
    const std::optional<int> advance = figures_.Advance(after);
    const std::optional<std::pair<int, int>> span = figures_.ChangedSpan(before, after);
    if (!advance || !span) return cell;
    const int x = cell.left() + cell.width() / 2 - *advance / 2;
    return QRect(x + span->first, cell.top(), span->second - span->first, cell.height()) & cell;
  }

  // A value cell to be painted, and the part of it that may be painted.
  struct Part {
    QModelIndex index;
    QRect cell;
    QRect visible;
  };
  // Paints the parts, none of them selected, as paint would paint each in
  // the view's font and palette, their figures' glyphs at once, and returns
  // true; or paints nothing and returns false (a text not of figures, a
  // figure that might reach out of its cell).
  bool PaintFigures(QPainter& painter, const QFont& font, const QPalette& palette, const QList<Part>& parts) const {
    if (!figures_.Prepare(font, painter.device())) return false;
    const QFontMetrics metrics(font);
    GlyphSet::Run run;
    run.indexes.reserve(32);
    run.positions.reserve(32);
    for (const Part& part : parts) {
      const QString text = part.index.data(Qt::DisplayRole).toString();
      const std::optional<int> advance = figures_.Advance(text);
      if (!advance) return false;
      const QPoint baseline(part.cell.left() + part.cell.width() / 2 - *advance / 2, part.cell.top() + metrics.ascent());
      // Drawn cell by cell, a glyph reaching out of its cell would be
      // covered by the next cell's fill.
      const std::optional<QRect> ink = figures_.Ink(baseline, text);
      if (!ink || !part.cell.contains(*ink) || !figures_.Append(run, baseline, text, part.visible)) return false;
    }
    for (const Part& part : parts) painter.fillRect(part.cell, kGridColour);
    painter.setPen(palette.color(QPalette::Active, QPalette::WindowText));
    return figures_.Draw(painter, run);
  }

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
    // The figures, drawn at every QSO, are set from glyphs known ahead.
    const bool figures = figures_.Prepare(option.font, painter->device());
    const std::optional<int> known = figures ? figures_.Advance(text) : std::nullopt;
    const int x = rect.left() + (rect.width()) / 2 - (known ? *known : metrics.horizontalAdvance(text)) / 2;
    const QPoint baseline(x, rect.top() + metrics.ascent());
    if (!known || !figures_.Draw(*painter, baseline, text)) painter->drawText(baseline, text);
  }

 private:
  mutable GlyphSet figures_{u"0123456789-"};
};

namespace {

// The grid. A QSO repaints parts of a few value cells, which this draws as
// the table would, but without its walk over rows, columns, grid lines and
// style options, and with one glyph run for all; every other repaint is the
// table's own.
class StatisticsGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;

  // Sets painter as the painter of every cell.
  void setCellPainter(GridCellPainter* painter) {
    painter_ = painter;
    setItemDelegate(painter);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!paintInsideValueCells(event->region())) QTableWidget::paintEvent(event);
  }

 private:
  // Paints region and returns true iff it lies inside the value cells
  // (no grid line, no header cell) and touches no selected cell.
  bool paintInsideValueCells(const QRegion& region) {
    if (painter_ == nullptr) return false;
    QList<GridCellPainter::Part> parts;
    for (const QRect& piece : region) {
      const int row = rowAt(piece.top());
      const int column = columnAt(piece.left());
      if (row < 1 || column < 1) return false;
      const QModelIndex index = model()->index(row, column);
      const QRect cell = visualRect(index);
      if (!cell.contains(piece) || selectionModel()->isSelected(index)) return false;
      const auto same = std::find_if(parts.begin(), parts.end(), [&](const auto& part) { return part.index == index; });
      if (same != parts.end())
        same->visible |= piece;
      else
        parts.push_back({index, cell, piece});
    }
    QPainter painter(viewport());
    if (painter_->PaintFigures(painter, font(), palette(), parts)) return true;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (const auto& part : parts) {
      option.rect = part.cell;
      painter_->paint(&painter, option, part.index);
    }
    return true;
  }

  GridCellPainter* painter_ = nullptr;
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

// The score line. Its text changes at every QSO; it is set from glyphs known
// ahead where that draws what the label itself would, which is checked for
// each size of the label (see checkGlyphs), and else drawn by the label.
class ScoreLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // Sets text. With partial, where only a part of the line changes on the
  // screen, only that part is repainted.
  void setScoreText(const QString& text, bool partial) {
    std::optional<std::vector<std::pair<int, int>>> spans;
    if (partial && drawsGlyphs() && updatesEnabled()) spans = glyphs_.ChangedSpans(QLabel::text(), text);
    if (!spans) {
      setText(text);
      return;
    }
    // A label repaints all of itself at a new text.
    setAttribute(Qt::WA_UpdatesDisabled);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    QRegion changed;
    for (const auto& [left, right] : *spans)
      changed += QRect(textRect().x() + left, 0, right - left, height()) & rect();
    update(changed);
  }

  // Checks, for the label's size and font as they are (once for each), with
  // its text, that the glyphs draw exactly what the label draws.
  void checkGlyphs() {
    if (checked_ && size() == checkedSize_ && font() == checkedFont_) return;
    checked_ = true;
    checkedSize_ = size();
    checkedFont_ = font();
    usable_ = false;
    if (!glyphs_.Prepare(font(), this) || !glyphs_.Advance(text())) return;
    const auto drawn = [this](bool byLabel) {
      QImage image(size(), QImage::Format_RGB32);
      image.fill(palette().color(QPalette::Window));
      byLabel_ = byLabel;
      render(&image, QPoint(), QRegion(), RenderFlags());
      byLabel_ = false;
      return image;
    };
    usable_ = true;
    const QImage mine = drawn(false);
    usable_ = mine == drawn(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!drawsGlyphs()) {
      QLabel::paintEvent(event);
      return;
    }
    // As the label draws plain text: in its contents, left-aligned and
    // centred in height, in its foreground colour.
    QPainter painter(this);
    // The label's own colour group: it is enabled here.
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    painter.setPen(QPen(palette().brush(group, foregroundRole()), painter.pen().widthF()));
    const QRect r = textRect();
    const QFontMetricsF metrics(font());
    const qreal height = metrics.ascent() + metrics.descent();
    const QPointF baseline(r.x(), r.y() + (r.height() - height) / 2 + metrics.ascent());
    if (!glyphs_.Draw(painter, baseline, text())) {
      painter.end();
      QLabel::paintEvent(event);
    }
  }

 private:
  bool drawsGlyphs() {
    return !byLabel_ && usable_ && size() == checkedSize_ && font() == checkedFont_ && isEnabled() &&
           glyphs_.Prepare(font(), this);
  }
  QRect textRect() const { return contentsRect().adjusted(margin(), margin(), -margin(), -margin()); }

  GlyphSet glyphs_{u"Score: 0123456789*(+)=-"};
  bool checked_ = false;
  QSize checkedSize_;
  QFont checkedFont_;
  bool usable_ = false;
  bool byLabel_ = false;
};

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

  auto* grid = new StatisticsGrid(kGridRows, kGridColumns, this);
  grid_ = grid;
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
  gridPainter_ = new GridCellPainter(grid_);
  grid->setCellPainter(gridPainter_);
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

  scoreLabel_ = new ScoreLabel(panel_);
  scoreLabel_->setObjectName(QString::fromLatin1(kScoreLabelName));
  scoreLabel_->move(8, 0);
  QFont labelFont(QStringLiteral("Courier"));
  labelFont.setPixelSize(13);
  labelFont.setBold(true);
  scoreLabel_->setFont(labelFont);
  QPalette labelPalette = scoreLabel_->palette();
  labelPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  // Filled with the panel's own colour, the label is opaque: a new score
  // repaints the label alone, not the panel beneath it too.
  labelPalette.setColor(QPalette::Window, kPanelColour);
  scoreLabel_->setPalette(labelPalette);
  scoreLabel_->setAutoFillBackground(true);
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
    QRegion changed;
    for (int column = 1; column < kGridColumns; ++column) setCell(row, column, std::nullopt, changed);
    if (!changed.isEmpty()) grid_->viewport()->update(changed);
  }
}

void StatisticsWindow::setCell(int row, int column, std::optional<int64_t> figure, QRegion& changed) {
  FigureCell* cell = cells_[static_cast<std::size_t>(row) - 1][static_cast<std::size_t>(column) - 1];
  if (cell->figure == figure) return;
  const QString before = cell->text();
  cell->figure = figure;
  const QModelIndex index = grid_->model()->index(row, column);
  changed += gridPainter_->ChangedPart(grid_->visualRect(index), before, cell->text(), grid_->font(), grid_->viewport());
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
  // Only what changed is repainted: a region per grid row.
  const auto showRow = [this](int row, const std::array<int64_t, 4>& figures) {
    QRegion changed;
    for (int column = 1; column < kGridColumns; ++column)
      setCell(row, column, figures[static_cast<std::size_t>(column) - 1], changed);
    if (!changed.isEmpty()) grid_->viewport()->update(changed);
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
  // The label sizes itself to its text. Measuring the text is most of the
  // cost of a QSO, and with a fixed pitch only a new length can change it.
  const bool sameSize = scoreFontFixedPitch_ && text.size() == fittedLength_;
  scoreLabel_->setScoreText(text, sameSize);
  if (sameSize) return;
  fitScoreLine();
  fittedLength_ = text.size();
  scoreLabel_->checkGlyphs();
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
