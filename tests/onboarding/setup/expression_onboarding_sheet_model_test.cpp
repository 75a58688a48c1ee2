// The setup sheet's spine: where a presentation starts (the stored step, the permissions, the
// banner), when a step may be left, what is stored and when, the close and finish, and the
// analytics of its course; preview stores and reports nothing.

#include "onboarding/setup/expression_onboarding_sheet_model.h"
#include "tests/onboarding/setup/expression_onboarding_sheet_fake_host.h"

#include "app/onboarding/onboarding_session_preparation.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Sheet = ExpressionOnboardingSheetModel;
using SheetStep = Sheet::Step;
using Mode = Sheet::EntryMode;
using FakeSheetHost = testing::FakeExpressionOnboardingSheetHost;
using SheetEvent = testing::FakeExpressionOnboardingSheetHost::Event;
using testing::storedOnboardingProgressAt;

class ExpressionOnboardingSheetSpine : public ::testing::Test {
protected:
    std::unique_ptr<Sheet> sheet(Mode mode = Mode::initialSetup)
    {
        return std::make_unique<Sheet>(host, mode, preparation, [this] { return now; });
    }
    FakeSheetHost host;
    OnboardingSessionPreparation preparation;
    double now = 1000.0;
};

TEST_F(ExpressionOnboardingSheetSpine, AStoredStepResumesWhereThePermissionsAllowWithItsBanner)
{
    const QString resumed = QStringLiteral("Restored your place and will keep refreshing permissions.");
    const QString moved = QStringLiteral("Restored your place and refreshed permissions.");
    struct Case {
        qint64 stored;
        PermissionSnapshot permissions;
        SheetStep start;
        std::optional<QString> banner;
        bool autoAdvance;
    };
    const PermissionSnapshot both { true, true };
    const PermissionSnapshot microphoneOnly { true, false };
    for (const Case& c : { Case { 3, both, SheetStep::voiceDemo, resumed, false }, Case { 5, both, SheetStep::voiceWorkflow, resumed, false },
             Case { 40, both, SheetStep::voiceWorkflow, resumed, false }, Case { 6, microphoneOnly, SheetStep::permissions, moved, true },
             Case { 1, both, SheetStep::voiceDemo, moved, false }, Case { 1, microphoneOnly, SheetStep::permissions, resumed, true },
             Case { 99, both, SheetStep::coreValue, resumed, false }, Case { 0, both, SheetStep::coreValue, std::nullopt, false } }) {
        host = FakeSheetHost {};
        host.granted = c.permissions;
        host.stored = storedOnboardingProgressAt(c.stored);
        auto shown = sheet();
        shown->handleOnAppear();
        EXPECT_EQ(shown->currentStep(), c.start) << c.stored;
        EXPECT_EQ(shown->banner() ? std::optional(shown->banner()->text) : std::nullopt, c.banner) << c.stored;
        EXPECT_EQ(shown->shouldAutoAdvancePermissionsAfterResume(), c.autoAdvance) << c.stored;
        if (c.stored == 0) {
            EXPECT_FALSE(host.stored) << "a record of the first step is removed";
            EXPECT_TRUE(shown->draft().displayName.isEmpty());
        } else {
            EXPECT_EQ(shown->draft().displayName, QStringLiteral("Ada")) << "the draft is restored, step known or not";
        }
    }
    // The banners follow the interface language; a moved start is tinted secondary.
    host = FakeSheetHost {};
    host.language = InterfaceLanguage::german;
    host.stored = storedOnboardingProgressAt(6);
    auto german = sheet();
    german->handleOnAppear();
    ASSERT_TRUE(german->banner());
    EXPECT_EQ(german->banner()->text, QStringLiteral("Position wiederhergestellt und Berechtigungen aktualisiert."));
    EXPECT_EQ(german->banner()->tint, Sheet::BannerTint::secondary);
}

