#include "app/shell/menu_bar_icon_model.h"
#include "app/shell/menu_bar_icon_renderer.h"

#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace venkal {
namespace {

TEST(MenuBarIconModel, AccessibilityLabelByLanguageAndRecording)
{
    const LocalizedTextLookup catalog = [](const QString& english, InterfaceLanguage language) -> std::optional<QString> {
        if (english == QLatin1String("Venkal recording") && language == InterfaceLanguage::german)
            return QStringLiteral("Venkal nimmt auf");
        return std::nullopt;
    };
    struct Case {
        bool recording;
        InterfaceLanguage language;
        const char* expected;
    };
    const Case cases[] = {
        {false, InterfaceLanguage::english, "Venkal"},
        {false, InterfaceLanguage::chinese, "Venkal"},
        {false, InterfaceLanguage::german, "Venkal"},
        {true, InterfaceLanguage::english, "Venkal recording"},
        {true, InterfaceLanguage::chinese, "Venkal 正在录音"},
        {true, InterfaceLanguage::german, "Venkal nimmt auf"},
        // No catalog entry: the English text.
        {true, InterfaceLanguage::french, "Venkal recording"},
    };
    for (const Case& c : cases) {
        const MenuBarIconModel model {c.recording, c.language};
        EXPECT_EQ(model.accessibilityLabel(catalog), QString::fromUtf8(c.expected))
            << c.recording << " " << static_cast<int>(c.language);
    }
}

QPalette desktopTheme(const QColor& text, const QColor& window)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, window);
    return palette;
}

TEST(MenuBarIconRenderer, DotOnlyWhileRecordingInTheBottomTrailingCorner)
{
    const QColor success(0x1F, 0x7A, 0x50);
    const MenuBarIconModel model {true, InterfaceLanguage::english};
    EXPECT_EQ(model.recordingDotRect(), QRectF(13, 13, 6, 6));

    const QPalette theme = desktopTheme(QColor(0x20, 0x20, 0x20), QColor(0xEF, 0xEF, 0xEF));
    const QImage recording = MenuBarIconRenderer::render(model, success, theme, 2.0);
    const QImage idle = MenuBarIconRenderer::render({false, InterfaceLanguage::english}, success, theme, 2.0);
    ASSERT_EQ(recording.size(), QSize(36, 36));
    // The dot's centre (16, 16 points) is the success colour only while recording.
    const QColor centre = recording.pixelColor(32, 32);
    EXPECT_EQ(centre.rgb(), success.rgb());
    EXPECT_NE(idle.pixelColor(32, 32).rgb(), success.rgb());
    // Without shipped brand marks the application's own mark is drawn: never an empty label.
    bool anyInk = false;
    for (int y = 0; y < idle.height() && !anyInk; ++y)
        for (int x = 0; x < idle.width() && !anyInk; ++x)
            anyInk = idle.pixelColor(x, y).alpha() > 0;
    EXPECT_TRUE(anyInk);
}

// WCAG relative luminance and contrast ratio of two opaque colours.
double luminance(const QColor& colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A tray host that embeds the icon paints it as it is over the panel, which may be dark or
// light whatever the desktop theme: the mark must stand out on both, in both kinds of theme.
TEST(MenuBarIconRenderer, MarkStandsOutOnDarkAndLightPanels)
{
    const struct {
        const char* name;
        QColor text;
        QColor window;
    } themes[] = {
        {"light theme", QColor(0x23, 0x26, 0x29), QColor(0xEF, 0xF0, 0xF1)},
        {"dark theme", QColor(0xFC, 0xFC, 0xFC), QColor(0x2A, 0x2E, 0x32)},
        // A theme whose window and text colours nearly match.
        {"flat grey theme", QColor(0x60, 0x60, 0x60), QColor(0x70, 0x70, 0x70)},
    };
    const QColor panels[] = {QColor(0x1D, 0x1D, 0x1D), QColor(0x3C, 0x3F, 0x41), QColor(0xF2, 0xF2, 0xF2),
        QColor(0xFF, 0xFF, 0xFF)};
    for (const auto& theme : themes) {
        const QPalette palette = desktopTheme(theme.text, theme.window);
        QImage icon = MenuBarIconRenderer::render({false, InterfaceLanguage::english}, QColor(0x1F, 0x7A, 0x50),
                                                  palette, 2.0);
        icon.setDevicePixelRatio(1.0);
        for (const QColor& panel : panels) {
            QImage shown(icon.size(), QImage::Format_RGB32);
            shown.fill(panel);
            QPainter painter(&shown);
            painter.drawImage(QPoint(0, 0), icon);
            painter.end();
            // Visible: a good share of the pixels stands out from the panel, not a few edges.
            int standingOut = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    standingOut += contrast(shown.pixelColor(x, y), panel) >= 3.0 ? 1 : 0;
            EXPECT_GE(standingOut, shown.width() * shown.height() / 10) << theme.name << " on " << qPrintable(panel.name());
        }
    }
}

}  // namespace
}  // namespace venkal
