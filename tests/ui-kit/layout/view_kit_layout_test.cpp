#include "ui-kit/layout/adaptive_grid_layout.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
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

// A card whose word-wrapped text counts each time it is measured: the costly part of a card.
class CountedLabel : public QLabel {
public:
    CountedLabel(const QString& text, int& measured, QWidget* parent)
        : QLabel(text, parent)
        , m_measured(measured)
    {
        setWordWrap(true);
    }
    int heightForWidth(int width) const override
    {
        ++m_measured;
        return QLabel::heightForWidth(width);
    }

private:
    int& m_measured;
};

// A grid filled in batches, as a long list is, measures each card once a width, not every card
// again for each batch; a card whose text changes is measured again, and its row follows it.
TEST(AdaptiveGrid, AFillInBatchesMeasuresOnlyTheCardsItAddsOrChanges)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(820, 600);
    auto* host = new QWidget;
    auto* grid = new AdaptiveGridLayout(186, 10, 10, host);
    area.setWidget(host);
    area.show();
    int measured = 0;
    QList<CountedLabel*> labels;
    const auto settle = [&] {
        // The layouts answer posted requests, each of which may post one more a level up.
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::sendPostedEvents();
    };
    constexpr int batches = 20;
    constexpr int perBatch = 25;
    for (int batch = 0; batch < batches; ++batch) {
        QList<QWidget*> made;
        for (int index = 0; index < perBatch; ++index) {
            auto* card = new QWidget(host);
            auto* column = new QVBoxLayout(card);
            const int number = batch * perBatch + index;
            labels << new CountedLabel(QStringLiteral("Assistant %1 rewrites what you say into a short, friendly reply for the people you write to").arg(number), measured, card);
            column->addWidget(labels.constLast());
            card->hide();
            grid->addWidget(card);
            made << card;
        }
        for (QWidget* card : std::as_const(made))
            card->show();
        settle();
        // The layouts around a grid ask its height at more widths than a widget keeps: a
        // page's ideal width, the view with and without its scroll bar.
        for (const int width : { 420, 620, 800, 818, 1000 })
            grid->heightForWidth(width);
    }
    constexpr int cards = batches * perBatch;
    // Each card is measured at the few widths its layouts ask, a small constant, never once for
    // each batch after it (about 140 a card for this fill).
    EXPECT_LT(measured, cards * 20) << measured << " measurements for " << cards << " cards";

    // One card's text changes: it is measured again, the others are not, and its row grows.
    const int before = measured;
    const int rowHeight = labels.at(0)->parentWidget()->height();
    labels.at(0)->setText(labels.at(0)->text().repeated(4));
    settle();
    EXPECT_LT(measured - before, 60) << measured - before;
    EXPECT_GT(labels.at(0)->parentWidget()->height(), rowHeight);
    EXPECT_EQ(labels.at(1)->parentWidget()->height(), labels.at(0)->parentWidget()->height());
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