TEST_F(ExpressionOnboardingSheetSpine, NothingLeavesPermissionsWithoutBothAndTheHiddenStepsAreNeverCurrent)
{
    host.session = true;
    host.granted = { true, false };
    auto shown = sheet();
    shown->handleOnAppear();
    shown->beginSetup();
    ASSERT_EQ(shown->currentStep(), SheetStep::permissions);
    EXPECT_FALSE(shown->canAdvance());
    shown->advanceToNextStep(QStringLiteral("continue"));
    shown->advanceDirectly(SheetStep::profile, QStringLiteral("continue"));
    EXPECT_EQ(shown->currentStep(), SheetStep::permissions) << "no caller leaves the step without both permissions";
    host.granted = { true, true };
    shown->advanceToNextStep(QStringLiteral("continue"));
    EXPECT_EQ(shown->currentStep(), SheetStep::voiceDemo);
    EXPECT_FALSE(shown->canAdvance()) << "a practice must complete first";
    shown->setInputFlowMode(Sheet::InputFlowMode::translate);
    EXPECT_EQ(shown->currentLiveDemoStep(), SheetStep::translationDemo);
    shown->setPracticeCompleted(SheetStep::translationDemo, true);
    shown->advanceToNextStep(QStringLiteral("continue"));
    EXPECT_EQ(shown->currentStep(), SheetStep::voiceWorkflow);
    shown->advanceToNextStep(QStringLiteral("voice_workflow_skipped"));
    EXPECT_EQ(shown->currentStep(), SheetStep::profile);
    for (const SheetStep step : Sheet::stepOrder())
        EXPECT_NE(step, SheetStep::translationDemo);
    EXPECT_EQ(Sheet::stepOrder().size(), 5);
    EXPECT_EQ(Sheet::setupProgressIndex(SheetStep::translationDemo), 3);
    EXPECT_EQ(Sheet::setupProgressIndex(SheetStep::customAgent), 1);
}

TEST_F(ExpressionOnboardingSheetSpine, ProgressIsStoredAtAppearanceAndStepChangesButNeverOnTheFirstStep)
{
    host.session = true;
    host.granted = { true, true };
    host.preferredName = QStringLiteral("Grace");
    auto shown = sheet();
    shown->handleOnAppear();
    EXPECT_EQ(host.saves, 0) << "nothing is stored on the first step";
    EXPECT_EQ(shown->draft().displayName, QStringLiteral("Grace")) << "an empty name is filled from the account";
    shown->beginSetup();
    EXPECT_EQ(host.saves, 1);
    ASSERT_TRUE(host.stored);
    EXPECT_EQ(host.stored->stepRawValue, qint64(SheetStep::permissions));
    EXPECT_EQ(host.stored->draftProfile.displayName, QStringLiteral("Grace"));
    shown->persistOnboardingProgress();
    EXPECT_EQ(host.saves, 1) << "an equal record writes nothing";

    // A restored name stays; the stored profile is the draft's, normalized.
    FakeSheetHost other;
    other.stored = storedOnboardingProgressAt(2, QStringLiteral("  Ada  "));
    other.preferredName = QStringLiteral("Grace");
    Sheet again(other, Mode::initialSetup, preparation, [this] { return now; });
    again.handleOnAppear();
    EXPECT_EQ(again.draft().displayName, QStringLiteral("Ada"));
}

TEST_F(ExpressionOnboardingSheetSpine, EnteringTheInputFlowStepResetsBothPracticesAndLaterStepsLeaveThem)
{
    host.session = true;
    host.granted = { true, true };
    host.stored = storedOnboardingProgressAt(1);
    auto shown = sheet();
    shown->handleOnAppear();
    ASSERT_EQ(shown->currentStep(), SheetStep::voiceDemo);
    EXPECT_EQ(shown->voicePractice().baselineOutput, QStringLiteral("the last result"));
    EXPECT_EQ(shown->translationPractice().baselineOutput, QStringLiteral("the last result"));
    EXPECT_FALSE(shown->voicePractice().outputFocusTrigger.isNull());
    shown->setPracticeOutput(SheetStep::voiceDemo, QStringLiteral("said"));
    shown->setPracticeCompleted(SheetStep::voiceDemo, true);
    shown->advanceToNextStep(QStringLiteral("continue"));
    EXPECT_EQ(shown->voicePractice().output, QStringLiteral("said")) << "the voice-workflow step leaves the practices";
    EXPECT_TRUE(shown->voicePractice().completed);
}

