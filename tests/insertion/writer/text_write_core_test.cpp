#include "insertion/writer/text_write_core.h"

#include "insertion/injector/text_injector.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "tests/support/fakes/scripted_focus_workspace.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

using namespace venkal;

namespace {

constexpr quint64 kCoreMs = 1'000'000ULL;

AccessibilityElement coreElement(const char* path)
{
    return AccessibilityElement { QStringLiteral(":1.77"), QString::fromLatin1(path) };
}

// The scripted tree, except that the selected-text write answers what the test chose.
class CoreWriteClient final : public AccessibilityClient {
public:
    std::shared_ptr<ScriptedAccessibilityClient> tree = std::make_shared<ScriptedAccessibilityClient>();
    std::optional<AccessibilityStatus> writeAnswer;
    int writes = 0;

    AccessibilityReply copyAttributeValue(const AccessibilityElement& e, const QString& a, Timeout t) override
    {
        return tree->copyAttributeValue(e, a, t);
    }
    AccessibilityReply attributeValueCount(const AccessibilityElement& e, const QString& a, Timeout t) override
    {
        return tree->attributeValueCount(e, a, t);
    }
    AccessibilityReply copyAttributeValues(const AccessibilityElement& e, const QString& a, qint64 i, qint64 m, Timeout t) override
    {
        return tree->copyAttributeValues(e, a, i, m, t);
    }
    AccessibilityReply isAttributeSettable(const AccessibilityElement& e, const QString& a, Timeout t) override
    {
        return tree->isAttributeSettable(e, a, t);
    }
    AccessibilityStatus setAttributeValue(const AccessibilityElement& e, const QString& a, const AccessibilityValue& v, Timeout t) override
    {
        ++writes;
        if (writeAnswer)
            return *writeAnswer;
        return tree->setAttributeValue(e, a, v, t);
    }
    AccessibilityReply copyAttributeNames(const AccessibilityElement& e, Timeout t) override { return tree->copyAttributeNames(e, t); }
    AccessibilityReply elementAtPosition(const AccessibilityElement& e, QPointF p, Timeout t) override
    {
        return tree->elementAtPosition(e, p, t);
    }
    AccessibilityReply applicationElement(qint64 pid, Timeout t) override { return tree->applicationElement(pid, t); }
};

// One editor frontmost with a proven text area; the commit target is scripted, the clock
// moves only when the test says, and typing records its text.
struct CoreDesk {
    // Starts at the real monotonic time: the transport's lease deadlines are on that clock.
    std::shared_ptr<std::atomic<quint64>> now
        = std::make_shared<std::atomic<quint64>>(InputTransportTransactionCoordinator::uptimeNanoseconds());
    std::shared_ptr<CoreWriteClient> client = std::make_shared<CoreWriteClient>();
    std::shared_ptr<venkal::testing::ScriptedFocusWorkspace> workspace = std::make_shared<venkal::testing::ScriptedFocusWorkspace>();
    std::shared_ptr<InputTransportTransactionCoordinator> transport = InputTransportTransactionCoordinator::create();
    std::unique_ptr<TextInjector> injector;
    AccessibilityElement window = coreElement("/window");
    AccessibilityElement field = coreElement("/field");
    FocusedExternalTarget target;
    std::optional<DeliveryTargetRejection> targetRejection;
    std::function<void()> beforeResolve;
    QStringList typed;
    quint64 typingTakes = 0;
    // How the typing ends where it does not type the whole text (how much went out, and why).
    std::optional<TypingReport> typingReport;
    std::unique_ptr<TextWriteCore> core;

