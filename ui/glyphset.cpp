#include "glyphset.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace rdxc {

namespace {

// A text in which every pair of characters of alphabet occurs once (a de
// Bruijn sequence): laid out once, it shows each character after and before
// every other.
QString EveryPair(const QString& alphabet) {
  QString text;
  const qsizetype k = alphabet.size();
  text.reserve(k * k + 1);
  // Each character, then each other after it and back, in turn: aa ab ba ac
  // ca ... (every ordered pair once, as an Eulerian walk of the pairs).
  for (qsizetype i = 0; i < k; ++i) {
    text += alphabet[i];
    text += alphabet[i];
    for (qsizetype j = i + 1; j < k; ++j) {
      text += alphabet[j];
      text += alphabet[i];
    }
  }
  return text;
}

// An image with device's resolution, or a null one when none can have it;
// filled with the grid's colour (any colour would do: both ways of drawing
// blend over the same pixels).
QImage ImageAt(int width, int height, int dpiX, int dpiY) {
  QImage image(width, height, QImage::Format_RGB32);
  image.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / 0.0254)));
  if (image.logicalDpiX() != dpiX || image.logicalDpiY() != dpiY) return {};
  image.fill(QColor(253, 255, 206));
  return image;
}

}  // namespace

GlyphSet::GlyphSet(QStringView alphabet) : alphabet_(alphabet.toString()) {
  place_.fill(kNone);
  for (qsizetype i = 0; i < alphabet_.size(); ++i) {
    const char16_t c = alphabet_[i].unicode();
    if (c < place_.size()) place_[c] = static_cast<int>(i);
  }
}

bool GlyphSet::Prepare(const QFont& font, const QPaintDevice* device) {
  // On a screen of more device pixels than logical ones the glyphs are
  // set at another size, and may sit elsewhere: drawText draws there.
  if (device == nullptr || device->devicePixelRatioF() != 1.0) return false;
  const int dpiX = device->logicalDpiX();
  const int dpiY = device->logicalDpiY();
  if (checked_ && dpiX == dpiX_ && dpiY == dpiY_ && font == font_) return usable_;
  checked_ = true;
  font_ = font;
  dpiX_ = dpiX;
  dpiY_ = dpiY;
  usable_ = Learn(font, device) && SameAsDrawText(font, dpiX, dpiY);
  return usable_;
}

bool GlyphSet::Learn(const QFont& font, const QPaintDevice* device) {
  const QString text = EveryPair(alphabet_);
  const QImage image = ImageAt(1, 1, device->logicalDpiX(), device->logicalDpiY());
  if (image.isNull()) return false;
  QTextLayout layout(text, font, &image);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) return false;
  line.setLineWidth(1e6);
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  // One font for all, one glyph per character.
  if (line.textLength() != text.size() || runs.size() != 1) return false;
  const QList<quint32> indexes = runs[0].glyphIndexes();
  const QList<QPointF> positions = runs[0].positions();
  if (indexes.size() != text.size() || positions.size() != text.size() || positions[0].x() != 0) return false;
  std::array<bool, 128> seen{};
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto at = static_cast<std::size_t>(place_[text[i].unicode()]);
    const bool last = i + 1 == text.size();
    // Every position is a whole number of 64ths; so is every advance.
    const qint64 advance = last ? glyphs_[at].advance : std::llround((positions[i + 1].x() - positions[i].x()) * 64);
    if (positions[i].y() != positions[0].y()) return false;
    if (!seen[at]) {
      seen[at] = true;
      glyphs_[at] = Glyph{indexes[i], advance};
    } else if (glyphs_[at].index != indexes[i] || glyphs_[at].advance != advance) {
      return false;
    }
  }
  rawFont_ = runs[0].rawFont();
  for (qsizetype i = 0; i < alphabet_.size(); ++i) {
    Glyph& glyph = glyphs_[static_cast<std::size_t>(i)];
    const QRectF ink = rawFont_.boundingRect(glyph.index);
    constexpr int kSmoothing = 2;
    glyph.inkLeft = std::min(0, static_cast<int>(std::floor(ink.left()))) - kSmoothing;
    glyph.inkRight = std::max(static_cast<int>((glyph.advance + 63) >> 6), static_cast<int>(std::ceil(ink.right()))) +
                     kSmoothing;
    glyph.inkTop = static_cast<int>(std::floor(ink.top())) - kSmoothing;
    glyph.inkBottom = static_cast<int>(std::ceil(ink.bottom())) + kSmoothing;
  }
  // What the grid measures with (the font at the screen's resolution) must
  // agree with what it draws: each character alone, and runs of every
  // length up to a long figure's.
  const QFontMetrics metrics(font);
  for (const QChar c : alphabet_)
    if (Advance(QStringView(&c, 1)) != metrics.horizontalAdvance(QString(c))) return false;
  for (qsizetype length = 2; length <= 24; ++length) {
    const qsizetype from = (length * 37) % (text.size() - length + 1);
    if (Advance(QStringView(text).mid(from, length)) != metrics.horizontalAdvance(text.mid(from, length)))
      return false;
  }
  return true;
}

