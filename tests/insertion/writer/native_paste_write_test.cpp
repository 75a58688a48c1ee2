#include "insertion/writer/text_write_core.h"

#include "insertion/focus/target_identity_tokens.h"
#include "insertion/injector/text_injector.h"
#include "insertion/injector/text_injector_correction_observation_lease.h"
#include "platform/fake/scripted_accessibility_observers.h"
#include "platform/fake/scripted_input_source_probe.h"
#include "insertion/selection/bounded_input_read_coordinator.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "insertion/writeback/identity/expression_writeback_commit_lease.h"
#include "insertion/writeback/outcome/write_attempt_gate.h"
#include "insertion/writer/passive_paste_input_tap.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "platform/input/synthetic_keyboard.h"
#include "tests/support/fakes/scripted_focus_workspace.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/warning_log.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace venkal;

namespace {

constexpr quint64 kPasteTestMs = 1'000'000ULL;
constexpr std::uint16_t kPasteTestControl = 37;
constexpr std::uint16_t kPasteTestV = 55;
constexpr std::uint16_t kPasteTestShift = 50;

const QList<QPair<QString, QByteArray>> kUsersClipboard { { QStringLiteral("text/plain"), QByteArrayLiteral("keep-me") } };

class PasteTestKeyResolver final : public PasteShortcutKeyResolving {
public:
    std::optional<std::uint16_t> resolvePasteKeyCode() override { return kPasteTestV; }
};

// Posts nothing; records the keys and lets the "target" read the clipboard when the paste key
// goes down, as an application reading on Ctrl+V does.
class PasteTestKeyboard final : public SyntheticKeyboard {
public:
    struct Event {
        std::uint16_t keyCode;
        bool press;
        bool operator==(const Event&) const = default;
    };
    std::function<void()> onPasteKeyDown;
    std::vector<Event> events;
    QStringList typed;
    std::mutex lock;
    bool grabbedElsewhere = false;

    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier modifier) override
    {
        if (modifier == SyntheticModifier::shift)
            return kPasteTestShift;
        return modifier == SyntheticModifier::control ? std::optional<std::uint16_t>(kPasteTestControl) : std::nullopt;
    }
    Result<Done, SyntheticKeyError> postKey(std::uint16_t keyCode, bool press) override
    {
        {
            std::lock_guard guard(lock);
            events.push_back({ keyCode, press });
        }
        if (keyCode == kPasteTestV && press && onPasteKeyDown)
            onPasteKeyDown();
        return Done {};
    }
    Result<Done, SyntheticKeyError> typeText(const QString& text) override
    {
        std::lock_guard guard(lock);
        typed << text;
        return Done {};
    }
    bool keyboardGrabbedElsewhere() override { return grabbedElsewhere; }
};

// Short waits (polls) move the clock themselves; long ones wait for the test to move it. A
// free function: its frame owns the clock and the flag, whatever happens to the writer.
QCoro::Task<void> pasteTestWait(std::shared_ptr<std::atomic<quint64>> now, std::shared_ptr<bool> living, quint64 at)
{
    if (at <= now->load() + 100 * kPasteTestMs) {
        if (now->load() < at)
            now->store(at);
        co_return;
    }
    while (*living && now->load() < at) {
        auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await sleeping;
    }
}

// One editor frontmost; the user copied "keep-me" elsewhere; the clock moves only when the
// test (or a short wait of the writer) moves it.
struct PasteDesk {
    std::shared_ptr<std::atomic<quint64>> now
        = std::make_shared<std::atomic<quint64>>(InputTransportTransactionCoordinator::uptimeNanoseconds());
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::shared_ptr<venkal::testing::ScriptedFocusWorkspace> workspace = std::make_shared<venkal::testing::ScriptedFocusWorkspace>();
    std::shared_ptr<InputTransportTransactionCoordinator> transport = InputTransportTransactionCoordinator::create();
    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    std::shared_ptr<PasteTestKeyboard> keyboard = std::make_shared<PasteTestKeyboard>();
    std::shared_ptr<ScriptedAccessibilityObservers> observers = std::make_shared<ScriptedAccessibilityObservers>();
    std::unique_ptr<TextInjector> injector;
    FocusedExternalTarget target;
    // The n-th commit-target resolution (1-based) answers this rejection.
    std::map<int, DeliveryTargetRejection> rejectAt;
    int resolves = 0;
    bool clipboardReadable = true;
    // The helper's reply tells of an owner change during its own run.
    bool clipboardChangesDuringRead = false;
    // Reads of the user's clipboard begun, counted on the read's worker.
    std::shared_ptr<std::atomic<int>> clipboardReads = std::make_shared<std::atomic<int>>(0);
    // A clipboard past the helper's cap reads incomplete; reading it takes its whole time-out
    // (real time, then as much on the clock), as a transfer of tens of megabytes does.
    bool clipboardOversized = false;
    // When set, a read of the clipboard ends only once the clock reaches this uptime (a busy
    // desktop's reader thread), or at its time-out or cancellation without a reply.
    std::shared_ptr<std::atomic<quint64>> clipboardReadEndsAt = std::make_shared<std::atomic<quint64>>(0);
    // Told whenever the clock or that end moves, so a read held for it wakes on the change.
    struct ClockChange {
        std::mutex lock;
        std::condition_variable moved;
        void tell()
        {
            std::lock_guard guard(lock);
            moved.notify_all();
        }
    };
    std::shared_ptr<ClockChange> clockChange = std::make_shared<ClockChange>();
    // Every commit-target resolution moves the clock this far, and one at or past this lease
    // end is refused, as the injector's is.
    quint64 resolveAdvances = 0;
    bool lookOutlastsADueRead = false;
    std::optional<quint64> leaseExpiry;
    bool targetStillThere = true;
    QString readByTarget;
    quint64 pauseAdvances = 0;
    // The person's held modifiers in the stored masks, asked each time the writer looks.
    std::function<quint64()> heldFlags;
    std::unique_ptr<TextWriteCore> core;

