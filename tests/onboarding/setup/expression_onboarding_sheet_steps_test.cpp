// The setup sheet's steps without a window: the permissions page's actions, its change handler
// and auto-advance; the profile's fields, focus and submit; the closing sign-in choice; the
// chrome's position pill and dots; and the sheet's own text look-up with its fallbacks.

#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_model.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_widget.h"
#include "onboarding/setup/expression_onboarding_sheet_model.h"
#include "onboarding/setup/expression_onboarding_sheet_text.h"
#include "onboarding/setup/steps/expression_onboarding_step_models.h"

#include "app/onboarding/onboarding_session_preparation.h"
#include "tests/onboarding/setup/expression_onboarding_sheet_fake_host.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Sheet = ExpressionOnboardingSheetModel;
using SheetStep = Sheet::Step;
using Mode = Sheet::EntryMode;
using Focus = Sheet::ProfileFieldFocus;
using FakeSheetHost = testing::FakeExpressionOnboardingSheetHost;
using PermissionsStep = ExpressionOnboardingPermissionsStepModel;

class ExpressionOnboardingSheetSteps : public ::testing::Test {
protected:
    std::unique_ptr<Sheet> sheet(Mode mode = Mode::initialSetup)
    {
        return std::make_unique<Sheet>(host, mode, preparation, [this] { return now; });
    }
    // A sheet shown on `step`, resumed there from a stored record.
    std::unique_ptr<Sheet> shownOn(qint64 stored, Mode mode = Mode::initialSetup)
    {
        host.stored = testing::storedOnboardingProgressAt(stored);
        auto shown = sheet(mode);
        shown->handleOnAppear();
        return shown;
    }
    FakeSheetHost host;
    OnboardingSessionPreparation preparation;
    double now = 50.0;
};

TEST_F(ExpressionOnboardingSheetSteps, ThePermissionsPageFollowsTheSnapshotItGoesByInItsThreeStates)
{
    host.session = true;
    host.granted = { false, false };
    auto shown = shownOn(1);
    ASSERT_EQ(shown->currentStep(), SheetStep::permissions);
    PermissionsStep page = PermissionsStep::of(*shown, InterfaceLanguage::english);
    EXPECT_EQ(page.state, PermissionsStep::State::waiting);
    EXPECT_EQ(page.primaryTitle, QStringLiteral("Enable both permissions"));
    ASSERT_EQ(page.cards.size(), 2);
    EXPECT_EQ(page.cards[0].buttonTitle, QStringLiteral("Enable"));

    // The request: one at a time, the button disabled while it runs, ready when it ends.
    host.setupRequestGate = std::make_shared<QPromise<void>>();
    host.setupRequestGate->start();
    shown->permissionsPrimaryAction();
    shown->permissionsPrimaryAction();
    EXPECT_EQ(host.requests, QStringList { QStringLiteral("both") });
    page = PermissionsStep::of(*shown, InterfaceLanguage::english);
    EXPECT_EQ(page.state, PermissionsStep::State::requesting);
    EXPECT_EQ(page.primaryTitle, QStringLiteral("Opening permissions…"));
    EXPECT_FALSE(page.primaryEnabled);
    EXPECT_TRUE(shown->hasAttemptedPermissionSetup());
    host.setupRequestGate->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return !shown->isRequestingPermissions(); }, "the request's end"));
    page = PermissionsStep::of(*shown, InterfaceLanguage::spanish);
    EXPECT_EQ(page.state, PermissionsStep::State::ready);
    EXPECT_EQ(page.primaryTitle, QStringLiteral("Continuar"));
    EXPECT_EQ(page.cards[1].buttonTitle, QStringLiteral("Activado"));
    EXPECT_EQ(shown->currentStep(), SheetStep::permissions) << "the request itself does not advance";
    shown->permissionsPrimaryAction();
    EXPECT_EQ(shown->currentStep(), SheetStep::voiceDemo);
}

