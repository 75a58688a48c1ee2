#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_panel_host.h"

#include <gtest/gtest.h>

#include <vector>

using namespace venkal;

namespace {

using FallbackPresentation = VoiceInsertFallbackHUDController::Presentation;

FallbackPresentation fallbackWithText(const QString& text)
{
    FallbackPresentation presentation;
    presentation.text = text;
    return presentation;
}

class RecordingFallbackHost final : public VoiceInsertFallbackHUDPanelHost {
public:
    std::optional<ScreenDescription> screen = ScreenDescription { QStringLiteral("S"), QRect(0, 0, 1000, 800),
        QRect(0, 0, 1000, 760) };
    std::vector<std::optional<QPoint>> shownAt;
    QSize size;
    bool visible = false;

    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext*) override { return screen; }
    void show(VoiceInsertFallbackHUDController&, const FallbackPresentation& presentation,
        std::optional<QPoint> origin) override
    {
        shownAt.push_back(origin);
        size = presentation.panelSize();
        visible = true;
    }
    void setOrigin(const QPoint& origin) override { shownAt.push_back(origin); }
    void hide() override { visible = false; }
    bool isPanelVisible() const override { return visible; }
    bool hasPanel() const override { return !shownAt.empty(); }
    QSize panelSize() const override { return size; }
};

} // namespace

TEST(VoiceInsertFallbackHUDTest, PanelHeightFollowsVisibleDetailAndLayout)
{
    FallbackPresentation presentation;
    EXPECT_EQ(presentation.panelHeight(), 128);
    presentation.detail = QStringLiteral(" \n\t ");
    EXPECT_EQ(presentation.panelHeight(), 128);
    presentation.detail = QStringLiteral("x");
    EXPECT_EQ(presentation.panelHeight(), 160);
    EXPECT_EQ(presentation.panelWidth(), 312);
    presentation.showsExpandedPreview = true;
    presentation.detail.reset();
    EXPECT_EQ(presentation.panelSize(), QSize(360, 236));
}

TEST(VoiceInsertFallbackHUDTest, PreviewCutsWordsOrCharacters)
{
    const QString ellipsis = QStringLiteral("\u2026");
    QStringList words;
    for (int i = 1; i <= 13; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QString twelveChinese = QStringLiteral("今天天气很好我们去公园散步");
    ASSERT_EQ(twelveChinese.toUcs4().size(), 13);
    struct Row {
        QString text;
        QString normalized;
        QString preview;
    };
    const std::vector<Row> rows {
        { QStringLiteral("alpha\n\n  beta "), QStringLiteral("alpha beta"), QStringLiteral("alpha beta") },
        { QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("   ") },
        { words.mid(0, 12).join(QStringLiteral("  ")), words.mid(0, 12).join(u' '), words.mid(0, 12).join(u' ') },
        { words.join(u' '), words.join(u' '), words.mid(0, 12).join(u' ') + ellipsis },
        { twelveChinese.left(12), twelveChinese.left(12), twelveChinese.left(12) },
        { twelveChinese, twelveChinese, twelveChinese.left(12) + ellipsis },
        // One Hangul syllable makes the cut by characters, not by words.
        { QStringLiteral("a b c d e f g h i j k l 한"), QStringLiteral("a b c d e f g h i j k l 한"),
            QStringLiteral("a b c d e f ") + ellipsis },
        // Characters are grapheme clusters: an emoji with a skin tone is one, CJK beyond the
        // basic plane counts once.
        { QStringLiteral("字👍🏽𠀀字字字字字字字字字字"), QStringLiteral("字👍🏽𠀀字字字字字字字字字字"),
            QStringLiteral("字👍🏽𠀀字字字字字字字字字") + ellipsis },
    };
    for (const Row& row : rows) {
        const FallbackPresentation presentation = fallbackWithText(row.text);
        EXPECT_EQ(presentation.normalizedText(), row.normalized) << row.text.toStdString();
        EXPECT_EQ(presentation.previewText(), row.preview) << row.text.toStdString();
    }
}

// The scrollable box shows the text as it would be written: a text held back because a terminal
// would run its lines shows those lines, and the one-line preview folds them.
TEST(VoiceInsertFallbackHUDTest, TheBoxShowsTheLineBreaksThePreviewFolds)
{
    const FallbackPresentation presentation = fallbackWithText(QStringLiteral("\n cd /tmp\nrm -rf build\tnow \n"));
    EXPECT_EQ(presentation.boxText(), QStringLiteral("cd /tmp\nrm -rf build\tnow"));
    EXPECT_EQ(presentation.previewText(), QStringLiteral("cd /tmp rm -rf build now"));
    EXPECT_EQ(fallbackWithText(QStringLiteral("  ")).boxText(), QStringLiteral("  "));
}

TEST(VoiceInsertFallbackHUDTest, EscapeClosesOnlyWithACloseActionAndNotAfterHide)
{
    VoiceInsertFallbackHUDController controller;
    int closes = 0;
    FallbackPresentation presentation = fallbackWithText(QStringLiteral("x"));
    controller.show(presentation);
    EXPECT_FALSE(controller.handleEscape());
    presentation.onClose = [&] { ++closes; };
    controller.show(presentation);
    EXPECT_TRUE(controller.handleEscape());
    EXPECT_EQ(closes, 1);
    controller.hide();
    EXPECT_FALSE(controller.handleEscape());
    EXPECT_EQ(closes, 1);
}

TEST(VoiceInsertFallbackHUDTest, ShowAsksTheArbiterAndPlacesThePanel)
{
    int willPresent = 0;
    VoiceInsertFallbackHUDController controller([&] { ++willPresent; });
    auto owned = std::make_unique<RecordingFallbackHost>();
    RecordingFallbackHost* host = owned.get();
    controller.setPanelHost(std::move(owned));
    controller.show(fallbackWithText(QStringLiteral("x")));
    EXPECT_EQ(willPresent, 1);
    ASSERT_EQ(host->shownAt.size(), 1U);
    EXPECT_EQ(host->shownAt[0], QPoint(500 - 156, 760 - 80 - 128));
    EXPECT_TRUE(controller.isVisible());

    // A visible frame narrower than the panel plus the margins: the inset left edge.
    host->screen = ScreenDescription { QStringLiteral("S"), QRect(0, 0, 300, 800), QRect(10, 0, 300, 800) };
    controller.position();
    EXPECT_EQ(host->shownAt.back(), QPoint(26, 800 - 80 - 128));
    host->screen.reset();
    controller.show(fallbackWithText(QStringLiteral("y")));
    EXPECT_EQ(host->shownAt.back(), std::nullopt);
    controller.hide();
    EXPECT_FALSE(controller.isVisible());
}
