// The welcome step's two permission cards: what each shows for the permissions as read, and
// the card drawn for each status.

#include "onboarding/screens/venkal_onboarding_permission_card.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/support/widgets/colour_contrast.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Mic = PermissionsManager::MicrophoneAuthorizationStatus;
using Status = VenkalOnboardingPermissionCard::Status;
using Card = VenkalOnboardingPermissionCard;

TEST(OnboardingPermissionCards, MicrophoneCardFollowsTheStatusAndTheRunningRequest)
{
    struct Case {
        Mic microphone;
        bool requesting;
        Status status;
        bool problem;
        bool foundNone = false;
    };
    for (const Case& c : {
             Case { Mic::notDetermined, false, Status::idle, false },
             Case { Mic::notDetermined, true, Status::waiting, false },
             Case { Mic::denied, false, Status::idle, true },
             Case { Mic::denied, true, Status::waiting, true },
             Case { Mic::restricted, false, Status::idle, false },
             Case { Mic::authorized, false, Status::granted, false },
             // A request that ends in an authorization shows it, not the request.
             Case { Mic::authorized, true, Status::granted, false },
             // A request this desktop answered with no input device says why, once it is over;
             // a device plugged in since takes the line away.
             Case { Mic::notDetermined, false, Status::idle, true, true },
             Case { Mic::notDetermined, true, Status::waiting, false, true },
             Case { Mic::authorized, false, Status::granted, false, true },
         }) {
        VenkalOnboardingWelcomeState state;
        state.microphoneStatus = c.microphone;
        state.isRequestingMicrophone = c.requesting;
        state.microphoneFoundNone = c.foundNone;
        const Card card = Card::microphone(state, InterfaceLanguage::english, {});
        EXPECT_EQ(card.status, c.status) << int(c.microphone) << " " << c.requesting;
        EXPECT_EQ(card.problem.has_value(), c.problem) << int(c.microphone) << " " << c.foundNone;
        EXPECT_EQ(card.systemImage, QStringLiteral("mic"));
    }
}

TEST(OnboardingPermissionCards, AccessibilityCardWaitsOnceAskedAndTheGuideGoesWhenGranted)
{
    struct Case {
        bool granted;
        bool guideAsked;
        Status status;
        bool guide;
    };
    for (const Case& c : {
             Case { false, false, Status::idle, false },
             Case { false, true, Status::waiting, true },
             Case { true, true, Status::granted, false },
             Case { true, false, Status::granted, false },
         }) {
        VenkalOnboardingWelcomeState state;
        state.accessibilityGranted = c.granted;
        state.showsAccessibilityGuide = c.guideAsked;
        // Never a problem line, whatever the microphone reads.
        state.microphoneStatus = Mic::denied;
        const Card card = Card::accessibility(state, InterfaceLanguage::english, {});
        EXPECT_EQ(card.status, c.status) << c.granted << c.guideAsked;
        EXPECT_FALSE(card.problem.has_value());
        EXPECT_EQ(state.showsGuide(), c.guide) << c.granted << c.guideAsked;
    }
}

TEST(OnboardingPermissionCards, TextsInTheInterfaceLanguageNameNoOtherSystem)
{
    VenkalOnboardingWelcomeState denied;
    denied.microphoneStatus = Mic::denied;
    const Card chinese = Card::microphone(denied, InterfaceLanguage::chinese, {});
    EXPECT_EQ(chinese.title, QStringLiteral("允许使用麦克风"));
    EXPECT_EQ(chinese.waitingTitle, QStringLiteral("等待中…"));
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::german,
             InterfaceLanguage::french, InterfaceLanguage::spanish, InterfaceLanguage::portuguese,
             InterfaceLanguage::japanese, InterfaceLanguage::korean, InterfaceLanguage::chinese }) {
        const Card microphone = Card::microphone(denied, language, {});
        QStringList shown { microphone.title, microphone.why, microphone.reassurance, *microphone.problem };
        for (const QString& step : Card::accessibilitySteps(language))
            shown << step;
        for (const QString& line : shown) {
            EXPECT_FALSE(line.contains(QStringLiteral("System Settings"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("Mac"))) << line.toStdString();
        }
        if (language != InterfaceLanguage::english) {
            // Every language has its own text, not the English fallback.
            const Card english = Card::microphone(denied, InterfaceLanguage::english, {});
            EXPECT_NE(microphone.why, english.why) << int(language);
            EXPECT_NE(*microphone.problem, *english.problem) << int(language);
            EXPECT_NE(Card::accessibilitySteps(language)[1], Card::accessibilitySteps(InterfaceLanguage::english)[1])
                << int(language);
        }
    }
}