    PasteDesk()
    {
        workspace->setFrontmost(RunningApplication { 812, QStringLiteral("org.example.Editor"), {}, QStringLiteral("Editor") });
        TextInjector::Dependencies injecting {
            client, workspace, transport, std::make_shared<PasteTestKeyResolver>(), 0.25F, [n = now] { return n->load(); }, {} };
        injecting.accessibilityObservers = observers;
        injecting.inputSourceProbe = std::make_shared<ScriptedInputSourceProbe>();
        injector = std::make_unique<TextInjector>(std::move(injecting));
        target.appPID = 812;
        target.appBundleIdentifier = QStringLiteral("org.example.Editor");
        target.focusedElement = AccessibilityElement { QStringLiteral(":1.9"), QStringLiteral("/field") };
        target.editableElement = target.focusedElement;
        target.verificationElement = target.focusedElement;
        target.windowElement = AccessibilityElement { QStringLiteral(":1.9"), QStringLiteral("/window") };
        target.snapshot.appPID = 812;
        target.snapshot.role = QStringLiteral("AXTextField");
        target.snapshot.appBundleIdentifier = target.appBundleIdentifier;
        target.snapshot.identifier = QStringLiteral("subject");
        target.snapshot.childPath = QList<int> { 0, 1 };
        target.snapshot.windowTitle = QStringLiteral("Draft");
        target.snapshot.windowPosition = QPointF(10, 10);
        target.snapshot.windowSize = QSizeF(800, 600);
        target.snapshot.position = QPointF(20, 40);
        target.snapshot.size = QSizeF(600, 30);
        target.snapshot.selectedRange = AccessibilityRange { 0, 0 };
        pasteboard->copyAsOtherApplication(kUsersClipboard);
        keyboard->onPasteKeyDown = [this] {
            readByTarget = QString::fromUtf8(pasteboard->readAsOtherApplication(QStringLiteral("text/plain")));
        };

        TextWriteCore::Dependencies dependencies;
        dependencies.injector = injector.get();
        dependencies.keyboard = keyboard;
        dependencies.pasteboard = pasteboard;
        dependencies.resolveCommitTarget = [this](const WritePlan&, bool) -> ExpressionCommitTargetResult {
            ++resolves;
            *now += resolveAdvances;
            clockChange->tell();
            // A look as long as a clipboard read: the read due by now has returned on its
            // worker before the look ends (this thread's loop not yet told).
            if (lookOutlastsADueRead && clipboardReadEndsAt->load() && now->load() >= clipboardReadEndsAt->load()) {
                const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (PasteboardSnapshot::readCoordinator().isBusy() && std::chrono::steady_clock::now() < bound)
                    std::this_thread::yield();
            }
            if (leaseExpiry && now->load() >= *leaseExpiry)
                return DeliveryTargetRejection::targetChangedBeforeCommit;
            if (const auto found = rejectAt.find(resolves); found != rejectAt.end())
                return found->second;
            return target;
        };
        dependencies.recordedWriteAuthorityPermits = [](const QUuid&, const FocusedExternalTarget&) { return true; };
        // Runs on the read coordinator's worker: after its wait it touches only the clock.
        dependencies.clipboardRead = [this, clock = now, clockChange = clockChange](const QString&, const QString&, double timeout,
                                         const CancellationToken& cancellation) -> std::optional<ClipboardReadReply> {
            ++*clipboardReads;
            const auto readEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(timeout * 1000));
            const auto underWay = [&, endsAt = clipboardReadEndsAt] { return endsAt->load() && clock->load() < endsAt->load(); };
            {
                std::unique_lock held(clockChange->lock);
                clockChange->moved.wait_until(held, readEnd, [&] { return !underWay() || cancellation.isCancelled(); });
            }
            if (underWay() || !clipboardReadable)
                return std::nullopt;
            ClipboardReadReply reply;
            reply.items = { pasteboard->itemAsOtherApplication() };
            reply.complete = !clipboardOversized;
            reply.start = reply.end = pasteboard->changeCount();
            if (clipboardChangesDuringRead)
                ++reply.end;
            if (clipboardOversized) {
                const auto spent = std::chrono::milliseconds(qint64(timeout * 1000));
                std::this_thread::sleep_for(spent);
                *clock += quint64(spent.count()) * kPasteTestMs;
            }
            return reply;
        };
        dependencies.chordPause = [this](std::chrono::milliseconds) { *now += pauseAdvances; };
        dependencies.targetStillMatches = [this](const WritePlan&, bool) { return targetStillThere; };
        dependencies.postEffectTargetMatches = [this](const WritePlan&, const FocusedExternalTarget&) -> std::optional<bool> {
            return targetStillThere;
        };
        dependencies.waitUntilUptime = [n = now, living = alive](quint64 at) { return pasteTestWait(n, living, at); };
        dependencies.heldModifierFlags = [this] { return heldFlags ? heldFlags() : quint64(0); };
        core = std::make_unique<TextWriteCore>(std::move(dependencies));
    }
    ~PasteDesk()
    {
        *alive = false;
        // The writer's long waits end on their next tick: let them, before the test ends.
        QTest::qWait(10);
    }

    WritePlan plan(ConfirmationPolicy policy = ConfirmationPolicy::none) const
    {
        WritePlan p;
        p.requestID = QUuid::fromString(QStringLiteral("{5b1c2b3a-4f5e-4a6b-9c8d-7e6f5a4b3c2d}"));
        p.resultText = QStringLiteral("Hello 🙂");
        p.strategy = WriteStrategy::nativePaste;
        p.capability.writeStrategy = WriteStrategy::nativePaste;
        p.capability.confirmationPolicy = policy;
        p.deliveryDeadline = ExpressionWritebackDeadline::startingAt(now->load());
        return p;
    }
    std::shared_ptr<WriteAttemptGate> gate(WriteAttemptGate::Authorization issue = {}, WriteAttemptGate::Authorization preparation = {}) const
    {
        return std::make_shared<WriteAttemptGate>(std::move(issue), std::move(preparation), nullptr, nullptr, [n = now] { return n->load(); });
    }
    WriteExecutionReceipt execute(const WritePlan& p, const std::shared_ptr<WriteAttemptGate>& g,
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& authorization = nullptr)
    {
        return venkal::testing::resultOf(core->execute(p, g, authorization));
    }
    // The field readable as correction observation reads it, before the paste, and the plan's
    // token naming it.
    void makeFieldReadable(WritePlan& p, const QString& text, qint64 caret)
    {
        client->setValue(target.editableElement, QStringLiteral("AXValue"), text);
        client->setValue(target.editableElement, QStringLiteral("AXNumberOfCharacters"), qint64(text.size()));
        client->setValue(target.editableElement, QStringLiteral("AXSelectedTextRange"), AccessibilityRange { caret, 0 });
        client->setApplication(812, AccessibilityElement { QStringLiteral(":1.9"), QStringLiteral("/root") });
        p.targetToken.requestID = p.requestID;
        p.targetToken.processIdentity = expressionProcessIdentity(target, *workspace);
        p.targetToken.windowToken = expressionWindowToken(target);
        p.targetToken.surfaceToken = expressionSurfaceToken(target);
    }
    std::shared_ptr<PendingExpressionNativePasteSettlement> pending(const QUuid& id) const
    {
        return injector->requestRecords().pendingExpressionNativePasteSettlements.value(id);
    }
    QByteArray clipboardText() { return pasteboard->readAsOtherApplication(QStringLiteral("text/plain")); }
    // Another application frontmost, its field the target.
    void makeFrontmost(const QString& bundle)
    {
        workspace->setFrontmost(RunningApplication { 812, bundle, {}, bundle });
        target.appBundleIdentifier = bundle;
        target.snapshot.appBundleIdentifier = bundle;
    }
    // A commit lease of 150 ms issued now on the plan; the field's check refuses the write once
    // it is over, as the injector's does.
    ExpressionWritebackCommitLease leaseFromNow(WritePlan& p)
    {
        ExpressionWritebackCommitLease lease;
        lease.requestKey.sessionID = p.requestID;
        lease.issuedAtUptimeNanoseconds = now->load();
        lease.expiresAtUptimeNanoseconds = lease.issuedAtUptimeNanoseconds + 150 * kPasteTestMs;
        p.commitLease = lease;
        leaseExpiry = lease.expiresAtUptimeNanoseconds;
        return lease;
    }
    NativePasteWriterDiagnostics diagnostics(const QUuid& id) const
    {
        return injector->requestRecords().nativePasteWriterDiagnostics.value(id);
    }
};

