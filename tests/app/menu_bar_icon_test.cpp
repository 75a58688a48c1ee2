#include "app/menu_bar_icon_model.h"
#include "app/menu_bar_icon_renderer.h"

#include <gtest/gtest.h>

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

TEST(MenuBarIconRenderer, DotOnlyWhileRecordingInTheBottomTrailingCorner)
{
    const QColor success(0x1F, 0x7A, 0x50);
    const MenuBarIconModel model {true, InterfaceLanguage::english};
    EXPECT_EQ(model.recordingDotRect(), QRectF(13, 13, 6, 6));

    const QImage recording = MenuBarIconRenderer::render(model, success, 2.0);
    const QImage idle = MenuBarIconRenderer::render({false, InterfaceLanguage::english}, success, 2.0);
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

}  // namespace
}  // namespace venkal
