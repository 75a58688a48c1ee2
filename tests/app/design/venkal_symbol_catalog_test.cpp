#include "app/design/venkal_symbol_catalog.h"

#include "tests/app/design/design_test_resources.h"
#include "tests/ui-kit/surfaces/shaped_text_runs.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <set>


namespace venkal {
namespace {

VenkalSymbolCatalog shippedCatalog()
{
    QFile file(testing::checkoutResourcesFolder() + QStringLiteral("/Symbols/symbols.tsv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QString error;
    std::optional<VenkalSymbolCatalog> catalog = VenkalSymbolCatalog::parse(file.readAll(), &error);
    EXPECT_TRUE(catalog) << error.toStdString();
    return catalog.value_or(VenkalSymbolCatalog {});
}

// The names written as "name"_symbol in a source text that the catalog lacks.
std::set<std::string> missingSymbolNames(const VenkalSymbolCatalog& catalog, const QString& source)
{
    static const QRegularExpression marked(QStringLiteral(R"re("((?:[^"\\]|\\.)+)"_symbol\b)re"));
    std::set<std::string> missing;
    for (const QRegularExpressionMatch& match : marked.globalMatch(source)) {
        if (!catalog.contains(match.captured(1)))
            missing.insert(match.captured(1).toStdString());
    }
    return missing;
}

TEST(VenkalSymbolCatalog, ReportsANameUsedInCodeButMissingFromTheCatalog)
{
    const VenkalSymbolCatalog catalog = shippedCatalog();
    const QString source = QStringLiteral("paint(\"xmark\"_symbol); button(\"no.such.symbol\"") + QStringLiteral("_symbol);");
    EXPECT_EQ(missingSymbolNames(catalog, source), (std::set<std::string> { "no.such.symbol" }));
}

TEST(VenkalSymbolCatalog, EveryNameUsedInTheSourcesIsInTheCatalog)
{
    const VenkalSymbolCatalog catalog = shippedCatalog();
    // Tests are left out: they name missing symbols on purpose.
    const QStringList skipped { QStringLiteral("tests"), QStringLiteral("resources"), QStringLiteral("docs"),
        QStringLiteral("scripts"), QStringLiteral("cmake") };
    std::set<std::string> missing;
    const int filesRead
        = testing::forEachCheckoutSource(skipped, [&](const QString& path, const QString& text, bool readable) {
              EXPECT_TRUE(readable) << path.toStdString();
              for (const std::string& name : missingSymbolNames(catalog, text))
                  missing.insert(name + " (" + path.toStdString() + ")");
          });
    EXPECT_GT(filesRead, 100) << "the source tree was not found";
    EXPECT_TRUE(missing.empty()) << "add to resources/Symbols/symbols.tsv: " << [&] {
        std::string all;
        for (const std::string& name : missing)
            all += name + "; ";
        return all;
    }();
}

TEST(VenkalSymbolCatalog, EveryFontGlyphIsInTheIconFont)
{
    const VenkalSymbolCatalog catalog = shippedCatalog();
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(VenkalSymbolCatalog::fontFamily)))
        << "install fonts-material-design-icons-iconfont (scripts/debian-packages.txt)";
    const QRawFont icons = QRawFont::fromFont(QFont(QString::fromLatin1(VenkalSymbolCatalog::fontFamily)));
    ASSERT_TRUE(icons.isValid());
    EXPECT_EQ(icons.familyName(), QString::fromLatin1(VenkalSymbolCatalog::fontFamily));

    // The font package's own list of icon names and code points, where it is installed.
    QHash<QString, uint> published;
    QFile variables(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    if (variables.open(QIODevice::ReadOnly)) {
        static const QRegularExpression entry(QStringLiteral(R"re("([a-z0-9_]+)": ([0-9a-f]+))re"));
        for (const QRegularExpressionMatch& match : entry.globalMatch(QString::fromUtf8(variables.readAll())))
            published.insert(match.captured(1), match.captured(2).toUInt(nullptr, 16));
    }

    int glyphs = 0;
    for (const QString& name : catalog.names()) {
        SCOPED_TRACE(name.toStdString());
        const VenkalSymbolGlyph glyph = *catalog.glyph(name);
        if (glyph.kind != VenkalSymbolGlyph::Kind::fontGlyph)
            continue;
        ++glyphs;
        EXPECT_TRUE(icons.supportsCharacter(uint(glyph.codePoint)));
        if (!published.isEmpty()) {
            ASSERT_TRUE(published.contains(glyph.iconName)) << glyph.iconName.toStdString();
            EXPECT_EQ(published.value(glyph.iconName), uint(glyph.codePoint)) << glyph.iconName.toStdString();
        }
    }
    EXPECT_GT(glyphs, 100);
    // The symbols the shell's pages, buttons, toasts and dialogs name.
    for (const char* name : { "xmark", "chevron.right", "checkmark.circle", "exclamationmark.circle",
             "arrow.down.circle.fill", "gauge.with.dots.needle.50percent", "square.grid.2x2",
             "sparkles.square.filled.on.square", "sparkles", "slider.horizontal.3", "info.circle.fill", "info.circle",
             "waveform.path.ecg.rectangle.fill", "waveform.path.ecg.rectangle", "waveform.badge.mic" })
        EXPECT_TRUE(catalog.contains(QString::fromLatin1(name))) << name;
}

TEST(VenkalSymbolCatalog, MalformedLinesAreRejectedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { "# comment\nxmark\tclose\n", "line 2: expected three tab-separated columns" },
        { "xmark\tclose\te5cd\nxmark\tclose\te5cd\n", "line 2: repeated symbol name" },
        { "xmark\tclose\tzz\n", "line 1: bad code point" },
        { "xmark\tclose\t110000\n", "line 1: bad code point" },
        { "blob\tshape\tblob\n", "line 1: unknown shape" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        EXPECT_FALSE(VenkalSymbolCatalog::parse(c.text, &error));
        EXPECT_EQ(error.toStdString(), c.error);
    }
    const std::optional<VenkalSymbolCatalog> ok = VenkalSymbolCatalog::parse("\n# c\nxmark\tclose\te5cd\r\ncircle\tshape\tring\n");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->glyph(QStringLiteral("xmark")),
        (VenkalSymbolGlyph { VenkalSymbolGlyph::Kind::fontGlyph, QStringLiteral("close"), 0xE5CD, {} }));
    EXPECT_EQ(ok->glyph(QStringLiteral("circle"))->shape, QStringLiteral("ring"));
    EXPECT_FALSE(ok->glyph(QStringLiteral("missing")));
}

int paintedPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

TEST(VenkalSymbolCatalog, PaintsGlyphsAndShapesInTheirRect)
{
    const VenkalSymbolCatalog catalog = shippedCatalog();
    const auto draw = [&catalog](const QString& name, bool* drawn) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        *drawn = catalog.paint(painter, QRectF(12, 12, 24, 24), name, Qt::black, 24);
        return image;
    };
    bool drawn = false;
    const QImage xmark = draw(QStringLiteral("xmark"), &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_GT(paintedPixels(xmark, QRect(12, 12, 24, 24)), 40);
    EXPECT_EQ(paintedPixels(xmark, QRect(0, 0, 48, 48)), paintedPixels(xmark, QRect(12, 12, 24, 24)));

    const QImage ring = draw(QStringLiteral("circle"), &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_GT(paintedPixels(ring, QRect(12, 12, 24, 24)), 40);
    EXPECT_EQ(paintedPixels(ring, QRect(21, 21, 6, 6)), 0) << "a ring, not a disc";

    const QImage nothing = draw(QStringLiteral("no.such.symbol"), &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(paintedPixels(nothing, QRect(0, 0, 48, 48)), 0);
}

TEST(VenkalSymbolCatalog, PaintsEachFontGlyphWhereItsTextWouldBeWithoutShapingIt)
{
    // A glyph of the icon font laid out as text copies the font's layout tables into memory for
    // each size drawn; the catalog draws it in the same place without that.
    const VenkalSymbolCatalog catalog = shippedCatalog();
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(VenkalSymbolCatalog::fontFamily)));
    const auto picture = [](const std::function<void(QPainter&)>& paint) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(painter);
        painter.end();
        return image;
    };
    {
        // The count sees the runs Qt shapes.
        const int before = testing::shapedTextRuns();
        static_cast<void>(picture([](QPainter& painter) { painter.drawText(QPointF(4, 30), QStringLiteral("counted")); }));
        ASSERT_GT(testing::shapedTextRuns() - before, 0) << "the count does not see the runs Qt shapes";
    }
    const struct {
        qreal size;
        QRectF rect;
    } places[] = { { 24, QRectF(12, 12, 24, 24) }, { 17, QRectF(3.5, 6.25, 30, 21.5) } };
    int painted = 0;
    for (const QString& name : catalog.names()) {
        const VenkalSymbolGlyph glyph = *catalog.glyph(name);
        if (glyph.kind != VenkalSymbolGlyph::Kind::fontGlyph)
            continue;
        for (const auto& place : places) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(place.size));
            const int before = testing::shapedTextRuns();
            const QImage drawn = picture([&](QPainter& painter) {
                EXPECT_TRUE(catalog.paint(painter, place.rect, name, QColor(30, 60, 90), place.size));
            });
            EXPECT_EQ(testing::shapedTextRuns() - before, 0) << "laid out as text";
            const QImage text = picture([&](QPainter& painter) {
                painter.setRenderHint(QPainter::Antialiasing);
                QFont font(QString::fromLatin1(VenkalSymbolCatalog::fontFamily));
                font.setPixelSize(qRound(place.size));
                painter.setFont(font);
                painter.setPen(QColor(30, 60, 90));
                painter.drawText(place.rect, Qt::AlignCenter, QString::fromUcs4(&glyph.codePoint, 1));
            });
            EXPECT_GT(paintedPixels(text, text.rect()), 0);
            EXPECT_EQ(drawn, text);
            ++painted;
        }
    }
    EXPECT_GT(painted, 200);
}

} // namespace
} // namespace venkal