TEST(NativePasteWrite, OneChordThenOneSettlementHoldingTheTransportUntilTheClipboardIsBack)
{
    struct Case {
        ConfirmationPolicy policy;
        WriterResult result;
    };
    for (const Case& c : { Case { ConfirmationPolicy::none, WriterResult::of(WriterResult::Kind::accepted) },
             Case { ConfirmationPolicy::strongExpectedDelta, WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed) } }) {
        PasteDesk desk;
        const std::function<void()> targetReads = desk.keyboard->onPasteKeyDown;
        int fieldReadsBeforeChord = -1;
        int roundTripsBeforeChord = -1;
        desk.keyboard->onPasteKeyDown = [&] {
            fieldReadsBeforeChord = desk.resolves;
            roundTripsBeforeChord = desk.pasteboard->changeCountRoundTrips();
            targetReads();
        };
        const WritePlan plan = desk.plan(c.policy);
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, c.result);
        // The field is read when the write starts and once right before the chord: the
        // 150 ms commit lease has no room for a third read on a loaded desktop.
        EXPECT_EQ(fieldReadsBeforeChord, 2);
        // Each round trip for the clipboard's count took up to 150 ms of the window on a busy
        // server: the user's clipboard read's three (before, on its worker, after), the
        // snapshot's check when the promise is published, the look right before the gate
        // issues, and the look before the paste key that decides whether the promise is made
        // anew. The looks in between take the changes already told.
        EXPECT_EQ(roundTripsBeforeChord, 6);
        EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
        EXPECT_EQ(gate->state().strategy, WriteStrategy::nativePaste);
        ASSERT_TRUE(receipt.effectWindowToken);
        const std::vector<PasteTestKeyboard::Event> chord { { kPasteTestControl, true }, { kPasteTestV, true }, { kPasteTestV, false },
            { kPasteTestControl, false } };
        EXPECT_EQ(desk.keyboard->events, chord);
        EXPECT_EQ(desk.readByTarget, plan.resultText);
        const auto record = desk.core->executionRecord(plan.requestID);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->nativePasteDispatchMode, ExpressionNativePasteDispatchMode::cghidEventTap);
        EXPECT_EQ(record->clipboardDisposition, DeliveryClipboardDisposition::unknown);
        EXPECT_TRUE(record->sameTarget);

        // The promise stays, and the transport with it, until the settlement.
        const auto pending = desk.pending(plan.requestID);
        ASSERT_TRUE(pending);
        EXPECT_TRUE(pending->receiptsAvailable);
        EXPECT_EQ(desk.transport->state().activeRequestID, plan.requestID);
        EXPECT_EQ(desk.clipboardText(), plan.resultText.toUtf8());

        venkal::testing::resultOf(desk.core->awaitSettlementFloor(plan));
        EXPECT_EQ(desk.injector->pasteReceiptState(plan.requestID), PasteReceiptState::received);
        const DeliveryClipboardDisposition disposition
            = venkal::testing::resultOf(desk.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified()));
        EXPECT_EQ(disposition, DeliveryClipboardDisposition::temporaryRestored);
        EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me"));
        EXPECT_FALSE(desk.transport->state().activeRequestID);
        EXPECT_FALSE(desk.pending(plan.requestID));
    }
}

// The settlement looks at the clipboard changes already told to it, and makes one round trip
// to the server only when it concludes while the promise still seems ours: a round trip at
// every 15 ms look kept the GUI thread waiting on a busy server. A change still on its way
// when it concludes is found by that round trip.
// The look at the field right before the chord is the lease's last check: the writer makes it
// before it asks the gate and tells the gate when it ended, so a lease the program's own stall
// let lapse before the look starts again there, and the chord follows it inside a fresh lease.
// Here the gate's preparation holds only within 150 ms of a look it was told of, whatever a
// look costs on the desktop.
TEST(NativePasteWrite, TheLookBeforeTheChordIsToldToTheGateBeforeItIsAsked)
{
    for (const qint64 lookMilliseconds : { 0, 20, 40 }) {
        SCOPED_TRACE(lookMilliseconds);
        PasteDesk desk;
        desk.resolveAdvances = quint64(lookMilliseconds) * kPasteTestMs;
        const WritePlan plan = desk.plan();
        std::vector<quint64> told;
        const auto leased = [&] { return !told.empty() && desk.now->load() - told.back() < 150 * kPasteTestMs; };
        const auto gate = desk.gate(leased, leased);
        gate->setFieldCheckedListener([&](quint64 readEnded) { told.push_back(readEnded); });
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
        ASSERT_EQ(told.size(), 1u) << "the look before the chord, told once";
        ASSERT_TRUE(gate->issuedAtUptimeNanoseconds());
        EXPECT_LE(told.front(), *gate->issuedAtUptimeNanoseconds());
        EXPECT_LT(*gate->issuedAtUptimeNanoseconds() - told.front(), 150 * kPasteTestMs);
        EXPECT_EQ(desk.readByTarget, plan.resultText);
        venkal::testing::resultOf(desk.core->awaitSettlementFloor(plan));
        venkal::testing::resultOf(desk.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified()));
    }
}

TEST(NativePasteWrite, TheSettlementLooksAtTheChangesToldAndConfirmsItsConclusionOnce)
{
    struct Case {
        const char* name;
        bool targetReads;
        // Another application copies after the chord; its notice arrives at once or not at all.
        bool otherCopies;
        bool noticeHeld;
        PasteReceiptState state;
        int roundTrips;
    };
    const Case cases[] = {
        { "the target reads, nobody else copies", true, false, false, PasteReceiptState::received, 1 },
        { "the target never reads", false, false, false, PasteReceiptState::notObserved, 1 },
        { "another copy, its notice arrived", false, true, false, PasteReceiptState::unavailable, 0 },
        { "another copy, its notice still on its way", false, true, true, PasteReceiptState::unavailable, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteDesk desk;
        const WritePlan plan = desk.plan();
        const auto gate = desk.gate();
        EXPECT_EQ(desk.execute(plan, gate).effectCommitState, WriteEffectCommitState::committed) << c.name;
        const auto pending = desk.pending(plan.requestID);
        ASSERT_TRUE(pending) << c.name;
        ASSERT_TRUE(pending->receiptsAvailable) << c.name;
        // The writer waits for the target's read before it returns; a target that never read
        // leaves no receipt.
        ASSERT_FALSE(pending->ownership.provider->receiptUptimes.isEmpty()) << c.name;
        if (!c.targetReads)
            pending->ownership.provider->receiptUptimes.clear();
        desk.pasteboard->setHoldArrivals(c.noticeHeld);
        if (c.otherCopies)
            desk.pasteboard->copyAsOtherApplication({ { QStringLiteral("text/plain"), QByteArrayLiteral("copied meanwhile") } });
        const int roundTripsBefore = desk.pasteboard->changeCountRoundTrips();
        venkal::testing::resultOf(desk.core->awaitSettlementFloor(plan));
        EXPECT_EQ(desk.injector->pasteReceiptState(plan.requestID), c.state) << c.name;
        EXPECT_EQ(desk.pasteboard->changeCountRoundTrips() - roundTripsBefore, c.roundTrips) << c.name;
        venkal::testing::resultOf(desk.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified()));
        EXPECT_EQ(desk.clipboardText(), c.otherCopies ? QByteArrayLiteral("copied meanwhile") : QByteArrayLiteral("keep-me")) << c.name;
    }
}

// The read of the receiver the commit lease was issued on is the writer's first look at the
// field (only the look right before the chord reads it again); a read from before the lease
// is not, and a receiver that read found in another application is refused at once.
TEST(NativePasteWrite, TheReadTheLeaseWasIssuedOnIsTheFirstLookAtTheField)
{
    struct Case {
        const char* name;
        // When the read ended, from the lease's issue.
        qint64 readEndedMilliseconds;
        qint32 readApplication;
        int fieldReads;
        bool pastes;
    };
    const Case cases[] = {
        { "the lease's own read", 0, 812, 1, true },
        { "a read from before the lease", -5, 812, 2, true },
        { "the lease's read found another application", 0, 913, 0, false },
    };
    for (const Case& c : cases) {
        PasteDesk desk;
        WritePlan plan = desk.plan();
        plan.capability.capabilityClass = InputCapabilityClass::currentFrontmostPasteReceiver;
        plan.targetToken.processIdentity.pid = 812;
        ExpressionWritebackCommitLease lease;
        lease.requestKey.sessionID = plan.requestID;
        lease.issuedAtUptimeNanoseconds = desk.now->load();
        lease.expiresAtUptimeNanoseconds = lease.issuedAtUptimeNanoseconds + 150 * kPasteTestMs;
        plan.commitLease = lease;
        PasteReceiverRead read { desk.target, lease.issuedAtUptimeNanoseconds - 30 * kPasteTestMs,
            quint64(qint64(lease.issuedAtUptimeNanoseconds) + c.readEndedMilliseconds * qint64(kPasteTestMs)) };
        read.target.appPID = c.readApplication;
        desk.injector->requestRecords().latestPasteReceiverReads.insert(plan.requestID, read);
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(desk.resolves, c.fieldReads) << c.name;
        EXPECT_EQ(!desk.keyboard->events.empty(), c.pastes) << c.name;
        EXPECT_EQ(gate->state().kind != WriteAttemptState::Kind::notIssued, c.pastes) << c.name;
        if (!c.pastes) {
            EXPECT_EQ(receipt.writerResult, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::targetChangedBeforeCommit))
                << c.name;
            EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me")) << c.name;
        }
    }
}

