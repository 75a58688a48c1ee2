#include "app/shell/tarvo_palette.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_design.h"

#include "tests/app/design/colour_description.h"
#include "ui-kit/surfaces/behind_glass.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::describeColour;

struct PaletteRow {
    const char* name;
    QColor TarvoPaletteValues::*field;
    const char* light;
    const char* dark;
    const char* creative;
};

#define VENKAL_FIELD(name) #name, &TarvoPaletteValues::name
const PaletteRow paletteRows[] = {
    { VENKAL_FIELD(appBackgroundTop), "#FFFFFF", "#050505", "#000000@0.02" },
    { VENKAL_FIELD(appBackgroundBottom), "#FFFFFF", "#050505", "#000000@0.02" },
    { VENKAL_FIELD(sidebar), "#FFFFFF", "#050505", "#000000@0.02" },
    { VENKAL_FIELD(content), "#FFFFFF", "#0F0F0F", "#000000@0.02" },
    { VENKAL_FIELD(panel), "#FFFFFF", "#191919", "#000000@0.02" },
    { VENKAL_FIELD(card), "#FAFAFA", "#232323", "#000000@0.12" },
    { VENKAL_FIELD(outline), "#000000@0.1", "#FFFFFF@0.12", "#FFFFFF@0.2" },
    { VENKAL_FIELD(highlightStroke), "clear", "#FFFFFF@0.04", "#FFFFFF@0.1" },
    { VENKAL_FIELD(textPrimary), "#1B1B1B", "#FFFFFF", "#FFFFFF" },
    { VENKAL_FIELD(textSecondary), "#000000@0.6", "#FFFFFF@0.56", "#FFFFFF@0.56" },
    { VENKAL_FIELD(textTertiary), "#000000@0.56", "#FFFFFF@0.56", "#FFFFFF@0.56" },
    { VENKAL_FIELD(textOnAccent), "#FFFFFF", "#050505", "#FFFFFF" },
    { VENKAL_FIELD(success), "#1F7A50", "#1F7A50", "#829A82" },
    { VENKAL_FIELD(brand), "#1D1B20", "#2B8FE8", "#2B8FE8" },
    { VENKAL_FIELD(brandDeep), "#1D1B20", "#2B8FE8", "#2B8FE8" },
    { VENKAL_FIELD(brandSoft), "#F2F2F7", "#9BDCFF", "#9BDCFF" },
    { VENKAL_FIELD(brandStroke), "#1D1B20", "#FFFFFF@0.2", "#FFFFFF@0.4" },
    { VENKAL_FIELD(neutralFill), "#FAFAFA", "#0F0F0F", "#FFFFFF@0.08" },
    { VENKAL_FIELD(neutralStrongFill), "#000000@0.08", "#232323", "#FFFFFF@0.2" },
    { VENKAL_FIELD(sidebarCard), "#FAFAFA", "#0F0F0F", "#FFFFFF@0.08" },
    { VENKAL_FIELD(subtleSurface), "#FAFAFA", "#0F0F0F", "#000000@0.12" },
    { VENKAL_FIELD(warning), "#E5A800", "#E5A800", "#D49A2A" },
    { VENKAL_FIELD(warningSoft), "#F8F0DE", "#312314", "#FEEE77" },
    { VENKAL_FIELD(danger), "#DC3545", "#DC3545", "#D47F79" },
    { VENKAL_FIELD(dangerSoft), "#F7E9E8", "#382426", "#FBE8E8" },
    { VENKAL_FIELD(shadow), "clear", "clear", "#202122@0.045" },
    { VENKAL_FIELD(graphGrid), "#ECEAE5", "#2C2F35", "#FFFFFF@0.1" },
    { VENKAL_FIELD(tooltipBackground), "#101113@0.98", "#1A1C21@0.99", "#000000@0.56" },
    { VENKAL_FIELD(tooltipOutline), "#2A2B2F", "#3A3D44", "#FFFFFF@0.2" },
};
#undef VENKAL_FIELD

