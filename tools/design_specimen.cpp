// Writes, for each palette family (light, dark, creative), a swatch of the colour tokens,
// the palette fields and the named colours, and a specimen of the text styles, the type
// scale and the symbols, as PNG files to look at:
//   venkal_design_specimen [output folder]
// The fonts and the symbol catalog come from the checkout's resources/ unless
// VENKAL_DEV_ASSET_DIR names another folder.

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

using namespace venkal;

struct Family {
    TarvoAppearanceMode mode;
    const char* name;
};

constexpr Family families[] = {
    { TarvoAppearanceMode::light, "light" },
    { TarvoAppearanceMode::dark, "dark" },
    { TarvoAppearanceMode::creative, "creative" },
};

// The creative palette is translucent: it is shown over a stand-in of a creative backdrop.
void paintBackdrop(QPainter& painter, const QRect& area, const TarvoPalette& palette)
{
    if (palette.mode() == TarvoAppearanceMode::creative) {
        QLinearGradient backdrop(area.topLeft(), area.bottomRight());
        backdrop.setStops({ { 0, venkalRgb(0x7A5C9E) }, { 1, venkalRgb(0xD9A36B) } });
        painter.fillRect(area, backdrop);
    }
    painter.fillRect(area, palette.current().appBackgroundTop);
}

void paintSwatchRow(QPainter& painter, int x, int y, const QString& name, const QColor& colour, const QColor& text)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::white, Qt::BDiagPattern));
    painter.drawRect(x, y, 36, 18);
    painter.fillRect(x, y, 36, 18, colour);
    painter.setPen(text);
    painter.setFont(VenkalTypography::sans(12, QFont::Normal));
    QString value = colour.name(QColor::HexRgb).toUpper();
    if (colour.alphaF() < 0.9999f)
        value += QStringLiteral(" @ %1").arg(colour.alphaF(), 0, 'f', 3);
    painter.drawText(x + 44, y + 14, name + QStringLiteral("  ") + value);
}