// The user's clipboard read begun when the delivery started is the one its paste takes; one
// dropped with its delivery is not, and the paste reads the clipboard itself.
TEST(NativePasteWrite, AClipboardReadBegunWithTheDeliveryIsThePastesOwn)
{
    for (const bool dropped : { false, true }) {
        PasteDesk desk;
        const WritePlan plan = desk.plan();
        ExpressionWritebackRequest request;
        request.sessionID = plan.requestID;
        desk.core->prepareWrite(request, plan.deliveryDeadline);
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return desk.clipboardReads->load() == 1; })) << dropped;
        if (dropped) {
            desk.core->discardPreparedWrite(plan.requestID);
            // The read coordinator takes one read at a time.
            ASSERT_TRUE(venkal::testing::waitUntil([] { return !PasteboardSnapshot::readCoordinator().isBusy(); }));
        }
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted)) << dropped;
        EXPECT_EQ(gate->state().strategy, WriteStrategy::nativePaste) << dropped;
        EXPECT_EQ(desk.readByTarget, plan.resultText) << dropped;
        EXPECT_EQ(desk.clipboardReads->load(), dropped ? 2 : 1) << dropped;
        venkal::testing::resultOf(desk.core->awaitSettlementFloor(plan));
        venkal::testing::resultOf(desk.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified()));
        EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me")) << dropped << ": the snapshot the early read took is restored";
    }
}

TEST(NativePasteWrite, RefusalsBeforeTheChordPostNothingAndGiveTheClipboardBack)
{
    struct Case {
        const char* name;
        std::function<void(PasteDesk&)> arrange;
        WriteAttemptGate::Authorization issue;
        WriteAttemptGate::Authorization preparation;
        WriterResult expected;
        NativePasteWriterRejectionPoint point;
    };
    const std::vector<Case> cases {
        { "the field changed at the final check",
            [](PasteDesk& d) { d.rejectAt[2] = DeliveryTargetRejection::targetChangedBeforeCommit; }, {}, {},
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::targetChangedBeforeCommit),
            NativePasteWriterRejectionPoint::effectPreparation },
        { "the field changed, with a conflict, at the final check",
            [](PasteDesk& d) { d.rejectAt[2] = DeliveryTargetRejection::targetConflict; }, {}, {},
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::targetConflict),
            NativePasteWriterRejectionPoint::effectPreparation },
        { "the writeback withdrew its preparation", [](PasteDesk&) {}, {}, [] { return false; },
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected), NativePasteWriterRejectionPoint::effectPreparation },
        { "the commit lease ran out before the issue", [](PasteDesk&) {}, [] { return false; }, {},
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected), NativePasteWriterRejectionPoint::effectPrecondition },
        { "another client holds the keyboard grabbed", [](PasteDesk& d) { d.keyboard->grabbedElsewhere = true; }, {}, {},
            WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected), NativePasteWriterRejectionPoint::effectPrecondition },
    };
    for (const Case& c : cases) {
        PasteDesk desk;
        c.arrange(desk);
        const WritePlan plan = desk.plan();
        const auto gate = desk.gate(c.issue, c.preparation);
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, c.expected) << c.name;
        EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::notCommitted) << c.name;
        EXPECT_TRUE(desk.keyboard->events.empty()) << c.name;
        EXPECT_EQ(desk.diagnostics(plan.requestID).rejectionPoint, c.point) << c.name;
        EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me")) << c.name;
        EXPECT_FALSE(desk.pending(plan.requestID)) << c.name;
        EXPECT_FALSE(desk.transport->state().activeRequestID) << c.name;
        const auto record = desk.core->executionRecord(plan.requestID);
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->clipboardDisposition, DeliveryClipboardDisposition::temporaryRestored) << c.name;
    }

    // A clipboard that cannot be read is never replaced: the text is typed instead.
    PasteDesk unreadable;
    unreadable.clipboardReadable = false;
    const std::int64_t count = unreadable.pasteboard->changeCount();
    const WritePlan plan = unreadable.plan();
    unreadable.execute(plan, unreadable.gate());
    EXPECT_EQ(unreadable.pasteboard->changeCount(), count);
    EXPECT_EQ(unreadable.diagnostics(plan.requestID).typingFallbackReason, NativePasteTypingFallbackReason::clipboardSnapshotUnavailable);
    EXPECT_EQ(unreadable.diagnostics(plan.requestID).clipboardSnapshot, NativePasteClipboardSnapshotOutcome::unavailable);
}

// A clipboard read that gives no snapshot leads to typing, and the line that says so tells why
// as far as the writer knows: the helper gave no reply (its time-out or a failure), or it
// replied but the clipboard changed during the read. Told apart, a slow helper on a busy
// desktop is not taken for a changing clipboard, nor the other way round.
TEST(NativePasteWrite, AClipboardReadWithoutASnapshotSaysWhy)
{
    struct Case {
        const char* name;
        bool readable;
        bool changes;
        const char* why;
    };
    for (const Case& c : { Case { "no reply from the helper", false, false, "(no reply from the helper within its " },
             Case { "a change during the read", true, true, "(the clipboard changed during the read)" } }) {
        SCOPED_TRACE(c.name);
        const venkal::test::WarningLog log(QStringLiteral("venkal."), true);
        PasteDesk desk;
        desk.clipboardReadable = c.readable;
        desk.clipboardChangesDuringRead = c.changes;
        const WritePlan plan = desk.plan();
        desk.execute(plan, desk.gate());
        EXPECT_EQ(desk.diagnostics(plan.requestID).typingFallbackReason, NativePasteTypingFallbackReason::clipboardSnapshotUnavailable);
        const QStringList told = venkal::test::WarningLog::lines().filter(QStringLiteral("the clipboard read gave no snapshot"));
        ASSERT_EQ(told.size(), 1) << venkal::test::WarningLog::lines().join(u'\n').toStdString();
        EXPECT_TRUE(told.first().contains(QLatin1String(c.why))) << told.first().toStdString();
    }
}

// The person's own modifier keys: the write waits briefly for them to come up. Still down, or
// down again right before the issue, nothing is pasted or typed and the write is refused
// before its effect (the fallback panel offers the text); up in time, it goes in as ever.
// What the first write would open (the modifier state's connection, the clipboard owner's, the
// paste key's translation) is made once, before any delivery, however often a recording asks.
TEST(NativePasteWrite, TheWritesConnectionsAreMadeReadyOnceBeforeTheFirstDelivery)
{
    PasteDesk desk;
    int modifierLooks = 0;
    desk.heldFlags = [&] { ++modifierLooks; return quint64(0); };
    desk.core->prepareForWrites();
    EXPECT_EQ(desk.pasteboard->preparedForWrites(), 1);
    EXPECT_EQ(modifierLooks, 1);
    desk.core->prepareForWrites();
    EXPECT_EQ(desk.pasteboard->preparedForWrites(), 1);
    EXPECT_EQ(modifierLooks, 1);
}