TEST_F(ExpressionOnboardingSheetSpine, TheStepEventsDescribeTheStepLeftAndTheResumedStart)
{
    host.session = true;
    host.granted = { true, true };
    host.stored = storedOnboardingProgressAt(1);
    host.granted = { true, false };
    auto shown = sheet();
    shown->handleOnAppear();
    const SheetEvent* started = host.last(QStringLiteral("onboarding_started"));
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->value(QStringLiteral("entry_point")), AnalyticsValue(QStringLiteral("resume")));
    EXPECT_EQ(started->value(QStringLiteral("is_resumed")), AnalyticsValue(true));
    EXPECT_EQ(started->value(QStringLiteral("starting_step_name")), AnalyticsValue(QStringLiteral("permissions")));
    EXPECT_EQ(started->value(QStringLiteral("step_index")), AnalyticsValue(qint64(2)));
    EXPECT_EQ(started->value(QStringLiteral("auth_state")), AnalyticsValue(QStringLiteral("signed_in")));
    EXPECT_EQ(host.viewed, QStringList { QStringLiteral("permissions") });

    host.granted = { true, true };
    now += 1.25;
    shown->advanceToNextStep(QStringLiteral("continue"));
    shown->setPracticeCompleted(SheetStep::voiceDemo, true);
    now += 61.449;
    shown->advanceToNextStep(QStringLiteral("continue"));
    const SheetEvent* left = host.last(QStringLiteral("onboarding_step_completed"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->value(QStringLiteral("step_name")), AnalyticsValue(QStringLiteral("ai_input_flow")));
    EXPECT_EQ(left->value(QStringLiteral("step_index")), AnalyticsValue(qint64(3)));
    EXPECT_EQ(left->value(QStringLiteral("next_step_name")), AnalyticsValue(QStringLiteral("voice_workflow")));
    EXPECT_EQ(left->value(QStringLiteral("next_step_index")), AnalyticsValue(qint64(4)));
    EXPECT_EQ(left->value(QStringLiteral("duration_sec")), AnalyticsValue::decimal(61.4));
    EXPECT_FALSE(left->value(QStringLiteral("demo_branch")));
    EXPECT_EQ(host.viewed, (QStringList { QStringLiteral("permissions"), QStringLiteral("ai_input_flow"), QStringLiteral("voice_workflow") }));
    for (const auto& [elapsed, reported] : { std::pair { 0.04, 0.0 }, std::pair { 1.25, 1.3 }, std::pair { 61.449, 61.4 }, std::pair { -2.0, 0.0 } })
        EXPECT_DOUBLE_EQ(Sheet::analyticsSeconds(elapsed), reported) << elapsed;
}

TEST_F(ExpressionOnboardingSheetSpine, TheProfileFinishesWithAnAccountAndOtherwiseShowsTheSignInChoice)
{
    for (const bool signedIn : { true, false }) {
        host = FakeSheetHost {};
        host.session = signedIn;
        host.granted = { true, true };
        host.stored = storedOnboardingProgressAt(6);
        auto shown = sheet();
        shown->handleOnAppear();
        ASSERT_EQ(shown->currentStep(), SheetStep::profile);
        const int saves = host.saves;
        shown->advanceToNextStep(QStringLiteral("profile_saved"));
        if (signedIn) {
            ASSERT_TRUE(host.completed);
            EXPECT_EQ(host.completed->displayName, QStringLiteral("Ada"));
            EXPECT_FALSE(host.stored) << "completion removes the progress";
            EXPECT_EQ(host.sheetDismissals, 1);
            const SheetEvent* finished = host.last(QStringLiteral("onboarding_step_completed"));
            ASSERT_NE(finished, nullptr);
            EXPECT_EQ(finished->value(QStringLiteral("reason")), AnalyticsValue(QStringLiteral("finish")));
            EXPECT_FALSE(finished->value(QStringLiteral("next_step_name")));
            const SheetEvent* completed = host.last(QStringLiteral("onboarding_completed"));
            ASSERT_NE(completed, nullptr);
            EXPECT_EQ(completed->value(QStringLiteral("final_step_name")), AnalyticsValue(QStringLiteral("profile")));
            EXPECT_EQ(host.events.last().name, QStringLiteral("onboarding_completed")) << "the completion comes after the step's";
        } else {
            EXPECT_TRUE(shown->isShowingFinalSignInChoice());
            EXPECT_EQ(shown->currentStep(), SheetStep::profile);
            EXPECT_EQ(host.saves, saves) << "the choice is not a step change";
            EXPECT_FALSE(host.completed);
            shown->finishOnboarding();
            EXPECT_TRUE(host.completed);
        }
    }
}

