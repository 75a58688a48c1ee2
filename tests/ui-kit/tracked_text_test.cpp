#include "ui-kit/tracked_text.h"

#include <QFont>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TrackedTextStyle styleOf(int pixelSize, qreal tracking = 0, int maxLines = 0) {
    TrackedTextStyle style;
    style.font = QFont();  // whichever face the machine has: the checks compare widths
    style.font.setPixelSize(pixelSize);
    style.tracking = tracking;
    style.maxLines = maxLines;
    return style;
}

TEST(TrackedText, TrackingChangesTheWidthByEachCharacter) {
    const QString text = QStringLiteral("Settings");
    const qreal plain = TrackedTextLayout(text, styleOf(24)).idealSize().width();
    const qreal tight = TrackedTextLayout(text, styleOf(24, -1.0)).idealSize().width();
    const qreal loose = TrackedTextLayout(text, styleOf(24, 1.5)).idealSize().width();
    EXPECT_NEAR(plain - tight, text.size() * 1.0, 2.0);
    EXPECT_NEAR(loose - plain, text.size() * 1.5, 2.0);
}

TEST(TrackedText, LineLimitElidesTheLastLine) {
    const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    const TrackedTextLayout oneLine(text, styleOf(14, 0, 1));
    const auto result = oneLine.layout(120);
    EXPECT_EQ(result.lineCount, 1);
    EXPECT_TRUE(result.elided);
    EXPECT_TRUE(result.shownText.endsWith(QChar(0x2026)));
    EXPECT_LE(result.size.width(), 120);

    const TrackedTextLayout free(text, styleOf(14));
    const auto wrapped = free.layout(120);
    EXPECT_GT(wrapped.lineCount, 2);
    EXPECT_FALSE(wrapped.elided);
    EXPECT_EQ(wrapped.shownText, text);
    EXPECT_GT(free.sizeForWidth(120).height(), oneLine.sizeForWidth(120).height() * 2);

    const auto twoLines = TrackedTextLayout(text, styleOf(14, 0, 2)).layout(120);
    EXPECT_EQ(twoLines.lineCount, 2);
    EXPECT_TRUE(twoLines.elided);
}

TEST(TrackedText, ShrinksBeforeEliding) {
    TrackedTextStyle style = styleOf(20, 0, 1);
    style.minimumScale = 0.5;
    const QString text = QStringLiteral("Download update");
    const qreal ideal = TrackedTextLayout(text, styleOf(20)).idealSize().width();
    const auto shrunk = TrackedTextLayout(text, style).layout(ideal * 0.8);
    EXPECT_FALSE(shrunk.elided);
    EXPECT_LT(shrunk.scale, 1.0);
    EXPECT_GE(shrunk.scale, 0.5);
    // Far too narrow even at half size: the smallest scale, then the ellipsis.
    const auto squeezed = TrackedTextLayout(text, style).layout(ideal * 0.2);
    EXPECT_TRUE(squeezed.elided);
    EXPECT_NEAR(squeezed.scale, 0.5, 0.051);
}

TEST(TrackedText, MarkupIsShownAsWritten) {
    const QString text = QStringLiteral("<b>bold</b> &amp;");
    const auto result = TrackedTextLayout(text, styleOf(14)).layout(0);
    EXPECT_EQ(result.shownText, text);
    TrackedTextLabel label;
    label.setText(text);
    label.setTextStyle(styleOf(14));
    EXPECT_GT(label.sizeHint().width(), TrackedTextLayout(QStringLiteral("bold &"), styleOf(14)).idealSize().width());
}

}  // namespace
}  // namespace venkal
