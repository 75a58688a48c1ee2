#include "insertion/writeback/target/delivery_target_resolver.h"
#include "tests/insertion/injector/injector_desk.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::InjectorDesk;

// A recording start that captured the editor's window, then a request at delivery.
struct ObservedDesk {
    InjectorDesk desk;
    QUuid request = QUuid::createUuid();
    ExpressionWritebackRequest writeback;

    explicit ObservedDesk(const std::function<void(InjectorDesk&)>& beforeCapture = {})
    {
        if (beforeCapture)
            beforeCapture(desk);
        desk.injector->beginExpressionWriteback(request, std::nullopt);
        const auto capture = desk.injector->prepareSystemPasteFocusGuard(request, std::nullopt);
        const auto observation = desk.injector->acquireSystemPasteFocusGuard(*capture);
        desk.injector->applySystemPasteFocusGuard(observation, *capture, std::nullopt, false);
        writeback.sessionID = request;
    }

    std::optional<FocusObservation> observe(qint64 milliseconds = 200)
    {
        return venkal::testing::resultOf(desk.injector->observeCurrentExternalFocus(writeback, milliseconds));
    }
    const TextInjectorRequestRecords& records() const { return desk.injector->requestRecords(); }
};

TEST(FocusObservationTest, TheFrontmostPasteReceiverIsObservedAndStored)
{
    ObservedDesk d;
    const auto observation = d.observe();
    ASSERT_TRUE(observation);
    EXPECT_FALSE(observation->rejection);
    ASSERT_TRUE(observation->axFocusCandidate);
    const TargetEvidence& evidence = *observation->axFocusCandidate;
    EXPECT_TRUE(evidence.isCurrentFrontmostPasteReceiverCandidate());
    EXPECT_EQ(evidence.processIdentity.pid, 812);
    EXPECT_EQ(observation->observationGeneration, d.desk.injector->expressionWritebackObservationGeneration());
    EXPECT_EQ(d.records().systemPasteFocusOwners.value(d.request), SystemPasteFocusOwner::frontmostProcess);
    EXPECT_EQ(d.records().systemPasteReceiverRoles.value(d.request), NativePasteReceiverRole::textField);
    EXPECT_TRUE(d.records().expressionWritebackTargets.value(d.request).contains(evidence.surfaceToken));
    EXPECT_FALSE(d.desk.injector->activeExpressionFocusObservationBudget()) << "the budget is restored";

    // The resolver takes it and the classifier's window-paste evidence revalidates it.
    const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(*observation, d.request);
    ASSERT_TRUE(resolution.resolved);
    const QSet<CommitEvidenceRequirement> windowPaste { CommitEvidenceRequirement::sameProcess, CommitEvidenceRequirement::sameWindow,
        CommitEvidenceRequirement::sameSurface, CommitEvidenceRequirement::noKnownProtectedSignal };
    EXPECT_EQ(d.desk.injector->revalidate(resolution.resolved->targetToken, windowPaste, d.writeback), CommitValidation::valid());
    d.writeback.deliveryDeadline = ExpressionWritebackDeadline::startingAt(d.desk.now() - 400'000'000);
    EXPECT_EQ(d.desk.injector->revalidate(resolution.resolved->targetToken, windowPaste, d.writeback),
        CommitValidation::rejectedWith(DeliveryTargetRejection::writebackDeadlineExceeded));
}

// The check that follows an observation at once is the observation's read of the receiver,
// and says when that read ended (a commit lease runs from then); a check made later reads
// the receiver again. Either way the answer is the receiver as that read found it.
TEST(FocusObservationTest, TheCheckRightAfterAnObservationIsTheObservationsRead)
{
    const QSet<CommitEvidenceRequirement> windowPaste { CommitEvidenceRequirement::sameProcess, CommitEvidenceRequirement::sameWindow,
        CommitEvidenceRequirement::sameSurface, CommitEvidenceRequirement::noKnownProtectedSignal };
    struct Case {
        const char* name;
        uint64_t checkAfterMilliseconds;
        bool readAgain;
    };
    const Case cases[] = {
        { "at once", 0, false },
        { "within the time a check may share a read", 49, false },
        { "later", 50, true },
    };
    for (const Case& c : cases) {
        ObservedDesk d;
        const auto observation = d.observe();
        ASSERT_TRUE(observation) << c.name;
        const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(*observation, d.request);
        ASSERT_TRUE(resolution.resolved) << c.name;
        const uint64_t observedAt = d.desk.now();
        ASSERT_EQ(d.records().latestPasteReceiverReads.value(d.request).endedAtUptimeNanoseconds, observedAt) << c.name;
        // The focus goes to another application after the observation's read.
        d.desk.client->setProcess(QStringLiteral(":1.30"), 31337);
        d.desk.advanceMilliseconds(c.checkAfterMilliseconds);
        const CommitValidation check = d.desk.injector->revalidate(resolution.resolved->targetToken, windowPaste, d.writeback);
        if (c.readAgain) {
            EXPECT_EQ(check, CommitValidation::rejectedWith(DeliveryTargetRejection::targetChangedBeforeCommit)) << c.name;
            EXPECT_FALSE(d.records().latestPasteReceiverReads.contains(d.request)) << c.name << ": the refused read is nobody's check";
            continue;
        }
        EXPECT_EQ(check, CommitValidation::valid()) << c.name;
        EXPECT_EQ(check.checkedAtUptimeNanoseconds, observedAt) << c.name;
    }
}