    CoreDesk()
    {
        workspace->setFrontmost(RunningApplication { 812, QStringLiteral("org.example.Editor"), {}, QStringLiteral("Editor") });
        injector = std::make_unique<TextInjector>(TextInjector::Dependencies {
            client, workspace, transport, nullptr, 0.25F, [now = now] { return now->load(); }, {} });
        ScriptedAccessibilityClient& tree = *client->tree;
        tree.setValue(field, QStringLiteral("AXRole"), QStringLiteral("AXTextArea"));
        tree.setValue(field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 5, 0 });
        tree.setValue(field, QStringLiteral("AXNumberOfCharacters"), qint64(11));
        tree.setValue(field, QStringLiteral("AXSelectedText"), QString());
        tree.setSettable(field, QStringLiteral("AXSelectedText"), true);
        target.appPID = 812;
        target.appBundleIdentifier = QStringLiteral("org.example.Editor");
        target.focusedElement = field;
        target.windowElement = window;
        target.editableElement = field;
        target.verificationElement = field;
        target.snapshot.appPID = 812;
        target.snapshot.role = QStringLiteral("AXTextArea");
        target.snapshot.appBundleIdentifier = target.appBundleIdentifier;
        target.snapshot.identifier = QStringLiteral("body");
        target.snapshot.childPath = QList<int> { 0, 2 };
        target.snapshot.windowTitle = QStringLiteral("Draft");
        target.snapshot.windowPosition = QPointF(10, 10);
        target.snapshot.windowSize = QSizeF(800, 600);
        target.snapshot.position = QPointF(20, 40);
        target.snapshot.size = QSizeF(600, 300);
        target.snapshot.selectedRange = AccessibilityRange { 5, 0 };

        TextWriteCore::Dependencies dependencies;
        dependencies.injector = injector.get();
        dependencies.resolveCommitTarget = [this](const WritePlan&, bool) -> ExpressionCommitTargetResult {
            if (beforeResolve)
                beforeResolve();
            if (targetRejection)
                return *targetRejection;
            return target;
        };
        dependencies.recordedWriteAuthorityPermits = [](const QUuid&, const FocusedExternalTarget&) { return true; };
        // The user's clipboard reads whole: what stops the paste road is the missing layout.
        auto clipboard = std::make_shared<InMemoryPasteboard>();
        clipboard->copyAsOtherApplication({ { QStringLiteral("text/plain"), QByteArrayLiteral("keep-me") } });
        dependencies.pasteboard = clipboard;
        dependencies.clipboardRead = [clipboard](const QString&, const QString&, double,
                                         const CancellationToken&) -> std::optional<ClipboardReadReply> {
            ClipboardReadReply reply;
            reply.items = { clipboard->itemAsOtherApplication() };
            reply.complete = true;
            reply.start = reply.end = clipboard->changeCount();
            return reply;
        };
        dependencies.type = [this](QString text) -> QCoro::Task<TypingReport> {
            typed << text;
            *now += typingTakes;
            if (typingReport)
                co_return *typingReport;
            co_return TypingReport { text.size(), true, false };
        };
        core = std::make_unique<TextWriteCore>(std::move(dependencies));
    }

    WritePlan plan(WriteStrategy strategy) const
    {
        WritePlan p;
        p.requestID = QUuid::fromString(QStringLiteral("{0d1c2b3a-4f5e-4a6b-9c8d-7e6f5a4b3c2d}"));
        p.resultText = QStringLiteral("Hi 🙂");
        p.strategy = strategy;
        p.capability.writeStrategy = strategy;
        p.capability.confirmationPolicy = ConfirmationPolicy::strongExpectedDelta;
        p.deliveryDeadline = ExpressionWritebackDeadline::startingAt(now->load());
        return p;
    }
    std::shared_ptr<WriteAttemptGate> gate() const
    {
        return std::make_shared<WriteAttemptGate>(nullptr, nullptr, nullptr, nullptr, [now = now] { return now->load(); });
    }
    WriteExecutionReceipt execute(const WritePlan& p, const std::shared_ptr<WriteAttemptGate>& g)
    {
        return venkal::testing::resultOf(core->execute(p, g, nullptr));
    }
};