TEST(TarvoPalette, EveryFieldOfTheThreePalettes)
{
    static_assert(sizeof(TarvoPaletteValues) == std::size(paletteRows) * sizeof(QColor),
        "every field of the palette has a row");
    for (const PaletteRow& row : paletteRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describeColour(TarvoPalette::light().*row.field), std::string(row.light));
        EXPECT_EQ(describeColour(TarvoPalette::dark().*row.field), std::string(row.dark));
        EXPECT_EQ(describeColour(TarvoPalette::creative().*row.field), std::string(row.creative));
    }
}

struct NamedRow {
    const char* name;
    QColor (TarvoPalette::*getter)() const;
    const char* light;
    const char* dark;
    const char* creative;
};

#define VENKAL_NAMED(name) #name, &TarvoPalette::name
const NamedRow namedRows[] = {
    { VENKAL_NAMED(sidebarSelectionBackground), "#FAFAFA", "#0F0F0F", "#000000@0.12" },
    { VENKAL_NAMED(sidebarSecondaryForeground), "#000000@0.6", "#FFFFFF@0.56", "#FFFFFF@0.56" },
    { VENKAL_NAMED(outline), "clear", "#FFFFFF@0.12", "#FFFFFF@0.2" },
    { VENKAL_NAMED(highlightStroke), "clear", "#FFFFFF@0.04", "#FFFFFF@0.1" },
    { VENKAL_NAMED(success), "#1F7A50", "#2FA36F", "#B4D4B4" },
    { VENKAL_NAMED(primaryActionBackground), "#1B1B1B", "#FFFFFF", "#000000@0.7" },
    { VENKAL_NAMED(primaryActionForeground), "#FFFFFF", "#050505", "#FFFFFF" },
    { VENKAL_NAMED(keycapFill), "#1B1B1B", "#FFFFFF", "#000000@0.7" },
    { VENKAL_NAMED(keycapLabel), "#FFFFFF", "#050505", "#FFFFFF" },
    { VENKAL_NAMED(inputSurface), "#FAFAFA", "#232323", "#000000@0.12" },
    { VENKAL_NAMED(inputOutline), "#1B1B1B@0.18", "#FFFFFF@0.1128", "#FFFFFF@0.188" },
    { VENKAL_NAMED(modalSubtitle), "#000000@0.6", "#FFFFFF@0.56", "#FFFFFF@0.75" },
    { VENKAL_NAMED(hudBackground), "#FFFFFF", "#232323@0.99", "#000000@0.0198" },
    { VENKAL_NAMED(hudLightRecordingSurface), "#FFFFFF", "#191919", "#EAF1FC@0.994" },
    { VENKAL_NAMED(hudStatusBackground), "#FFFFFF", "#232323", "#000000" },
    { VENKAL_NAMED(hudLightAccent), "#1D1B20", "#2B8FE8", "#2B8FE8" },
    { VENKAL_NAMED(hudLightSecondaryAccent), "#000000@0.6", "#FFFFFF@0.56", "#D9E5FF" },
    { VENKAL_NAMED(hudLightOutline), "clear", "#FFFFFF@0.12", "#B9C9EE@0.92" },
    { VENKAL_NAMED(hudLightAccentOutline), "clear", "#FFFFFF@0.2", "#9FB7E7@0.88" },
    { VENKAL_NAMED(hudRecordingTitle), "#1B1B1B", "#FFFFFF", "#F7FAFF" },
    { VENKAL_NAMED(hudRecordingIconButtonBackground), "#F2F2F7", "#232323", "#FFFFFF@0.2" },
    { VENKAL_NAMED(hudProcessingLabel), "#FFFFFF", "#FFFFFF", "#FFFFFF" },
    { VENKAL_NAMED(hudSurfacePlaceholder), "#000000@0.4704", "#FFFFFF@0.4592", "#FFFFFF@0.3808" },
    { VENKAL_NAMED(hudBadgeForeground), "#1D1B20", "#1D1B20", "#1D1B20" },
    { VENKAL_NAMED(hudIconButtonBackground), "#000000@0.08", "#232323", "#FFFFFF@0.2" },
    { VENKAL_NAMED(hudIconButtonOutline), "clear", "#FFFFFF@0.12", "clear" },
    { VENKAL_NAMED(hudFieldBackground), "#FFFFFF", "#0F0F0F@0.98", "#F7FAFF@0.96" },
    { VENKAL_NAMED(hudFieldOutline), "clear", "#FFFFFF@0.12", "#C9CED8@0.94" },
    { VENKAL_NAMED(hudResultCardBackground), "#FAFAFA", "#232323@0.94", "#F8FAFE@0.985" },
    { VENKAL_NAMED(hudResultCardOutline), "clear", "#FFFFFF@0.12", "#CCD8F0@0.82" },
    { VENKAL_NAMED(hudStatusIconBackground), "#000000@0.08", "#232323", "#FFFFFF@0.2" },
    { VENKAL_NAMED(hudStatusIconForeground), "#1D1B20", "#2B8FE8", "#2B8FE8" },
    { VENKAL_NAMED(hudStatusTitle), "#1B1B1B", "#FFFFFF", "#FFFFFF" },
    { VENKAL_NAMED(hudStatusCloseForeground), "#1B1B1B", "#FFFFFF", "#FFFFFF" },
    { VENKAL_NAMED(hudToastBackground), "#FAFAFA", "#232323", "#F8FAFE@0.98" },
};
#undef VENKAL_NAMED