TEST(FocusObservationTest, RejectionsOfTheReceiver)
{
    struct Case {
        const char* name;
        std::function<void(ObservedDesk&)> arrange;
        DeliveryTargetRejection expected;
    };
    const Case cases[] = {
        { "relaunched, same pid and bundle",
            [](ObservedDesk& d) {
                RunningApplication again = d.desk.editor;
                again.launchDate = d.desk.launch.addSecs(2);
                d.desk.workspace->setFrontmost(again);
            },
            DeliveryTargetRejection::targetChangedBeforeCommit },
        { "secure subrole focused",
            [](ObservedDesk& d) { d.desk.client->setValue(d.desk.field, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField")); },
            DeliveryTargetRejection::protectedInput },
        { "focus held by another process", [](ObservedDesk& d) { d.desk.client->setProcess(QStringLiteral(":1.30"), 31337); },
            DeliveryTargetRejection::targetChangedBeforeCommit },
        { "focus held by us, not released",
            [](ObservedDesk& d) { d.desk.client->setProcess(QStringLiteral(":1.30"), d.desk.workspace->ownProcess); },
            DeliveryTargetRejection::venkalOwnedFocus },
        { "accessibility off", [](ObservedDesk& d) { d.desk.workspace->trusted = false; }, DeliveryTargetRejection::accessibilityUnavailable },
        { "no guard recorded", [](ObservedDesk& d) { d.desk.injector->finishExpressionWriteback(d.request); },
            DeliveryTargetRejection::recordingTargetUnavailable },
    };
    for (const Case& c : cases) {
        ObservedDesk d;
        c.arrange(d);
        const auto observation = d.observe();
        ASSERT_TRUE(observation) << c.name;
        EXPECT_EQ(observation->rejection, c.expected) << c.name;
        EXPECT_FALSE(observation->axFocusCandidate) << c.name;
    }
}

// The recording started in the field; at delivery the focus read names another element of the
// same window. Only the field's own word that it lost the focus makes that another target: a
// stale read on a busy bus names another node while the field still holds the focus.
TEST(FocusObservationTest, AFocusReadNamingAnotherElementIsAChangeOnlyWhenTheFieldLostTheFocus)
{
    const AccessibilityElement other { QStringLiteral(":1.30"), QStringLiteral("/other") };
    struct Case {
        const char* name;
        AccessibilityReply fieldFocused;
        std::optional<DeliveryTargetRejection> expected;
    };
    const Case cases[] = {
        { "the field still holds the focus", AccessibilityReply::of(true), std::nullopt },
        { "the field's focus cannot be read: judged by the window", AccessibilityReply::failed(), std::nullopt },
        { "another field took the focus", AccessibilityReply::of(false), DeliveryTargetRejection::targetChangedBeforeCommit },
    };
    for (const Case& c : cases) {
        ObservedDesk d([&](InjectorDesk& desk) {
            desk.client->setChildren(desk.window, { desk.field, other });
            desk.client->setValue(other, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
            desk.client->removeAttribute(other, QStringLiteral("AXSubrole"));
            desk.client->setValue(desk.app, QStringLiteral("AXFocusedUIElement"), desk.field);
        });
        ASSERT_EQ(d.records().expressionSystemPasteFocusGuards.value(d.request).focusedElement, d.desk.field) << c.name;
        d.desk.client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), other);
        d.desk.client->setValue(d.desk.app, QStringLiteral("AXFocusedUIElement"), other);
        d.desk.client->setReply(d.desk.field, QStringLiteral("AXFocused"), c.fieldFocused);
        const auto observation = d.observe();
        ASSERT_TRUE(observation) << c.name;
        EXPECT_EQ(observation->rejection, c.expected) << c.name;
        EXPECT_EQ(observation->axFocusCandidate.has_value(), !c.expected) << c.name;
    }
}

// A text field with its text and caret, as the capture of a field reads one; the application
// names no focused element, so the start's guard pins the window alone.
void makeFieldReadableLater(InjectorDesk& desk)
{
    desk.client->setValue(desk.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 4, 0 });
    desk.client->setValue(desk.field, QStringLiteral("AXValue"), QStringLiteral("text"));
    desk.client->setValue(desk.field, QStringLiteral("AXNumberOfCharacters"), qint64(4));
    desk.client->removeAttribute(desk.app, QStringLiteral("AXFocusedUIElement"));
}