TEST(TextWriteCore, ThePasteRoadTypesTheTextOnceThroughTheGate)
{
    CoreDesk desk;
    const WritePlan plan = desk.plan(WriteStrategy::nativePaste);
    const auto gate = desk.gate();
    const WriteExecutionReceipt receipt = desk.execute(plan, gate);
    EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
    EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
    EXPECT_EQ(receipt.effectiveCapability, plan.capability);
    ASSERT_TRUE(receipt.effectWindowToken);
    EXPECT_TRUE(receipt.effectWindowToken->rawValue.startsWith(QStringLiteral("ax:")));
    EXPECT_EQ(desk.typed, QStringList { plan.resultText });
    EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::issued);
    EXPECT_EQ(gate->state().strategy, WriteStrategy::keyboardTyping);
    EXPECT_FALSE(desk.transport->state().activeRequestID);
    // No layout to find the paste key in: the paste road types.
    EXPECT_EQ(desk.injector->requestRecords().nativePasteWriterDiagnostics.value(plan.requestID).typingFallbackReason,
        NativePasteTypingFallbackReason::keyboardLayoutUnavailable);

    const ConfirmationEvidence evidence = venkal::testing::resultOf(desk.core->confirmation(plan, receipt.writerResult, gate));
    EXPECT_TRUE(evidence.writeIssuedOnce);
    EXPECT_TRUE(evidence.sameTargetAtConfirmation);
    EXPECT_TRUE(evidence.negativeSignals.isEmpty());
    EXPECT_EQ(evidence.clipboardDisposition, DeliveryClipboardDisposition::unchanged);
    EXPECT_EQ(evidence.targetIdentityResult, ConfirmationTargetIdentityResult::matched);

    // A second attempt on the same gate never types again.
    desk.typed.clear();
    const WriteExecutionReceipt again = desk.execute(plan, gate);
    EXPECT_EQ(again.writerResult, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected));
    EXPECT_EQ(again.effectCommitState, WriteEffectCommitState::committed);
    EXPECT_TRUE(desk.typed.isEmpty());
}

// A long text takes longer to type than the writer's phase: told as refused, it would be
// offered for a second write over the first. It is told as typed once it is all typed.
TEST(TextWriteCore, TypingThatEndsPastItsBudgetIsReportedAsTyped)
{
    CoreDesk desk;
    desk.typingTakes = 400 * kCoreMs;
    const WritePlan plan = desk.plan(WriteStrategy::nativePaste);
    const auto gate = desk.gate();
    const WriteExecutionReceipt receipt = desk.execute(plan, gate);
    EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
    EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
    EXPECT_FALSE(desk.injector->requestRecords().nativePasteWriterDiagnostics.value(plan.requestID).rejectionPoint);
    const ConfirmationEvidence evidence = venkal::testing::resultOf(desk.core->confirmation(plan, receipt.writerResult, gate));
    EXPECT_TRUE(evidence.negativeSignals.isEmpty());
    EXPECT_FALSE(evidence.partialWrite);
}

// A typing that ends before its end says how much went in, of how much, and why; the write stays
// committed and unconfirmed (never offered again). Another window come forward is another
// target; a field's program that stopped answering is still the one the typing began in.
TEST(TextWriteCore, ATypingThatEndsEarlySaysHowMuchWentInAndWhy)
{
    using Cause = DeliveryPartialWrite::Cause;
    struct Case {
        const char* name;
        TypingReport report;
        Cause cause;
        const char* causeName;
        bool sameTarget;
    };
    const Case cases[] = {
        { "the focus left", TypingReport { 2, false, true }, Cause::focusLeft, "focus_left", false },
        { "the field's program stopped answering", TypingReport { 7, false, false, false, true }, Cause::clientUnresponsive,
            "client_unresponsive", true },
        { "the person's keys held", TypingReport { 12, false, false, false, false, true }, Cause::keyboardInUse, "keyboard_in_use",
            true },
        { "the layout changed", TypingReport { 9, false, false, false, false, false, true }, Cause::layoutChanged, "layout_changed",
            true },
        { "a dead key pending", TypingReport { .composePending = true }, Cause::composePending,
            "compose_pending", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreDesk desk;
        desk.typingReport = c.report;
        const WritePlan plan = desk.plan(WriteStrategy::nativePaste);
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed));
        EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
        const ConfirmationEvidence evidence = venkal::testing::resultOf(desk.core->confirmation(plan, receipt.writerResult, gate));
        ASSERT_TRUE(evidence.partialWrite);
        // The rest as it was to be typed: what the person is offered.
        EXPECT_EQ(*evidence.partialWrite,
            (DeliveryPartialWrite { c.cause, c.report.typedUnits, plan.resultText.size(), plan.resultText.mid(c.report.typedUnits) }));
        EXPECT_STREQ(evidence.partialWrite->causeName(), c.causeName);
        EXPECT_TRUE(evidence.negativeSignals.contains(ConfirmationNegativeSignal::writerRejected));
        EXPECT_EQ(evidence.negativeSignals.contains(ConfirmationNegativeSignal::targetChanged), !c.sameTarget);
        EXPECT_EQ(evidence.sameTargetAtConfirmation, c.sameTarget);
    }
}