TEST_F(ExpressionOnboardingSheetSteps, TheCardButtonsAskTheApplicationAndAPreviewOnlyFlipsItsOwnCard)
{
    host.session = true;
    auto shown = shownOn(1);
    shown->enableMicrophonePermission();
    shown->enableAccessibilityPermission();
    host.granted.accessibility = true;
    // Granted since the card was drawn: the settings are opened instead of asking again.
    shown->enableAccessibilityPermission();
    EXPECT_EQ(host.requests,
        (QStringList { QStringLiteral("microphone"), QStringLiteral("accessibility"), QStringLiteral("accessibility settings") }));
    QList<std::optional<AnalyticsValue>> taps;
    for (const FakeSheetHost::Event& event : host.events)
        if (event.name == QLatin1String("onboarding_perm_check_tap"))
            taps.append(event.value(QStringLiteral("permission_type")));
    EXPECT_EQ(taps, (QList<std::optional<AnalyticsValue>> { AnalyticsValue(QStringLiteral("microphone")),
                        AnalyticsValue(QStringLiteral("accessibility")), AnalyticsValue(QStringLiteral("accessibility")) }));

    FakeSheetHost previewHost;
    Sheet preview(previewHost, Mode::preview, preparation, [this] { return now; });
    preview.handleOnAppear();
    preview.beginSetup();
    ASSERT_EQ(preview.currentStep(), SheetStep::permissions);
    preview.enableMicrophonePermission();
    EXPECT_EQ(preview.effectivePermissions(), (PermissionSnapshot { true, false }));
    EXPECT_FALSE(preview.canAdvance());
    preview.enableAccessibilityPermission();
    EXPECT_TRUE(preview.canAdvance());
    EXPECT_TRUE(previewHost.requests.isEmpty()) << "no system prompt in a preview";
    EXPECT_TRUE(previewHost.events.isEmpty()) << "and no analytics";
    preview.permissionsPrimaryAction();
    EXPECT_EQ(preview.currentStep(), SheetStep::voiceDemo);
}