QImage swatches(const TarvoPalette& palette)
{
    struct Named {
        const char* name;
        QColor (TarvoPalette::*getter)() const;
    };
    const Named named[] = {
        { "sidebarSelectionBackground", &TarvoPalette::sidebarSelectionBackground },
        { "sidebarSecondaryForeground", &TarvoPalette::sidebarSecondaryForeground },
        { "outline", &TarvoPalette::outline },
        { "highlightStroke", &TarvoPalette::highlightStroke },
        { "success", &TarvoPalette::success },
        { "primaryActionBackground", &TarvoPalette::primaryActionBackground },
        { "primaryActionForeground", &TarvoPalette::primaryActionForeground },
        { "keycapFill", &TarvoPalette::keycapFill },
        { "keycapLabel", &TarvoPalette::keycapLabel },
        { "inputSurface", &TarvoPalette::inputSurface },
        { "inputOutline", &TarvoPalette::inputOutline },
        { "modalSubtitle", &TarvoPalette::modalSubtitle },
        { "hudBackground", &TarvoPalette::hudBackground },
        { "hudStatusBackground", &TarvoPalette::hudStatusBackground },
        { "hudLightAccent", &TarvoPalette::hudLightAccent },
        { "hudLightOutline", &TarvoPalette::hudLightOutline },
        { "hudFieldBackground", &TarvoPalette::hudFieldBackground },
        { "hudResultCardBackground", &TarvoPalette::hudResultCardBackground },
        { "hudSurfacePlaceholder", &TarvoPalette::hudSurfacePlaceholder },
        { "hudToastBackground", &TarvoPalette::hudToastBackground },
    };
    const VenkalColorTokenSet& tokens = VenkalColorTokens::forMode(palette.mode());
    const TarvoPaletteValues& values = palette.current();
    const std::pair<const char*, const QColor*> tokenRows[] = {
        { "bgCanvas", &tokens.bgCanvas }, { "bgCanvasLight", &tokens.bgCanvasLight },
        { "bgCanvasPanel", &tokens.bgCanvasPanel }, { "bgCanvasTinted", &tokens.bgCanvasTinted },
        { "borderDefault", &tokens.borderDefault }, { "borderStrong", &tokens.borderStrong },
        { "borderSubtle", &tokens.borderSubtle }, { "borderVeryStrong", &tokens.borderVeryStrong },
        { "brandDefault", &tokens.brandDefault }, { "brandGradientFrom", &tokens.brandGradientFrom },
        { "brandGradientTo", &tokens.brandGradientTo }, { "brandOnBrand", &tokens.brandOnBrand },
        { "brandSubtle", &tokens.brandSubtle }, { "fillDefault", &tokens.fillDefault },
        { "fillStrong", &tokens.fillStrong }, { "fillSubtle", &tokens.fillSubtle },
        { "onMediaFill", &tokens.onMediaFill }, { "onMediaLabel", &tokens.onMediaLabel },
        { "stateError", &tokens.stateError }, { "stateSuccess", &tokens.stateSuccess },
        { "stateWarning", &tokens.stateWarning }, { "surfaceDefault", &tokens.surfaceDefault },
        { "surfaceElevated", &tokens.surfaceElevated }, { "surfaceOverlay", &tokens.surfaceOverlay },
        { "surfaceSubtle", &tokens.surfaceSubtle }, { "textDisabled", &tokens.textDisabled },
        { "textInverse", &tokens.textInverse }, { "textMuted", &tokens.textMuted },
        { "textPrimary", &tokens.textPrimary }, { "textSecondary", &tokens.textSecondary },
    };
    const std::pair<const char*, const QColor*> fieldRows[] = {
        { "appBackgroundTop", &values.appBackgroundTop }, { "appBackgroundBottom", &values.appBackgroundBottom },
        { "sidebar", &values.sidebar }, { "content", &values.content }, { "panel", &values.panel },
        { "card", &values.card }, { "outline", &values.outline }, { "highlightStroke", &values.highlightStroke },
        { "textPrimary", &values.textPrimary }, { "textSecondary", &values.textSecondary },
        { "textTertiary", &values.textTertiary }, { "textOnAccent", &values.textOnAccent },
        { "success", &values.success }, { "brand", &values.brand }, { "brandDeep", &values.brandDeep },
        { "brandSoft", &values.brandSoft }, { "brandStroke", &values.brandStroke },
        { "neutralFill", &values.neutralFill }, { "neutralStrongFill", &values.neutralStrongFill },
        { "sidebarCard", &values.sidebarCard }, { "subtleSurface", &values.subtleSurface },
        { "warning", &values.warning }, { "warningSoft", &values.warningSoft }, { "danger", &values.danger },
        { "dangerSoft", &values.dangerSoft }, { "shadow", &values.shadow }, { "graphGrid", &values.graphGrid },
        { "tooltipBackground", &values.tooltipBackground }, { "tooltipOutline", &values.tooltipOutline },
    };

    QImage image(1080, 40 + 24 * 31, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackdrop(painter, image.rect(), palette);
    const QColor text = values.textPrimary;
    painter.setPen(text);
    painter.setFont(VenkalTypography::font(VenkalTextStyle::sectionTitle));
    painter.drawText(16, 28, QStringLiteral("Colour tokens"));
    painter.drawText(376, 28, QStringLiteral("Palette fields"));
    painter.drawText(736, 28, QStringLiteral("Named colours"));
    int y = 44;
    for (const auto& [name, colour] : tokenRows) {
        paintSwatchRow(painter, 16, y, QString::fromLatin1(name), *colour, text);
        y += 24;
    }
    y = 44;
    for (const auto& [name, colour] : fieldRows) {
        paintSwatchRow(painter, 376, y, QString::fromLatin1(name), *colour, text);
        y += 24;
    }
    y = 44;
    for (const Named& row : named) {
        paintSwatchRow(painter, 736, y, QString::fromLatin1(row.name), (palette.*row.getter)(), text);
        y += 24;
    }
    return image;
}

// Draws one line of text in a format, advancing y by its line height and line spacing.
void paintSpecimenLine(QPainter& painter, int x, int& y, const VenkalTextFormat& format, const QString& text)
{
    const QFont font = format.trackedFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
    y += int(std::ceil(metrics.height() + format.lineSpacing));
}

QImage typeSpecimen(const TarvoPalette& palette)
{
    struct StyleName {
        VenkalTextStyle style;
        const char* name;
    };
    const StyleName styles[] = {
        { VenkalTextStyle::hero, "hero" }, { VenkalTextStyle::pageTitle, "pageTitle" },
        { VenkalTextStyle::detailTitle, "detailTitle" }, { VenkalTextStyle::emptyStateTitle, "emptyStateTitle" },
        { VenkalTextStyle::sectionTitle, "sectionTitle" }, { VenkalTextStyle::homeSectionTitle, "homeSectionTitle" },
        { VenkalTextStyle::activityTitle, "activityTitle" }, { VenkalTextStyle::homeMetric, "homeMetric" },
        { VenkalTextStyle::cardTitle, "cardTitle" }, { VenkalTextStyle::overlayTitle, "overlayTitle" },
        { VenkalTextStyle::agentTitle, "agentTitle" }, { VenkalTextStyle::dashboardCardTitle, "dashboardCardTitle" },
        { VenkalTextStyle::studioSectionTitle, "studioSectionTitle" },
        { VenkalTextStyle::studioAgentTitle, "studioAgentTitle" }, { VenkalTextStyle::studioAgentTag, "studioAgentTag" },
        { VenkalTextStyle::studioAgentUsage, "studioAgentUsage" },
        { VenkalTextStyle::studioAgentDescription, "studioAgentDescription" },
        { VenkalTextStyle::studioAgentFooter, "studioAgentFooter" }, { VenkalTextStyle::body, "body" },
        { VenkalTextStyle::bodyStrong, "bodyStrong" }, { VenkalTextStyle::meta, "meta" },
        { VenkalTextStyle::caption, "caption" }, { VenkalTextStyle::chip, "chip" },
        { VenkalTextStyle::filterControl, "filterControl" }, { VenkalTextStyle::bannerDetail, "bannerDetail" },
        { VenkalTextStyle::aboutRowDetail, "aboutRowDetail" }, { VenkalTextStyle::nav, "nav" },
        { VenkalTextStyle::metric, "metric" },
    };
    const std::pair<VenkalTypeToken, const char*> tokens[] = {
        { VenkalTypeToken::displayLarge, "displayLarge" }, { VenkalTypeToken::display, "display" },
        { VenkalTypeToken::headlineLarge, "headlineLarge" }, { VenkalTypeToken::headline, "headline" },
        { VenkalTypeToken::titleLarge, "titleLarge" }, { VenkalTypeToken::title, "title" },
        { VenkalTypeToken::titleSmall, "titleSmall" }, { VenkalTypeToken::bodyDefault, "bodyDefault" },
        { VenkalTypeToken::bodySmall, "bodySmall" }, { VenkalTypeToken::label, "label" },
        { VenkalTypeToken::overline, "overline" }, { VenkalTypeToken::bodyRelaxed, "bodyRelaxed" },
        { VenkalTypeToken::control, "control" }, { VenkalTypeToken::navigation, "navigation" },
    };
    const QString symbols[] = { "xmark"_symbol, "chevron.right"_symbol, "checkmark.circle"_symbol,
        "exclamationmark.circle"_symbol, "arrow.down.circle.fill"_symbol, "gauge.with.dots.needle.50percent"_symbol,
        "sparkles"_symbol, "slider.horizontal.3"_symbol, "info.circle.fill"_symbol, "waveform.badge.mic"_symbol,
        "mic.fill"_symbol, "doc.on.doc"_symbol, "trash.fill"_symbol, "app.dashed"_symbol, "circle"_symbol };

    QImage image(1280, 1400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackdrop(painter, image.rect(), palette);
    const TarvoPaletteValues& values = palette.current();

    int y = 16;
    for (const StyleName& row : styles) {
        painter.setPen(values.textSecondary);
        int labelY = y;
        paintSpecimenLine(painter, 16, labelY, venkalFont(VenkalTextStyle::meta),
            QString::fromLatin1(row.name) + QStringLiteral(" · ") + VenkalTypography::faceName(row.style));
        painter.setPen(values.textPrimary);
        int textY = y;
        paintSpecimenLine(painter, 260, textY, venkalFont(row.style), QStringLiteral("Speak, and it is written 说出来"));
        y = std::max(labelY, textY) + 4;
    }
    int tokenY = 16;
    for (const auto& [token, name] : tokens) {
        painter.setPen(values.textSecondary);
        int labelY = tokenY;
        paintSpecimenLine(painter, 800, labelY, venkalFont(VenkalTextStyle::meta), QString::fromLatin1(name));
        painter.setPen(values.textPrimary);
        int textY = tokenY;
        paintSpecimenLine(painter, 920, textY, venkalType(token), QStringLiteral("Venkal 语音"));
        tokenY = std::max(labelY, textY) + 6;
    }
    int x = 800;
    tokenY += 16;
    for (const QString& symbol : symbols) {
        VenkalSymbolCatalog::shared().paint(painter, QRectF(x, tokenY, 28, 28), symbol, values.brandDeep, 24);
        x += 32;
        if (x > 1240) {
            x = 800;
            tokenY += 32;
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("VENKAL_DEV_ASSET_DIR"))
        qputenv("VENKAL_DEV_ASSET_DIR", VENKAL_CHECKOUT_RESOURCES);
    QApplication application(argc, argv);
    const QDir output(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    if (!output.exists() && !QDir().mkpath(output.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(output.path()));
        return 1;
    }
    const int fonts = VenkalTypography::registerThemeFonts();
    QTextStream out(stdout);
    out << "theme fonts registered: " << fonts << '\n';
    TarvoPalette palette;
    for (const Family& family : families) {
        palette.apply(family.mode);
        const QString swatchFile = output.filePath(QStringLiteral("palette-%1.png").arg(QLatin1String(family.name)));
        const QString typeFile = output.filePath(QStringLiteral("type-%1.png").arg(QLatin1String(family.name)));
        if (!swatches(palette).save(swatchFile) || !typeSpecimen(palette).save(typeFile)) {
            std::fprintf(stderr, "cannot write into %s\n", qPrintable(output.path()));
            return 1;
        }
        out << swatchFile << '\n' << typeFile << '\n';
    }
    return 0;
}
