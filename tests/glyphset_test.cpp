// The windows set their figures and score line from glyphs known ahead
// instead of drawText, and repaint only the part of a text that changed.
// Both must leave exactly the pixels that drawText would: checked here on
// real fonts, with drawText itself and Qt's own layout as the judges.
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyphset.h"

namespace rdxc::test {
namespace {

const QColor kBackground(253, 255, 206);

QFont Font(const char* family, int pixels, bool bold) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QImage Blank(const QFont& font) {
  QImage image(420, 3 * QFontMetrics(font).height(), QImage::Format_RGB32);
  image.fill(kBackground);
  return image;
}

// text as drawText draws it, or as the set draws it.
QImage ByDrawText(const QFont& font, const QPointF& baseline, const QString& text) {
  QImage image = Blank(font);
  QPainter painter(&image);
  painter.setFont(font);
  painter.drawText(baseline, text);
  return image;
}

struct Case {
  const char* name;
  QFont font;
  const char16_t* alphabet;
  std::vector<QString> texts;
};

std::vector<Case> Cases() {
  return {
      {"grid figures", Font("MS Sans Serif", 11, false), u"0123456789-",
       {"0", "7", "42", "-3", "1000", "1234567", "99999999999", "10-01"}},
      {"score line", Font("Courier", 13, true), u"Score: 0123456789*(+)=-",
       {"Score: 0*(0+0)=0", "Score: 1234*(56+78)=165356", "Score: 5*(0+1)=5", "=+)(*:Sc ore"}},
      {"a proportional serif", Font("DejaVu Serif", 17, false), u"0123456789AVTWYaoe.,",
       {"AV", "VA", "To", "WAY", "1.5", "Yo,We"}},
  };
}

TEST(GlyphSet, DrawsWhatDrawTextDraws) {
  for (const Case& c : Cases()) {
    GlyphSet set{QStringView(c.alphabet)};
    QImage device = Blank(c.font);
    if (!set.Prepare(c.font, &device)) continue;  // judged in the next test
    const QFontMetrics metrics(c.font);
    for (const QString& text : c.texts)
      for (const QPointF baseline : {QPointF(3, metrics.ascent()), QPointF(17, metrics.height() + metrics.ascent())}) {
        QImage mine = Blank(c.font);
        {
          QPainter painter(&mine);
          ASSERT_TRUE(set.Draw(painter, baseline, text)) << c.name;
        }
        EXPECT_TRUE(mine == ByDrawText(c.font, baseline, text)) << c.name << ": " << text.toStdString();
        EXPECT_EQ(set.Advance(text), metrics.horizontalAdvance(text)) << c.name << ": " << text.toStdString();
      }
  }
}

// Qt's own layout says which fonts set two characters otherwise than each
// alone: such a font must be refused, and a font set plainly taken.
TEST(GlyphSet, RefusesAFontThatSetsPairsOtherwise) {
  for (const Case& c : Cases()) {
    const QString alphabet = QString::fromUtf16(c.alphabet);
    QImage device = Blank(c.font);
    bool plain = true;
    struct Laid {
      QList<QGlyphRun> runs;
      qreal width = 0;
    };
    const auto lay = [&](const QString& text) {
      QTextLayout layout(text, c.font, &device);
      layout.beginLayout();
      QTextLine line = layout.createLine();
      line.setLineWidth(1000);
      layout.endLayout();
      return Laid{layout.glyphRuns(), line.naturalTextWidth()};
    };
    for (const QChar a : alphabet)
      for (const QChar b : alphabet) {
        const Laid pair = lay(QString(a) + b);
        const Laid first = lay(QString(a));
        const Laid second = lay(QString(b));
        plain = plain && pair.runs.size() == 1 && first.runs.size() == 1 && second.runs.size() == 1 &&
                pair.runs[0].glyphIndexes() ==
                    (QList<quint32>{first.runs[0].glyphIndexes().value(0), second.runs[0].glyphIndexes().value(0)}) &&
                pair.runs[0].positions().value(1).x() == first.width;
      }
    GlyphSet set{QStringView(c.alphabet)};
    if (!plain) {
      EXPECT_FALSE(set.Prepare(c.font, &device)) << c.name;
    }
  }
  // The two fonts of the windows are set plainly on the platforms we test on.
  QImage device = Blank(Font("Courier", 13, true));
  EXPECT_TRUE(GlyphSet(u"0123456789-").Prepare(Font("MS Sans Serif", 11, false), &device));
  EXPECT_TRUE(GlyphSet(u"Score: 0123456789*(+)=-").Prepare(Font("Courier", 13, true), &device));
}

// On a screen of two device pixels to a logical one the glyphs are set at
// another size: such a device is refused, and everything goes to drawText.
TEST(GlyphSet, RefusesADeviceOfMorePixelsThanLogicalOnes) {
  const QFont font = Font("MS Sans Serif", 11, false);
  GlyphSet set(u"0123456789-");
  QImage device = Blank(font);
  ASSERT_TRUE(set.Prepare(font, &device));
  device.setDevicePixelRatio(2);
  EXPECT_FALSE(set.Prepare(font, &device));
}

// A text drawn over another, with only the changed spans repainted, leaves
// what the new text drawn afresh leaves.
TEST(GlyphSet, RepaintingTheChangedSpansIsEnough) {
  struct Change {
    int caseIndex;
    QString before, after;
    bool inPlace;  // the glyphs of after sit where those of before did
  };
  const std::vector<Change> changes = {
      {0, "1234", "1235", true},
      {0, "1299", "1300", true},
      {0, "7", "8", true},
      {0, "-1", "-2", true},
      {0, "1234", "1234", true},
      {0, "999", "1000", false},
      {0, "10", "-1", false},  // a minus sign is narrower than a digit
      {1, "Score: 12*(3+4)=84", "Score: 13*(3+4)=91", true},
      {1, "Score: 5*(0+1)=5", "Score: 6*(0+1)=6", true},
      {1, "Score: 99*(9+9)=1782", "Score: 99*(9+10)=1881", false},
  };
  const std::vector<Case> cases = Cases();
  for (const Change& change : changes) {
    const Case& c = cases[static_cast<std::size_t>(change.caseIndex)];
    GlyphSet set{QStringView(c.alphabet)};
    QImage device = Blank(c.font);
    ASSERT_TRUE(set.Prepare(c.font, &device)) << c.name;
    const QPointF baseline(11, QFontMetrics(c.font).ascent() + 4);
    const auto spans = set.ChangedSpans(change.before, change.after);
    ASSERT_EQ(spans.has_value(), change.inPlace) << change.before.toStdString() << " -> " << change.after.toStdString();
    if (!spans) continue;
    if (change.before == change.after) {
      EXPECT_TRUE(spans->empty());
    }
    QImage screen = ByDrawText(c.font, baseline, change.before);
    {
      QPainter painter(&screen);
      for (const auto& [left, right] : *spans) {
        const QRect part(static_cast<int>(baseline.x()) + left, 0, right - left, screen.height());
        painter.setClipRect(part);
        painter.fillRect(part, kBackground);
        ASSERT_TRUE(set.Draw(painter, baseline, change.after));
      }
    }
    EXPECT_TRUE(screen == ByDrawText(c.font, baseline, change.after))
        << change.before.toStdString() << " -> " << change.after.toStdString();
  }
}

}  // namespace
}  // namespace rdxc::test