TEST_F(ExpressionOnboardingSheetSteps, ALiveChangeIsReportedOnThePermissionsStepAndAdvancesAResumeOnceBothAreGranted)
{
    host.session = true;
    host.granted = { false, false };
    auto shown = shownOn(1);
    ASSERT_TRUE(shown->shouldAutoAdvancePermissionsAfterResume());
    const auto results = [&] {
        QList<bool> all;
        for (const FakeSheetHost::Event& event : host.events)
            if (event.name == QLatin1String("onboarding_permission_result"))
                all.append(event.value(QStringLiteral("all_granted")) == AnalyticsValue(true));
        return all;
    };
    shown->livePermissionsRead();
    EXPECT_TRUE(results().isEmpty()) << "a reading that moved nothing is no change";
    host.granted = { true, false };
    shown->livePermissionsRead();
    EXPECT_EQ(results(), QList<bool> { false });
    EXPECT_EQ(shown->currentStep(), SheetStep::permissions);
    EXPECT_TRUE(shown->shouldAutoAdvancePermissionsAfterResume()) << "still armed with one missing";
    host.granted = { true, true };
    shown->livePermissionsRead();
    EXPECT_EQ(results(), (QList<bool> { false, true }));
    EXPECT_EQ(shown->currentStep(), SheetStep::voiceDemo);
    EXPECT_FALSE(shown->shouldAutoAdvancePermissionsAfterResume());
    ASSERT_TRUE(shown->banner());
    EXPECT_EQ(shown->banner()->text, QStringLiteral("Microphone and Accessibility are ready. You can continue."));
    const FakeSheetHost::Event* left = host.last(QStringLiteral("onboarding_step_completed"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->value(QStringLiteral("reason")), AnalyticsValue(QStringLiteral("permissions_auto_ready")));
    const FakeSheetHost::Event* result = host.last(QStringLiteral("onboarding_permission_result"));
    EXPECT_EQ(result->value(QStringLiteral("mic_perm")), AnalyticsValue(QStringLiteral("granted")));
    EXPECT_EQ(result->value(QStringLiteral("step_index")), AnalyticsValue(qint64(2)));

    // Off the permissions step a change is not reported.
    host.granted = { false, true };
    shown->livePermissionsRead();
    EXPECT_EQ(results().size(), 2);
}

TEST_F(ExpressionOnboardingSheetSteps, AResumeWithBothAlreadyGrantedWaitsForTheUserAndALaterChangeElsewhereDisarms)
{
    host.session = true;
    host.granted = { false, true };
    auto shown = shownOn(1);
    host.granted = { false, false };
    // The user leaves through a preview-free path only with both; here a change on another
    // step: the step is permissions, so first grant and advance by hand.
    host.granted = { true, true };
    shown->advanceToNextStep(QStringLiteral("continue"));
    ASSERT_EQ(shown->currentStep(), SheetStep::voiceDemo);
    EXPECT_TRUE(shown->shouldAutoAdvancePermissionsAfterResume()) << "no live change was seen yet";
    shown->livePermissionsRead();
    EXPECT_FALSE(shown->shouldAutoAdvancePermissionsAfterResume()) << "a change after leaving disarms it";
    EXPECT_EQ(shown->currentStep(), SheetStep::voiceDemo);
}

TEST_F(ExpressionOnboardingSheetSteps, TheProfileKeepsWhatIsTypedStoresItTrimmedAndSubmitsOnlyWithAName)
{
    host.session = false;
    host.granted = { true, true };
    auto shown = shownOn(6);
    ASSERT_EQ(shown->currentStep(), SheetStep::profile);
    for (const QString& blank : { QString(), QStringLiteral("   "), QStringLiteral(" \n\t") }) {
        shown->setDisplayName(blank);
        EXPECT_FALSE(ExpressionOnboardingProfileStepModel::of(*shown, InterfaceLanguage::english).buttonEnabled);
        shown->submitProfileAndContinue();
        shown->submitProfileField(Focus::identity);
        EXPECT_FALSE(shown->isShowingFinalSignInChoice()) << "a blank name leaves nothing";
    }
    const int saves = host.saves;
    shown->setDisplayName(QStringLiteral("  Lin  "));
    EXPECT_EQ(shown->draft().displayName, QStringLiteral("  Lin  ")) << "the field keeps the spaces";
    EXPECT_EQ(host.saves, saves + 1) << "each keystroke stores the progress";
    EXPECT_EQ(host.stored->draftProfile.displayName, QStringLiteral("Lin"));
    shown->setIdentity(QString());
    // Return in the name moves on to the identity without leaving, even when it could.
    shown->submitProfileField(Focus::displayName);
    EXPECT_EQ(shown->profileFieldFocus(), Focus::identity);
    EXPECT_FALSE(shown->isShowingFinalSignInChoice());
    shown->submitProfileField(Focus::identity);
    EXPECT_TRUE(shown->isShowingFinalSignInChoice()) << "an empty identity is accepted";
    ASSERT_EQ(host.submittedProfiles.size(), 1);
    EXPECT_EQ(host.submittedProfiles[0].displayName, QStringLiteral("Lin"));
    const FakeSheetHost::Event* left = host.last(QStringLiteral("onboarding_step_completed"));
    EXPECT_TRUE(!left || left->value(QStringLiteral("reason")) != AnalyticsValue(QStringLiteral("profile_saved")))
        << "the choice replacing the step is not a step change";
    EXPECT_EQ(ExpressionOnboardingProfileStepModel::buttonTitle(InterfaceLanguage::german), QStringLiteral("Speichern und fortfahren"));
}

TEST_F(ExpressionOnboardingSheetSteps, TheNameFieldTakesTheFocusOnTheNextTurnUnlessTheUserChoseAField)
{
    host.granted = { true, true };
    for (const bool userClicks : { false, true }) {
        auto shown = shownOn(6);
        shown->focusInitialProfileFieldIfNeeded();
        if (userClicks)
            shown->setProfileFieldFocus(Focus::identity);
        EXPECT_EQ(shown->profileFieldFocus(), userClicks ? std::optional(Focus::identity) : std::nullopt);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown->profileFieldFocus(), userClicks ? Focus::identity : Focus::displayName);
    }
}