TEST(OnboardingPermissionCards, TheDrawnCardShowsTheControlOfItsStatus)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    int actions = 0;
    VenkalOnboardingWelcomeState state;
    state.microphoneStatus = Mic::denied;
    VenkalOnboardingPermissionCardWidget widget(Card::microphone(state, InterfaceLanguage::english, [&] { ++actions; }));
    widget.resize(480, 120);
    widget.show();
    ASSERT_NE(widget.enableButton(), nullptr);
    EXPECT_TRUE(widget.enableButton()->isVisible());
    EXPECT_TRUE(widget.problemLabel()->isVisible());
    QTest::mouseClick(widget.enableButton(), Qt::LeftButton);
    EXPECT_EQ(actions, 1);

    state.isRequestingMicrophone = true;
    state.microphoneStatus = Mic::notDetermined;
    widget.setCard(Card::microphone(state, InterfaceLanguage::english, [&] { ++actions; }));
    EXPECT_EQ(widget.enableButton(), nullptr);
    EXPECT_FALSE(widget.problemLabel()->isVisible());
    EXPECT_TRUE(widget.controlLabel()->isVisible());
    EXPECT_EQ(widget.controlLabel()->text(), QStringLiteral("Waiting…"));

    state.microphoneStatus = Mic::authorized;
    widget.setCard(Card::microphone(state, InterfaceLanguage::english, [&] { ++actions; }));
    EXPECT_EQ(widget.enableButton(), nullptr);
    EXPECT_FALSE(widget.controlLabel()->isVisible());
    const auto* granted = widget.findChild<QWidget*>(QStringLiteral("onboarding-card-granted"));
    ASSERT_NE(granted, nullptr);
    EXPECT_TRUE(granted->isVisible());
    const auto* grantedText = widget.findChild<QLabel*>(QStringLiteral("onboarding-card-granted-text"));
    ASSERT_NE(grantedText, nullptr);
    EXPECT_EQ(grantedText->text(), QStringLiteral("Enabled"));
    EXPECT_EQ(actions, 1);
}

TEST(OnboardingPermissionCards, GuideNumbersItsStepsAndOpensTheAccessibilitySettings)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    int opened = 0;
    VenkalOnboardingAccessibilityGuideWidget guide(InterfaceLanguage::english, [&] { ++opened; });
    guide.resize(480, 200);
    guide.show();
    QStringList numbers;
    for (const QLabel* label : guide.findChildren<QLabel*>(QStringLiteral("onboarding-guide-number")))
        numbers << label->text();
    EXPECT_EQ(numbers, (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    QStringList steps;
    for (const QLabel* label : guide.findChildren<QLabel*>(QStringLiteral("onboarding-guide-step")))
        steps << label->text();
    const auto expected = Card::accessibilitySteps(InterfaceLanguage::english);
    EXPECT_EQ(steps, (QStringList { expected[0], expected[1], expected[2] }));
    QTest::mouseClick(guide.openButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// Each permission's symbol meets the floor of a symbol on its brand-tinted tile, on the card, in
// the light and the dark appearance: the brand alone is too like the light one's pale tile.
TEST(OnboardingPermissionCards, ThePermissionSymbolsMeetTheContrastFloorOnTheirTiles)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    const VenkalOnboardingWelcomeState state;
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark }) {
        TarvoPalette::shared().apply(mode);
        for (const Card& card : { Card::microphone(state, InterfaceLanguage::english, [] {}),
                 Card::accessibility(state, InterfaceLanguage::english, [] {}) }) {
            VenkalOnboardingPermissionCardWidget widget(card);
            auto* symbol = widget.findChild<VenkalOnboardingSymbolWidget*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_TRUE(symbol) << card.systemImage.toStdString();
            const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
            EXPECT_GE(testing::drawnContrast(*symbol, composited(tokens.surfaceSubtle, tokens.bgCanvas)),
                colour_contrast::shapeFloor)
                << card.systemImage.toStdString() << int(mode);
        }
    }
    TarvoPalette::shared().apply(before);
}

} // namespace
} // namespace venkal