// A typing stopped on the way into a terminal says so: the rest is pasted there by hand, with the
// terminal's own paste.
TEST(TextWriteCore, ATypingStoppedInATerminalSaysItWasOne)
{
    struct Case {
        QString application;
        bool intoTerminal;
    };
    for (const Case& c : { Case { QStringLiteral("xterm"), true }, Case { QStringLiteral("org.example.Editor"), false } }) {
        SCOPED_TRACE(c.application.toStdString());
        CoreDesk desk;
        desk.typingReport = TypingReport { 3, false, false, false, false, true };
        desk.target.appBundleIdentifier = c.application;
        desk.target.snapshot.appBundleIdentifier = c.application;
        WritePlan plan = desk.plan(WriteStrategy::nativePaste);
        plan.targetToken.processIdentity.bundleIdentifier = c.application;
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        const ConfirmationEvidence evidence = venkal::testing::resultOf(desk.core->confirmation(plan, receipt.writerResult, gate));
        ASSERT_TRUE(evidence.partialWrite);
        EXPECT_EQ(evidence.partialWrite->intoTerminal, c.intoTerminal);
    }
}

// Typed into a terminal, a tab is the Tab key (the shell completes) and a line break is Return
// (the shell runs the line): the tab goes as a space, and a text with a line break is not typed.
TEST(TextWriteCore, ATerminalIsTypedNoTabAndNoLineBreak)
{
    struct Case {
        const char* name;
        QString application;
        QString text;
        QStringList typed;
        std::optional<DeliveryTargetRejection> refusal;
    };
    const std::vector<Case> cases {
        { "a tab into xterm", QStringLiteral("xterm"), QStringLiteral("echo a\tb"), { QStringLiteral("echo a b") }, std::nullopt },
        { "a line break into xterm", QStringLiteral("XTerm"), QStringLiteral("ls\nrm -rf x"), {},
            DeliveryTargetRejection::terminalLineBreak },
        { "a line break into an editor", QStringLiteral("org.example.Editor"), QStringLiteral("one\ntwo\tthree"),
            { QStringLiteral("one\ntwo\tthree") }, std::nullopt },
    };
    // Told from the target the text was for, before any look at the focus: a busy desktop whose
    // focus is not found in time still hears why a text of lines is not typed there.
    {
        CoreDesk desk;
        desk.targetRejection = DeliveryTargetRejection::targetChangedBeforeCommit;
        WritePlan plan = desk.plan(WriteStrategy::nativePaste);
        plan.resultText = QStringLiteral("ls\nrm -rf x");
        plan.targetToken.processIdentity.bundleIdentifier = QStringLiteral("xterm");
        const WriteExecutionReceipt receipt = desk.execute(plan, desk.gate());
        EXPECT_EQ(receipt.writerResult, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::terminalLineBreak));
        EXPECT_TRUE(desk.typed.isEmpty());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreDesk desk;
        desk.target.appBundleIdentifier = c.application;
        desk.target.snapshot.appBundleIdentifier = c.application;
        WritePlan plan = desk.plan(WriteStrategy::nativePaste);
        plan.resultText = c.text;
        plan.targetToken.processIdentity.bundleIdentifier = c.application;
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(desk.typed, c.typed);
        if (c.refusal) {
            EXPECT_EQ(receipt.writerResult, WriterResult::rejectedBeforeEffect(*c.refusal));
            EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued);
        } else {
            EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
        }
    }
}

