#include "insertion/focus/target_identity_tokens.h"
#include "insertion/focus/voice_selection_replacement_intent.h"
#include "insertion/injector/system_paste_focus_capture.h"
#include "insertion/writer/correction_observation_runtime_target.h"
#include "insertion/writeback/identity/expression_writeback_commit_lease.h"
#include "insertion/writeback/target/delivery_target_resolver.h"
#include "tests/insertion/injector/injector_desk.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::InjectorDesk;

// The editor's field after a write: the capability correction learning keeps of it, made from
// the target as it was captured then.
struct WrittenFieldDesk {
    InjectorDesk desk;
    CorrectionObservationRuntimeTargetCapability capability;
    AccessibilityElement otherField { QStringLiteral(":1.30"), QStringLiteral("/other-field") };
    AccessibilityElement otherWindow { QStringLiteral(":1.30"), QStringLiteral("/other-window") };

    WrittenFieldDesk()
    {
        desk.client->setValue(desk.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 4, 0 });
        desk.client->setValue(desk.field, QStringLiteral("AXValue"), QStringLiteral("text"));
        desk.client->setValue(desk.field, QStringLiteral("AXNumberOfCharacters"), qint64(4));
        desk.client->setValue(otherField, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
        desk.client->setValue(otherWindow, QStringLiteral("AXRole"), QStringLiteral("AXWindow"));
        desk.client->setValue(otherWindow, QStringLiteral("AXSubrole"), QStringLiteral("AXStandardWindow"));
        desk.client->setChildren(otherWindow, { otherField });
        desk.client->setChildren(desk.window, { desk.field, otherField });
        const auto captured = desk.injector->captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
        const FocusedExternalTarget& target = std::get<FocusedExternalTarget>(captured);
        capability.targetToken.requestID = QUuid::createUuid();
        capability.targetToken.processIdentity = expressionProcessIdentity(target, *desk.workspace);
        capability.targetToken.windowToken = expressionWindowToken(target);
        capability.targetToken.surfaceToken = expressionSurfaceToken(target);
        capability.windowElement = target.windowElement;
        capability.editableElement = target.editableElement;
        capability.surfaceToken = capability.targetToken.surfaceToken;
    }

    ExpressionFocusObservationBudget budget(uint64_t milliseconds) const { return { desk.now() + milliseconds * 1'000'000 }; }
    std::optional<FocusedExternalTarget> check(uint64_t milliseconds = 100)
    {
        return desk.injector->correctionObservationTarget(capability, budget(milliseconds));
    }
};