TEST(TarvoPalette, NamedColoursFollowTheCurrentMode)
{
    const std::pair<TarvoAppearanceMode, const char* NamedRow::*> columns[] = {
        { TarvoAppearanceMode::mosaic, &NamedRow::light },
        { TarvoAppearanceMode::sunset, &NamedRow::dark },
        { TarvoAppearanceMode::creative, &NamedRow::creative },
    };
    TarvoPalette palette;
    for (const auto& [mode, column] : columns) {
        palette.apply(mode);
        SCOPED_TRACE(appearance_mode::storedName(mode).toStdString());
        for (const NamedRow& row : namedRows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(describeColour((palette.*row.getter)()), std::string(row.*column));
        }
    }
}

TEST(TarvoPalette, ProgressGradientTutorialBackgroundAndHudSurface)
{
    TarvoPalette palette;
    struct Case {
        TarvoAppearanceMode mode;
        std::array<const char*, 3> progress;
        bool darkHud;
    };
    const Case cases[] = {
        { TarvoAppearanceMode::light, { "#1D1B20", "#1D1B20", "#1D1B20" }, false },
        { TarvoAppearanceMode::dark, { "#2B8FE8@0.92", "#FFFFFF@0.4592", "#FFFFFF@0.4144" }, true },
        { TarvoAppearanceMode::creative, { "#D9E5FF@0.98", "#3366CC@0.34", "#E8EFFD@0.94" }, true },
    };
    for (const Case& c : cases) {
        palette.apply(c.mode);
        SCOPED_TRACE(appearance_mode::storedName(c.mode).toStdString());
        const std::array<QColor, 3> stops = palette.hudProgressGradient();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(describeColour(stops[i]), std::string(c.progress[i]));
        EXPECT_EQ(palette.usesDarkHUDSurface(), c.darkHud);
    }

    palette.apply(TarvoAppearanceMode::peach);
    ASSERT_TRUE(std::holds_alternative<QLinearGradient>(palette.tutorialCardBackground()));
    EXPECT_EQ(std::get<QLinearGradient>(palette.tutorialCardBackground()).stops(),
        VenkalDesign::tutorialGradient().stops());
    palette.apply(TarvoAppearanceMode::sunset);
    ASSERT_TRUE(std::holds_alternative<QLinearGradient>(palette.tutorialCardBackground()));
    EXPECT_EQ(std::get<QLinearGradient>(palette.tutorialCardBackground()).stops(),
        VenkalDesign::tutorialGradientDark().stops());
    palette.apply(TarvoAppearanceMode::creative);
    ASSERT_TRUE(std::holds_alternative<QColor>(palette.tutorialCardBackground()));
    EXPECT_EQ(describeColour(std::get<QColor>(palette.tutorialCardBackground())), std::string("#000000@0.12"));
    EXPECT_TRUE(TarvoPalette::usesRedesignStructure());
}