// Typed into a field of one line, a line break is Return (its form submits) and a tab is Tab (the
// focus moves on, the rest goes into the next field): each goes as a space; a field of lines
// takes them as they are.
TEST(TextWriteCore, AFieldOfOneLineIsTypedOneLine)
{
    struct Case {
        const char* role;
        QStringList typed;
    };
    for (const Case& c : { Case { "AXTextField", { QStringLiteral("one two three") } },
             Case { "AXTextArea", { QStringLiteral("one\r\ntwo\tthree") } } }) {
        SCOPED_TRACE(c.role);
        CoreDesk desk;
        desk.target.snapshot.role = QString::fromLatin1(c.role);
        WritePlan plan = desk.plan(WriteStrategy::nativePaste);
        plan.resultText = QStringLiteral("one\r\ntwo\tthree");
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
        EXPECT_EQ(desk.typed, c.typed);
    }
}

// Set through accessibility, a field of one line gets the same text as typed: an entry holds a
// line break it cannot show.
TEST(TextWriteCore, AFieldOfOneLineIsWrittenOneLineThroughAccessibility)
{
    struct Case {
        const char* role;
        QString written;
    };
    for (const Case& c : { Case { "AXTextField", QStringLiteral("one two three") },
             Case { "AXTextArea", QStringLiteral("one\r\ntwo\tthree") } }) {
        SCOPED_TRACE(c.role);
        CoreDesk desk;
        desk.target.snapshot.role = QString::fromLatin1(c.role);
        WritePlan plan = desk.plan(WriteStrategy::axSelectedText);
        plan.resultText = QStringLiteral("one\r\ntwo\tthree");
        desk.execute(plan, desk.gate());
        ASSERT_EQ(desk.client->writes, 1);
        EXPECT_EQ(desk.client->tree->writes().front().second, AccessibilityValue(c.written));
    }
}

TEST(TextWriteCore, RefusalsBeforeAnyEffectLeaveTheGateOpenAndTypeNothing)
{
    struct Case {
        const char* name;
        WriteStrategy strategy;
        std::function<void(CoreDesk&, WritePlan&, WriteAttemptGate&)> change;
        WriterResult expected;
        std::optional<NativePasteWriterRejectionPoint> point;
    };
    const std::vector<Case> cases {
        { "typing strategy is not this executor's", WriteStrategy::keyboardTyping, [](CoreDesk&, WritePlan&, WriteAttemptGate&) {},
            WriterResult::of(WriterResult::Kind::rejected), std::nullopt },
        { "spreadsheet cell", WriteStrategy::nativePaste,
            [](CoreDesk&, WritePlan& p, WriteAttemptGate&) { p.operation = TextInsertionOperation::replaceEmptySpreadsheetCell; },
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected), NativePasteWriterRejectionPoint::unsupportedOperation },
        { "target changed", WriteStrategy::nativePaste,
            [](CoreDesk& d, WritePlan&, WriteAttemptGate&) { d.targetRejection = DeliveryTargetRejection::targetChangedBeforeCommit; },
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::targetChangedBeforeCommit),
            NativePasteWriterRejectionPoint::initialTarget },
        { "another application frontmost", WriteStrategy::nativePaste,
            [](CoreDesk& d, WritePlan&, WriteAttemptGate&) {
                d.workspace->setFrontmost(RunningApplication { 900, QStringLiteral("org.example.Other"), {}, QStringLiteral("Other") });
            },
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::targetChangedBeforeCommit),
            NativePasteWriterRejectionPoint::initialTarget },
        { "writer phase over", WriteStrategy::nativePaste,
            [](CoreDesk& d, WritePlan&, WriteAttemptGate&) { *d.now += 341 * kCoreMs; },
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writebackDeadlineExceeded),
            NativePasteWriterRejectionPoint::initialTarget },
        { "empty text", WriteStrategy::nativePaste, [](CoreDesk&, WritePlan& p, WriteAttemptGate&) { p.resultText.clear(); },
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected), NativePasteWriterRejectionPoint::cancelled },
    };
    for (const Case& c : cases) {
        CoreDesk desk;
        WritePlan plan = desk.plan(c.strategy);
        const auto gate = desk.gate();
        c.change(desk, plan, *gate);
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, c.expected) << c.name;
        EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::notCommitted) << c.name;
        EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued) << c.name;
        EXPECT_TRUE(desk.typed.isEmpty()) << c.name;
        EXPECT_EQ(desk.injector->requestRecords().nativePasteWriterDiagnostics.value(plan.requestID).rejectionPoint, c.point) << c.name;
        EXPECT_FALSE(desk.transport->state().activeRequestID) << c.name;
    }
}