TEST_F(ExpressionOnboardingSheetSteps, TheSignInChoiceFinishesOnlyOnASignInAndAPreviewNamesAPlaceholderUser)
{
    struct Case {
        Mode mode;
        bool succeeds;
        QString typedName;
        bool finishes;
        QString finalName;
    };
    for (const Case& c : { Case { Mode::initialSetup, true, QString(), true, QStringLiteral("Grace") },
             Case { Mode::initialSetup, false, QString(), false, QString() },
             Case { Mode::preview, false, QStringLiteral("  "), true, QStringLiteral("Preview User") },
             Case { Mode::preview, false, QStringLiteral("Lin"), true, QStringLiteral("Lin") } }) {
        host = FakeSheetHost {};
        host.granted = { true, true };
        host.signInSucceeds = c.succeeds;
        auto shown = c.mode == Mode::preview ? sheet(Mode::preview) : shownOn(6);
        if (c.mode == Mode::preview)
            shown->handleOnAppear();
        shown->setDraft({ c.typedName, {}, ExpressionProfile::empty() });
        shown->handleFinalStepSignInChoice();
        const FakeSheetHost::Event* tap = host.last(QStringLiteral("onboarding_sign_in_tap"));
        ASSERT_NE(tap, nullptr) << "the tap is logged in both modes";
        EXPECT_EQ(tap->value(QStringLiteral("provider")), AnalyticsValue(QStringLiteral("google")));
        if (c.finishes) {
            ASSERT_TRUE(testing::waitUntil([&] { return host.sheetDismissals == 1; }, "the finish"));
            EXPECT_EQ(shown->draft().displayName, c.finalName);
            if (c.mode == Mode::initialSetup) {
                ASSERT_TRUE(host.completed);
                EXPECT_EQ(host.completed->displayName, c.finalName) << "the account's name fills the blank draft";
            } else {
                EXPECT_EQ(shown->effectiveSignedInAccount(), Sheet::previewAccountAddress);
                EXPECT_FALSE(host.completed) << "a preview completes nothing";
                EXPECT_EQ(host.signInAttempts, 0);
            }
        } else {
            ASSERT_TRUE(testing::waitUntil([&] { return host.signInAttempts == 1; }, "the sign-in"));
            QCoreApplication::processEvents();
            EXPECT_EQ(host.sheetDismissals, 0) << "a failed sign-in keeps the choice";
            EXPECT_FALSE(host.completed);
        }
    }
    // Busy while the application signs in (initial setup only) or the sheet finishes.
    host = FakeSheetHost {};
    host.signingIn = true;
    auto busy = sheet();
    EXPECT_TRUE(ExpressionOnboardingFinalSignInModel::of(*busy, InterfaceLanguage::english).busy);
    auto preview = sheet(Mode::preview);
    EXPECT_FALSE(ExpressionOnboardingFinalSignInModel::of(*preview, InterfaceLanguage::english).busy);
    EXPECT_EQ(ExpressionOnboardingFinalSignInModel::skipTitle(InterfaceLanguage::chinese), QStringLiteral("稍后登录"));
}

TEST_F(ExpressionOnboardingSheetSteps, ThePillAndTheDotsShowThePositionInTheOrder)
{
    using Pill = ExpressionOnboardingProgressPill;
    EXPECT_FALSE(Pill::isShown(SheetStep::coreValue));
    const Pill permissions = Pill::of(SheetStep::permissions);
    EXPECT_EQ(permissions.counter(), QStringLiteral("2 / 5"));
    QList<Pill::Segment> segments;
    for (int offset = 0; offset < permissions.total; ++offset)
        segments.append(permissions.segment(offset));
    EXPECT_EQ(segments, (QList<Pill::Segment> { Pill::Segment::done, Pill::Segment::current, Pill::Segment::ahead, Pill::Segment::ahead,
                            Pill::Segment::ahead }));
    EXPECT_EQ(permissions.segmentWidth(1), 22.0);
    EXPECT_EQ(permissions.segmentWidth(0), 14.0);
    EXPECT_EQ(Pill::of(SheetStep::translationDemo).position, 3);
    EXPECT_EQ(Pill::of(SheetStep::customAgent).position, 1);
    EXPECT_EQ(ExpressionOnboardingStepDots::of(SheetStep::coreValue).activeOffset, 0);
    EXPECT_EQ(ExpressionOnboardingStepDots::of(SheetStep::customAgent).activeOffset, 0);
    EXPECT_EQ(ExpressionOnboardingStepDots::of(SheetStep::profile).activeOffset, 4);
}