TEST(NativePasteWrite, ThePersonsHeldModifiersHoldTheWriteAndStillDownRefuseIt)
{
    constexpr quint64 kShift = 0x20000;
    constexpr int kNever = 1'000'000;
    struct Case {
        const char* name;
        const char* bundle;
        // Shift is down for the first `upAfter` looks, and again from look `downAgainAt` on.
        int upAfter;
        int downAgainAt;
        std::optional<NativePasteWriterRejectionPoint> refusedAt;
    };
    const std::vector<Case> cases {
        { "held throughout a paste", "org.example.Editor", kNever, kNever, NativePasteWriterRejectionPoint::effectPreparation },
        { "held throughout a typing", "XTerm", kNever, kNever, NativePasteWriterRejectionPoint::effectPreparation },
        { "released during the wait", "org.example.Editor", 3, kNever, std::nullopt },
        { "pressed again before the chord", "org.example.Editor", 0, 1, NativePasteWriterRejectionPoint::effectPrecondition },
        { "pressed again before the typing", "XTerm", 0, 1, NativePasteWriterRejectionPoint::typingPrecondition },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteDesk desk;
        desk.makeFrontmost(QString::fromLatin1(c.bundle));
        int looks = 0;
        desk.heldFlags = [&] {
            const int look = looks++;
            return look < c.upAfter || look >= c.downAgainAt ? kShift : quint64(0);
        };
        const std::int64_t count = desk.pasteboard->changeCount();
        const WritePlan plan = desk.plan();
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        if (!c.refusedAt) {
            EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
            EXPECT_EQ(desk.readByTarget, plan.resultText);
            continue;
        }
        EXPECT_EQ(receipt.writerResult, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writerRejected));
        EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::notCommitted);
        EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued);
        EXPECT_TRUE(desk.keyboard->events.empty());
        EXPECT_TRUE(desk.keyboard->typed.isEmpty());
        EXPECT_EQ(desk.diagnostics(plan.requestID).rejectionPoint, *c.refusedAt);
        EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me"));
        EXPECT_FALSE(desk.pending(plan.requestID));
        EXPECT_FALSE(desk.transport->state().activeRequestID);
        if (c.refusedAt == NativePasteWriterRejectionPoint::effectPreparation) {
            EXPECT_EQ(desk.pasteboard->changeCount(), count) << "the clipboard was written for a paste that never came";
        }
    }
}

// The chord follows the frontmost application: Ctrl+V, Ctrl+Shift+V for a terminal that
// keeps Ctrl+V for its program, and no chord at all for xterm, whose bindings paste the
// primary selection (a Ctrl+V would reach its shell as a control character): it is typed to,
// and the user's clipboard is never touched.
TEST(NativePasteWrite, TheChordFollowsTheApplicationAndXtermIsTypedTo)
{
    using Event = PasteTestKeyboard::Event;
    struct Case {
        const char* bundle;
        std::vector<Event> chord;
    };
    const std::vector<Case> cases {
        { "org.example.Editor", { { kPasteTestControl, true }, { kPasteTestV, true }, { kPasteTestV, false }, { kPasteTestControl, false } } },
        { "Lxterminal",
            { { kPasteTestControl, true }, { kPasteTestShift, true }, { kPasteTestV, true }, { kPasteTestV, false },
                { kPasteTestShift, false }, { kPasteTestControl, false } } },
        { "XTerm", {} },
        { "debian-uxterm", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        PasteDesk desk;
        desk.makeFrontmost(QString::fromLatin1(c.bundle));
        const std::int64_t count = desk.pasteboard->changeCount();
        const WritePlan plan = desk.plan();
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
        EXPECT_EQ(desk.keyboard->events, c.chord);
        if (!c.chord.empty()) {
            EXPECT_EQ(gate->state().strategy, WriteStrategy::nativePaste);
            EXPECT_EQ(desk.readByTarget, plan.resultText);
            EXPECT_TRUE(desk.keyboard->typed.isEmpty());
            continue;
        }
        EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
        EXPECT_EQ(gate->state().strategy, WriteStrategy::keyboardTyping);
        EXPECT_EQ(desk.keyboard->typed.join(QString()), plan.resultText);
        EXPECT_EQ(desk.diagnostics(plan.requestID).typingFallbackReason, NativePasteTypingFallbackReason::pasteChordUnavailable);
        EXPECT_EQ(desk.pasteboard->changeCount(), count) << "the user's clipboard was touched";
        EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me"));
        EXPECT_FALSE(desk.pending(plan.requestID));
        EXPECT_FALSE(desk.transport->state().activeRequestID);
    }
}

// A terminal that pastes on a chord of its own still gets no text of several lines: pasted, a
// line break runs the line in a shell without bracketed paste (dash) just as a typed one does.
// Nothing is posted, the clipboard is the person's, and the refusal says why.
TEST(NativePasteWrite, ATextOfLinesIsNotPastedIntoATerminal)
{
    PasteDesk desk;
    desk.makeFrontmost(QStringLiteral("Lxterminal"));
    const std::int64_t count = desk.pasteboard->changeCount();
    WritePlan plan = desk.plan();
    plan.resultText = QStringLiteral("cd /tmp\nrm -rf build");
    const auto gate = desk.gate();
    const WriteExecutionReceipt receipt = desk.execute(plan, gate);
    EXPECT_EQ(receipt.writerResult, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::terminalLineBreak));
    EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued);
    EXPECT_TRUE(desk.keyboard->events.empty());
    EXPECT_TRUE(desk.keyboard->typed.isEmpty());
    EXPECT_EQ(desk.pasteboard->changeCount(), count) << "the user's clipboard was touched";
}

// Typing in place of a paste (a terminal that pastes on no chord) takes the paste road's look
// at the field as its first, inside the same 150 ms lease: with each read of the field taking
// 60 ms, as on a loaded desktop, a second first look left the last one past the lease. The
// look right before the keys still reads the field afresh and refuses a field that moved.
TEST(NativePasteWrite, TypingInsteadOfAPasteLooksAtTheFieldOnceMoreOnlyBeforeTheKeys)
{
    struct Case {
        const char* name;
        bool leasedRead;
        bool movedBeforeTheKeys;
        int fieldReads;
    };
    const Case cases[] = {
        { "the paste road read the field", false, false, 2 },
        { "the paste road's look is the lease's own read", true, false, 1 },
        { "the field moved before the keys", false, true, 2 },
    };
    for (const Case& c : cases) {
        PasteDesk desk;
        desk.makeFrontmost(QStringLiteral("XTerm"));
        desk.resolveAdvances = 60 * kPasteTestMs;
        WritePlan plan = desk.plan();
        plan.targetToken.processIdentity.pid = 812;
        if (c.leasedRead)
            plan.capability.capabilityClass = InputCapabilityClass::currentFrontmostPasteReceiver;
        const ExpressionWritebackCommitLease lease = desk.leaseFromNow(plan);
        if (c.leasedRead)
            desk.injector->requestRecords().latestPasteReceiverReads.insert(
                plan.requestID, PasteReceiverRead { desk.target, lease.issuedAtUptimeNanoseconds - 30 * kPasteTestMs, lease.issuedAtUptimeNanoseconds });
        if (c.movedBeforeTheKeys)
            desk.rejectAt[c.fieldReads] = DeliveryTargetRejection::targetChangedBeforeCommit;
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(desk.resolves, c.fieldReads) << c.name;
        EXPECT_EQ(desk.diagnostics(plan.requestID).typingFallbackReason, NativePasteTypingFallbackReason::pasteChordUnavailable) << c.name;
        EXPECT_TRUE(desk.keyboard->events.empty()) << c.name;
        EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me")) << c.name;
        if (c.movedBeforeTheKeys) {
            EXPECT_EQ(receipt.writerResult, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::targetChangedBeforeCommit)) << c.name;
            EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued) << c.name;
            EXPECT_TRUE(desk.keyboard->typed.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted)) << c.name;
        EXPECT_EQ(gate->state().strategy, WriteStrategy::keyboardTyping) << c.name;
        EXPECT_EQ(desk.keyboard->typed.join(QString()), plan.resultText) << c.name;
    }
}

