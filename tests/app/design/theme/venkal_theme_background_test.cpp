#include "app/design/theme/venkal_appearance_tracking.h"
#include "app/design/theme/venkal_theme_background_model.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/design/theme/venkal_wallpaper.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// A "DesignAssets" folder of the test's own, reached through the development asset variable;
// the wallpaper memory starts empty and the palette at dark.
class ThemeBackgroundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_resources.path()).mkpath(QStringLiteral("DesignAssets")));
        qputenv("VENKAL_DEV_ASSET_DIR", m_resources.path().toUtf8());
        VenkalWallpaper::resetForTesting();
        TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    }
    void TearDown() override
    {
        VenkalWallpaper::resetForTesting();
        TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    }

    void writeWallpaper(const QString& file, QColor colour) const
    {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(m_resources.path() + QStringLiteral("/DesignAssets/") + file));
    }

    QTemporaryDir m_resources;
};

TEST_F(ThemeBackgroundFixture, FlatFamiliesTakeTheCurrentPaletteAndCanvasToContentEqualsCanvas)
{
    using Style = VenkalThemeBackgroundStyle;
    for (const TarvoAppearanceMode mode : appearance_mode::allCases) {
        if (mode == TarvoAppearanceMode::creative)
            continue;
        const auto canvas = VenkalThemeBackgroundFill::resolve(mode, Style::canvas, true);
        const auto between = VenkalThemeBackgroundFill::resolve(mode, Style::canvasToContent, true);
        EXPECT_EQ(canvas.kind, VenkalThemeBackgroundFill::Kind::flat);
        EXPECT_EQ(canvas.colour, between.colour);
        EXPECT_EQ(canvas.colour, TarvoPalette::dark().appBackgroundTop);
        EXPECT_EQ(VenkalThemeBackgroundFill::resolve(mode, Style::contentFill, true).colour, TarvoPalette::dark().content);
    }
    // The family comes from the mode, the colour from the palette current now.
    TarvoPalette::shared().apply(TarvoAppearanceMode::creative);
    EXPECT_EQ(VenkalThemeBackgroundFill::resolve(TarvoAppearanceMode::peach, Style::canvas, true).colour,
        TarvoPalette::creative().appBackgroundTop);
}

TEST_F(ThemeBackgroundFixture, CreativeShowsTheWallpaperOnlyWhenAskedElseTheTokenFill)
{
    writeWallpaper(QStringLiteral("wallpaper_creative.png"), Qt::blue);
    writeWallpaper(QStringLiteral("wallpaper_creative.jpg"), Qt::red);
    const auto tokenFill = VenkalThemeBackgroundFill::resolve(
        TarvoAppearanceMode::creative, VenkalThemeBackgroundStyle::contentFill, false);
    EXPECT_EQ(tokenFill.kind, VenkalThemeBackgroundFill::Kind::tokenFill);
    EXPECT_EQ(tokenFill.colour, VenkalColorTokens::creative().bgCanvasPanel);
    EXPECT_EQ(tokenFill.overlay, VenkalColorTokens::creative().surfaceOverlay);

    const auto wallpaper
        = VenkalThemeBackgroundFill::resolve(TarvoAppearanceMode::creative, VenkalThemeBackgroundStyle::canvas, true);
    ASSERT_EQ(wallpaper.kind, VenkalThemeBackgroundFill::Kind::wallpaper);
    const QColor pixel = wallpaper.image.pixelColor(4, 2);
    EXPECT_GT(pixel.red(), 200) << "the jpg file comes before the png";
    EXPECT_LT(pixel.blue(), 60);
    EXPECT_NEAR(wallpaper.overlay.alphaF(), VenkalThemeBackgroundFill::wallpaperVeilOpacity, 1e-3);
    EXPECT_EQ(wallpaper.overlay.rgb(), QColor(Qt::black).rgb());
}

TEST_F(ThemeBackgroundFixture, AMissingWallpaperIsRememberedAndHeicDoesNotLoad)
{
    QFile heic(m_resources.path() + QStringLiteral("/DesignAssets/wallpaper_creative.heic"));
    ASSERT_TRUE(heic.open(QIODevice::WriteOnly));
    heic.write(QByteArray("\0\0\0\x18" "ftypheic", 12));
    heic.close();
    EXPECT_FALSE(VenkalWallpaper::image(QStringLiteral("wallpaper_creative")));
    writeWallpaper(QStringLiteral("wallpaper_creative.png"), Qt::green);
    EXPECT_FALSE(VenkalWallpaper::image(QStringLiteral("wallpaper_creative"))) << "missing names stay missing";
    EXPECT_EQ(VenkalThemeBackgroundFill::resolve(TarvoAppearanceMode::creative, VenkalThemeBackgroundStyle::canvas, true).kind,
        VenkalThemeBackgroundFill::Kind::tokenFill);
}

TEST_F(ThemeBackgroundFixture, ThemedSheetPrefersItsSchemeAndEscapeDismisses)
{
    int dismissals = 0;
    VenkalThemedSheetWidget creative(TarvoAppearanceMode::creative, new QWidget, [&] { ++dismissals; });
    EXPECT_EQ(creative.preferredColourScheme(), VenkalColourScheme::dark);
    VenkalThemedSheetWidget sunset(TarvoAppearanceMode::sunset, nullptr, {});
    EXPECT_EQ(sunset.preferredColourScheme(), VenkalColourScheme::dark);
    VenkalThemedSheetWidget peach(TarvoAppearanceMode::peach, nullptr, {});
    EXPECT_EQ(peach.preferredColourScheme(), VenkalColourScheme::light);
    creative.show();
    QTest::keyClick(&creative, Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    QTest::keyClick(&creative, Qt::Key_A);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(ThemeBackgroundFixture, TrackedContentIsBuiltAnewOncePerPaletteChange)
{
    int builds = 0;
    VenkalAppearanceTracking tracking([&](QWidget* parent) -> QWidget* {
        ++builds;
        auto* field = new QLineEdit(parent);
        field->setObjectName(QStringLiteral("field"));
        return field;
    });
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(tracking.generation(), 0);
    static_cast<QLineEdit*>(tracking.content())->setText(QStringLiteral("typed"));

    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    TarvoPalette::shared().apply(TarvoAppearanceMode::atelier);  // folds to light: no change
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(tracking.generation(), 1);
    EXPECT_TRUE(static_cast<QLineEdit*>(tracking.content())->text().isEmpty());
}

}  // namespace
}  // namespace venkal