TEST(TextWriteCore, SelectedTextWriteClassifiesTheSetCall)
{
    struct Case {
        const char* name;
        std::optional<AccessibilityStatus> answer;
        WriterResult result;
        WriteEffectCommitState state;
        QSet<ConfirmationNegativeSignal> negative;
    };
    const std::vector<Case> cases {
        { "written", std::nullopt, WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed), WriteEffectCommitState::committed,
            { ConfirmationNegativeSignal::observerUnavailable } },
        { "refused before any change", AccessibilityStatus::attributeUnsupported, WriterResult::of(WriterResult::Kind::rejected),
            WriteEffectCommitState::notCommitted, { ConfirmationNegativeSignal::writerRejected } },
        { "failed part-way", AccessibilityStatus::failure, WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed),
            WriteEffectCommitState::provenanceUnknown, { ConfirmationNegativeSignal::writerRejected } },
    };
    for (const Case& c : cases) {
        CoreDesk desk;
        desk.client->writeAnswer = c.answer;
        const WritePlan plan = desk.plan(WriteStrategy::axSelectedText);
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, c.result) << c.name;
        EXPECT_EQ(receipt.effectCommitState, c.state) << c.name;
        EXPECT_EQ(desk.client->writes, 1) << c.name;
        const auto record = desk.core->executionRecord(plan.requestID);
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->negativeSignals, c.negative) << c.name;
        EXPECT_FALSE(desk.transport->state().activeRequestID) << c.name;
    }
    CoreDesk written;
    written.execute(written.plan(WriteStrategy::axSelectedText), written.gate());
    EXPECT_EQ(written.client->tree->writes().front().second, AccessibilityValue(QStringLiteral("Hi 🙂")));
}

TEST(TextWriteCore, SelectedTextWriteNeverLandsWhenTheCaretMovedOrASelectionWouldBeLost)
{
    // The caret moves between the preparation and the effect: the gate's precondition fails.
    CoreDesk moved;
    int resolves = 0;
    moved.beforeResolve = [&] {
        if (++resolves == 2)
            moved.client->tree->setValue(moved.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 6, 0 });
    };
    const auto gate = moved.gate();
    const WriteExecutionReceipt receipt = moved.execute(moved.plan(WriteStrategy::axSelectedText), gate);
    EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::rejected));
    EXPECT_EQ(moved.client->writes, 0);
    EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued);

    // A selection without a replacement intent would be overwritten: refused.
    CoreDesk selected;
    selected.client->tree->setValue(selected.field, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { 2, 3 });
    selected.client->tree->setValue(selected.field, QStringLiteral("AXSelectedText"), QStringLiteral("llo"));
    EXPECT_EQ(selected.execute(selected.plan(WriteStrategy::axSelectedText), selected.gate()).writerResult,
        WriterResult::of(WriterResult::Kind::rejected));
    EXPECT_EQ(selected.client->writes, 0);
}

