#include "home/dashboard/home_dashboard_layouts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace venkal {
namespace {

// A child of a fixed ideal size that wraps like text: for a narrower width its height grows
// with the lines it needs, and it keeps the width it is given.
HomeLayoutChild textChild(double idealWidth, double lineHeight)
{
    return [=](std::optional<double> width) {
        if (!width)
            return QSizeF(idealWidth, lineHeight);
        const double lines = *width <= 0 ? 1 : std::max(1.0, std::ceil(idealWidth / *width));
        return QSizeF(std::min(*width, idealWidth), lines * lineHeight);
    };
}

// A child that keeps its ideal size whatever it is offered.
HomeLayoutChild fixedChild(double width, double height)
{
    return [=](std::optional<double>) { return QSizeF(width, height); };
}

TEST(HomeTrailingControlLayout, SideBySideExactlyWhenTheNaturalWidthFits)
{
    const HomeTrailingControlLayout layout { 12 };
    const auto title = textChild(100, 20);
    const auto control = fixedChild(150, 44);
    const auto fits = layout.measure(262, title, control);
    EXPECT_TRUE(fits.horizontal);
    EXPECT_EQ(HomeTrailingControlLayout::size(fits), QSizeF(262, 44));
    const auto placed = HomeTrailingControlLayout::place(fits, QRectF(10, 5, 262, 44));
    EXPECT_EQ(placed.control, QRectF(122, 5, 150, 44));

    const auto stacked = layout.measure(261, title, control);
    EXPECT_FALSE(stacked.horizontal);
    EXPECT_EQ(stacked.title.width(), 100);
    EXPECT_EQ(HomeTrailingControlLayout::size(stacked), QSizeF(261, 20 + 12 + 44));
    EXPECT_EQ(HomeTrailingControlLayout::place(stacked, QRectF(0, 0, 261, 76)).control, QRectF(0, 32, 150, 44));

    // No proposal: the natural width.
    EXPECT_EQ(layout.measure(std::nullopt, title, control).width, 262);
    // A control wider than the room is offered the room.
    const auto narrow = layout.measure(80, title, textChild(150, 44));
    EXPECT_EQ(narrow.control.width(), 80);
}

TEST(HomeCapabilityHeaderLayout, TheShortcutMovesBelowALongTitleStillRightAligned)
{
    const HomeCapabilityHeaderLayout layout { 0 };
    const QList<HomeLayoutChild> children { textChild(300, 20), fixedChild(72, 30), textChild(400, 18) };
    const auto wide = layout.measure(500, children);
    EXPECT_EQ(wide.titleFrame, QRectF(0, 0, 500 - 6 - 72, 20));
    EXPECT_EQ(wide.shortcutFrame, QRectF(428, 0, 72, 30));
    EXPECT_EQ(wide.descriptionFrame.top(), 12 + 30);

    const auto narrow = layout.measure(200, children);
    EXPECT_EQ(narrow.titleFrame, QRectF(0, 0, 200, 40));
    EXPECT_EQ(narrow.shortcutFrame, QRectF(128, 46, 72, 30));
    EXPECT_EQ(narrow.descriptionFrame, QRectF(0, 46 + 30 + 12, 200, 36));
    EXPECT_EQ(narrow.size, QSizeF(200, 88 + 36));
}

TEST(HomeCapabilityHeaderLayout, ASharedTitleHeightLinesUpTheDescriptions)
{
    const QList<HomeLayoutChild> oneLine { textChild(100, 20), fixedChild(52, 30), textChild(100, 18) };
    const QList<HomeLayoutChild> twoLines { textChild(400, 20), fixedChild(52, 30), textChild(100, 18) };
    const double width = 300;
    // Each aligned header reports the bottoms of its title and of its shortcut.
    double shared = HomePrimaryTitleHeightPreferenceKey::defaultValue;
    for (const auto& children : { oneLine, twoLines }) {
        const auto own = HomeCapabilityHeaderLayout { 0 }.measure(width, children);
        shared = HomePrimaryTitleHeightPreferenceKey::reduce(shared, own.titleFrame.bottom());
        shared = HomePrimaryTitleHeightPreferenceKey::reduce(shared, own.shortcutFrame.bottom());
    }
    // The wrapped title pushed its shortcut below it: 40 + 6 + 30.
    EXPECT_EQ(shared, 76);
    const HomeCapabilityHeaderLayout aligned { shared };
    EXPECT_EQ(aligned.measure(width, oneLine).descriptionFrame.top(), aligned.measure(width, twoLines).descriptionFrame.top());
    // Without it the one-line card starts its description under its own shortcut.
    EXPECT_EQ(HomeCapabilityHeaderLayout { 0 }.measure(width, oneLine).descriptionFrame.top(), 42);
}

TEST(HomeCapabilityHeaderLayout, NegativeWidthsAndWrongChildCounts)
{
    const QList<HomeLayoutChild> children { textChild(100, 20), fixedChild(52, 30), textChild(100, 18) };
    EXPECT_EQ(HomeCapabilityHeaderLayout { 0 }.measure(-40, children), HomeCapabilityHeaderLayout { 0 }.measure(0, children));
    const auto two = HomeCapabilityHeaderLayout { 99 }.measure(4, { textChild(100, 20), fixedChild(52, 30) });
    EXPECT_EQ(two.size, QSizeF(4, 18));
    EXPECT_EQ(two.shortcutFrame, QRectF(4, 6, 0, 0));
    EXPECT_TRUE(HomeCapabilityHeaderLayout { 0 }.place(two, QRectF(0, 0, 4, 18), 2).isEmpty());
    // No proposal: the title's and the shortcut's ideal widths side by side.
    EXPECT_EQ(HomeCapabilityHeaderLayout { 0 }.measure(std::nullopt, children).size.width(), 158);
}

TEST(HomeResponsiveRow, StacksBelowTheMinimumOrWhenAColumnIsTooNarrow)
{
    struct Case {
        double width;
        bool requiresIntrinsic;
        double childIdeal;
        bool horizontal;
    };
    const Case cases[] = {
        { 599, false, 10, false },
        { 600, false, 10, true },
        { 600, true, 294, true },
        { 600, true, 295, false },
    };
    for (const Case& c : cases) {
        const HomeResponsiveRow row { 600, 12, false, c.requiresIntrinsic, 0 };
        const auto m = row.measure(c.width, { textChild(c.childIdeal, 20), textChild(c.childIdeal, 20) });
        EXPECT_EQ(m.horizontal, c.horizontal) << c.width << " " << c.childIdeal;
        if (!c.horizontal) {
            EXPECT_EQ(m.height, 20 + 12 + 20);
            EXPECT_EQ(m.widths, (QList<double> { c.width, c.width }));
        }
    }
    // Without a minimum the row never stacks.
    EXPECT_TRUE((HomeResponsiveRow { std::nullopt, 12, true, false, 260 }.measure(50, { textChild(400, 20) }).horizontal));
}

TEST(HomeResponsiveRow, EqualColumnsPlacedFromTheOrigin)
{
    const HomeResponsiveRow row { std::nullopt, 16, true, false, 100 };
    const QList<HomeLayoutChild> children { fixedChild(10, 30), fixedChild(10, 80), fixedChild(10, 10) };
    const auto m = row.measure(316, children);
    EXPECT_EQ(m.height, 100);
    const QList<QRectF> frames = row.place(m, QRectF(0, 0, 316, 120));
    ASSERT_EQ(frames.size(), 3);
    const double column = (316.0 - 32) / 3;
    EXPECT_DOUBLE_EQ(frames[0].width(), column);
    EXPECT_NEAR(frames[1].left(), 110.67, 0.005);
    EXPECT_NEAR(frames[2].left(), 221.33, 0.005);
    // Equal heights: every column gets the row's height.
    for (const QRectF& frame : frames)
        EXPECT_EQ(frame.height(), 120);
    // Without equal heights each keeps its own.
    EXPECT_EQ((HomeResponsiveRow { std::nullopt, 16, false, false, 100 }.place(m, QRectF(0, 0, 316, 120))[1].height()), 80);
}

TEST(HomeResponsiveRow, AnEmptyRow)
{
    EXPECT_EQ((HomeResponsiveRow { std::nullopt, 12, false, false, 44 }.size(std::nullopt, {})), QSizeF(0, 44));
    EXPECT_EQ((HomeResponsiveRow { 600, 12, false, false, 44 }.size(300, {})), QSizeF(300, 0));
    EXPECT_EQ((HomeResponsiveRow { 600, 12, false, false, 44 }.size(std::nullopt, {})), QSizeF(600, 44));
}

TEST(HomeSnippetFooterLayout, ActionsGoAboveTheMetricWhenTheyDoNotFit)
{
    const HomeSnippetFooterLayout layout { 8 };
    const auto metric = textChild(80, 32);
    const auto actions = fixedChild(160, 28);
    const auto side = layout.measure(300, metric, actions);
    EXPECT_TRUE(side.horizontal);
    const QList<QRectF> placed = layout.place(side, QRectF(0, 0, 300, 32));
    EXPECT_EQ(placed[0], QRectF(0, 0, 80, 32));
    EXPECT_EQ(placed[1], QRectF(140, 4, 160, 28));

    const auto stacked = layout.measure(200, metric, actions);
    EXPECT_FALSE(stacked.horizontal);
    EXPECT_EQ(stacked.size, QSizeF(200, 28 + 8 + 32));
    const QList<QRectF> over = layout.place(stacked, QRectF(0, 0, 200, 68));
    EXPECT_EQ(over[1].topLeft(), QPointF(0, 0));
    EXPECT_EQ(over[0].topLeft(), QPointF(0, 36));
}

} // namespace
} // namespace venkal