TEST_F(ExpressionOnboardingSheetSteps, TheLooksFollowThePaletteFamily)
{
    EXPECT_EQ(expressionOnboardingPaletteFamily(TarvoAppearanceMode::sunset), ExpressionOnboardingPaletteFamily::dark);
    EXPECT_EQ(expressionOnboardingPaletteFamily(TarvoAppearanceMode::mosaic), ExpressionOnboardingPaletteFamily::light);
    EXPECT_EQ(expressionOnboardingPaletteFamily(TarvoAppearanceMode::creative), ExpressionOnboardingPaletteFamily::creative);
    EXPECT_FALSE(ExpressionOnboardingCardLook::of(ExpressionOnboardingPaletteFamily::light).hasShadow);
    EXPECT_EQ(ExpressionOnboardingCardLook::of(ExpressionOnboardingPaletteFamily::dark).shadowRadius, 20.0);
    EXPECT_EQ(ExpressionOnboardingCardLook::of(ExpressionOnboardingPaletteFamily::creative).shadowOffset, 18.0);
    EXPECT_EQ(expressionOnboardingBrandCandidates(ExpressionOnboardingPaletteFamily::creative).first(),
        QStringList { QStringLiteral("VenkalPanelLogoWhite") });

    const ExpressionOnboardingWideButtonLook::Colours colours { Qt::white, Qt::black, Qt::gray, Qt::lightGray, Qt::red };
    const auto disabled = ExpressionOnboardingWideButtonLook::of(false, colours);
    EXPECT_EQ(disabled.foreground, QColor(Qt::gray));
    EXPECT_EQ(disabled.fill, QColor(Qt::lightGray));
    EXPECT_EQ(disabled.ring, QColor(Qt::red));
    EXPECT_EQ(ExpressionOnboardingWideButtonLook::of(true, colours).ring.alpha(), 0);

    // A missing permission's button: a textPrimary pill with white text in light, an accent
    // outline on the background elsewhere.
    using Role = PermissionsStep::CardLook::Role;
    const PermissionsStep::Card missing { QStringLiteral("microphone"), {}, {}, {}, PermissionsStep::Accent::textSecondary, false, {} };
    const auto light = PermissionsStep::look(missing, ExpressionOnboardingPaletteFamily::light);
    EXPECT_EQ(light.buttonFill, Role::textPrimary);
    EXPECT_EQ(light.buttonLabel, Role::white);
    EXPECT_EQ(light.buttonOutline, Role::clear);
    EXPECT_EQ(light.iconColour, Role::textPrimary);
    const auto dark = PermissionsStep::look(missing, ExpressionOnboardingPaletteFamily::dark);
    EXPECT_EQ(dark.buttonFill, Role::appBackgroundBottom);
    EXPECT_DOUBLE_EQ(dark.buttonFillOpacity, 0.52);
    EXPECT_EQ(dark.buttonOutline, Role::accent);
    EXPECT_DOUBLE_EQ(dark.buttonOutlineOpacity, 0.76);
    EXPECT_EQ(dark.iconColour, Role::accent);
    EXPECT_EQ(dark.iconDisc, Role::neutralStrongFill);
}

