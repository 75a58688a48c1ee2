#include "onboarding/chrome/venkal_onboarding_chrome_model.h"
#include "onboarding/chrome/venkal_onboarding_chrome_widget.h"
#include "platform/session/desktop_reduce_motion.h"
#include "tests/app/design/design_test_resources.h"
#include "ui-kit/animation/animation_clock.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace venkal {
namespace {

using Bar = VenkalOnboardingActionBar;

// The close button draws a symbol: the program reads the symbol catalog once, at the first
// symbol drawn, so every widget test of this program names the checkout's resources.
void useCheckoutResources()
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
}

// The bar of a new step moves from the step before along an ease-out of 0.25 s; a desktop that
// asks for reduced motion, or the same step, shows the new index at once.
TEST(VenkalOnboardingChrome, TheProgressMovesFromTheStepBefore)
{
    ManualAnimationClock clock;
    AnimationClock::installShared(&clock);
    struct Case {
        bool reduceMotion;
        int from;
        int to;
        bool moves;
    };
    for (const Case& c : { Case { false, 1, 2, true }, Case { false, 4, 3, true }, Case { true, 1, 2, false },
             Case { false, 2, 2, false } }) {
        SCOPED_TRACE(::testing::Message() << c.from << "->" << c.to << (c.reduceMotion ? " reduced" : ""));
        DesktopReduceMotion::setForTesting(c.reduceMotion);
        VenkalOnboardingProgressBarWidget bar({ c.to, 6 });
        EXPECT_EQ(bar.shownIndex(), c.to);
        bar.animateFrom(c.from);
        if (!c.moves) {
            EXPECT_EQ(bar.shownIndex(), c.to);
            continue;
        }
        EXPECT_EQ(bar.shownIndex(), c.from);
        clock.advance(0.1);
        const qreal between = bar.shownIndex();
        EXPECT_GT(std::abs(between - c.from), 0.3) << "ease-out: past half way early";
        EXPECT_LT(std::abs(between - c.from), 1.0);
        clock.advance(0.2);
        EXPECT_EQ(bar.shownIndex(), c.to);
    }
    DesktopReduceMotion::setForTesting(false);
    AnimationClock::installShared(nullptr);
}

TEST(VenkalOnboardingChrome, ProgressSegmentsAndTheirLabel)
{
    struct Case {
        int index;
        int count;
        int segments;
        int filled;
    };
    for (const Case& c : { Case { 0, 6, 6, 1 }, Case { 2, 6, 6, 3 }, Case { 5, 6, 6, 6 }, Case { 9, 6, 6, 6 },
             Case { -1, 6, 6, 0 }, Case { 0, 0, 0, 0 }, Case { 3, -2, 0, 0 } }) {
        const VenkalOnboardingProgressBar bar { c.index, c.count };
        EXPECT_EQ(bar.segmentCount(), c.segments) << c.index << "/" << c.count;
        int filled = 0;
        for (int i = 0; i < bar.segmentCount(); ++i)
            filled += bar.isFilled(i) ? 1 : 0;
        EXPECT_EQ(filled, c.filled) << c.index << "/" << c.count;
    }
    EXPECT_EQ(VenkalOnboardingProgressBar({ 0, 6 }).width(), 6 * 24.0 + 5 * 4.0);
    EXPECT_EQ(VenkalOnboardingProgressBar({ 0, 0 }).width(), 0.0);

    VenkalOnboardingChromeModel model;
    model.stepIndex = 2;
    model.stepCount = 6;
    EXPECT_EQ(model.progressAccessibilityLabel(), QStringLiteral("3/6"));
    model.stepAccessibilityLabel = QStringLiteral("Step three");
    EXPECT_EQ(model.progressAccessibilityLabel(), QStringLiteral("Step three"));
}

TEST(VenkalOnboardingChrome, PrimaryLabelWidthsByKindAndCount)
{
    EXPECT_EQ(Bar::minimumLabelWidth(VenkalButtonKind::filled, 1), 248.0);
    EXPECT_EQ(Bar::minimumLabelWidth(VenkalButtonKind::onMedia, 1), 248.0);
    EXPECT_EQ(Bar::minimumLabelWidth(VenkalButtonKind::outline, 1), 264.0);
    EXPECT_EQ(Bar::minimumLabelWidth(VenkalButtonKind::gray, 1), 264.0);
    EXPECT_EQ(Bar::minimumLabelWidth(VenkalButtonKind::filled, 2), 208.0);
    EXPECT_EQ(Bar::minimumLabelWidth(VenkalButtonKind::outline, 3), 224.0);
}

TEST(VenkalOnboardingChrome, BrandArtworkByScheme)
{
    VenkalOnboardingChromeModel model;
    model.usesLightArtwork = true;
    EXPECT_EQ(model.brandImageCandidates().first(), QStringLiteral("VenkalMenuBarIcon"));
    model.usesLightArtwork = false;
    EXPECT_EQ(model.brandImageCandidates(),
        (QStringList { QStringLiteral("VenkalPanelLogoWhite"), QStringLiteral("VenkalMenuBarIconDark"),
            QStringLiteral("VenkalMenuBarIcon") }));
}

