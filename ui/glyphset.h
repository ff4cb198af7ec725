// Texts of a small fixed alphabet (a score line, the grid's figures) set as
// the very glyphs that QPainter::drawText sets for them, without shaping each
// new text: the windows draw a new figure at every QSO, and shaping it is most
// of that drawing's cost.
//
// Only a font that sets every character of the alphabet alone, the same next
// to any other (no kerning, ligature or contextual form between neighbours),
// can be set this way. That is checked once per font and device resolution:
// every pair of characters laid out by Qt, the widths against the font's
// metrics, and a sample's pixels against drawText's; where it fails, every
// text goes to drawText.
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRawFont>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QPaintDevice;

namespace rdxc {

class GlyphSet {
 public:
  // A set for the characters of alphabet, all below U+0080.
  explicit GlyphSet(QStringView alphabet);

  // Makes the set ready for font on device (checked once for each new font
  // or resolution); returns false when its texts must go to drawText, as on
  // a device whose pixels are not its logical ones.
  bool Prepare(const QFont& font, const QPaintDevice* device);
  // REQUIRES: Prepare returned true. Returns what
  // QFontMetrics(font).horizontalAdvance(text) gives, or nothing when text
  // holds a character outside the alphabet.
  std::optional<int> Advance(QStringView text) const;
  // REQUIRES: Prepare returned true, for painter's device and font. Draws
  // text as painter->drawText(baseline, text) would and returns true, or
  // draws nothing and returns false (a character outside the alphabet, or a
  // painter that scales or turns).
  // Only the glyphs that may touch the painter's clip are sent.
  bool Draw(QPainter& painter, const QPointF& baseline, QStringView text) const;

  // Glyphs of several texts, drawn at once: one call to the painter costs
  // more than setting a few glyphs.
  struct Run {
    QList<quint32> indexes;
    QList<QPointF> positions;
  };
  // REQUIRES: Prepare returned true. Adds the glyphs of text drawn at
  // baseline that may touch visible (in the painter's coordinates) and
  // returns true, or adds nothing and returns false (a character outside the
  // alphabet).
  bool Append(Run& run, const QPointF& baseline, QStringView text, const QRectF& visible) const;
  // Draws run as drawText would have drawn its texts, and returns true; or
  // draws nothing and returns false (a painter that scales or turns).
  bool Draw(QPainter& painter, const Run& run) const;
  // REQUIRES: Prepare returned true. Returns the pixels that text drawn at
  // baseline may touch, or nothing for a character outside the alphabet.
  std::optional<QRect> Ink(const QPoint& baseline, QStringView text) const;
  // What painter may paint, in its coordinates: the paint event's region
  // and its own clip, as a bounding rectangle.
  static QRectF Paintable(const QPainter& painter);
  // REQUIRES: Prepare returned true. Where after, drawn at the same
  // baseline as before over the same background, differs from it only
  // within a span of x (from the baseline's left end), returns that span,
  // in whole pixels; nothing when the two are not set at the same places.
  std::optional<std::pair<int, int>> ChangedSpan(QStringView before, QStringView after) const;
  // As ChangedSpan, as one span per run of changed glyphs, spans that touch
  // joined; empty when nothing changes.
  std::optional<std::vector<std::pair<int, int>>> ChangedSpans(QStringView before, QStringView after) const;

 private:
  static constexpr int kNone = -1;
  // The characters' places in the alphabet, by code.
  std::array<int, 128> place_{};
  QString alphabet_;
  struct Glyph {
    quint32 index = 0;
    qint64 advance = 0;  // in 64ths of a pixel, as the layout keeps it
    // The pixels that the glyph may touch, from its left end, with a
    // margin for smoothing.
    int inkLeft = 0;
    int inkRight = 0;
    int inkTop = 0;  // from the baseline, down
    int inkBottom = 0;
  };
  std::array<Glyph, 128> glyphs_{};
  QRawFont rawFont_;
  QFont font_;
  int dpiX_ = 0;
  int dpiY_ = 0;
  bool checked_ = false;
  bool usable_ = false;

  int PlaceOf(QChar c) const { return c.unicode() < place_.size() ? place_[c.unicode()] : kNone; }
  bool Learn(const QFont& font, const QPaintDevice* device);
  bool SameAsDrawText(const QFont& font, int dpiX, int dpiY) const;
};

}  // namespace rdxc
