#include "app/localization/interface_language.h"
#include "app/shell/chrome/tarvo_design_icon_asset.h"
#include "app/shell/chrome/tarvo_design_icon_glyph.h"
#include "app/shell/chrome/tarvo_sidebar_controls_model.h"
#include "app/shell/chrome/tarvo_sidebar_nav_row_widget.h"
#include "app/shell/chrome/venkal_contact.h"
#include "app/shell/tarvo_palette.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace venkal {
namespace {

// The glyph drawn into a 32-point frame of a 40-point canvas: its painted pixels and the
// colour at the centre.
std::pair<int, QColor> paintedGlyphPixels(const TarvoDesignIconGlyph& glyph)
{
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        glyph.paint(painter, QRectF(4, 4, 32, 32), QColor(Qt::red));
    }
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            count += qAlpha(canvas.pixel(x, y)) > 0 ? 1 : 0;
    return { count, canvas.pixelColor(20, 20) };
}

// A resources folder of the test's own, named through the development asset variable, with a
// "DesignAssets" folder holding what each test writes.
class DesignIconAssetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.isValid());
        ASSERT_TRUE(QDir(m_resources.path()).mkpath(QStringLiteral("DesignAssets")));
        qputenv("VENKAL_DEV_ASSET_DIR", m_resources.path().toUtf8());
        TarvoDesignIconAsset::clearCacheForTesting();
    }
    void TearDown() override { TarvoDesignIconAsset::clearCacheForTesting(); }

    QString assetPath(const QString& file) const { return m_resources.path() + QStringLiteral("/DesignAssets/") + file; }

    void writePng(const QString& name, QSize size = QSize(48, 48)) const
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::black);
        ASSERT_TRUE(image.save(assetPath(name + QStringLiteral(".png"))));
    }

    void writeSvg(const QString& name, const QByteArray& root) const
    {
        QFile file(assetPath(name + QStringLiteral(".svg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(root);
    }

    QTemporaryDir m_resources;
};

TEST_F(DesignIconAssetFixture, SizesThatDoubleToTheSameWholeNumberShareOneImage)
{
    writePng(QStringLiteral("ic_settings"));
    const auto first = TarvoDesignIconAsset::templateImage(QStringLiteral("ic_settings"), 24.0);
    const auto nearby = TarvoDesignIconAsset::templateImage(QStringLiteral("ic_settings"), 24.2);
    const auto larger = TarvoDesignIconAsset::templateImage(QStringLiteral("ic_settings"), 24.25);
    ASSERT_TRUE(first && nearby && larger);
    EXPECT_EQ(first->cacheKey(), nearby->cacheKey());
    EXPECT_EQ(first->deviceIndependentSize(), QSizeF(24, 24));
    // 48.5 rounds away from zero to 49: a second entry.
    EXPECT_NE(first->cacheKey(), larger->cacheKey());
    EXPECT_EQ(larger->size(), QSize(49, 49));
}

TEST_F(DesignIconAssetFixture, SizesWithoutAWholeDoubledValueGiveNoImage)
{
    writePng(QStringLiteral("ic_info"));
    writeSvg(QStringLiteral("ic_info"), "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='20'/>");
    for (const double size : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), 0.0, -4.0, 0.2 }) {
        EXPECT_FALSE(TarvoDesignIconAsset::templateImage(QStringLiteral("ic_info"), size)) << size;
        EXPECT_FALSE(TarvoDesignIconAsset::illustration(QStringLiteral("ic_info"), size, true)) << size;
    }
}