// The sheet is a window of its own, whose controls the window manager draws: the top bar holds
// no control at all on any step, only the position pill from the second step on.
TEST(ExpressionOnboardingSheetChrome, TheTopBarDrawsNoWindowControlsOfItsOwn)
{
    for (const SheetStep step : { SheetStep::coreValue, SheetStep::permissions, SheetStep::voiceDemo, SheetStep::profile }) {
        QWidget window;
        auto* bar = new ExpressionOnboardingTopBarWidget(step, InterfaceLanguage::english, &window);
        EXPECT_TRUE(bar->findChildren<QAbstractButton*>().isEmpty()) << int(step);
        int focusable = 0;
        for (const QWidget* child : bar->findChildren<QWidget*>())
            focusable += (child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        EXPECT_EQ(focusable, 0) << "a Tab stop in the bar " << int(step);
        EXPECT_EQ(bar->pill() != nullptr, step != SheetStep::coreValue);
    }
}

TEST(ExpressionOnboardingSheetText, TheFallbacksTranslateWhatTheCatalogLacks)
{
    using namespace expression_onboarding_text;
    EXPECT_EQ(fallbackRowCount(), 65);
    struct Case {
        QString english;
        InterfaceLanguage language;
        std::optional<QString> translated;
    };
    for (const Case& c : {
             Case { QStringLiteral("Press Fn to start speaking."), InterfaceLanguage::german, QStringLiteral("Drücke Fn, um zu sprechen.") },
             Case { QStringLiteral("Listening. Press Fn again when you finish."), InterfaceLanguage::japanese,
                 QStringLiteral("聞き取り中です。終わったらもう一度 Fn を押してください。") },
             Case { QStringLiteral("Press to start speaking."), InterfaceLanguage::spanish,
                 QStringLiteral("Pulsa  para empezar a hablar.") },
             Case { QStringLiteral("Detected Ctrl. Start speaking now."), InterfaceLanguage::korean,
                 QStringLiteral("Ctrl이 감지되었습니다. 이제 말하세요.") },
             Case { QStringLiteral("Current onboarding progress"), InterfaceLanguage::korean, QStringLiteral("온보딩 진행 상황") },
             Case { QStringLiteral("Not set"), InterfaceLanguage::portuguese, QStringLiteral("Não definido") },
             Case { QStringLiteral("Current onboarding progress"), InterfaceLanguage::english, std::nullopt },
             Case { QStringLiteral("Current onboarding progress"), InterfaceLanguage::chinese, std::nullopt },
             Case { QStringLiteral("No such row"), InterfaceLanguage::french, std::nullopt },
         })
        EXPECT_EQ(localizedOnboardingText(c.english, c.language), c.translated) << c.english.toStdString();
    EXPECT_EQ(text(InterfaceLanguage::chinese, QStringLiteral("继续"), QStringLiteral("Continue")), QStringLiteral("继续"));
    EXPECT_EQ(text(InterfaceLanguage::english, QStringLiteral("继续"), QStringLiteral("Continue")), QStringLiteral("Continue"));
    EXPECT_EQ(text(InterfaceLanguage::french, QStringLiteral("x"), QStringLiteral("No such row")), QStringLiteral("No such row"));
    EXPECT_EQ(text(InterfaceLanguage::korean, QStringLiteral("当前步骤进度"), QStringLiteral("Current onboarding progress")),
        QStringLiteral("온보딩 진행 상황"));
}

TEST(ExpressionOnboardingSheetText, TheCoreValuePageSpeaksEveryLanguage)
{
    EXPECT_EQ(ExpressionOnboardingCoreValueStepModel::title(InterfaceLanguage::chinese), QStringLiteral("你开口，Venkal 就去办"));
    const auto pillars = ExpressionOnboardingCoreValueStepModel::pillars(InterfaceLanguage::chinese);
    ASSERT_EQ(pillars.size(), 2);
    EXPECT_EQ(pillars[0].title, QStringLiteral("表达更清楚"));
    EXPECT_EQ(pillars[1].title, QStringLiteral("行动更高效"));
    EXPECT_EQ(pillars[1].systemName, QStringLiteral("bolt.fill"));
    EXPECT_EQ(Sheet::setupButtonTitle(InterfaceLanguage::korean), QStringLiteral("설정 시작"));
}

} // namespace
} // namespace venkal