// The program stalls (a busy machine) before or after the writer's last read of the field, the
// one right before the effect: the first key typed (the paste road typing for want of a layout)
// or the selected text set through the accessibility interface. The gate here holds a lease as
// the coordinator does: 150 ms from the last read of the field it was told of (from the
// coordinator's own check, the plan's start, until then), and no later than the issue phase's
// end. A stall before that read costs the write nothing: the writer reads, tells the gate, and
// only then asks it. A stall after the read still refuses at 150 ms, whatever a read costs.
TEST(TextWriteCore, TheLastReadOfTheFieldBeforeTheEffectStartsTheLeaseAgain)
{
    const qint64 stallsBefore[] = { 0, 60, 120, 149, 150, 151, 200, 260 };
    const qint64 stallsAfter[] = { 0, 40, 149, 150, 151 };
    const qint64 readCosts[] = { 0, 40, 98 };
    int writtenAfterALongStall = 0;
    int refusedAfterTheRead = 0;
    for (const WriteStrategy strategy : { WriteStrategy::nativePaste, WriteStrategy::axSelectedText }) {
        for (const qint64 read : readCosts) {
            for (const qint64 before : stallsBefore) {
                for (const qint64 after : stallsAfter) {
                    const std::string name = std::string(strategy == WriteStrategy::nativePaste ? "typed" : "set") + ", reads of "
                        + std::to_string(read) + " ms, a stall of " + std::to_string(before) + " ms before the second, "
                        + std::to_string(after) + " ms after it";
                    CoreDesk desk;
                    const WritePlan plan = desk.plan(strategy);
                    const quint64 start = desk.now->load();
                    const quint64 issueEnd = plan.deliveryDeadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue);
                    // The program stalls just before the second read, the last before the effect.
                    int reads = 0;
                    quint64 lastReadEnded = 0;
                    desk.beforeResolve = [&] {
                        ++reads;
                        *desk.now += quint64(read + (reads == 2 ? before : 0)) * kCoreMs;
                        lastReadEnded = desk.now->load();
                    };
                    std::vector<quint64> told;
                    const auto leased = [&] {
                        const quint64 now = desk.now->load();
                        const quint64 seen = told.empty() ? start : told.back();
                        return now < issueEnd && now - seen < 150 * kCoreMs;
                    };
                    // The stall after the last read: at the issue itself, asked right before the effect.
                    bool stalledAfter = false;
                    const auto issue = [&] {
                        if (!std::exchange(stalledAfter, true))
                            *desk.now += quint64(after) * kCoreMs;
                        return leased();
                    };
                    const auto gate = std::make_shared<WriteAttemptGate>(issue, leased, nullptr, nullptr, [&] { return desk.now->load(); });
                    gate->setFieldCheckedListener([&](quint64 readEnded) { told.push_back(readEnded); });
                    desk.execute(plan, gate);
                    const bool written = strategy == WriteStrategy::nativePaste ? !desk.typed.isEmpty() : desk.client->writes == 1;
                    ASSERT_EQ(reads, 2) << name << ": the field read right before the effect";
                    const bool expected = lastReadEnded + quint64(after) * kCoreMs < issueEnd && after < 150;
                    EXPECT_EQ(written, expected) << name;
                    if (written) {
                        EXPECT_EQ(told, std::vector<quint64> { lastReadEnded }) << name << ": the last read, told once, at its end";
                        EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::issued) << name;
                    } else {
                        EXPECT_TRUE(desk.typed.isEmpty()) << name;
                        EXPECT_EQ(desk.client->writes, 0) << name;
                    }
                    writtenAfterALongStall += written && 2 * read + before >= 150 ? 1 : 0;
                    refusedAfterTheRead += !written && after >= 150 && lastReadEnded + 150 * kCoreMs < issueEnd ? 1 : 0;
                }
            }
        }
    }
    // The sweep reaches every side: writes after stalls longer than a lease, and refusals for a
    // stall after the read.
    EXPECT_GT(writtenAfterALongStall, 0);
    EXPECT_GT(refusedAfterTheRead, 0);
}

} // namespace