// A field that is gone once the chord went in (a dialog took the focus, the window closed)
// is not confirmed as the one written to, whatever the confirmation policy: the record says
// the target changed, and the coordinator's evidence carries it.
TEST(NativePasteWrite, ATargetGoneAfterTheChordIsReportedAsChanged)
{
    for (const ConfirmationPolicy policy : { ConfirmationPolicy::none, ConfirmationPolicy::qualifiedSoft, ConfirmationPolicy::strongExpectedDelta }) {
        SCOPED_TRACE(int(policy));
        PasteDesk desk;
        const std::function<void()> targetReads = desk.keyboard->onPasteKeyDown;
        desk.keyboard->onPasteKeyDown = [&] {
            targetReads();
            desk.targetStillThere = false;
        };
        const WritePlan plan = desk.plan(policy);
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
        const auto record = desk.core->executionRecord(plan.requestID);
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->sameTarget);
        EXPECT_EQ(record->targetIdentityResult, ConfirmationTargetIdentityResult::mismatched);
        EXPECT_EQ(record->negativeSignals, QSet<ConfirmationNegativeSignal> { ConfirmationNegativeSignal::targetChanged });
        const ConfirmationEvidence evidence = venkal::testing::resultOf(desk.core->confirmation(plan, receipt.writerResult, gate));
        EXPECT_TRUE(evidence.negativeSignals.contains(ConfirmationNegativeSignal::targetChanged));
        EXPECT_FALSE(evidence.sameTargetAtConfirmation);
        venkal::testing::resultOf(desk.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified()));
    }
}

// 70 MiB on the clipboard: the read takes longer than the 150 ms commit lease and can only end
// incomplete. It is waited for only while the lease still has room for the typing's two field
// checks (each as long as the first one took), so the text is typed and the clipboard left
// alone, instead of read to its end and then refused as "target changed before commit".
TEST(NativePasteWrite, AClipboardTooLargeToReadInTheLeaseIsTyped)
{
    PasteDesk desk;
    desk.clipboardOversized = true;
    desk.resolveAdvances = 40 * kPasteTestMs;
    const std::int64_t count = desk.pasteboard->changeCount();
    WritePlan plan = desk.plan();
    desk.leaseFromNow(plan);
    const auto gate = desk.gate();
    const WriteExecutionReceipt receipt = desk.execute(plan, gate);
    EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
    EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
    EXPECT_EQ(gate->state().strategy, WriteStrategy::keyboardTyping);
    EXPECT_EQ(desk.diagnostics(plan.requestID).typingFallbackReason, NativePasteTypingFallbackReason::clipboardSnapshotUnavailable);
    EXPECT_TRUE(desk.keyboard->events.empty());
    EXPECT_EQ(desk.pasteboard->changeCount(), count);
    EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me"));
    EXPECT_FALSE(desk.transport->state().activeRequestID);
    // The read still runs to its time-out on the coordinator's worker: the next test's read
    // must not find it busy.
    EXPECT_TRUE(venkal::testing::waitUntil([] { return !PasteboardSnapshot::readCoordinator().isBusy(); }));
}

// A clipboard read still under way when the delivery comes to the field's last check: the
// delivery waits for it there, before its commit lease, and the write that follows (the lease
// begun after the read) pastes the long text instead of typing it for half a minute. A read
// that has not ended by the wait's bound leaves the write to type, as a clipboard that cannot
// be read in time does.
TEST(NativePasteWrite, AClipboardReadStillUnderWayIsWaitedForAndTheLongTextPasted)
{
    for (const bool endsWhileWaited : { true, false }) {
        SCOPED_TRACE(endsWhileWaited ? "the read ends while it is waited for" : "the read outlasts the wait");
        PasteDesk desk;
        desk.resolveAdvances = 40 * kPasteTestMs;
        const quint64 start = desk.now->load();
        // The read ends 60 ms on, while waited for until 10 s on; or not before 10 s, waited
        // for until 50 ms on.
        desk.clipboardReadEndsAt->store(start + (endsWhileWaited ? 60 : 10'000) * kPasteTestMs);
        const quint64 bound = start + (endsWhileWaited ? 10'000 : 50) * kPasteTestMs;
        WritePlan plan = desk.plan();
        plan.resultText = QString(5000, QLatin1Char('w'));
        ExpressionWritebackRequest request;
        request.sessionID = plan.requestID;
        desk.core->prepareWrite(request, plan.deliveryDeadline);
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return desk.clipboardReads->load() == 1; }));
        {
            // The delivery's clock runs while the wait does, a millisecond a tick.
            QTimer ticking;
            ticking.setInterval(1);
            ticking.setTimerType(Qt::PreciseTimer);
            QObject::connect(&ticking, &QTimer::timeout, [clock = desk.now, change = desk.clockChange] {
                *clock += kPasteTestMs;
                change->tell();
            });
            ticking.start();
            venkal::testing::resultOf(desk.core->awaitPreparedWrite(plan.requestID, bound));
        }
        EXPECT_EQ(desk.now->load() >= desk.clipboardReadEndsAt->load(), endsWhileWaited);

        desk.leaseFromNow(plan);
        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
        if (endsWhileWaited) {
            EXPECT_EQ(gate->state().strategy, WriteStrategy::nativePaste);
            EXPECT_EQ(desk.readByTarget, plan.resultText);
            EXPECT_TRUE(desk.keyboard->typed.isEmpty());
            venkal::testing::resultOf(desk.core->awaitSettlementFloor(plan));
            venkal::testing::resultOf(desk.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified()));
        } else {
            EXPECT_EQ(gate->state().strategy, WriteStrategy::keyboardTyping);
            EXPECT_EQ(desk.diagnostics(plan.requestID).typingFallbackReason, NativePasteTypingFallbackReason::clipboardSnapshotUnavailable);
            EXPECT_TRUE(desk.readByTarget.isEmpty());
        }
        EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me"));
        EXPECT_EQ(desk.clipboardReads->load(), 1) << "the read begun with the delivery is the write's own";
        desk.clipboardReadEndsAt->store(0);
        desk.clockChange->tell();
        EXPECT_TRUE(venkal::testing::waitUntil([] { return !PasteboardSnapshot::readCoordinator().isBusy(); }));
    }
}