bool GlyphSet::SameAsDrawText(const QFont& font, int dpiX, int dpiY) const {
  // Every glyph, and some of them beside others, at a few fractions of a
  // pixel: small, as each window's first showing checks it.
  const QString text = alphabet_ + EveryPair(alphabet_).left(40);
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(text) + 2 * metrics.maxWidth() + 8;
  const int height = 2 * metrics.height();
  QImage drawn = ImageAt(width, height, dpiX, dpiY);
  QImage set = drawn;
  if (drawn.isNull()) return false;
  const QPointF baseline(3, metrics.height() / 2 + metrics.ascent());
  {
    QPainter painter(&drawn);
    painter.setFont(font);
    painter.drawText(baseline, text);
  }
  {
    QPainter painter(&set);
    painter.setFont(font);
    if (!Draw(painter, baseline, text)) return false;
  }
  return drawn == set;
}

std::optional<int> GlyphSet::Advance(QStringView text) const {
  qint64 sum = 0;
  for (const QChar c : text) {
    const int at = PlaceOf(c);
    if (at == kNone) return std::nullopt;
    sum += glyphs_[static_cast<std::size_t>(at)].advance;
  }
  // As the metrics round the width: half a pixel up.
  return static_cast<int>((sum + 32) >> 6);
}

std::optional<std::vector<std::pair<int, int>>> GlyphSet::ChangedSpans(QStringView before, QStringView after) const {
  if (before.size() != after.size()) return std::nullopt;
  qint64 x = 0;
  std::vector<std::pair<int, int>> spans;
  for (qsizetype i = 0; i < after.size(); ++i) {
    const int was = PlaceOf(before[i]);
    const int is = PlaceOf(after[i]);
    if (was == kNone || is == kNone) return std::nullopt;
    const Glyph& old = glyphs_[static_cast<std::size_t>(was)];
    const Glyph& now = glyphs_[static_cast<std::size_t>(is)];
    // Every glyph after one of another width would move.
    if (old.advance != now.advance) return std::nullopt;
    if (was != is) {
      const int left = static_cast<int>(x >> 6) + std::min(old.inkLeft, now.inkLeft);
      const int right = static_cast<int>((x + 63) >> 6) + std::max(old.inkRight, now.inkRight);
      if (!spans.empty() && left <= spans.back().second)
        spans.back().second = std::max(spans.back().second, right);
      else
        spans.emplace_back(left, right);
    }
    x += now.advance;
  }
  return spans;
}

std::optional<std::pair<int, int>> GlyphSet::ChangedSpan(QStringView before, QStringView after) const {
  const auto spans = ChangedSpans(before, after);
  if (!spans) return std::nullopt;
  if (spans->empty()) return std::pair{0, 0};
  return std::pair{spans->front().first, spans->back().second};
}

std::optional<QRect> GlyphSet::Ink(const QPoint& baseline, QStringView text) const {
  QRect ink;
  qint64 x = 0;
  for (const QChar c : text) {
    const int at = PlaceOf(c);
    if (at == kNone) return std::nullopt;
    const Glyph& glyph = glyphs_[static_cast<std::size_t>(at)];
    const int left = baseline.x() + static_cast<int>(x >> 6);
    ink |= QRect(QPoint(left + glyph.inkLeft, baseline.y() + glyph.inkTop),
                 QPoint(left + 1 + glyph.inkRight, baseline.y() + glyph.inkBottom));
    x += glyph.advance;
  }
  return ink;
}

QRectF GlyphSet::Paintable(const QPainter& painter) {
  QRectF paintable(QPointF(-1e9, -1e9), QPointF(1e9, 1e9));
  const QPaintEngine* engine = painter.paintEngine();
  if (engine != nullptr && !engine->systemClip().isEmpty()) {
    const QTransform& device = painter.deviceTransform();
    paintable = QRectF(engine->systemClip().boundingRect()).translated(-device.dx(), -device.dy());
  }
  if (painter.hasClipping()) paintable &= painter.clipBoundingRect();
  return paintable;
}

bool GlyphSet::Append(Run& run, const QPointF& baseline, QStringView text, const QRectF& visible) const {
  const qsizetype mark = run.indexes.size();
  const qreal from = visible.left() - baseline.x();
  const qreal to = visible.right() - baseline.x();
  qint64 x = 0;
  for (const QChar c : text) {
    const int at = PlaceOf(c);
    if (at == kNone) {
      run.indexes.resize(mark);
      run.positions.resize(mark);
      return false;
    }
    const Glyph& glyph = glyphs_[static_cast<std::size_t>(at)];
    const qreal left = static_cast<qreal>(x) / 64;
    // A glyph that cannot touch what may be painted is left out.
    if (left + glyph.inkRight >= from && left + glyph.inkLeft <= to) {
      run.indexes.push_back(glyph.index);
      run.positions.push_back(QPointF(baseline.x() + left, baseline.y()));
    }
    x += glyph.advance;
  }
  return true;
}

bool GlyphSet::Draw(QPainter& painter, const Run& run) const {
  if (painter.deviceTransform().type() > QTransform::TxTranslate) return false;
  if (run.indexes.isEmpty()) return true;
  QGlyphRun glyphs;
  glyphs.setRawFont(rawFont_);
  glyphs.setGlyphIndexes(run.indexes);
  glyphs.setPositions(run.positions);
  painter.drawGlyphRun(QPointF(0, 0), glyphs);
  return true;
}

bool GlyphSet::Draw(QPainter& painter, const QPointF& baseline, QStringView text) const {
  if (painter.deviceTransform().type() > QTransform::TxTranslate) return false;
  Run run;
  run.indexes.reserve(text.size());
  run.positions.reserve(text.size());
  return Append(run, baseline, text, Paintable(painter)) && Draw(painter, run);
}

}  // namespace rdxc
