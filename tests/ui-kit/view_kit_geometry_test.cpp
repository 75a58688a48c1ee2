#include "ui-kit/continuous_rounded_rect.h"
#include "ui-kit/symbol_glyph.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(ContinuousRoundedRect, CornersAreCutAndEdgesKept) {
    const QRectF rect(0, 0, 100, 40);
    const QPainterPath path = continuousRoundedRect(rect, 12);
    EXPECT_EQ(path.boundingRect(), rect);
    // The very corner lies outside; the middle of every edge and the centre inside.
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(99.5, 39.5)));
    EXPECT_TRUE(path.contains(QPointF(50, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(0.5, 20)));
    EXPECT_TRUE(path.contains(QPointF(50, 20)));
    // On the diagonal a continuous corner sits where the circular arc would (0.29 r from
    // the corner), but it leaves the straight edge only 1.53 r from the corner.
    EXPECT_FALSE(path.contains(QPointF(3.3, 3.3)));
    EXPECT_TRUE(path.contains(QPointF(3.8, 3.8)));
    EXPECT_TRUE(path.contains(QPointF(0.3, 12 * 1.6)));
}

TEST(ContinuousRoundedRect, RadiusShrinksToFitAndZeroIsSquare) {
    // Too small for radius 12: the corners still meet without folding over.
    const QPainterPath tiny = continuousRoundedRect(QRectF(0, 0, 10, 10), 12);
    EXPECT_EQ(tiny.boundingRect(), QRectF(0, 0, 10, 10));
    EXPECT_TRUE(tiny.contains(QPointF(5, 5)));
    const QPainterPath square = continuousRoundedRect(QRectF(0, 0, 10, 10), 0);
    EXPECT_TRUE(square.contains(QPointF(0.1, 0.1)));
    EXPECT_TRUE(continuousRoundedRect(QRectF(0, 0, 0, 10), 4).isEmpty());
}

TEST(RoundedSurface, HairlineStaysInsideTheFrame) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintRoundedSurface(painter, QRectF(0, 0, 40, 20), 4, QColor(Qt::transparent), QColor(Qt::red), 1.0);
    }
    // The outline is drawn on the first pixel row and column, not half outside them.
    EXPECT_GT(qAlpha(image.pixel(20, 0)), 200);
    EXPECT_GT(qAlpha(image.pixel(0, 10)), 200);
    EXPECT_EQ(qAlpha(image.pixel(20, 10)), 0);
}

TEST(SymbolGlyph, InkIsCentredInTheFrame) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(24);
    const char32_t close = 0xE5CD;  // the icon font's close cross
    if (symbolGlyphInk(font, close).isEmpty()) {
        GTEST_SKIP() << "the icon font is not installed";
    }
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawSymbolGlyph(painter, QRectF(0, 0, 40, 40), font, close, Qt::black);
    }
    int left = 40, right = -1, top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0);
    EXPECT_NEAR((left + right) / 2.0, 19.5, 1.0);
    EXPECT_NEAR((top + bottom) / 2.0, 19.5, 1.0);
}

}  // namespace
}  // namespace venkal
