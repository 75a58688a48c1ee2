#include "app/design/hud/local_live_preview_section_widget.h"
#include "app/localization/interface_language.h"
#include "app/shell/tarvo_palette.h"
#include "audio/live-preview/status_hud_live_preview.h"
#include "ui-kit/animation/animation_clock.h"

#include <QImage>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// A section of HUD width on a manual clock, rendered offscreen.
struct SectionWidgetProbe {
    SectionWidgetProbe()
    {
        AnimationClock::installShared(&clock);
        widget.resize(348, 80);
    }
    ~SectionWidgetProbe() { AnimationClock::installShared(nullptr); }

    QImage render()
    {
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    ManualAnimationClock clock;
    StatusHUDLivePreview preview;
    LocalLivePreviewSectionWidget widget { preview };
    const StatusHUDLivePreview::Copy copy = StatusHUDLivePreview::Copy::localLivePreview(InterfaceLanguage::english);
};

TEST(LocalLivePreviewSectionWidgetTest, HeaderPartsFollowTheProcessingFlag)
{
    SectionWidgetProbe probe;
    probe.preview.update("", "", false, probe.copy);
    auto parts = probe.widget.parts();
    EXPECT_FALSE(parts.badge.isEmpty());
    EXPECT_FALSE(parts.hint.isEmpty());
    EXPECT_TRUE(parts.progress.isEmpty());
    EXPECT_EQ(parts.header, QRectF(14, 12, 320, 18));
    EXPECT_EQ(parts.dot.size(), QSizeF(6, 6));
    // The hint sits at the trailing edge, after the badge.
    EXPECT_DOUBLE_EQ(parts.hint.right(), 334);
    EXPECT_GE(parts.hint.left(), parts.badge.right() + 8 - 0.01);
    EXPECT_DOUBLE_EQ(parts.text.top(), 12 + 18 + 8);
    EXPECT_EQ(probe.widget.textLayout().shownText, QStringLiteral("Listening\u2026"));

    probe.preview.update("", "", true, probe.copy);
    parts = probe.widget.parts();
    EXPECT_TRUE(parts.badge.isEmpty());
    EXPECT_FALSE(parts.progress.isEmpty());
    EXPECT_FALSE(parts.finalizing.isEmpty());
    EXPECT_EQ(probe.widget.textLayout().shownText, QStringLiteral(" "));
}

TEST(LocalLivePreviewSectionWidgetTest, LongTranscriptsKeepTheNewestWordsOnTwoLines)
{
    SectionWidgetProbe probe;
    QString finalized;
    for (int i = 0; i < 40; ++i)
        finalized += QStringLiteral("word%1 ").arg(i);
    probe.preview.update(finalized, QStringLiteral("newest <b>tail</b>"), false, probe.copy);
    const auto layout = probe.widget.textLayout();
    EXPECT_EQ(layout.lineCount, 2);
    EXPECT_TRUE(layout.shownText.startsWith(QChar(0x2026)));
    // Plain text: the markup is shown as written.
    EXPECT_TRUE(layout.shownText.endsWith(QStringLiteral("newest <b>tail</b>")));
    EXPECT_FALSE(probe.render().isNull());
}

TEST(LocalLivePreviewSectionWidgetTest, ReduceMotionStopsTheAnimationWhileListening)
{
    SectionWidgetProbe probe;
    probe.preview.update("a", "", false, probe.copy);
    probe.widget.show();
    EXPECT_TRUE(probe.widget.isAnimating());
    probe.widget.setReduceMotion(true);
    EXPECT_FALSE(probe.widget.isAnimating());
    // The spinner still turns while processing.
    probe.preview.update("a", "", true, probe.copy);
    EXPECT_TRUE(probe.widget.isAnimating());
    probe.widget.hide();
    EXPECT_FALSE(probe.widget.isAnimating());
}

TEST(LocalLivePreviewSectionWidgetTest, ProcessingDimsTheTranscriptAndSweepsTheShimmer)
{
    SectionWidgetProbe probe;
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    probe.widget.setReduceMotion(true);
    probe.preview.update(QStringLiteral("MMMMMMMMMMMMMMMM"), QString(), false, probe.copy);
    const auto brightness = [](const QImage& image, const QRectF& area) {
        qint64 sum = 0;
        const QRect box = area.toAlignedRect().intersected(image.rect());
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                sum += qGray(image.pixel(x, y));
        }
        return sum;
    };
    const QRectF text = probe.widget.parts().text;
    const qint64 listening = brightness(probe.render(), text);
    probe.preview.update(QStringLiteral("MMMMMMMMMMMMMMMM"), QString(), true, probe.copy);
    const qint64 processing = brightness(probe.render(), text);
    EXPECT_LT(processing, listening * 0.85);
    EXPECT_GT(processing, listening * 0.5);

    // With motion the shimmer band moves with the clock.
    probe.widget.setReduceMotion(false);
    probe.clock.setNow(0.4);
    const QImage early = probe.render();
    probe.clock.setNow(1.2);
    const QImage late = probe.render();
    EXPECT_NE(early, late);
}

} // namespace
} // namespace venkal