// The start's reads found no time for the field (a busy machine): the guard pins the window
// alone, and another field of it taking the focus is not seen as a move. The field read again
// while the user speaks completes the guard, and the move is one again.
TEST(FocusObservationTest, AFieldTheStartCouldNotReadIsLearntWhileTheUserSpeaks)
{
    const AccessibilityElement other { QStringLiteral(":1.30"), QStringLiteral("/other") };
    for (const bool readAgain : { false, true }) {
        SCOPED_TRACE(readAgain ? "read again" : "not read again");
        ObservedDesk d([&](InjectorDesk& desk) {
            desk.client->setChildren(desk.window, { desk.field, other });
            desk.client->setValue(other, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
            desk.client->removeAttribute(other, QStringLiteral("AXSubrole"));
            makeFieldReadableLater(desk);
        });
        ASSERT_TRUE(d.desk.injector->systemPasteFocusGuardLacksField(d.request));
        d.desk.client->setValue(d.desk.app, QStringLiteral("AXFocusedUIElement"), d.desk.field);
        if (readAgain) {
            const std::optional<FocusedExternalTarget> field = d.desk.injector->captureFocusedFieldBy(d.desk.now() + 750'000'000);
            ASSERT_TRUE(field);
            d.desk.injector->completeSystemPasteFocusGuard(d.request, *field);
            EXPECT_EQ(d.records().expressionSystemPasteFocusGuards.value(d.request).focusedElement, d.desk.field);
            EXPECT_FALSE(d.desk.injector->systemPasteFocusGuardLacksField(d.request));
        }
        d.desk.client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), other);
        d.desk.client->setValue(d.desk.app, QStringLiteral("AXFocusedUIElement"), other);
        d.desk.client->setReply(d.desk.field, QStringLiteral("AXFocused"), AccessibilityReply::of(false));
        const auto observation = d.observe();
        ASSERT_TRUE(observation);
        if (readAgain) {
            EXPECT_EQ(observation->rejection, DeliveryTargetRejection::targetChangedBeforeCommit);
        } else {
            EXPECT_FALSE(observation->rejection) << "judged by the window alone";
        }
    }
}

// A field read later of another window or process, or a read that found no focused field, leaves
// the guard as it was.
TEST(FocusObservationTest, AFieldReadLaterElsewhereDoesNotCompleteTheGuard)
{
    ObservedDesk d(makeFieldReadableLater);
    ASSERT_TRUE(d.desk.injector->systemPasteFocusGuardLacksField(d.request));
    d.desk.client->setValue(d.desk.app, QStringLiteral("AXFocusedUIElement"), d.desk.field);
    const std::optional<FocusedExternalTarget> field = d.desk.injector->captureFocusedFieldBy(d.desk.now() + 750'000'000);
    ASSERT_TRUE(field);
    FocusedExternalTarget otherWindow = *field;
    otherWindow.windowElement = AccessibilityElement { QStringLiteral(":1.30"), QStringLiteral("/elsewhere") };
    FocusedExternalTarget otherProcess = *field;
    otherProcess.appPID = 31337;
    // A search that began at the window names it as the focused element: never a field to pin.
    FocusedExternalTarget fromTheWindow = *field;
    fromTheWindow.focusedElement = d.desk.window;
    for (const FocusedExternalTarget& read : { otherWindow, otherProcess, fromTheWindow }) {
        d.desk.injector->completeSystemPasteFocusGuard(d.request, read);
        EXPECT_TRUE(d.desk.injector->systemPasteFocusGuardLacksField(d.request));
    }
}

TEST(FocusObservationTest, AnUnreadableOwnerStillGivesAReceiverAndOwnFocusIsReleasedFirst)
{
    ObservedDesk unreadable;
    unreadable.desk.client->removeAttribute(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"));
    unreadable.desk.client->removeAttribute(unreadable.desk.app, QStringLiteral("AXFocusedUIElement"));
    unreadable.desk.client->setReply(unreadable.desk.window, QStringLiteral("AXRole"), AccessibilityReply::failed());
    auto observation = unreadable.observe();
    ASSERT_TRUE(observation && observation->axFocusCandidate);
    EXPECT_EQ(unreadable.records().systemPasteFocusOwners.value(unreadable.request), SystemPasteFocusOwner::unreadable);
    EXPECT_EQ(unreadable.records().systemPasteReceiverRoles.value(unreadable.request), NativePasteReceiverRole::unreadable);
    const auto stored = unreadable.records().expressionWritebackTargets.value(unreadable.request);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.begin()->snapshot.role, QStringLiteral("AXWindow"));

    int releases = 0;
    ObservedDesk own;
    own.desk.client->setProcess(QStringLiteral(":1.30"), own.desk.workspace->ownProcess);
    TextInjectorDependencies ownDependencies = own.desk.injector->dependencies();
    ownDependencies.releaseVenkalKeyFocusIfPossible = [&](TextInjector&) {
        ++releases;
        own.desk.client->setProcess(QStringLiteral(":1.30"), 812);
        return true;
    };
    // Same records, new hooks: a fresh injector that takes the guard over.
    auto released = std::make_unique<TextInjector>(ownDependencies);
    released->requestRecords() = own.desk.injector->requestRecords();
    const auto afterRelease = venkal::testing::resultOf(released->observeCurrentExternalFocus(own.writeback, 200));
    ASSERT_TRUE(afterRelease);
    EXPECT_FALSE(afterRelease->rejection);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(released->requestRecords().systemPasteFocusOwners.value(own.request), SystemPasteFocusOwner::frontmostProcess);
}