// A busy desktop: each look at the field takes 100 ms and the clipboard read more than 60 ms,
// the lease 150 ms from the receiver read it was issued on. One after the other, the read and
// the look before the chord did not fit in the lease, and a long text was typed (a 108,000
// character snippet for minutes) instead of pasted. The look is made while the read runs: a
// read that ends while the look is still fresh is pasted with that look as the chord's check,
// and one that outlasts it leaves the text typed with the same look right before the keys (no
// second look the lease has no room for). A read that returned on its worker while a longer
// look ran past the wait's bound is still taken (its reply was only waiting for this thread).
// Once not even one look fits in the lease, nothing is written: the lease is no longer valid.
TEST(NativePasteWrite, OnABusyDesktopTheLookBeforeTheChordRunsBesideTheClipboardRead)
{
    struct Case {
        const char* name;
        // When the clipboard read ends, from the writer's start.
        qint64 readEndsMilliseconds;
        // How long before the writer's start the lease was issued.
        qint64 leaseAgeMilliseconds;
        qint64 lookMilliseconds;
        std::optional<WriteStrategy> strategy;
    };
    const Case cases[] = {
        { "the read ends during the look", 80, 0, 100, WriteStrategy::nativePaste },
        { "the read outlasts the look", 10'000, 0, 100, WriteStrategy::keyboardTyping },
        { "the read returned during a look past the wait's bound", 80, 0, 140, WriteStrategy::nativePaste },
        { "no look fits in what is left of the lease", 80, 60, 100, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteDesk desk;
        desk.resolveAdvances = quint64(c.lookMilliseconds) * kPasteTestMs;
        desk.lookOutlastsADueRead = true;
        const quint64 start = desk.now->load();
        desk.clipboardReadEndsAt->store(start + quint64(c.readEndsMilliseconds) * kPasteTestMs);
        WritePlan plan = desk.plan();
        plan.resultText = QString(5000, QLatin1Char('w'));
        plan.capability.capabilityClass = InputCapabilityClass::currentFrontmostPasteReceiver;
        plan.targetToken.processIdentity.pid = 812;
        ExpressionWritebackCommitLease lease = desk.leaseFromNow(plan);
        lease.issuedAtUptimeNanoseconds -= quint64(c.leaseAgeMilliseconds) * kPasteTestMs;
        lease.expiresAtUptimeNanoseconds -= quint64(c.leaseAgeMilliseconds) * kPasteTestMs;
        plan.commitLease = lease;
        desk.leaseExpiry = lease.expiresAtUptimeNanoseconds;
        // The receiver read the lease was issued on took as long as a look does now.
        desk.injector->requestRecords().latestPasteReceiverReads.insert(plan.requestID,
            PasteReceiverRead { desk.target, lease.issuedAtUptimeNanoseconds - 100 * kPasteTestMs, lease.issuedAtUptimeNanoseconds });
        ExpressionWritebackRequest request;
        request.sessionID = plan.requestID;
        desk.core->prepareWrite(request, plan.deliveryDeadline);
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return desk.clipboardReads->load() == 1; }));

        const auto gate = desk.gate();
        const WriteExecutionReceipt receipt = desk.execute(plan, gate);
        EXPECT_EQ(desk.resolves, 1) << "one look at the field after the lease's own read";
        if (c.strategy) {
            EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::accepted));
            EXPECT_EQ(gate->state().strategy, *c.strategy);
            EXPECT_LT(gate->issuedAtUptimeNanoseconds().value_or(lease.expiresAtUptimeNanoseconds), lease.expiresAtUptimeNanoseconds)
                << "issued inside the lease";
        } else {
            EXPECT_EQ(receipt.writerResult, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::targetChangedBeforeCommit));
            EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued);
            EXPECT_TRUE(desk.keyboard->events.empty());
        }
        if (c.strategy == WriteStrategy::nativePaste) {
            EXPECT_EQ(desk.readByTarget, plan.resultText);
            EXPECT_TRUE(desk.keyboard->typed.isEmpty());
            venkal::testing::resultOf(desk.core->awaitSettlementFloor(plan));
            venkal::testing::resultOf(desk.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified()));
        } else {
            EXPECT_TRUE(desk.readByTarget.isEmpty());
            EXPECT_EQ(desk.keyboard->typed.join(QString()), c.strategy ? plan.resultText : QString());
        }
        EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me"));
        EXPECT_EQ(desk.clipboardReads->load(), 1) << "the read begun with the delivery is the write's own";
        desk.clipboardReadEndsAt->store(0);
        desk.clockChange->tell();
        EXPECT_TRUE(venkal::testing::waitUntil([] { return !PasteboardSnapshot::readCoordinator().isBusy(); }));
    }
}

// Once a chord key went down the target may already be reading the promise: a refusal after
// that (the press ran past the writer phase) keeps the promise for the settlement's floor
// instead of giving the user's clipboard back under the target's paste.
TEST(NativePasteWrite, ALateRefusalAfterTheChordKeepsThePromiseUntilTheSettlement)
{
    PasteDesk desk;
    desk.pauseAdvances = 400 * kPasteTestMs;
    const WritePlan plan = desk.plan();
    const auto gate = desk.gate();
    const WriteExecutionReceipt receipt = desk.execute(plan, gate);
    EXPECT_EQ(receipt.writerResult, WriterResult::rejectedBeforeEffect(DeliveryTargetRejection::writebackDeadlineExceeded));
    EXPECT_EQ(receipt.effectCommitState, WriteEffectCommitState::committed);
    EXPECT_EQ(desk.diagnostics(plan.requestID).rejectionPoint, NativePasteWriterRejectionPoint::effectPrecondition);
    ASSERT_TRUE(desk.pending(plan.requestID));
    EXPECT_EQ(desk.transport->state().activeRequestID, plan.requestID);
    EXPECT_EQ(desk.clipboardText(), plan.resultText.toUtf8());
    EXPECT_EQ(venkal::testing::resultOf(desk.core->finalizeSettlement(plan, DeliveryOutcome::outcomeUnknown())),
        DeliveryClipboardDisposition::temporaryRestored);
    EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me"));
    EXPECT_FALSE(desk.transport->state().activeRequestID);
}

// The floor from the chord's last event: at least 400 ms, 200 ms quiet after the first read,
// 1.2 s without any, never past 2 s; polls every 15 ms.
TEST(NativePasteWrite, TheSettlementFloorWaitsForTheReceiversRead)
{
    struct Case {
        const char* name;
        bool receiptsAvailable;
        std::optional<quint64> readAtMs;
        quint64 endsFromMs;
        PasteReceiptState state;
    };
    const std::vector<Case> cases {
        { "read early", true, 50, 400, PasteReceiptState::received },
        { "read late", true, 380, 580, PasteReceiptState::received },
        { "never read", true, std::nullopt, 1200, PasteReceiptState::notObserved },
        { "read just before the cap", true, 1900, 2000, PasteReceiptState::received },
        { "receipts mean nothing", false, 50, 400, PasteReceiptState::unavailable },
    };
    for (const Case& c : cases) {
        PasteDesk desk;
        const WritePlan plan = desk.plan();
        PasteboardSnapshot users;
        users.representationsAreComplete = true;
        users.captureStartChangeCount = users.captureEndChangeCount = desk.pasteboard->changeCount();
        const PasteboardPromisePublication publication = PasteboardPromiseTransport::publish(plan.resultText, *desk.pasteboard, users);
        ASSERT_TRUE(publication.ownership) << c.name;
        auto pending = std::make_shared<PendingExpressionNativePasteSettlement>();
        pending->ownership = *publication.ownership;
        pending->receiptsAvailable = c.receiptsAvailable;
        pending->postCompletedAtUptimeNanoseconds = desk.now->load();
        if (c.readAtMs)
            pending->ownership.provider->receiptUptimes.append(desk.now->load() + *c.readAtMs * kPasteTestMs);
        desk.injector->requestRecords().pendingExpressionNativePasteSettlements.insert(plan.requestID, pending);
        const quint64 start = desk.now->load();
        venkal::testing::resultOf(desk.core->awaitSettlementFloor(plan));
        const quint64 waited = (desk.now->load() - start) / kPasteTestMs;
        EXPECT_GE(waited, c.endsFromMs) << c.name;
        EXPECT_LT(waited, c.endsFromMs + 15) << c.name;
        EXPECT_EQ(desk.injector->pasteReceiptState(plan.requestID), c.state) << c.name;
        EXPECT_EQ(desk.diagnostics(plan.requestID).pasteReceiptLatencyMilliseconds, c.readAtMs ? std::optional<qint64>(*c.readAtMs) : std::nullopt)
            << c.name;
    }
}

TEST(NativePasteWrite, FinalizingGivesBackOrKeepsTheClipboardAsTheOutcomeAsks)
{
    struct Case {
        const char* name;
        DeliveryOutcome outcome;
        bool userCopiesAfter;
        DeliveryClipboardDisposition disposition;
        QByteArray clipboard;
    };
    const std::vector<Case> cases {
        { "written", DeliveryOutcome::writeUnverified(), false, DeliveryClipboardDisposition::temporaryRestored, "keep-me" },
        { "to be pasted by hand", DeliveryOutcome::manualCopyReady(std::nullopt), false, DeliveryClipboardDisposition::unknown,
            "Hello 🙂" },
        { "the user copied since", DeliveryOutcome::writeUnverified(), true, DeliveryClipboardDisposition::ownershipLost, "newer" },
    };
    for (const Case& c : cases) {
        PasteDesk desk;
        const WritePlan plan = desk.plan();
        desk.execute(plan, desk.gate());
        ASSERT_TRUE(desk.pending(plan.requestID)) << c.name;
        if (c.userCopiesAfter)
            desk.pasteboard->copyAsOtherApplication({ { QStringLiteral("text/plain"), QByteArrayLiteral("newer") } });
        EXPECT_EQ(venkal::testing::resultOf(desk.core->finalizeSettlement(plan, c.outcome)), c.disposition) << c.name;
        EXPECT_EQ(desk.clipboardText(), c.clipboard) << c.name;
        EXPECT_FALSE(desk.transport->state().activeRequestID) << c.name;
    }
    // Nothing pending: a paste plan cannot tell, another road has no clipboard to speak of.
    PasteDesk idle;
    WritePlan plan = idle.plan();
    EXPECT_EQ(venkal::testing::resultOf(idle.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified())),
        DeliveryClipboardDisposition::unknown);
    plan.strategy = WriteStrategy::axSelectedText;
    EXPECT_EQ(venkal::testing::resultOf(idle.core->finalizeSettlement(plan, DeliveryOutcome::writeUnverified())),
        DeliveryClipboardDisposition::notApplicable);
}

