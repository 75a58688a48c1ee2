#include "ui-kit/surfaces/cached_card_painter.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/surfaces/rounded_surface_widget.h"
#include "ui-kit/surfaces/symbol_glyph.h"

#include "tests/ui-kit/surfaces/shaped_text_runs.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmapCache>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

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

TEST(RoundedSurface, WidgetDrawsItsInsetShapeInTheColoursOfEachPaint) {
    QColor fill(Qt::blue);
    RoundedSurfaceWidget surface({ [&fill] { return fill; }, [] { return QColor(Qt::red); }, 6, 1, QMarginsF(0.5, 0.5, 0.5, 3) });
    surface.resize(60, 40);
    const auto rendered = [&surface] {
        QImage image(surface.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        surface.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const auto expected = [&fill] {
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintRoundedSurface(painter, QRectF(0.5, 0.5, 59, 36.5), 6, fill, QColor(Qt::red), 1);
        return image;
    };
    EXPECT_EQ(rendered(), expected());
    // An appearance change is the next paint's colour, with nothing rebuilt.
    fill = QColor(Qt::green);
    EXPECT_EQ(rendered(), expected());
    EXPECT_EQ(qAlpha(rendered().pixel(30, 39)), 0);
}

QImage cardOnBackdrop(const QColor& backdrop, const std::function<void(QPainter&)>& paint) {
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// The largest difference of any channel of any pixel between two images of one size.
int worstChannelDifference(const QImage& one, const QImage& other) {
    int worst = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
        }
    }
    return worst;
}

TEST(CachedCard, PictureMatchesTheCardDrawnDirectly) {
    // The cached picture is blitted over whatever lies behind the card: it must come out as
    // the same pixels as drawing the shape there, for each corner shape and layer.
    const QRectF bounds(10, 6, 100, 64);
    const QColor backdrop(200, 210, 220);
    const QColor fill(40, 90, 160, 230);
    const QColor stroke(250, 20, 20, 120);
    struct Case {
        const char* name;
        CachedCardLook look;
        std::function<void(QPainter&)> direct;
    };
    const Case cases[] {
        { "continuous fill", { 12, fill, QColor(), 1.0, CardCornerShape::continuous },
            [&](QPainter& p) { paintRoundedSurface(p, bounds, 12, fill, QColor()); } },
        { "continuous outline", { 12, QColor(), stroke, 1.0, CardCornerShape::continuous },
            [&](QPainter& p) { paintRoundedSurface(p, bounds, 12, QColor(), stroke, 1.0); } },
        { "circular fill and outline", { 12, fill, stroke, 1.0, CardCornerShape::circular },
            [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(stroke, 1.0));
                p.setBrush(fill);
                p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QImage direct = cardOnBackdrop(backdrop, row.direct);
        const QImage cached = cardOnBackdrop(backdrop, [&](QPainter& p) { paintCachedCard(p, bounds, row.look); });
        // Blending in two steps (a translucent outline over a translucent fill into the
        // picture, then the picture over the backdrop) may round up to two units differently.
        EXPECT_LE(worstChannelDifference(direct, cached), 2);
        EXPECT_EQ(QColor(cached.pixel(60, 38)), QColor(direct.pixel(60, 38)));
    }
}

TEST(CachedCard, ACardTooLargeToKeepIsTheCardDrawnDirectly) {
    // A long list's card is taller than the cache can keep and is drawn directly: the part
    // that shows (its fill, outline and bottom corners) must be what its picture would show,
    // at the same place.
    const QColor backdrop(200, 210, 220);
    const QColor fill(40, 90, 160, 230);
    const QColor stroke(250, 20, 20, 120);
    const QRectF tall(10, 6, 100, 30000);
    const CachedCardLook look { 12, fill, stroke, 1.0, CardCornerShape::continuous };
    const auto bottomEnd = [&](const std::function<void(QPainter&)>& paint) {
        return cardOnBackdrop(backdrop, [&](QPainter& p) {
            p.translate(0, -(tall.bottom() - 60));
            paint(p);
        });
    };
    // With room enough in the cache the same card goes through its picture.
    const int limit = QPixmapCache::cacheLimit();
    QPixmapCache::setCacheLimit(64 * 1024);
    const QImage pictured = bottomEnd([&](QPainter& p) { paintCachedCard(p, tall, look); });
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(limit);
    const QImage drawn = bottomEnd([&](QPainter& p) { paintCachedCard(p, tall, look); });
    EXPECT_LE(worstChannelDifference(pictured, drawn), 2);
    // The card ends 60 px down the image: its fill above, the backdrop below.
    EXPECT_NE(QColor(drawn.pixel(60, 30)), backdrop);
    EXPECT_EQ(QColor(drawn.pixel(60, 70)), backdrop);
}

TEST(CachedCard, ALargeCardKeepsItsCornersAndStretchesItsMiddle) {
    // The picture kept holds the corners and one column and row of the straight middle; the
    // card drawn from it must be the card drawn directly, at every pixel ratio, fractional
    // size, corner shape, outline width and inset.
    const QColor backdrop(200, 210, 220);
    const QColor fill(40, 90, 160, 230);
    const QColor stroke(250, 20, 20, 120);
    struct Case {
        const char* name;
        QRectF bounds;
        qreal ratio;
        CachedCardLook look;
    };
    const Case cases[] {
        { "continuous, fractional size", QRectF(10, 6, 100.4, 63.6), 1.0,
            { 12, fill, stroke, 1.0, CardCornerShape::continuous } },
        { "circular, twice the pixels", QRectF(10, 6, 100, 64), 2.0,
            { 12, fill, stroke, 1.0, CardCornerShape::circular } },
        { "continuous outline 2.5 wide", QRectF(4, 4, 110, 70), 1.0,
            { 8, QColor(), stroke, 2.5, CardCornerShape::continuous } },
        { "wide and short", QRectF(2, 30, 116, 24), 1.0, { 10, fill, stroke, 1.0, CardCornerShape::continuous } },
        { "continuous, set half a pixel in", QRectF(10, 6, 100, 64), 1.0,
            { 12, fill, stroke, 1.0, CardCornerShape::continuous, QMarginsF(0.5, 0.5, 0.5, 0.5) } },
        { "circular, set in unevenly, twice the pixels", QRectF(10, 6, 100, 64), 2.0,
            { 12, fill, stroke, 1.0, CardCornerShape::circular, QMarginsF(0.5, 1, 2, 0.5) } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto onBackdrop = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(QSize(120, 80) * row.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(row.ratio);
            image.fill(backdrop);
            QPainter painter(&image);
            paint(painter);
            painter.end();
            return image;
        };
        const CachedCardLook& look = row.look;
        const QRectF shape = row.bounds.marginsRemoved(look.inset);
        const QImage direct = onBackdrop([&](QPainter& p) {
            if (look.corners == CardCornerShape::continuous) {
                paintRoundedSurface(p, shape, look.radius, look.fill, look.stroke, look.lineWidth);
                return;
            }
            const qreal half = look.lineWidth / 2;
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(look.stroke, look.lineWidth));
            p.setBrush(look.fill);
            p.drawRoundedRect(shape.adjusted(half, half, -half, -half), look.radius, look.radius);
        });
        QPixmapCache::clear();
        const QImage cached = onBackdrop([&](QPainter& p) { paintCachedCard(p, row.bounds, look); });
        EXPECT_LE(worstChannelDifference(direct, cached), 2);
        const CardPictureSlicing slicing = cardPictureSlicing(
            QRectF(row.bounds.topLeft() * row.ratio, row.bounds.size() * row.ratio), look, row.ratio);
        EXPECT_LT(slicing.pictureSize.width(), row.bounds.width() * row.ratio / 2);
    }
    // A card that starts between two device pixels keeps its whole picture, blitted as before.
    const CachedCardLook look { 12, fill, stroke, 1.0, CardCornerShape::continuous };
    const CardPictureSlicing between = cardPictureSlicing(QRectF(10.5, 6, 100, 64), look, 1.0);
    EXPECT_EQ(between.pictureSize, QSize(100, 64));
    EXPECT_EQ(between.removedColumns + between.removedRows, 0);
}

TEST(CachedCard, ANewColourAtTheSameSizeIsANewPicture) {
    // A palette switch repaints the same card at the same size in other colours: the picture
    // kept for the old colours must not come back.
    const QRectF bounds(0, 0, 100, 60);
    for (const QColor& fill : { QColor(250, 250, 250), QColor(30, 30, 34), QColor(250, 250, 250) }) {
        const QImage image = cardOnBackdrop(Qt::transparent, [&](QPainter& p) {
            paintCachedCard(p, bounds, { 12, fill, QColor(120, 120, 120), 1.0, CardCornerShape::continuous });
        });
        EXPECT_EQ(QColor(image.pixel(50, 30)), fill);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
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

TEST(SymbolGlyph, OutlineIsTheTextOneWithoutShapingText) {
    // Shaping a lone icon code point copies the icon font's layout tables into memory for each
    // size drawn; the glyph's outline needs none of it.
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(24);
    if (symbolGlyphInk(font, 0xE5CD).isEmpty()) {
        GTEST_SKIP() << "the icon font is not installed";
    }
    const auto textOutline = [](const QFont& f, char32_t codepoint) {
        QPainterPath path;
        path.addText(QPointF(0.0, 0.0), f, QString::fromUcs4(&codepoint, 1));
        return path;
    };
    {
        // The count sees the runs Qt shapes.
        QFont unseen = font;
        unseen.setPixelSize(31);
        const int before = testing::shapedTextRuns();
        static_cast<void>(textOutline(unseen, 0xE88A));
        ASSERT_GT(testing::shapedTextRuns() - before, 0) << "the count does not see the runs Qt shapes";
    }
    const struct {
        char32_t codepoint;
        int pixelSize;
    } cases[] = {
        { 0xE5CD, 12 },  // close
        { 0xE5CD, 24 },
        { 0xE88A, 17 },  // home
        { 0xE8B8, 20 },  // settings
        { 0xE145, 14 },  // add
        { 0xE5CC, 22 },  // chevron right
    };
    for (const auto& c : cases) {
        QFont sized = font;
        sized.setPixelSize(c.pixelSize);
        const int before = testing::shapedTextRuns();
        const QRectF ink = symbolGlyphInk(sized, c.codepoint);
        QImage drawn(48, 48, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            drawSymbolGlyph(painter, QRectF(0, 0, 48, 48), sized, c.codepoint, Qt::black);
        }
        EXPECT_EQ(testing::shapedTextRuns() - before, 0) << "U+" << std::hex << std::uint32_t(c.codepoint) << " was shaped as text";
        // The same outline as the glyph laid out as text, where it is drawn the same.
        const QPainterPath text = textOutline(sized, c.codepoint);
        EXPECT_FALSE(ink.isEmpty());
        EXPECT_EQ(ink, text.boundingRect()) << "U+" << std::hex << std::uint32_t(c.codepoint);
        QImage fromText(48, 48, QImage::Format_ARGB32_Premultiplied);
        fromText.fill(Qt::transparent);
        {
            QPainter painter(&fromText);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(QRectF(0, 0, 48, 48).center() - text.boundingRect().center());
            painter.fillPath(text, Qt::black);
        }
        EXPECT_EQ(drawn, fromText) << "U+" << std::hex << std::uint32_t(c.codepoint);
    }
}

TEST(SymbolGlyph, CentredCharacterIsWhereTheCentredTextIsWithoutShapingText) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(24);
    if (symbolGlyphInk(font, 0xE5CD).isEmpty()) {
        GTEST_SKIP() << "the icon font is not installed";
    }
    const auto picture = [](const std::function<void(QPainter&)>& paint) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        painter.end();
        return image;
    };
    const struct {
        char32_t codepoint;
        int pixelSize;
        QRectF room;
    } cases[] = {
        { 0xE5CD, 24, QRectF(0, 0, 40, 40) },
        { 0xE88A, 17, QRectF(3.5, 2.25, 31, 27.5) },
        { 0xE8B8, 20, QRectF(10, 10, 20, 20) },
        { 0xE145, 13, QRectF(0.5, 0.5, 63, 17) },
        { 0xE5CC, 32, QRectF(1, 7.75, 45.5, 33) },
    };
    for (const auto& c : cases) {
        QFont sized = font;
        sized.setPixelSize(c.pixelSize);
        const int before = testing::shapedTextRuns();
        bool drawn = false;
        const QImage character = picture([&](QPainter& painter) {
            painter.setFont(sized);
            painter.setPen(QColor(20, 40, 200));
            drawn = drawCentredSymbolCharacter(painter, c.room, c.codepoint);
        });
        EXPECT_TRUE(drawn) << "U+" << std::hex << std::uint32_t(c.codepoint);
        EXPECT_EQ(testing::shapedTextRuns() - before, 0) << "U+" << std::hex << std::uint32_t(c.codepoint) << " was shaped as text";
        const QImage text = picture([&](QPainter& painter) {
            painter.setFont(sized);
            painter.setPen(QColor(20, 40, 200));
            painter.drawText(c.room, Qt::AlignCenter, QString::fromUcs4(&c.codepoint, 1));
        });
        QImage blank(text.size(), text.format());
        blank.fill(Qt::transparent);
        ASSERT_NE(text, blank) << "U+" << std::hex << std::uint32_t(c.codepoint) << " drew nothing as text";
        EXPECT_EQ(character, text) << "U+" << std::hex << std::uint32_t(c.codepoint) << " at " << c.pixelSize << " px";
    }

    // Where the text would be elided, or the font lacks the character, nothing is drawn and the
    // caller lays it out as text.
    const struct {
        const char* why;
        char32_t codepoint;
        QRectF room;
    } declined[] = {
        { "wider than the room", 0xE5CD, QRectF(0, 0, 6, 40) },
        { "not in the font", 0x4E2D, QRectF(0, 0, 40, 40) },
    };
    for (const auto& d : declined) {
        bool drawn = true;
        const QImage image = picture([&](QPainter& painter) {
            painter.setFont(font);
            painter.setPen(Qt::black);
            drawn = drawCentredSymbolCharacter(painter, d.room, d.codepoint);
        });
        EXPECT_FALSE(drawn) << d.why;
        QImage empty(image.size(), image.format());
        empty.fill(Qt::transparent);
        EXPECT_EQ(image, empty) << d.why;
    }
}

}  // namespace
}  // namespace venkal
