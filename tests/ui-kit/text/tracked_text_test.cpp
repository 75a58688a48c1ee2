#include "ui-kit/text/tracked_text.h"

#include <QAccessible>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

// Laid-out runs are reused across layouts: a run is only ever reused for the same text, font and
// width, and the colour is applied at every draw.
TEST(TrackedText, AReusedRunFollowsItsTextFontWidthAndColour) {
    const QString text = QStringLiteral("Move the design review to Thursday afternoon");
    TrackedTextStyle bold = styleOf(18);
    bold.font.setWeight(QFont::Bold);
    TrackedTextStyle spaced = styleOf(18);
    spaced.lineSpacing = 6;
    const auto measures = [&] {
        return std::vector<QSizeF> { TrackedTextLayout(text, styleOf(18)).idealSize(), TrackedTextLayout(text, bold).idealSize(),
            TrackedTextLayout(text, styleOf(18)).sizeForWidth(120), TrackedTextLayout(text, styleOf(18)).sizeForWidth(400),
            TrackedTextLayout(text, spaced).sizeForWidth(120), TrackedTextLayout(text + QStringLiteral("!"), styleOf(18)).idealSize() };
    };
    const std::vector<QSizeF> first = measures();
    EXPECT_GT(first[1].width(), first[0].width());    // the bold face is wider
    EXPECT_GT(first[2].height(), first[3].height());  // narrower wraps to more lines
    EXPECT_GT(first[4].height(), first[2].height());  // the same lines further apart
    EXPECT_GT(first[5].width(), first[0].width());    // a longer text
    EXPECT_EQ(measures(), first);                     // and the same again once reused

    const auto drawn = [&](const QColor& colour) {
        QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        TrackedTextLayout(QStringLiteral("Thursday"), styleOf(24)).draw(painter, QRectF(0, 0, 200, 40), colour);
        painter.end();
        int reddest = 0;
        int bluest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                reddest = std::max(reddest, pixel.red() - pixel.blue());
                bluest = std::max(bluest, pixel.blue() - pixel.red());
            }
        }
        return std::pair { reddest, bluest };
    };
    EXPECT_GT(drawn(Qt::red).first, 100);
    EXPECT_GT(drawn(Qt::blue).second, 100);
}

// Only answers are kept: a text cut or shrunk to fit tries many runs on the way to its answer,
// and none of them stays.
TEST(TrackedText, AnAnswerIsKeptAndTheRunsTriedForItNever) {
    const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    TrackedTextStyle head = styleOf(14, 0, 2);
    head.truncatesHead = true;
    TrackedTextStyle middle = styleOf(14, 0, 1);
    middle.truncatesMiddle = true;
    TrackedTextStyle shrinks = styleOf(20, 0, 1);
    shrinks.minimumScale = 0.5;
    struct Case {
        const char* what;
        TrackedTextStyle style;
        qreal width;
        // The layout had to try runs to reach it: cut (and shrunk) to fit.
        bool elided;
        bool shrunk;
    };
    const std::vector<Case> cases { { "wrapped", styleOf(14), 120, false, false },
        { "end elided", styleOf(14, 0, 1), 120, true, false }, { "head cut", head, 110, true, false },
        { "middle cut", middle, 120, true, false }, { "shrunk, then elided", shrinks, 60, true, true } };
    for (const Case& c : cases) {
        TrackedTextLayout::forgetKeptAnswers();
        const TrackedTextLayout layout(words + QLatin1String(c.what), c.style);
        const TrackedTextLayout::Result first = layout.layout(c.width);
        EXPECT_EQ(first.elided, c.elided) << c.what;
        EXPECT_EQ(first.scale < 1.0, c.shrunk) << c.what;
        EXPECT_EQ(TrackedTextLayout::keptAnswerCount(), 1) << c.what << ": its answer alone";
        const TrackedTextLayout::Result second = layout.layout(c.width);
        EXPECT_EQ(TrackedTextLayout::keptAnswerCount(), 1) << c.what << ": asked again";
        const TrackedTextLayout::Result kept = TrackedTextLayout(words + QLatin1String(c.what), c.style).layout(c.width);
        EXPECT_EQ(TrackedTextLayout::keptAnswerCount(), 1) << c.what;
        for (const TrackedTextLayout::Result& again : { second, kept }) {
            EXPECT_EQ(again.shownText, first.shownText) << c.what;
            EXPECT_EQ(again.size, first.size) << c.what;
            EXPECT_EQ(again.scale, first.scale) << c.what;
            EXPECT_EQ(again.lineCount, first.lineCount) << c.what;
            EXPECT_EQ(again.headCut, first.headCut) << c.what;
        }
        // Another width is another answer.
        layout.layout(c.width + 40);
        EXPECT_EQ(TrackedTextLayout::keptAnswerCount(), 2) << c.what;
    }
}