TEST_F(ExpressionOnboardingSheetSpine, AStartWithoutAnAccountMovesOnAtOnceAndSaysWhenTheGuestSessionFails)
{
    host.guestSessionWorks = false;
    host.granted = { true, true };
    auto shown = sheet();
    shown->handleOnAppear();
    shown->beginSetup();
    EXPECT_EQ(shown->currentStep(), SheetStep::permissions) << "the user does not wait for the guest session";
    EXPECT_EQ(host.guestReports, 1);
    ASSERT_TRUE(testing::waitUntil([&] { return shown->banner().has_value(); }, "the guest-session banner"));
    EXPECT_EQ(shown->banner()->text, QStringLiteral("Guest setup is not ready yet. Retry preparation before the live demo."));
    shown->beginSetup();
    EXPECT_EQ(host.guestReports, 1) << "only the first step starts the setup";

    FakeSheetHost signedIn;
    signedIn.session = true;
    Sheet withAccount(signedIn, Mode::initialSetup, preparation, [this] { return now; });
    withAccount.handleOnAppear();
    withAccount.beginSetup();
    EXPECT_EQ(withAccount.currentStep(), SheetStep::permissions);
    EXPECT_EQ(signedIn.guestReports, 0);
    EXPECT_FALSE(withAccount.banner());
}

TEST_F(ExpressionOnboardingSheetSpine, ClosingDismissesFirstThenReportsAndStoresTheStep)
{
    auto shown = sheet();
    shown->handleOnAppear();
    now += 3.0;
    shown->closeOnboarding();
    EXPECT_EQ(host.sheetDismissals, 1);
    EXPECT_EQ(host.dismissals, 0) << "the report and the dismissal wait for the next turn";
    EXPECT_EQ(host.last(QStringLiteral("onboarding_skipped")), nullptr);
    shown.reset();
    QCoreApplication::processEvents();
    ASSERT_EQ(host.dismissals, 1);
    EXPECT_EQ(host.dismissedAt, 0);
    const SheetEvent* skipped = host.last(QStringLiteral("onboarding_skipped"));
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->value(QStringLiteral("step_name")), AnalyticsValue(QStringLiteral("core_value")));
    EXPECT_EQ(skipped->value(QStringLiteral("duration_sec")), AnalyticsValue::decimal(3.0));
    // The next appearance removes the first step's record and starts afresh, without a banner.
    auto next = sheet();
    next->handleOnAppear();
    EXPECT_EQ(next->currentStep(), SheetStep::coreValue);
    EXPECT_FALSE(next->banner());
    EXPECT_FALSE(host.stored);
}

TEST_F(ExpressionOnboardingSheetSpine, APreviewStoresReportsAndDismissesNothingOfTheApplication)
{
    host.session = true;
    host.granted = { true, true };
    host.stored = storedOnboardingProgressAt(6);
    auto shown = sheet(Mode::preview);
    shown->handleOnAppear();
    EXPECT_EQ(shown->currentStep(), SheetStep::coreValue) << "a preview always starts at the first step";
    EXPECT_EQ(shown->previewPermissions(), PermissionSnapshot {});
    EXPECT_FALSE(shown->effectiveSignedInAccount());
    shown->beginSetup();
    ASSERT_EQ(shown->currentStep(), SheetStep::permissions);
    EXPECT_FALSE(shown->canAdvance()) << "the preview's own permissions are off";
    shown->setPreviewPermissions({ true, true });
    shown->advanceToNextStep(QStringLiteral("continue"));
    EXPECT_EQ(shown->currentStep(), SheetStep::voiceDemo);
    shown->closeOnboarding();
    shown->finishOnboarding();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.sheetDismissals, 2);
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_TRUE(host.viewed.isEmpty());
    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(host.dismissals, 0);
    EXPECT_FALSE(host.completed);
    EXPECT_EQ(host.stored, storedOnboardingProgressAt(6)) << "the stored progress is not touched";
}

} // namespace
} // namespace venkal