// The words a floating panel writes on its cards and fields read there in every appearance (the
// creative look's words are white, its cards and fields near white), and keep the appearance's
// own words wherever those read.
TEST(TarvoPalette, HudWordsReadOnTheCardsAndFieldsOfEveryAppearance)
{
    TarvoPalette palette;
    const std::pair<const char*, QColor (TarvoPalette::*)() const> fills[] = {
        { "result card", &TarvoPalette::hudResultCardBackground },
        { "field", &TarvoPalette::hudFieldBackground },
        { "toast", &TarvoPalette::hudToastBackground },
    };
    for (const TarvoAppearanceMode mode : appearance_mode::allCases) {
        palette.apply(mode);
        SCOPED_TRACE(appearance_mode::storedName(mode).toStdString());
        const QColor panel = palette.hudSurfaceShown(Qt::transparent);
        EXPECT_GE(colour_contrast::ratio(palette.hudDetailOn(panel), panel), colour_contrast::textFloor);
        for (const auto& [name, fill] : fills) {
            SCOPED_TRACE(name);
            const QColor surface = palette.hudSurfaceShown((palette.*fill)());
            const QColor words = palette.hudWordsOn(surface);
            EXPECT_GE(colour_contrast::ratio(words, surface), colour_contrast::textFloor) << describeColour(words);
            EXPECT_GE(colour_contrast::ratio(palette.hudDetailOn(surface), surface), colour_contrast::textFloor);
            if (colour_contrast::ratio(palette.current().textPrimary, surface) >= colour_contrast::textFloor) {
                EXPECT_EQ(words, palette.current().textPrimary);
            }
        }
    }
    // The creative look's cards take the inverse words; the dark look's keep their own white.
    palette.apply(TarvoAppearanceMode::creative);
    EXPECT_EQ(palette.hudWordsOn(palette.hudSurfaceShown(palette.hudResultCardBackground())),
        VenkalColorTokens::creative().textInverse);
    palette.apply(TarvoAppearanceMode::dark);
    EXPECT_EQ(palette.hudWordsOn(palette.hudSurfaceShown(palette.hudResultCardBackground())), palette.current().textPrimary);
}

// A see-through panel shows what lies behind it: words chosen on the panel's surface as the
// palette estimates it read on it over black (no compositor) and over the creative wallpaper
// under its veil, on the bare glass and on a grey badge laid on it. Estimated over black, the
// creative glass's placeholder grey fell to 4.1:1 over the wallpaper.
TEST(TarvoPalette, WordsChosenOnAPanelsSurfaceReadOverWhatEveryScreenShowsBehindIt)
{
    TarvoPalette palette;
    for (const TarvoAppearanceMode mode : appearance_mode::allCases) {
        palette.apply(mode);
        SCOPED_TRACE(appearance_mode::storedName(mode).toStdString());
        QColor badge = palette.current().neutralStrongFill;
        badge.setAlphaF(badge.alphaF() * 0.72f);
        for (const QColor& fill : { QColor(Qt::transparent), badge, palette.hudFieldBackground() }) {
            SCOPED_TRACE(describeColour(fill));
            const QColor estimate = palette.hudSurfaceShown(fill);
            for (const QColor& words : { palette.hudSurfacePlaceholder(), palette.current().textSecondary, palette.current().brand }) {
                const QColor chosen = colour_contrast::legibleOn(words, estimate);
                for (const QColor& behind : { behind_glass::withoutCompositor(), behind_glass::veiledWallpaper() }) {
                    const QColor panel = colour_contrast::composedOver(palette.hudBackground(), colour_contrast::composedOver(palette.current().panel, behind));
                    const QColor shown = colour_contrast::composedOver(fill, panel);
                    EXPECT_GE(colour_contrast::ratio(chosen, shown), colour_contrast::textFloor - 0.05)
                        << describeColour(chosen) << " on " << describeColour(shown);
                }
            }
        }
    }
}