TEST_F(DesignIconAssetFixture, AMissingFileIsNotRememberedAndAnUnreadableOneGivesNothing)
{
    EXPECT_FALSE(TarvoDesignIconAsset::templateImage(QStringLiteral("ic_dashboard"), 24));
    writePng(QStringLiteral("ic_dashboard"));
    EXPECT_TRUE(TarvoDesignIconAsset::templateImage(QStringLiteral("ic_dashboard"), 24));

    QFile broken(assetPath(QStringLiteral("ic_broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    broken.close();
    EXPECT_FALSE(TarvoDesignIconAsset::templateImage(QStringLiteral("ic_broken"), 24));

    qputenv("VENKAL_DEV_ASSET_DIR", "/nonexistent-venkal-assets");
    EXPECT_FALSE(TarvoDesignIconAsset::templateImage(QStringLiteral("ic_other"), 24));
}

TEST_F(DesignIconAssetFixture, IllustrationsKeepTheirRatioAndTheTemplateFlagIsPartOfTheKey)
{
    writeSvg(QStringLiteral("ic_pen_line"),
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 20' width='10' height='20'>"
        "<rect width='10' height='20' fill='black'/></svg>");
    writePng(QStringLiteral("ic_pen_line"));
    const auto templated = TarvoDesignIconAsset::illustration(QStringLiteral("ic_pen_line"), 16, true);
    const auto coloured = TarvoDesignIconAsset::illustration(QStringLiteral("ic_pen_line"), 16, false);
    const auto icon = TarvoDesignIconAsset::templateImage(QStringLiteral("ic_pen_line"), 16);
    ASSERT_TRUE(templated && coloured && icon);
    EXPECT_EQ(templated->deviceIndependentSize(), QSizeF(16, 32));
    EXPECT_NE(templated->cacheKey(), coloured->cacheKey());
    EXPECT_NE(templated->cacheKey(), icon->cacheKey());
    EXPECT_EQ(icon->deviceIndependentSize(), QSizeF(16, 16));

    writeSvg(QStringLiteral("ic_flat"), "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='20'/>");
    const auto square = TarvoDesignIconAsset::illustration(QStringLiteral("ic_flat"), 20, false);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->deviceIndependentSize(), QSizeF(20, 20));
}

// The glyph's three forms: the illustration at the caller's width, the template icon, and the
// symbol (at its own size) for a missing asset or no name, whatever other assets exist; an
// asset is drawn whole in the caller's colour.
TEST_F(DesignIconAssetFixture, GlyphShowsTheAssetOfItsNameElseTheSymbol)
{
    writeSvg(QStringLiteral("ic_tall"),
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 20' width='10' height='20'>"
        "<rect width='10' height='20' fill='black'/></svg>");
    writePng(QStringLiteral("ic_square"));
    const struct {
        std::optional<QString> name;
        double width;
        bool showsAsset;
        QSizeF size;
    } cases[] = {
        { QStringLiteral("ic_tall"), 28, true, QSizeF(28, 56) },
        { QStringLiteral("ic_square"), 32, true, QSizeF(32, 32) },
        { QStringLiteral("ic_missing"), 20, false, QSizeF(26, 26) },
        { std::nullopt, 32, false, QSizeF(26, 26) },
    };
    for (const auto& c : cases) {
        const auto glyph = TarvoDesignIconGlyph::make(c.name, QStringLiteral("star"), c.width, 26);
        EXPECT_EQ(glyph.showsDesignIcon(), c.showsAsset) << c.name.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(glyph.pointSize(), c.size) << c.name.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(glyph.symbol(), QStringLiteral("star"));
        EXPECT_EQ(glyph.symbolSize(), 26);
    }

    const auto [squarePixels, centre] = paintedGlyphPixels(TarvoDesignIconGlyph::make(QStringLiteral("ic_square"), QStringLiteral("star"), 32, 20));
    EXPECT_EQ(squarePixels, 32 * 32);
    EXPECT_EQ(centre.rgb(), QColor(Qt::red).rgb());
}

TEST(TarvoSidebarControls, IconButtonLookPerPalette)
{
    TarvoPalette& palette = TarvoPalette::shared();
    palette.apply(TarvoAppearanceMode::light);
    const auto lightSelected = TarvoSidebarIconButtonLook::current(true);
    EXPECT_EQ(lightSelected.fill, QColor(Qt::white));
    EXPECT_EQ(lightSelected.icon, palette.current().brandDeep);
    EXPECT_FALSE(lightSelected.barHeight);
    EXPECT_NEAR(lightSelected.shadow.alphaF(), palette.current().shadow.alphaF() * 0.58, 1e-3);
    EXPECT_EQ(TarvoSidebarIconButtonLook::current(false).icon, QColor(165, 168, 172));
    EXPECT_EQ(TarvoSidebarIconButtonLook::current(false).shadow.alpha(), 0);

    palette.apply(TarvoAppearanceMode::sunset);
    const auto darkSelected = TarvoSidebarIconButtonLook::current(true);
    EXPECT_EQ(darkSelected.fill, palette.sidebarSelectionBackground());
    EXPECT_EQ(darkSelected.border, palette.outline());
    EXPECT_EQ(darkSelected.barHeight, 24.0);
    EXPECT_EQ(darkSelected.barLeadingPadding, 3.0);
    EXPECT_EQ(darkSelected.edge, 54.0);

    palette.apply(TarvoAppearanceMode::creative);
    const auto creativeSelected = TarvoSidebarIconButtonLook::current(true);
    EXPECT_EQ(creativeSelected.fill.alpha(), 0);
    EXPECT_EQ(creativeSelected.border.alpha(), 0);
    EXPECT_EQ(creativeSelected.edge, 52.0);
    EXPECT_EQ(creativeSelected.symbolSize, 15.0);
    EXPECT_TRUE(creativeSelected.mediumSymbol);
    EXPECT_EQ(creativeSelected.barHeight, 26.0);
    EXPECT_EQ(creativeSelected.barLeadingPadding, 6.0);
    EXPECT_EQ(TarvoSidebarIconButtonLook::current(false).icon, palette.current().textSecondary);
    palette.apply(TarvoAppearanceMode::dark);
}

TEST(TarvoSidebarControls, UnselectedChipKeepsItsOutline)
{
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    const auto unselected = VenkalDesignChipLook::current(false);
    EXPECT_EQ(unselected.fill.alpha(), 0);
    EXPECT_EQ(unselected.stroke, TarvoPalette::shared().current().outline);
    EXPECT_EQ(VenkalDesignChipLook::current(true).fill, TarvoPalette::shared().current().neutralStrongFill);
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

TEST(TarvoSidebarControls, NavRowWithoutItsDesignIconDrawsTheSymbolAndFoldsItsLabelAway)
{
    qputenv("VENKAL_DEV_ASSET_DIR", "/nonexistent-venkal-assets");
    TarvoDesignIconAsset::clearCacheForTesting();
    TarvoSidebarNavRowWidget row(QStringLiteral("info.circle.fill"), QStringLiteral("ic_info"), QStringLiteral("About"));
    EXPECT_FALSE(row.showsDesignIcon());
    EXPECT_EQ(row.toolTip(), QStringLiteral("About"));
    row.setShowsLabel(false, false);
    EXPECT_EQ(row.labelOpacity(), 0.0);
    EXPECT_EQ(row.sizeHint().width(), 48);
    EXPECT_EQ(row.toolTip(), QStringLiteral("About"));
    row.setShowsLabel(true, false);
    EXPECT_EQ(row.sizeHint().width(), 166);
}

TEST(VenkalContactTitle, EveryLanguageHasAShortTitle)
{
    EXPECT_EQ(VenkalContact::title(InterfaceLanguage::english), QStringLiteral("Contact us"));
    EXPECT_EQ(VenkalContact::title(InterfaceLanguage::japanese), QStringLiteral("お問い合わせ"));
    EXPECT_EQ(VenkalContact::title(InterfaceLanguage::spanish), QStringLiteral("Contáctanos"));
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>())
        EXPECT_FALSE(VenkalContact::title(language).isEmpty());
}

}  // namespace
}  // namespace venkal