// What stays is what is asked for again: an answer not asked for while 32 new ones were laid
// out, and 32 more after them, leaves; one asked for again stays, and however many are asked
// for again, at most 512 stay.
TEST(TrackedText, TheKeptAnswersAreThoseAskedForAgainAndAtMost512) {
    const auto ask = [](const QString& text) { return TrackedTextLayout(text, styleOf(12)).sizeForWidth(200); };
    const auto row = [](int i) { return QStringLiteral("row %1").arg(i); };
    const QString shown = QStringLiteral("the text a view keeps drawing");
    struct Case {
        const char* what;
        int texts;
        // Each new text is followed by asks again for this many of the newest before it.
        int askedAgain;
        int keptAtMost;
        int keptAtLeast;
    };
    const std::vector<Case> cases {
        { "texts laid out once: the last two periods' at most", 600, 0, 2 * 32 + 1, 32 },
        { "texts asked for again: the bound", 600, 511, 512, 512 },
    };
    for (const Case& c : cases) {
        TrackedTextLayout::forgetKeptAnswers();
        ask(shown);
        for (int i = 0; i < c.texts; ++i) {
            ask(row(i));
            for (int j = std::max(0, i - c.askedAgain); j < i; ++j)
                ask(row(j));
            if (i % 20 == 0)
                ask(shown);
        }
        const int kept = TrackedTextLayout::keptAnswerCount();
        EXPECT_LE(kept, c.keptAtMost) << c.what;
        EXPECT_GE(kept, c.keptAtLeast) << c.what;
        if (c.askedAgain == 0) {
            // Still kept: asking for it again lays nothing out anew.
            ask(shown);
            EXPECT_EQ(TrackedTextLayout::keptAnswerCount(), kept) << c.what;
            // The newest is kept, the first rows are gone: asking for one keeps one more.
            ask(row(c.texts - 1));
            EXPECT_EQ(TrackedTextLayout::keptAnswerCount(), kept) << c.what;
            ask(row(0));
            EXPECT_EQ(TrackedTextLayout::keptAnswerCount(), kept + 1) << c.what;
        }
    }
    TrackedTextLayout::forgetKeptAnswers();
    EXPECT_EQ(TrackedTextLayout::keptAnswerCount(), 0);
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

// Past the line limit the last kept line ends with "…" and keeps its own words: the lines after
// it are never joined onto it, even where they would fit its width.
TEST(TrackedText, TheLinesPastTheLimitAreCutNotJoinedOntoTheLast) {
    const QChar separator = QChar::LineSeparator;
    const QString text = QStringLiteral("Title: Review") + separator + QStringLiteral("Zone: Berlin") + separator
        + QStringLiteral("Place: Room 4");
    const auto result = TrackedTextLayout(text, styleOf(14, 0, 2)).layout(600);
    EXPECT_EQ(result.lineCount, 2);
    EXPECT_TRUE(result.elided);
    EXPECT_EQ(result.shownText.section(separator, 1), QStringLiteral("Zone: Berlin") + QChar(0x2026));
    // A limit the lines fit in draws them as they are.
    EXPECT_EQ(TrackedTextLayout(text, styleOf(14, 0, 3)).layout(600).shownText, text);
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

TEST(TrackedText, HeadTruncationKeepsTheLastWords) {
    const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    TrackedTextStyle style = styleOf(14, 0, 2);
    style.truncatesHead = true;
    const TrackedTextLayout layout(text, style);
    const auto result = layout.layout(110);
    EXPECT_EQ(result.lineCount, 2);
    EXPECT_TRUE(result.elided);
    ASSERT_GT(result.headCut, 0);
    EXPECT_EQ(result.shownText, QChar(0x2026) + text.mid(result.headCut));
    EXPECT_TRUE(result.shownText.endsWith(QStringLiteral("eleven twelve")));
    // The cut is the smallest that fits: one character less takes a third line.
    TrackedTextStyle unlimited = style;
    unlimited.maxLines = 0;
    EXPECT_GT(TrackedTextLayout(QChar(0x2026) + text.mid(result.headCut - 1), unlimited).layout(110).lineCount, 2);

    // A text that fits is shown whole.
    const auto fits = TrackedTextLayout(QStringLiteral("one two"), style).layout(110);
    EXPECT_FALSE(fits.elided);
    EXPECT_EQ(fits.headCut, 0);
    EXPECT_EQ(fits.shownText, QStringLiteral("one two"));
}

TEST(TrackedText, FormatsFollowTheTextThroughACutHead) {
    const QString text = QStringLiteral("AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA BBBB");
    TrackedTextStyle style = styleOf(14, 0, 2);
    style.truncatesHead = true;
    style.alignment = Qt::AlignLeft | Qt::AlignTop;
    const TrackedTextLayout layout(text, style);
    ASSERT_GT(layout.layout(100).headCut, 5);
    const auto countColour = [&](const QList<QTextLayout::FormatRange>& formats, QColor colour) {
        QImage image(100, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        layout.draw(painter, QRectF(0, 0, 100, 60), Qt::black, formats);
        painter.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80 && colour == Qt::red;
                count += pixel.green() > 150 && pixel.red() < 80 && pixel.blue() < 80 && colour == Qt::green;
            }
        }
        return count;
    };
    QTextCharFormat red;
    red.setForeground(Qt::red);
    QTextCharFormat green;
    green.setForeground(QColor(0, 200, 0));
    // The tail's range is drawn in its colour; a range inside the cut head draws nothing.
    EXPECT_GT(countColour({ { int(text.size()) - 4, 4, red } }, Qt::red), 0);
    EXPECT_EQ(countColour({ { 0, 4, green } }, Qt::green), 0);
}

// The label keeps what it measured; a new text or style is measured afresh, and a width the
// text fits in answers what the text itself measures.
TEST(TrackedText, TheLabelsMeasuresFollowItsTextAndStyle) {
    const QString longText = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    TrackedTextLabel label;
    label.setTextStyle(styleOf(14));
    label.setText(QStringLiteral("one"));
    const int shortHeight = label.heightForWidth(120);
    EXPECT_EQ(shortHeight, label.sizeHint().height());
    EXPECT_EQ(label.heightForWidth(label.sizeHint().width() + 40), label.sizeHint().height());

    label.setText(longText);
    const int wrapped = label.heightForWidth(120);
    EXPECT_EQ(wrapped, int(std::ceil(TrackedTextLayout(longText, styleOf(14)).sizeForWidth(120).height())));
    EXPECT_GT(wrapped, shortHeight * 2);
    EXPECT_GT(label.sizeHint().width(), 120);

    label.setTextStyle(styleOf(28));
    EXPECT_EQ(label.heightForWidth(120), int(std::ceil(TrackedTextLayout(longText, styleOf(28)).sizeForWidth(120).height())));
    EXPECT_GT(label.heightForWidth(120), wrapped);
}

TEST(TrackedText, TheLabelIsReadAsTheTextItShowsNeverAsItsObjectName) {
    TrackedTextLabel label;
    label.setObjectName(QStringLiteral("settings-row-title"));
    label.setText(QStringLiteral("Microphone"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Microphone"));
    label.setText(QStringLiteral("Accessibility"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Accessibility"));
    // A name given to it wins over what it shows.
    label.setAccessibleName(QStringLiteral("Permission"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Permission"));
}

}  // namespace
}  // namespace venkal