TEST(TarvoPalette, StartsDarkAndAnnouncesOnlyWhenTheFoldedModeMoves)
{
    TarvoPalette palette;
    EXPECT_EQ(palette.mode(), TarvoAppearanceMode::dark);
    EXPECT_EQ(&palette.current(), &TarvoPalette::dark());

    // What an observer sees while it handles the notice.
    std::vector<TarvoAppearanceMode> seen;
    std::vector<QColor> seenCards;
    QObject::connect(&palette, &TarvoPalette::appearanceModeDidChange, &palette, [&] {
        seen.push_back(palette.mode());
        seenCards.push_back(palette.current().card);
    });

    struct Step {
        TarvoAppearanceMode applied;
        TarvoAppearanceMode stored;
        size_t notices;
    };
    const Step steps[] = {
        { TarvoAppearanceMode::sunset, TarvoAppearanceMode::dark, 0 }, // a dark stored setting at start-up
        { TarvoAppearanceMode::creative, TarvoAppearanceMode::creative, 1 },
        { TarvoAppearanceMode::creative, TarvoAppearanceMode::creative, 1 },
        { TarvoAppearanceMode::mosaic, TarvoAppearanceMode::light, 2 },
        { TarvoAppearanceMode::light, TarvoAppearanceMode::light, 2 },
        { TarvoAppearanceMode::atelier, TarvoAppearanceMode::light, 2 },
        { TarvoAppearanceMode::nimbus, TarvoAppearanceMode::light, 2 },
        { TarvoAppearanceMode::peach, TarvoAppearanceMode::light, 2 },
        { TarvoAppearanceMode::dark, TarvoAppearanceMode::dark, 3 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(appearance_mode::storedName(step.applied).toStdString());
        palette.apply(step.applied);
        // Synchronous: counted before apply returns.
        EXPECT_EQ(seen.size(), step.notices);
        EXPECT_EQ(palette.mode(), step.stored);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], TarvoAppearanceMode::creative);
    EXPECT_EQ(describeColour(seenCards[0]), std::string("#000000@0.12"));
    EXPECT_EQ(seen[1], TarvoAppearanceMode::light);
    EXPECT_EQ(describeColour(seenCards[1]), std::string("#FAFAFA"));
    EXPECT_EQ(seen[2], TarvoAppearanceMode::dark);
}

TEST(TarvoPalette, NamedColoursThatDifferFromTheirFields)
{
    TarvoPalette palette;
    palette.apply(TarvoAppearanceMode::light);
    EXPECT_EQ(describeColour(palette.outline()), std::string("clear"));
    EXPECT_EQ(describeColour(palette.current().outline), std::string("#000000@0.1"));
    palette.apply(TarvoAppearanceMode::dark);
    EXPECT_EQ(palette.outline(), palette.current().outline);
    EXPECT_EQ(palette.highlightStroke(), palette.current().highlightStroke);
    EXPECT_NE(palette.success(), palette.current().success);
    // The window background follows the palette.
    EXPECT_EQ(describeColour(palette.appBackgroundTop()), std::string("#050505"));
}

} // namespace
} // namespace venkal
