#include "app/localization/interface_language.h"
#include "app/shell/sidebar/tarvo_sidebar_model.h"
#include "app/shell/tarvo_palette.h"

#include <gtest/gtest.h>

#include <limits>

namespace venkal {
namespace {

using namespace TarvoSidebarRules;

TEST(TarvoSidebarRules, DividerClickToggleAndDragThresholds)
{
    struct Row {
        const char* name;
        bool collapsed;
        QPointF translation;
        bool after;
    };
    const Row rows[] = {
        { "click unfolded", false, { 3, -4 }, true },
        { "click folded", true, { -4, 4 }, false },
        { "left 24 does nothing", false, { -24, 0 }, false },
        { "left 24.5 folds", false, { -24.5, 0 }, true },
        { "right 24.5 unfolds", true, { 24.5, 3 }, false },
        { "right 24 stays folded", true, { 24, 0 }, true },
        { "right while unfolded", false, { 60, 0 }, false },
        { "left while folded", true, { -60, 0 }, true },
        { "vertical drag is neither", false, { 0, 40 }, false },
        { "small but vertical beyond 4", true, { 1, 4.5 }, true },
        { "not a number", false, { std::numeric_limits<qreal>::quiet_NaN(), 0 }, false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(collapsedAfterDividerGesture(row.collapsed, row.translation), row.after) << row.name;
}

TEST(TarvoSidebarRules, DisplayNameAndGreeting)
{
    const auto en = InterfaceLanguage::english;
    EXPECT_EQ(displayName(QStringLiteral("  Ada \n"), QStringLiteral("Account"), true, en), QStringLiteral("Ada"));
    EXPECT_EQ(displayName(QStringLiteral("   "), QStringLiteral(" Grace "), true, en), QStringLiteral("Grace"));
    EXPECT_EQ(displayName(QString(), std::nullopt, false, en), QStringLiteral("Guest"));
    EXPECT_EQ(displayName(QString(), QStringLiteral(" "), false, InterfaceLanguage::chinese), QStringLiteral("访客"));
    // Signed in with an account that gives no name: the account, never a guest.
    EXPECT_EQ(displayName(QString(), std::nullopt, true, en), QStringLiteral("Account"));
    EXPECT_EQ(displayName(QStringLiteral(" "), QStringLiteral(" "), true, InterfaceLanguage::japanese), QString::fromUtf8("アカウント"));

    EXPECT_EQ(dashboardGreetingTitle(false, false, QStringLiteral("Ada"), en), QStringLiteral("Welcome to Venkal"));
    EXPECT_EQ(dashboardGreetingTitle(true, true, QStringLiteral("Ada"), en), QStringLiteral("Welcome to Venkal"));
    EXPECT_EQ(dashboardGreetingTitle(true, false, QStringLiteral(" \t"), en), QStringLiteral("Welcome back"));
    EXPECT_EQ(dashboardGreetingTitle(true, false, QStringLiteral(" Ada "), en), QStringLiteral("Hey, Ada"));
    EXPECT_EQ(dashboardGreetingTitle(true, false, QStringLiteral("Ada"), InterfaceLanguage::chinese), QStringLiteral("嗨，Ada"));
}

TEST(TarvoSidebarRules, StudioRowSaysStudioWhileItsHeaderSaysThePageTitle)
{
    EXPECT_EQ(navLabel(TarvoPage::agents, InterfaceLanguage::english), QStringLiteral("Studio"));
    EXPECT_EQ(navLabel(TarvoPage::agents, InterfaceLanguage::chinese), QStringLiteral("Studio"));
    EXPECT_EQ(pageHeaderTitle(TarvoPage::agents, InterfaceLanguage::english, QStringLiteral("hi")),
        QStringLiteral("Venkal Studio"));
    EXPECT_EQ(pageHeaderTitle(TarvoPage::dashboard, InterfaceLanguage::english, QStringLiteral("hi")), QStringLiteral("hi"));
    EXPECT_FALSE(hasPageHeader(TarvoPage::input));
    EXPECT_FALSE(hasPageHeader(TarvoPage::about));
    EXPECT_TRUE(hasPageHeader(TarvoPage::benchmark));
    EXPECT_FALSE(designIconName(TarvoPage::diagnostics));
    EXPECT_EQ(designIconName(TarvoPage::agents), QStringLiteral("ic_studio"));
}

TEST(TarvoSidebarRules, AccountEntryOpensSignInForGuestsAndSettingsForAccounts)
{
    EXPECT_EQ(accountEntryAction(false, false, TarvoPage::dashboard), TarvoAccountEntryAction::openSignInChoice);
    EXPECT_EQ(accountEntryAction(true, true, TarvoPage::input), TarvoAccountEntryAction::openSignInChoice);
    EXPECT_EQ(accountEntryAction(true, false, TarvoPage::about), TarvoAccountEntryAction::showSettings);
    EXPECT_EQ(accountEntryAction(true, false, TarvoPage::input), TarvoAccountEntryAction::nothing);
}

TEST(TarvoSidebarRules, StatusDotFollowsWorkInEveryPalette)
{
    TarvoPalette& palette = TarvoPalette::shared();
    palette.apply(TarvoAppearanceMode::light);
    EXPECT_EQ(statusDotColour(false), QColor(Qt::white));
    EXPECT_EQ(statusDotColour(true), palette.current().warning);
    palette.apply(TarvoAppearanceMode::dark);
    EXPECT_EQ(statusDotColour(false), palette.success());
    EXPECT_EQ(statusDotColour(true), palette.current().warning);
    palette.apply(TarvoAppearanceMode::creative);
    EXPECT_EQ(statusDotColour(false), palette.current().brand);
    EXPECT_EQ(statusDotColour(true), palette.current().warning);
    palette.apply(TarvoAppearanceMode::dark);
}

TEST(TarvoSidebarRules, MeasuresFoldedAndUnfolded)
{
    const auto open = TarvoSidebarMeasures::of(false);
    const auto folded = TarvoSidebarMeasures::of(true);
    EXPECT_EQ(open.columnWidth + 2 * TarvoSidebarMeasures::padding, 198);
    EXPECT_EQ(folded.columnWidth + 2 * TarvoSidebarMeasures::padding, 80);
    EXPECT_EQ(folded.accountLabelHeight, 56.0);
    EXPECT_FALSE(open.accountLabelHeight);
    EXPECT_EQ(folded.accountNameOpacity, 0.0);
    EXPECT_EQ(dividerAccessibilityLabel(true, InterfaceLanguage::english), QStringLiteral("Expand sidebar"));
    EXPECT_EQ(dividerAccessibilityLabel(false, InterfaceLanguage::chinese), QStringLiteral("收起侧边栏"));
}

}  // namespace
}  // namespace venkal