TEST(VenkalOnboardingChrome, ButtonsRunTheirHandlersOnlyWhenEnabled)
{
    int continued = 0;
    int skipped = 0;
    int closed = 0;
    Bar bar;
    bar.primary.append({ QStringLiteral("Continue"), {}, VenkalButtonKind::filled, true, [&] { ++continued; } });
    bar.primary.append({ QStringLiteral("Try it"), {}, VenkalButtonKind::outline, false, [&] { ++skipped; } });
    VenkalOnboardingChromeModel model;
    model.stepIndex = 1;
    model.stepCount = 6;
    model.closeLabel = QStringLiteral("Close");
    useCheckoutResources();
    VenkalOnboardingChromeWidget chrome(model, [&] { ++closed; }, bar, new QLabel(QStringLiteral("Body")));
    chrome.resize(720, 620);
    chrome.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chrome));

    const QList<QAbstractButton*> primary = chrome.actionBar()->primaryButtons();
    ASSERT_EQ(primary.size(), 2);
    EXPECT_GE(primary.at(0)->width(), 208) << "the two-button least label width holds";
    QTest::mouseClick(primary.at(0), Qt::LeftButton);
    QTest::mouseClick(primary.at(1), Qt::LeftButton);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(skipped, 0) << "a disabled action ignores clicks";
    ASSERT_NE(chrome.closeButton(), nullptr);
    EXPECT_EQ(chrome.closeButton()->accessibleName(), QStringLiteral("Close"));
    QTest::mouseClick(chrome.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(chrome.actionBar()->height(), 112);
    EXPECT_EQ(chrome.progressBar()->accessibleName(), QStringLiteral("2/6"));
    EXPECT_EQ(chrome.findChild<QScrollArea*>(), nullptr);
}

// The focus asked for a primary action that cannot be taken yet waits on the action bar, which
// a screen reader hears named with that action, never as a nameless filler.
TEST(VenkalOnboardingChrome, TheBarHoldingTheFocusForADisabledActionIsNamedWithIt)
{
    Bar bar;
    bar.primary.append({ QStringLiteral("Continue"), {}, VenkalButtonKind::filled, false, [] { } });
    VenkalOnboardingChromeModel model;
    model.stepIndex = 2;
    model.stepCount = 6;
    model.closeLabel = QStringLiteral("Close");
    useCheckoutResources();
    VenkalOnboardingChromeWidget chrome(model, [] { }, bar, new QLabel(QStringLiteral("Body")));
    chrome.resize(720, 620);
    chrome.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chrome));
    chrome.takeFocus({ VenkalOnboardingChromeFocus::Place::primary, 0, true });
    QWidget* holder = chrome.focusWidget();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder, chrome.actionBar());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(holder);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Continue"));
    EXPECT_NE(accessible->role(), QAccessible::Client);
}

// A step scrolls over the chrome's own background, as the header and the action bar sit on it:
// filled, it showed the style's light window colour behind the dark appearance's light text.
TEST(VenkalOnboardingChrome, AScrollingStepShowsTheChromesBackground)
{
    VenkalOnboardingChromeModel model;
    model.stepIndex = 0;
    model.stepCount = 6;
    model.scrolls = true;
    useCheckoutResources();
    VenkalOnboardingChromeWidget chrome(model, {}, Bar {}, new QLabel(QStringLiteral("Body")));
    auto* scroll = chrome.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->autoFillBackground());
    EXPECT_FALSE(scroll->viewport()->autoFillBackground());
    ASSERT_NE(scroll->widget(), nullptr);
    EXPECT_FALSE(scroll->widget()->autoFillBackground());
}

TEST(VenkalOnboardingChrome, WithoutCloseOrPrimaryActions)
{
    int secondary = 0;
    Bar bar;
    bar.secondary = Bar::Action { QStringLiteral("Skip"), {}, VenkalButtonKind::gray, true, [&] { ++secondary; } };
    VenkalOnboardingChromeModel model;
    model.scrolls = true;
    model.stepCount = 6;
    useCheckoutResources();
    VenkalOnboardingChromeWidget chrome(model, {}, bar, new QLabel(QStringLiteral("Body")));
    chrome.resize(720, 620);
    chrome.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chrome));
    EXPECT_EQ(chrome.closeButton(), nullptr);
    EXPECT_EQ(chrome.findChild<QAbstractButton*>(QStringLiteral("onboardingClose")), nullptr);
    EXPECT_TRUE(chrome.actionBar()->primaryButtons().isEmpty());
    ASSERT_NE(chrome.actionBar()->secondaryButton(), nullptr);
    // Still at the top of the bar.
    EXPECT_LT(chrome.actionBar()->secondaryButton()->y(), 40);
    QTest::mouseClick(chrome.actionBar()->secondaryButton(), Qt::LeftButton);
    EXPECT_EQ(secondary, 1);
    EXPECT_NE(chrome.findChild<QScrollArea*>(), nullptr);
    // The brand mark keeps the left edge.
    const QWidget* brand = chrome.findChild<QWidget*>(QStringLiteral("onboardingBrandMark"));
    ASSERT_NE(brand, nullptr);
    EXPECT_EQ(brand->mapTo(&chrome, QPoint(0, 0)).x(), 24);
}

} // namespace
} // namespace venkal