TEST(CorrectionObservationTargetTest, OnlyTheSameOrdinaryFieldOfTheSameLaunchMayBeReadAgain)
{
    {
        WrittenFieldDesk d;
        const std::optional<FocusedExternalTarget> same = d.check();
        ASSERT_TRUE(same);
        EXPECT_EQ(same->editableElement, d.desk.field);
        EXPECT_FALSE(d.desk.injector->activeExpressionFocusObservationBudget()) << "the deadline is restored";
    }
    struct Case {
        const char* name;
        std::function<void(WrittenFieldDesk&)> arrange;
    };
    const Case cases[] = {
        { "relaunched under the same pid",
            [](WrittenFieldDesk& d) {
                RunningApplication again = d.desk.editor;
                again.launchDate = d.desk.launch.addSecs(3);
                d.desk.workspace->setFrontmost(again);
            } },
        { "another application in front",
            [](WrittenFieldDesk& d) {
                RunningApplication other = d.desk.editor;
                other.processIdentifier = 900;
                d.desk.workspace->setFrontmost(other);
            } },
        { "another bundle under the pid",
            [](WrittenFieldDesk& d) {
                RunningApplication other = d.desk.editor;
                other.bundleIdentifier = QStringLiteral("org.example.Other");
                d.desk.workspace->setFrontmost(other);
            } },
        { "another field of the same window",
            [](WrittenFieldDesk& d) {
                d.desk.client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), d.otherField);
                d.desk.client->setValue(d.desk.app, QStringLiteral("AXFocusedUIElement"), d.otherField);
                d.desk.client->setValue(d.otherField, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 0, 0 });
            } },
        { "the field reached through another window",
            [](WrittenFieldDesk& d) { d.desk.client->setValue(d.desk.app, QStringLiteral("AXFocusedWindow"), d.otherWindow); } },
        { "secure input on", [](WrittenFieldDesk& d) { d.desk.workspace->secureInput = true; } },
        { "accessibility off", [](WrittenFieldDesk& d) { d.desk.workspace->trusted = false; } },
        { "a selection the user made since",
            [](WrittenFieldDesk& d) { d.desk.client->setValue(d.desk.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 0, 2 }); } },
        { "the field disabled", [](WrittenFieldDesk& d) { d.desk.client->setValue(d.desk.field, QStringLiteral("AXEnabled"), false); } },
        { "now a password field",
            [](WrittenFieldDesk& d) { d.desk.client->setValue(d.desk.field, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField")); } },
    };
    for (const Case& c : cases) {
        WrittenFieldDesk d;
        c.arrange(d);
        EXPECT_FALSE(d.check()) << c.name;
        EXPECT_FALSE(d.desk.injector->activeExpressionFocusObservationBudget()) << c.name;
    }
}

TEST(CorrectionObservationTargetTest, TheBudgetOnlyNarrowsTheRunningDeadlineAndALateAnswerIsDropped)
{
    {
        // Spent before the check: not one read.
        WrittenFieldDesk d;
        const int before = d.desk.client->messageCount();
        EXPECT_FALSE(d.desk.injector->correctionObservationTarget(d.capability, { d.desk.now() }));
        EXPECT_EQ(d.desk.client->messageCount(), before);
    }
    {
        // Every read takes 20 ms: the check outlives a 50 ms budget, and its target goes to nobody.
        WrittenFieldDesk d;
        d.desk.client->onMessage = [&d](const ScriptedAccessibilityClient::SentMessage&) { d.desk.advanceMilliseconds(20); };
        EXPECT_FALSE(d.check(50));
        EXPECT_FALSE(d.desk.injector->activeExpressionFocusObservationBudget());
    }
    {
        // A running deadline earlier than the budget wins, and is put back afterwards.
        WrittenFieldDesk d;
        const ExpressionFocusObservationBudget running { d.desk.now() + 30'000'000 };
        d.desk.injector->activeExpressionFocusObservationBudget() = running;
        d.desk.client->onMessage = [&d](const ScriptedAccessibilityClient::SentMessage&) { d.desk.advanceMilliseconds(20); };
        EXPECT_FALSE(d.check(10'000));
        ASSERT_TRUE(d.desk.injector->activeExpressionFocusObservationBudget());
        EXPECT_EQ(d.desk.injector->activeExpressionFocusObservationBudget()->deadlineUptimeNanoseconds, running.deadlineUptimeNanoseconds);
        d.desk.client->onMessage = nullptr;
        d.desk.injector->activeExpressionFocusObservationBudget() = ExpressionFocusObservationBudget { d.desk.now() + 10'000'000'000ULL };
        EXPECT_TRUE(d.check(10'000)) << "a later budget than the running deadline";
    }
}

TEST(PostEffectTargetTest, AClickAfterTheSelectionWasCapturedLeavesNoTarget)
{
    InjectorDesk desk;
    const QUuid request = QUuid::createUuid();
    desk.injector->beginExpressionWriteback(request, std::nullopt);
    const auto capture = desk.injector->prepareSystemPasteFocusGuard(request, std::nullopt);
    desk.injector->applySystemPasteFocusGuard(desk.injector->acquireSystemPasteFocusGuard(*capture), *capture, std::nullopt, false);
    desk.injector->prepareExpressionWriteback(request, std::nullopt);
    ExpressionWritebackRequest writeback;
    writeback.sessionID = request;
    const auto observation = desk.injector->observeCurrentExternalFocusNow(writeback, 200);
    ASSERT_TRUE(observation && observation->axFocusCandidate);

    WritePlan plan;
    plan.requestID = request;
    const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(*observation, request);
    ASSERT_TRUE(resolution.resolved);
    plan.targetToken = resolution.resolved->targetToken;
    EXPECT_TRUE(desk.injector->resolveExpressionPostEffectTarget(plan)) << "no intent: the live target";

    // The commit lease bounds the write, not what is observed after it: one that ran out since,
    // or one that asks for destination continuity, still finds the written field.
    ExpressionWritebackCommitLease lease;
    lease.requestKey.sessionID = request;
    lease.targetToken = plan.targetToken;
    lease.protection = ProtectionAssessment::ordinary;
    lease.issuedAtUptimeNanoseconds = desk.now() - 300'000'000;
    lease.expiresAtUptimeNanoseconds = desk.now() - 150'000'000;
    plan.commitLease = lease;
    plan.capability.capabilityClass = InputCapabilityClass::strongAXText;
    EXPECT_FALSE(std::holds_alternative<FocusedExternalTarget>(desk.injector->resolveExpressionCommitTargetResult(plan, true)))
        << "the commit itself is refused past the lease";
    EXPECT_TRUE(desk.injector->resolveExpressionPostEffectTarget(plan)) << "an expired lease";
    plan.commitLease->requiresDestinationContinuity = true;
    EXPECT_TRUE(desk.injector->resolveExpressionPostEffectTarget(plan)) << "a lease asking for destination continuity";
    plan.commitLease.reset();

    auto intent = std::make_shared<VoiceSelectionReplacementIntent>();
    intent->capturedAt = desk.launch.addSecs(60);
    plan.selectionReplacementIntent = intent;
    InteractionAnchorSnapshot click;
    click.recordedAt = intent->capturedAt.addMSecs(-1);
    desk.injector->requestRecords().expressionWritebackAnchors.insert(request, click);
    EXPECT_TRUE(desk.injector->resolveExpressionPostEffectTarget(plan)) << "the click came before the selection";
    click.recordedAt = intent->capturedAt.addMSecs(1);
    desk.injector->requestRecords().expressionWritebackAnchors.insert(request, click);
    EXPECT_FALSE(desk.injector->resolveExpressionPostEffectTarget(plan)) << "the click came after the selection";
}

// A paste planned for the frontmost paste receiver names a window: its witness reads the field
// read while the user spoke, under the plan's token, and only while the receiver has that very
// field focused.
TEST(PassivePasteWitnessFieldTest, TheFieldReadDuringTheRecordingStandsForTheReceiverUnderThePlansToken)
{
    InjectorDesk desk;
    // A text field with its text and caret, as the capture of a field reads one.
    desk.client->setValue(desk.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 4, 0 });
    desk.client->setValue(desk.field, QStringLiteral("AXValue"), QStringLiteral("text"));
    desk.client->setValue(desk.field, QStringLiteral("AXNumberOfCharacters"), qint64(4));
    const QUuid request = QUuid::createUuid();
    desk.injector->beginExpressionWriteback(request, std::nullopt);
    const auto capture = desk.injector->prepareSystemPasteFocusGuard(request, std::nullopt);
    ASSERT_TRUE(capture);
    ASSERT_TRUE(desk.injector->applySystemPasteFocusGuard(desk.injector->acquireSystemPasteFocusGuard(*capture), *capture, std::nullopt, false));
    const std::optional<FocusedExternalTarget> read = desk.injector->captureFocusedFieldBy(desk.now() + 750'000'000);
    ASSERT_TRUE(read);
    EXPECT_FALSE(desk.injector->captureFocusedFieldBy(desk.now())) << "a deadline already passed reads nothing";
    FocusedExternalTarget foreign = *read;
    foreign.appPID = 900;
    desk.injector->keepPassivePasteWitnessField(request, foreign);
    EXPECT_FALSE(desk.injector->requestRecords().passivePasteWitnessFields.contains(request)) << "a field of another process";
    desk.injector->keepPassivePasteWitnessField(request, *read);

    desk.injector->prepareExpressionWriteback(request, std::nullopt);
    ExpressionWritebackRequest writeback;
    writeback.sessionID = request;
    const auto observation = desk.injector->observeCurrentExternalFocusNow(writeback, 200);
    ASSERT_TRUE(observation && observation->axFocusCandidate);
    const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(*observation, request);
    ASSERT_TRUE(resolution.resolved);
    const TargetToken token = resolution.resolved->targetToken;
    const auto stored = desk.injector->requestRecords().expressionWritebackTargets.value(request);
    ASSERT_EQ(stored.size(), 1);
    const FocusedExternalTarget receiver = *stored.begin();
    ASSERT_EQ(receiver.targetMode, ExternalTargetMode::currentFrontmostPasteReceiver);

    const std::optional<TextInjector::PassivePasteWitnessField> field = desk.injector->passivePasteWitnessField(receiver, token);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->field.targetMode, ExternalTargetMode::editableCandidate);
    EXPECT_EQ(field->runtimeTarget.editableElement, desk.field);
    EXPECT_EQ(field->runtimeTarget.windowElement, receiver.windowElement);
    EXPECT_EQ(field->runtimeTarget.targetToken, token) << "the seed and later reads are matched with the plan's token";
    EXPECT_EQ(field->runtimeTarget.surfaceToken, expressionSurfaceToken(field->field)) << "the field's own surface";

    // The receiver at write time has another element focused: not the field that was read.
    FocusedExternalTarget moved = receiver;
    moved.focusedElement = AccessibilityElement { QStringLiteral(":1.30"), QStringLiteral("/other-field") };
    EXPECT_FALSE(desk.injector->passivePasteWitnessField(moved, token));
    // The request's writeback ends: nothing of it stays.
    desk.injector->finishExpressionWriteback(request);
    EXPECT_FALSE(desk.injector->passivePasteWitnessField(receiver, token));
    desk.injector->keepPassivePasteWitnessField(request, *read);
    EXPECT_FALSE(desk.injector->requestRecords().passivePasteWitnessFields.contains(request)) << "a late read of an ended request";
}

TEST(PostEffectTargetTest, AReceiverIsTheSameOnlyWithTheSameWindowAndFocusedElement)
{
    FocusedExternalTarget receiver;
    receiver.targetMode = ExternalTargetMode::currentFrontmostPasteReceiver;
    receiver.appPID = 812;
    receiver.windowElement = AccessibilityElement { QStringLiteral(":1.30"), QStringLiteral("/window") };
    receiver.focusedElement = AccessibilityElement { QStringLiteral(":1.30"), QStringLiteral("/field") };
    receiver.snapshot.role = QStringLiteral("AXTextField");
    receiver.snapshot.appPID = 812;
    receiver.snapshot.appBundleIdentifier = QStringLiteral("org.example.Editor");
    FocusedExternalTarget field = receiver;
    field.targetMode = ExternalTargetMode::editableCandidate;
    field.snapshot.childPath = QList<int> { 0, 1 };

    struct Case {
        const char* name;
        std::function<void(FocusedExternalTarget&)> change;
        bool same;
    };
    const Case cases[] = {
        { "unchanged", [](FocusedExternalTarget&) {}, true },
        { "another element focused", [](FocusedExternalTarget& t) { t.focusedElement = AccessibilityElement { QStringLiteral(":1.30"), QStringLiteral("/other") }; }, false },
        { "another window", [](FocusedExternalTarget& t) { t.windowElement = AccessibilityElement { QStringLiteral(":1.30"), QStringLiteral("/other-window") }; }, false },
        { "no window", [](FocusedExternalTarget& t) { t.windowElement.reset(); }, false },
        { "another process", [](FocusedExternalTarget& t) { t.appPID = 900; }, false },
        { "a field now", [](FocusedExternalTarget& t) { t.targetMode = ExternalTargetMode::editableCandidate; }, false },
    };
    for (const Case& c : cases) {
        FocusedExternalTarget current = receiver;
        c.change(current);
        EXPECT_EQ(expressionPostEffectTargetMatches(current, receiver), c.same) << c.name;
    }
    // Fields are matched by their snapshots, as before.
    EXPECT_TRUE(expressionPostEffectTargetMatches(field, field));
    FocusedExternalTarget elsewhere = field;
    elsewhere.snapshot.childPath = QList<int> { 0, 2 };
    EXPECT_FALSE(expressionPostEffectTargetMatches(elsewhere, field));
}

} // namespace
} // namespace venkal