// A road that forgets to finalize must not hold the clipboard and every later paste or copy.
TEST(NativePasteWrite, AnUnfinalizedSettlementEndsFiveSecondsAfterItsChord)
{
    PasteDesk desk;
    const WritePlan plan = desk.plan();
    desk.execute(plan, desk.gate());
    ASSERT_TRUE(desk.pending(plan.requestID));
    *desk.now += 4'900 * kPasteTestMs;
    QTest::qWait(20);
    EXPECT_TRUE(desk.pending(plan.requestID));
    *desk.now += 200 * kPasteTestMs;
    ASSERT_TRUE(
        venkal::testing::waitUntil([&] { return !desk.pending(plan.requestID); }, "the orphaned settlement's end"));
    EXPECT_EQ(desk.clipboardText(), QByteArrayLiteral("keep-me"));
    EXPECT_FALSE(desk.transport->state().activeRequestID);
}

// At quit no promise of ours may be left for a clipboard manager to keep.
TEST(NativePasteWrite, QuittingWithdrawsEveryPromiseStillOut)
{
    PasteDesk pending;
    const WritePlan plan = pending.plan();
    pending.execute(plan, pending.gate());
    EXPECT_EQ(pending.core->withdrawPendingSettlements(), 1);
    EXPECT_EQ(pending.clipboardText(), QByteArrayLiteral("keep-me"));
    EXPECT_FALSE(pending.transport->state().activeRequestID);

    PasteDesk kept;
    kept.execute(plan, kept.gate());
    venkal::testing::resultOf(kept.core->finalizeSettlement(plan, DeliveryOutcome::manualCopyReady(std::nullopt)));
    EXPECT_EQ(kept.clipboardText(), plan.resultText.toUtf8());
    EXPECT_EQ(kept.core->withdrawPendingSettlements(), 1);
    EXPECT_TRUE(kept.clipboardText().isEmpty());
}

// The passive witness's fence over raw X events: own events are the ones our keyboard
// registered; modifiers never count; anything else spoils the pair for good.
// With an unrevoked authorization the writer makes the paste's witness before the chord: its
// lease is registered on the field then. Without a readable field there is none, and the paste
// goes exactly as without an authorization.
TEST(NativePasteWrite, AnAuthorizedPasteMakesItsWitnessBeforeTheChordOrGoesOnWithoutOne)
{
    const std::vector<PasteTestKeyboard::Event> chord { { kPasteTestControl, true }, { kPasteTestV, true }, { kPasteTestV, false },
        { kPasteTestControl, false } };
    {
        PasteDesk desk;
        WritePlan plan = desk.plan(ConfirmationPolicy::strongExpectedDelta);
        plan.correctionObservationAuthorizedAtWriteStart = true;
        desk.makeFieldReadable(plan, QStringLiteral("Note:  (draft)"), 6);
        int registrationsAtChord = -1;
        const std::function<void()> targetReads = desk.keyboard->onPasteKeyDown;
        desk.keyboard->onPasteKeyDown = [&] {
            registrationsAtChord = int(desk.observers->added.size());
            targetReads();
        };
        auto token = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(plan.requestID, 1);
        const WriteExecutionReceipt receipt = desk.execute(plan, desk.gate(), token);
        EXPECT_EQ(desk.observers->observersMade, 1);
        EXPECT_GE(registrationsAtChord, 3) << "the field was registered for before the chord";
        // No input tap on this desk: the witness made could not bind its fence and was ended.
        EXPECT_EQ(receipt.observerActivation, WriteObserverActivationState::unavailable(WriteObserverLossReason::inputFenceBindingFailed));
        EXPECT_FALSE(desk.injector->requestRecords().passivePasteWitnesses.contains(plan.requestID));
        EXPECT_TRUE(desk.observers->active().empty());
        EXPECT_EQ(desk.keyboard->events, chord);
    }
    struct Case {
        const char* name;
        bool readable;
        bool revoked;
    };
    for (const Case c : { Case { "no readable field", false, false }, Case { "a revoked authorization", true, true } }) {
        PasteDesk desk;
        WritePlan plan = desk.plan(ConfirmationPolicy::strongExpectedDelta);
        plan.correctionObservationAuthorizedAtWriteStart = true;
        if (c.readable)
            desk.makeFieldReadable(plan, QStringLiteral("Note:  (draft)"), 6);
        auto token = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(plan.requestID, 1);
        if (c.revoked)
            token->revoke();
        const WriteExecutionReceipt receipt = desk.execute(plan, desk.gate(), token);
        EXPECT_EQ(receipt.observerActivation, WriteObserverActivationState::unavailable(WriteObserverLossReason::preparationUnavailable))
            << c.name;
        EXPECT_EQ(receipt.writerResult, WriterResult::of(WriterResult::Kind::effectAcceptedUnconfirmed)) << c.name;
        EXPECT_EQ(desk.keyboard->events, chord) << c.name;
        EXPECT_EQ(desk.observers->observersMade, 0) << c.name;
    }
}

TEST(PassivePasteInputTap, OnlyOurOwnPasteKeyPairKeepsTheFenceWhole)
{
    using Kind = PassivePasteInputTap::EventKind;
    using Event = PassivePasteInputTap::Event;
    const Event ownDown { Kind::keyDown, kPasteTestV, true, false };
    const Event ownUp { Kind::keyUp, kPasteTestV, true, false };
    struct Case {
        const char* name;
        std::vector<Event> events;
        bool permits;
    };
    const std::vector<Case> cases {
        { "our chord alone", { ownDown, ownUp }, true },
        { "our Control and the user's Shift around it",
            { { Kind::keyDown, kPasteTestControl, true, true }, ownDown, ownUp, { Kind::keyUp, 50, false, true } }, true },
        { "a user key between down and up", { ownDown, { Kind::keyDown, 38, false, false }, ownUp }, false },
        { "a click after the chord", { ownDown, ownUp, { Kind::buttonDown, 1, false, false } }, false },
        { "the same key from another client", { { Kind::keyDown, kPasteTestV, false, false }, ownUp }, false },
        { "up before down", { ownUp, ownDown }, false },
        { "only half the chord", { ownDown }, false },
    };
    for (const Case& c : cases) {
        PassivePasteInputTap tap(WritebackEffectKey { QUuid::createUuid(), 1 }, 42, kPasteTestV);
        for (const Event& event : c.events)
            tap.record(event);
        EXPECT_EQ(tap.permitsConfirmation(), c.permits) << c.name;
    }
    // A lost stream may have hidden input: never a confirmation after it.
    PassivePasteInputTap lost(WritebackEffectKey { QUuid::createUuid(), 1 }, 42, kPasteTestV);
    lost.record(ownDown);
    lost.record(ownUp);
    lost.streamLost();
    EXPECT_FALSE(lost.permitsConfirmation());
    PassivePasteInputTap ended(WritebackEffectKey { QUuid::createUuid(), 1 }, 42, kPasteTestV);
    ended.record(ownDown);
    ended.record(ownUp);
    ended.invalidate();
    EXPECT_FALSE(ended.permitsConfirmation());
}

} // namespace