TEST(FocusObservationTest, AnObservationOverItsBudgetIsStrippedAndForgotten)
{
    ObservedDesk d;
    ASSERT_TRUE(d.observe());
    ASSERT_FALSE(d.records().expressionWritebackTargets.value(d.request).isEmpty());
    const quint64 generation = d.desk.injector->expressionWritebackObservationGeneration();
    EXPECT_FALSE(d.observe(0));
    EXPECT_EQ(d.desk.injector->expressionWritebackObservationGeneration(), generation);

    d.desk.client->onMessage = [&d](const ScriptedAccessibilityClient::SentMessage&) { d.desk.advanceMilliseconds(15); };
    const auto late = d.observe(40);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->rejection, DeliveryTargetRejection::focusObservationTimedOut);
    EXPECT_FALSE(late->axFocusCandidate);
    EXPECT_FALSE(late->processIdentity);
    EXPECT_FALSE(d.records().expressionWritebackTargets.contains(d.request));
}

TEST(CommitTargetResolutionTest, LeaseAndProcessChecks)
{
    ObservedDesk d;
    const auto observation = d.observe();
    ASSERT_TRUE(observation && observation->axFocusCandidate);
    const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(*observation, d.request);
    ASSERT_TRUE(resolution.resolved);
    WritePlan plan;
    plan.requestID = d.request;
    plan.targetToken = resolution.resolved->targetToken;
    plan.capability.capabilityClass = InputCapabilityClass::pasteOpaque;
    EXPECT_TRUE(std::holds_alternative<FocusedExternalTarget>(d.desk.injector->resolveExpressionCommitTargetResult(plan, false)));
    WritePlan foreign = plan;
    foreign.targetToken.processIdentity.pid = 813;
    EXPECT_EQ(std::get<DeliveryTargetRejection>(d.desk.injector->resolveExpressionCommitTargetResult(foreign, false)),
        DeliveryTargetRejection::targetChangedBeforeCommit);

    plan.capability.capabilityClass = InputCapabilityClass::pasteReadable;
    ExpressionWritebackCommitLease lease;
    lease.requestKey = WritebackEffectKey { d.request, 0 };
    lease.targetToken = plan.targetToken;
    lease.protection = ProtectionAssessment::ordinary;
    lease.issuedAtUptimeNanoseconds = d.desk.now() - 10;
    struct Case {
        const char* name;
        std::function<void(ExpressionWritebackCommitLease&)> change;
        bool accepted;
    };
    const uint64_t now = d.desk.now();
    const Case cases[] = {
        { "one nanosecond before expiry", [now](ExpressionWritebackCommitLease& l) { l.expiresAtUptimeNanoseconds = now + 1; }, true },
        { "at expiry", [now](ExpressionWritebackCommitLease& l) { l.expiresAtUptimeNanoseconds = now; }, false },
        { "password protection",
            [now](ExpressionWritebackCommitLease& l) {
                l.expiresAtUptimeNanoseconds = now + 1;
                l.protection = ProtectionAssessment::password;
            },
            false },
        { "destination continuity",
            [now](ExpressionWritebackCommitLease& l) {
                l.expiresAtUptimeNanoseconds = now + 1;
                l.requiresDestinationContinuity = true;
            },
            false },
        { "another request",
            [now](ExpressionWritebackCommitLease& l) {
                l.expiresAtUptimeNanoseconds = now + 1;
                l.requestKey.sessionID = QUuid::createUuid();
            },
            false },
    };
    for (const Case& c : cases) {
        ExpressionWritebackCommitLease changed = lease;
        c.change(changed);
        plan.commitLease = changed;
        EXPECT_EQ(d.desk.injector->resolveNonPasteExpressionCommitTarget(plan, false).has_value(), c.accepted) << c.name;
    }
}

} // namespace
} // namespace venkal
