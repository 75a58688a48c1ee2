#include "ui-kit/layout/adaptive_grid_layout.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(AdaptiveGrid, FitsAsManyColumnsAsTheWidthHolds)
{
    struct Case {
        qreal width;
        int columns;
    };
    // Columns of 186 with 10 between: n columns need 196 n - 10.
    const Case cases[] = {
        { 0, 1 }, { -40, 1 }, { 120, 1 }, { 185, 1 }, { 186, 1 }, { 381, 1 }, { 382, 2 }, { 577, 2 },
        { 578, 3 }, { 774, 4 }, { 1000, 5 },
    };
    for (const Case& row : cases)
        EXPECT_EQ(adaptiveGridColumns(row.width, 186, 10), row.columns) << row.width;
    // A column without a width is one column, whatever the width.
    EXPECT_EQ(adaptiveGridColumns(500, 0, 10), 1);
}

TEST(AdaptiveGrid, ItemsFillTheRowsInOrderAndTheHeightFollowsTheWidth)
{
    QWidget host;
    auto* grid = new AdaptiveGridLayout(186, 10, 10, &host);
    QList<QPushButton*> buttons;
    for (int index = 0; index < 5; ++index) {
        auto* button = new QPushButton(QStringLiteral("Preview %1").arg(index), &host);
        button->setFixedHeight(36);
        grid->addWidget(button);
        buttons << button;
    }
    struct Case {
        int width;
        int columns;
        int height;
    };
    // Five buttons: three rows of two at 400, two rows of three at 600, one row at 1000.
    const Case cases[] = { { 200, 1, 5 * 36 + 4 * 10 }, { 400, 2, 3 * 36 + 2 * 10 }, { 600, 3, 2 * 36 + 10 },
        { 1000, 5, 36 } };
    for (const Case& row : cases) {
        EXPECT_EQ(grid->columnsAt(row.width), row.columns) << row.width;
        EXPECT_EQ(grid->heightForWidth(row.width), row.height) << row.width;
        grid->setGeometry(QRect(0, 0, row.width, row.height));
        const int cell = (row.width - (row.columns - 1) * 10) / row.columns;
        for (int index = 0; index < buttons.size(); ++index) {
            const QRect frame = buttons[index]->geometry();
            EXPECT_EQ(frame.top(), (index / row.columns) * 46) << row.width << " item " << index;
            EXPECT_NEAR(frame.left(), (index % row.columns) * (cell + 10), 1) << row.width << " item " << index;
            EXPECT_EQ(frame.width(), cell) << row.width << " item " << index;
            EXPECT_GE(frame.width(), 186);
        }
    }
    // A hidden item leaves no hole.
    buttons[0]->hide();
    grid->setGeometry(QRect(0, 0, 600, 82));
    EXPECT_EQ(buttons[1]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(grid->heightForWidth(600), 2 * 36 + 10);
    EXPECT_EQ(grid->heightForWidth(1000), 36);
}

} // namespace
} // namespace venkal

#include "ui-kit/layout/top_aligned_layout.h"

#include <QLabel>

namespace venkal {
namespace {

// A column or row kept at the top of a taller space gives a wrapping text every line it takes
// at a width narrower than its ideal one, and leaves the rest of the space below it.
TEST(TopAlignedLayout, WrappedTextKeepsEveryLineAtTheTop)
{
    const QString text = QStringLiteral("Open the separate test app for external native inputs, controlled web editors, and "
                                        "protected fields. It never submits or persists entered content.");
    for (bool column : { true, false }) {
        QWidget host;
        QBoxLayout* layout = column ? static_cast<QBoxLayout*>(new TopAlignedColumnLayout)
                                    : static_cast<QBoxLayout*>(new TopAlignedRowLayout);
        layout->setContentsMargins(0, 0, 0, 0);
        host.setLayout(layout);
        auto* label = new QLabel(text, &host);
        label->setWordWrap(true);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
        layout->addWidget(label);
        // Narrow enough for several lines, far shorter than the space given.
        const int lines = label->heightForWidth(160);
        ASSERT_GT(lines, 2 * label->fontMetrics().lineSpacing()) << "the text wraps at this width";
        layout->setGeometry(QRect(0, 0, 160, 1000));
        EXPECT_EQ(label->geometry(), QRect(0, 0, 160, lines)) << (column ? "column" : "row");
        // Shorter than the text needs: the space is all it gets, from the top.
        layout->setGeometry(QRect(0, 0, 160, lines / 2));
        EXPECT_EQ(label->geometry().top(), 0);
        EXPECT_LE(label->geometry().height(), lines / 2);
    }
}

} // namespace
} // namespace venkal
