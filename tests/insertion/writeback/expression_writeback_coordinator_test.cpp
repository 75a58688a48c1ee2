#include "scripted_writeback_roles.h"

#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QLoggingCategory>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace venkal;

namespace {

const WritebackProcessIdentity coordinatorProcess { 4100, 1'700'000'000'000, QStringLiteral("org.example.Editor") };
const WritebackWindowToken coordinatorWindow { QStringLiteral("ax:w1") };

TargetEvidence coordinatorField()
{
    TargetEvidence evidence;
    evidence.processIdentity = coordinatorProcess;
    evidence.windowToken = coordinatorWindow;
    evidence.surfaceToken = { QStringLiteral("ax:s1") };
    evidence.surfaceKind = TargetSurfaceKind::textArea;
    evidence.editableState = EditableState::confirmed;
    evidence.expectedDeltaCapability = ExpectedDeltaCapability::boundedRange;
    evidence.acceptedWriteChannels = { WriteChannel::axSelectedText, WriteChannel::axValue, WriteChannel::nativePaste };
    evidence.protectionAssessment = ProtectionAssessment::ordinary;
    return evidence;
}

FocusObservation coordinatorObservation(std::optional<TargetEvidence> evidence = coordinatorField())
{
    FocusObservation observation;
    observation.processIdentity = coordinatorProcess;
    observation.windowToken = coordinatorWindow;
    observation.axFocusCandidate = evidence;
    return observation;
}

CapabilityDescriptor coordinatorStrongAX(WriteStrategy strategy = WriteStrategy::axValue)
{
    return { InputCapabilityClass::strongAXText, strategy, ConfirmationPolicy::strongExpectedDelta,
        { CommitEvidenceRequirement::sameProcess }, {} };
}

// Every role scripted, every clock settable; a healthy default that inserts strongly.
struct CoordinatorRig {
    std::shared_ptr<scripted::Clock> clock = std::make_shared<scripted::Clock>();
    std::shared_ptr<scripted::FocusObserver> focus = std::make_shared<scripted::FocusObserver>(clock);
    std::shared_ptr<scripted::Classifier> classifier = std::make_shared<scripted::Classifier>();
    std::shared_ptr<scripted::Writer> writer = std::make_shared<scripted::Writer>(clock);
    std::shared_ptr<scripted::ConfirmationObserver> confirmation = std::make_shared<scripted::ConfirmationObserver>(clock);
    std::shared_ptr<scripted::Settlement> settlement = std::make_shared<scripted::Settlement>();
    std::shared_ptr<scripted::Ledger> ledger = std::make_shared<scripted::Ledger>();
    std::shared_ptr<scripted::AuthorizationRegistry> registry = std::make_shared<scripted::AuthorizationRegistry>();
    std::shared_ptr<scripted::ObservationStarter> starter = std::make_shared<scripted::ObservationStarter>();
    std::map<quint64, ExpressionWritebackLifecycleStatus> lifecycle;
    bool emergencyStop = false;
    int emergencyReads = 0;
    std::vector<std::pair<WritebackEffectKey, WriteStrategy>> performed;
    std::shared_ptr<ExpressionWritebackCoordinator> coordinator;

    explicit CoordinatorRig(std::shared_ptr<WritebackEffectLedger> effectLedger = nullptr)
    {
        focus->observations = { coordinatorObservation() };
        classifier->capability = coordinatorStrongAX();
        ExpressionWritebackCoordinatorDependencies deps;
        deps.clock = clock;
        deps.lifecycle = std::make_shared<ClosureExpressionWritebackLifecycleValidator>([this](const WritebackEffectKey& key) {
            const auto found = lifecycle.find(key.generation);
            return found == lifecycle.end() ? ExpressionWritebackLifecycleStatus::active : found->second;
        });
        deps.focusObserver = focus;
        deps.classifier = classifier;
        deps.writer = writer;
        deps.confirmationObserver = confirmation;
        deps.settlementFinalizer = settlement;
        deps.effectLedger = effectLedger ? std::move(effectLedger) : ledger;
        deps.emergencyStopIsActive = [this] {
            ++emergencyReads;
            return emergencyStop;
        };
        deps.effectPerformed = [this](const WritebackEffectKey& key, WriteStrategy strategy) { performed.emplace_back(key, strategy); };
        deps.correctionObservationAuthorizationRegistry = registry;
        deps.correctionObservationStarter = starter;
        coordinator = ExpressionWritebackCoordinator::create(deps);
    }

    ExpressionWritebackRequest request(quint64 generation = 1) const
    {
        ExpressionWritebackRequest request;
        request.sessionID = QUuid::fromString(QStringLiteral("{9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d}"));
        request.lifecycleGeneration = generation;
        request.resultText = QStringLiteral("Hello there.");
        request.invocationContext = ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone;
        request.deliveryDeadline = ExpressionWritebackDeadline::startingAt(clock->uptime);
        return request;
    }

    DeliveryReceipt deliver(const ExpressionWritebackRequest& request)
    {
        return venkal::testing::resultOf(coordinator->deliver(request));
    }

    std::optional<InMemoryWritebackEffectLedger::State> recorded(const ExpressionWritebackRequest& request) const
    {
        const auto found = ledger->store.records().constFind(request.effectKey());
        if (found == ledger->store.records().constEnd())
            return std::nullopt;
        return *found;
    }
};

// The receipt carries the combination its outcome requires.
void expectReceiptShape(const DeliveryReceipt& receipt, const char* name)
{
    using K = DeliveryOutcome::Kind;
    struct Shape {
        DeliveryWriteState write;
        std::optional<int> count;
        DeliveryConfirmation confirmation;
        DeliveryStableReason::Kind stable;
    };
    static const std::map<K, Shape> shapes {
        { K::insertedStrong, { DeliveryWriteState::confirmed, 1, DeliveryConfirmation::strong, DeliveryStableReason::Kind::confirmedStrong } },
        { K::insertedSoft, { DeliveryWriteState::confirmed, 1, DeliveryConfirmation::qualified, DeliveryStableReason::Kind::confirmedQualified } },
        { K::writeUnverified, { DeliveryWriteState::issued, 1, DeliveryConfirmation::unverified, DeliveryStableReason::Kind::writeUnconfirmed } },
        { K::outcomeUnknown, { DeliveryWriteState::unknown, std::nullopt, DeliveryConfirmation::none, DeliveryStableReason::Kind::durableOutcomeUnknown } },
        { K::manualCopyReady, { DeliveryWriteState::notIssued, 0, DeliveryConfirmation::none, DeliveryStableReason::Kind::targetRejected } },
        { K::canceledIgnored, { DeliveryWriteState::notIssued, 0, DeliveryConfirmation::none, DeliveryStableReason::Kind::canceled } },
    };
    const Shape& shape = shapes.at(receipt.outcome.kind);
    EXPECT_EQ(receipt.writeState, shape.write) << name;
    EXPECT_EQ(receipt.writeCount, shape.count) << name;
    EXPECT_EQ(receipt.confirmation, shape.confirmation) << name;
    EXPECT_EQ(receipt.stableReason.kind, shape.stable) << name;
    if (receipt.outcome.kind == K::manualCopyReady) {
        EXPECT_EQ(receipt.stableReason.rejection, receipt.outcome.reason) << name;
        EXPECT_EQ(receipt.clipboardDisposition, DeliveryClipboardDisposition::unchanged) << name;
    }
    if (receipt.outcome.kind == K::canceledIgnored) {
        EXPECT_EQ(receipt.clipboardDisposition, DeliveryClipboardDisposition::unchanged) << name;
    }
    EXPECT_EQ(receipt.destinationAppIdentifier.has_value(), receipt.outcome.isInserted()) << name;
}

} // namespace

TEST(ExpressionWritebackCoordinatorTest, EveryRowOfTheFailureTableGivesItsReceiptRecordAndDiagnostics)
{
    using R = DeliveryTargetRejection;
    using T = DeliveryTransportState;
    struct Row {
        const char* name;
        std::function<void(CoordinatorRig&, ExpressionWritebackRequest&)> setup;
        DeliveryOutcome outcome;
        T transport;
        // The ledger's record afterwards; absent: none.
        std::optional<InMemoryWritebackEffectLedger::State> record;
        const char* stage;
        const char* reason;
        int effects;
    };
    const auto terminal = [](DeliveryOutcome o) { return std::optional(InMemoryWritebackEffectLedger::State { true, o }); };
    const auto started = std::optional(InMemoryWritebackEffectLedger::State { false, {} });
    const auto manual = [](R r) { return DeliveryOutcome::manualCopyReady(r); };
    const std::vector<Row> rows {
        { "inserted strongly", {}, DeliveryOutcome::insertedStrong(), T::effectProvenConsumed,
            terminal(DeliveryOutcome::insertedStrong()), "confirmation", "confirmed_strong", 1 },
        { "ledger unreadable at look-up", [](auto& rig, auto&) { rig.ledger->lookupFails = true; },
            manual(R::effectLedgerUnavailable), T::rejectedBeforeEffect, terminal(manual(R::effectLedgerUnavailable)),
            "focus_resolution", "effect_ledger_unavailable", 0 },
        { "ledger unreadable at begin", [](auto& rig, auto&) { rig.ledger->beginFails = true; },
            manual(R::effectLedgerUnavailable), T::rejectedBeforeEffect, terminal(manual(R::effectLedgerUnavailable)),
            "focus_resolution", "effect_ledger_unavailable", 0 },
        { "ledger holds a started effect",
            [](auto& rig, auto& request) { rig.ledger->store.beginEffect(request.effectKey()); },
            DeliveryOutcome::outcomeUnknown(), T::effectCommitProvenanceUnknown, terminal(DeliveryOutcome::outcomeUnknown()),
            "durable_effect_ledger", "effect_started_without_terminal", 0 },
        { "ledger replays an insertion",
            [](auto& rig, auto& request) { rig.ledger->store.markTerminal(DeliveryOutcome::insertedStrong(), request.effectKey()); },
            DeliveryOutcome::outcomeUnknown(), T::effectCommitProvenanceUnknown, terminal(DeliveryOutcome::insertedStrong()),
            "durable_effect_ledger", "replay_without_runtime_provenance", 0 },
        { "ledger replays a manual copy",
            [](auto& rig, auto& request) { rig.ledger->store.markTerminal(DeliveryOutcome::manualCopyReady(R::protectedInput), request.effectKey()); },
            manual(R::protectedInput), T::rejectedBeforeEffect, terminal(manual(R::protectedInput)), "focus_resolution",
            "protected_input", 0 },
        { "lifecycle no longer active after admission to the table",
            [](auto& rig, auto&) { rig.focus->onObserve = [&rig] { rig.lifecycle[1] = ExpressionWritebackLifecycleStatus::superseded; }; },
            DeliveryOutcome::canceledIgnored(), T::notStarted, terminal(DeliveryOutcome::canceledIgnored()), "lifecycle",
            "inactive_or_superseded", 0 },
        { "preflight rejection", [](auto&, auto& request) { request.preflightRejection = R::keyboardLayoutUnavailable; },
            manual(R::keyboardLayoutUnavailable), T::rejectedBeforeEffect, terminal(manual(R::keyboardLayoutUnavailable)),
            "shortcut_resolution", "keyboard_layout_unavailable", 0 },
        { "acquisition deadline already passed",
            [](auto& rig, auto& request) { request.deliveryDeadline = ExpressionWritebackDeadline::startingAt(rig.clock->uptime - 250'000'000); },
            manual(R::writebackDeadlineExceeded), T::rejectedBeforeEffect, terminal(manual(R::writebackDeadlineExceeded)),
            "deadline", "writeback_deadline_exceeded", 0 },
        { "issue deadline passes during stabilization",
            [](auto& rig, auto&) { rig.focus->observationMilliseconds = 200; rig.focus->onObserve = [&rig] { rig.clock->advance(150); }; },
            manual(R::writebackDeadlineExceeded), T::rejectedBeforeEffect, terminal(manual(R::writebackDeadlineExceeded)),
            "deadline", "writeback_deadline_exceeded", 0 },
        { "protected input ends stabilization",
            [](auto& rig, auto&) {
                TargetEvidence e = coordinatorField();
                e.protectionAssessment = ProtectionAssessment::password;
                rig.focus->observations = { coordinatorObservation(e) };
            },
            manual(R::protectedInput), T::rejectedBeforeEffect, terminal(manual(R::protectedInput)), "focus_resolution",
            "protected_input", 0 },
        { "no observation arrives", [](auto& rig, auto&) { rig.focus->observations.clear(); },
            manual(R::focusObservationTimedOut), T::rejectedBeforeEffect, terminal(manual(R::focusObservationTimedOut)),
            "focus_resolution", "focus_observation_timed_out", 0 },
        { "destination intent required but missing", [](auto&, auto& request) { request.requiresDestinationIntent = true; },
            manual(R::targetChangedBeforeCommit), T::rejectedBeforeEffect, terminal(manual(R::targetChangedBeforeCommit)),
            "commit_validation", "target_changed_before_commit", 0 },
        { "capability ineligible", [](auto& rig, auto&) { rig.classifier->capability = {}; },
            manual(R::capabilityUnqualified), T::rejectedBeforeEffect, terminal(manual(R::capabilityUnqualified)),
            "capability_classification", "capability_unqualified", 0 },
        { "commit validation rejects",
            [](auto& rig, auto&) { rig.focus->validations = { CommitValidation::rejectedWith(R::targetChangedBeforeCommit) }; },
            manual(R::targetChangedBeforeCommit), T::rejectedBeforeEffect, terminal(manual(R::targetChangedBeforeCommit)),
            "commit_validation", "target_changed_before_commit", 0 },
        { "commit validation finds the lifecycle gone",
            [](auto& rig, auto&) { rig.focus->validations = { CommitValidation::inactive() }; },
            DeliveryOutcome::canceledIgnored(), T::notStarted, terminal(DeliveryOutcome::canceledIgnored()), "lifecycle",
            "inactive_or_superseded", 0 },
        { "emergency stop before the write", [](auto& rig, auto&) { rig.emergencyStop = true; },
            manual(R::emergencyStopActive), T::rejectedBeforeEffect, terminal(manual(R::emergencyStopActive)), "focus_resolution",
            "emergency_stop_active", 0 },
        { "lease expired before the effect",
            [](auto& rig, auto& request) {
                request.correctionObservationAuthorizedAtWriteStart = true;
                rig.registry->onClaim = [&rig] { rig.clock->advance(160); };
            },
            manual(R::targetChangedBeforeCommit), T::rejectedBeforeEffect, terminal(manual(R::targetChangedBeforeCommit)),
            "commit_validation", "target_changed_before_commit", 0 },
        { "writer refuses without effect",
            [](auto& rig, auto&) { rig.writer->scripts = { { WriteEffectCommitState::notCommitted, WriterResult::of(WriterResult::Kind::rejected) } }; },
            manual(R::writerRejected), T::rejectedBeforeEffect, terminal(manual(R::writerRejected)), "writer", "writer_rejected", 0 },
        { "writer refuses before effect with its reason",
            [](auto& rig, auto&) {
                rig.writer->scripts = { { WriteEffectCommitState::notCommitted,
                    WriterResult::rejectedBeforeEffect(R::keyboardLayoutUnavailable) } };
            },
            manual(R::keyboardLayoutUnavailable), T::rejectedBeforeEffect, terminal(manual(R::keyboardLayoutUnavailable)),
            "shortcut_resolution", "keyboard_layout_unavailable", 0 },
        { "emergency stop after the effect was begun",
            [](auto& rig, auto&) { rig.writer->scripts = { { .beforeIssue = [&rig] { rig.emergencyStop = true; } } }; },
            manual(R::emergencyStopActive), T::rejectedBeforeEffect, terminal(manual(R::emergencyStopActive)), "focus_resolution",
            "emergency_stop_active", 0 },
        { "writer cannot tell",
            [](auto& rig, auto&) { rig.writer->scripts = { { WriteEffectCommitState::committed, WriterResult::of(WriterResult::Kind::unknown) } }; },
            DeliveryOutcome::outcomeUnknown(), T::effectCommitted, terminal(DeliveryOutcome::outcomeUnknown()),
            "external_effect_transaction", "admission_terminal_unknown", 1 },
        { "commit provenance unknown",
            [](auto& rig, auto&) { rig.writer->scripts = { { WriteEffectCommitState::provenanceUnknown } }; },
            DeliveryOutcome::outcomeUnknown(), T::effectCommitProvenanceUnknown, terminal(DeliveryOutcome::outcomeUnknown()),
            "external_effect_transaction", "admission_terminal_unknown", 1 },
        { "writer reports a refusal after the gate issued",
            [](auto& rig, auto&) {
                rig.writer->scripts = { { .effect = WriteEffectCommitState::committed,
                    .result = WriterResult::of(WriterResult::Kind::rejected),
                    .reportedCommitState = WriteEffectCommitState::notCommitted } };
            },
            DeliveryOutcome::writeUnverified(), T::effectCommitted, terminal(DeliveryOutcome::writeUnverified()), "confirmation",
            "write_unconfirmed", 1 },
        { "writer claims a commitment the gate never saw",
            [](auto& rig, auto&) {
                rig.writer->scripts = { { .effect = WriteEffectCommitState::notCommitted,
                    .result = WriterResult::of(WriterResult::Kind::accepted),
                    .reportedCommitState = WriteEffectCommitState::committed } };
            },
            DeliveryOutcome::outcomeUnknown(), T::effectCommitProvenanceUnknown, terminal(DeliveryOutcome::outcomeUnknown()),
            "external_effect_transaction", "admission_terminal_unknown", 0 },
        { "canceled after a committed effect",
            [](auto& rig, auto& request) { rig.writer->scripts = { { .afterWrite = [&rig, request] { rig.coordinator->cancel(request.sessionID, 1); } } }; },
            DeliveryOutcome::writeUnverified(), T::effectCommitted, terminal(DeliveryOutcome::writeUnverified()), "confirmation",
            "write_unconfirmed", 1 },
        { "confirmation too late", [](auto& rig, auto&) { rig.confirmation->evidenceAfterMilliseconds = 261; },
            DeliveryOutcome::writeUnverified(), T::effectCommitted, terminal(DeliveryOutcome::writeUnverified()), "confirmation",
            "write_unconfirmed", 1 },
        { "terminal outcome cannot be recorded", [](auto& rig, auto&) { rig.ledger->terminalFails = true; },
            DeliveryOutcome::outcomeUnknown(), T::effectCommitted, started, "durable_effect_ledger", "terminal_persistence_failed", 1 },
    };
    for (const Row& row : rows) {
        CoordinatorRig rig;
        ExpressionWritebackRequest request = rig.request();
        if (row.setup)
            row.setup(rig, request);
        const DeliveryReceipt receipt = rig.deliver(request);
        EXPECT_EQ(receipt.outcome, row.outcome) << row.name;
        EXPECT_EQ(receipt.transportState, row.transport) << row.name;
        expectReceiptShape(receipt, row.name);
        EXPECT_EQ(rig.recorded(request), row.record) << row.name;
        EXPECT_EQ(rig.writer->effects, row.effects) << row.name;
        EXPECT_EQ(int(rig.performed.size()), row.effects == 1 && row.transport != T::effectCommitProvenanceUnknown ? 1 : 0) << row.name;
        ASSERT_TRUE(receipt.diagnosticContext) << row.name;
        const WritebackDiagnosticRecord& record = receipt.diagnosticContext->baseRecord();
        EXPECT_EQ(record.stage, QLatin1String(row.stage)) << row.name;
        EXPECT_EQ(record.reason, QLatin1String(row.reason)) << row.name;
        EXPECT_EQ(record.transportState, writebackRawValue(receipt.transportState)) << row.name;
        EXPECT_TRUE(record.negativeSignals.has_value()) << row.name;
        EXPECT_EQ(record.requestID, request.sessionID) << row.name;
        // Canceled receipts, and only they, report a superseded foreground.
        EXPECT_EQ(record.foregroundState == QLatin1String("superseded"),
            receipt.outcome.kind == DeliveryOutcome::Kind::canceledIgnored)
            << row.name;
    }
}

// The rig's one write and its commit lease: issued at this uptime, for 150 ms.
void expectOneWriteLeasedFrom(const CoordinatorRig& rig, quint64 issuedAt, const char* name)
{
    ASSERT_EQ(rig.writer->plans.size(), 1u) << name;
    ASSERT_TRUE(rig.writer->plans.front().commitLease) << name;
    const ExpressionWritebackCommitLease& lease = *rig.writer->plans.front().commitLease;
    EXPECT_EQ(lease.issuedAtUptimeNanoseconds, issuedAt) << name;
    EXPECT_EQ(lease.expiresAtUptimeNanoseconds, issuedAt + 150'000'000) << name;
}

// The commit lease bounds the time from the read of the field that found the target to the
// write: a check that answers from a read made before it (the focus observation's) has the
// lease run from that read, and a read too old for its lease writes nothing. What the write
// can begin before the lease begins once the observation found a writable target (never for a
// target it may not write: the clipboard stays untouched) and is dropped when the attempt ends.
TEST(ExpressionWritebackCoordinatorTest, TheLeaseRunsFromTheReadThatFoundTheTarget)
{
    constexpr quint64 ms = 1'000'000;
    struct Case {
        const char* name;
        // When the check's read ended, from the window's start; none: the check read now.
        std::optional<qint64> checkedAtMilliseconds;
        quint64 expectedIssueMilliseconds;
        bool writes;
    };
    const Case cases[] = {
        { "the check read the field itself", std::nullopt, 40, true },
        { "the check is the observation's read", 10, 10, true },
        { "the read is older than a lease", -111, 0, false },
    };
    for (const Case& c : cases) {
        CoordinatorRig rig;
        rig.focus->observationMilliseconds = 40;
        const ExpressionWritebackRequest request = rig.request();
        const quint64 start = rig.clock->uptime;
        CommitValidation valid = CommitValidation::valid();
        if (c.checkedAtMilliseconds)
            valid.checkedAtUptimeNanoseconds = quint64(qint64(start) + *c.checkedAtMilliseconds * qint64(ms));
        rig.focus->validations = { valid };
        const DeliveryReceipt receipt = rig.deliver(request);
        ASSERT_EQ(rig.writer->prepared.size(), 1u) << c.name;
        EXPECT_EQ(rig.writer->prepared.front(), std::pair(request.sessionID, start + 40 * ms)) << c.name << ": prepared once the target was found";
        EXPECT_EQ(rig.writer->discarded, std::vector<QUuid> { request.sessionID }) << c.name;
        if (!c.writes) {
            EXPECT_EQ(receipt.outcome, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::targetChangedBeforeCommit)) << c.name;
            EXPECT_TRUE(rig.writer->plans.empty()) << c.name;
            EXPECT_EQ(rig.writer->effects, 0) << c.name;
            continue;
        }
        EXPECT_EQ(receipt.outcome.kind, DeliveryOutcome::Kind::insertedStrong) << c.name;
        expectOneWriteLeasedFrom(rig, start + c.expectedIssueMilliseconds * 1'000'000, c.name);
    }

    {
        CoordinatorRig unwritable;
        unwritable.classifier->capability = {};
        const ExpressionWritebackRequest request = unwritable.request();
        EXPECT_EQ(unwritable.deliver(request).outcome, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::capabilityUnqualified));
        EXPECT_TRUE(unwritable.writer->prepared.empty()) << "a target it may not write had its write prepared";
    }

    // Made once when a recording starts: the writer's own one-time preparation.
    CoordinatorRig rig;
    rig.coordinator->prepareForDeliveries();
    EXPECT_EQ(rig.writer->preparedForWrites, 1);
}

// The program stalls (a busy machine) somewhere between the coordinator's check and the write.
// A stall before the writer's last read of the field costs the write nothing: the lease starts
// again at that read, which found the target, and the write goes ahead up to the issue
// deadline. A stall after that read still lapses the lease at 150 ms, and without such a read
// the lease runs from the coordinator's check as before: the field is never written more than
// 150 ms after it was last seen to be the target.
TEST(ExpressionWritebackCoordinatorTest, TheWritersLastReadOfTheFieldStartsTheLeaseAgain)
{
    using R = DeliveryTargetRejection;
    constexpr quint64 ms = 1'000'000;
    // Stalls of the program, before and after the writer's read, swept across the lease and
    // past the issue deadline; the read is told to the gate, or not made.
    const qint64 stallsBefore[] = { 0, 60, 120, 149, 150, 151, 200, 260, 320 };
    const qint64 stallsAfter[] = { 0, 40, 149, 150, 151 };
    int writtenAfterALongStall = 0;
    int refusedForTheLease = 0;
    for (const bool reads : { true, false }) {
        for (const qint64 before : stallsBefore) {
            for (const qint64 after : stallsAfter) {
                const std::string name = std::string(reads ? "read" : "no read") + " after a stall of " + std::to_string(before)
                    + " ms, then " + std::to_string(after) + " ms";
                CoordinatorRig rig;
                const ExpressionWritebackRequest request = rig.request();
                std::optional<quint64> readAt;
                std::optional<ExpressionWritebackCommitLease> issued;
                quint64 issueEnd = 0;
                rig.writer->scripts = { { .atGate = [&](const WriteAttemptGate& gate) {
                    const WritePlan& plan = rig.writer->plans.back();
                    issued = plan.commitLease;
                    issueEnd = plan.deliveryDeadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue);
                    rig.clock->advance(before);
                    if (reads) {
                        readAt = rig.clock->uptime;
                        gate.fieldChecked(*readAt);
                    }
                    rig.clock->advance(after);
                } } };
                const DeliveryReceipt receipt = rig.deliver(request);
                ASSERT_TRUE(issued) << name;
                const quint64 writeAt = rig.clock->uptime;
                const quint64 seenAt = readAt.value_or(issued->issuedAtUptimeNanoseconds);
                const DeliveryOutcome expected = writeAt >= issueEnd ? DeliveryOutcome::manualCopyReady(R::writebackDeadlineExceeded)
                    : writeAt - seenAt >= 150 * ms                  ? DeliveryOutcome::manualCopyReady(R::targetChangedBeforeCommit)
                                                                     : DeliveryOutcome::insertedStrong();
                EXPECT_EQ(receipt.outcome, expected) << name;
                EXPECT_EQ(rig.writer->effects, expected.isInserted() ? 1 : 0) << name;
                writtenAfterALongStall += expected.isInserted() && before >= 150 ? 1 : 0;
                refusedForTheLease += expected == DeliveryOutcome::manualCopyReady(R::targetChangedBeforeCommit) ? 1 : 0;
            }
        }
    }
    // The sweep reaches every side: writes after stalls longer than a lease, and refusals.
    EXPECT_GT(writtenAfterALongStall, 0);
    EXPECT_GT(refusedForTheLease, 0);
}

// A paste's clipboard read still running when the field is to be checked for the last time (a
// busy desktop) is waited for before that check: the lease runs from a check made after it, so
// none of it is spent on the read. The wait ends where that check (as long as the focus
// observation took, 40 ms here) and a whole lease still fit before the issue deadline; a write
// by another road waits for nothing.
TEST(ExpressionWritebackCoordinatorTest, APastesClipboardReadStillRunningIsWaitedForBeforeTheLastCheck)
{
    constexpr quint64 ms = 1'000'000;
    struct Case {
        const char* name;
        WriteStrategy strategy;
        quint64 readTakesMilliseconds;
        // The lease's start, from the window's start (the focus observation takes 40 ms).
        quint64 expectedIssueMilliseconds;
        bool waited;
    };
    const Case cases[] = {
        { "a paste whose read ends in 60 ms", WriteStrategy::nativePaste, 60, 100, true },
        { "a paste whose read outlasts the wait", WriteStrategy::nativePaste, 500, 150, true },
        { "a direct write", WriteStrategy::axValue, 60, 40, false },
    };
    for (const Case& c : cases) {
        CoordinatorRig rig;
        rig.focus->observationMilliseconds = 40;
        rig.classifier->capability = coordinatorStrongAX(c.strategy);
        rig.writer->preparedWriteTakes = c.readTakesMilliseconds * ms;
        const ExpressionWritebackRequest request = rig.request();
        const quint64 start = rig.clock->uptime;
        const DeliveryReceipt receipt = rig.deliver(request);
        EXPECT_EQ(rig.writer->preparedWaitBounds,
            c.waited ? std::vector<quint64> { start + (340 - 150 - 40) * ms } : std::vector<quint64> {}) << c.name;
        EXPECT_EQ(receipt.outcome.kind, DeliveryOutcome::Kind::insertedStrong) << c.name;
        expectOneWriteLeasedFrom(rig, start + c.expectedIssueMilliseconds * 1'000'000, c.name);
    }
}

// The ledger's start record is written before the commit check, so its sync (long on a busy
// disk) is not spent from the commit lease: the lease runs from the check's read after it.
// A check that answers from a read made before the record keeps that read's lease. Every
// refusal after the record writes its proven-zero outcome over it: the ledger never keeps a
// started effect nothing attempted, and nothing is recorded when the emergency stop is on.
TEST(ExpressionWritebackCoordinatorTest, TheLedgersStartRecordIsWrittenBeforeTheCommitCheck)
{
    using R = DeliveryTargetRejection;
    constexpr quint64 ms = 1'000'000;
    struct Case {
        const char* name;
        qint64 recordMilliseconds;
        // When the check's read ended, from the window's start; none: the check read now.
        std::optional<qint64> checkedAtMilliseconds;
        std::optional<R> validationRejection;
        bool emergencyStop;
        DeliveryOutcome outcome;
        int begins;
        std::optional<qint64> leaseIssuedAtMilliseconds;
    };
    const Case cases[] = {
        { "a slow start record, the check reads afterwards", 160, std::nullopt, std::nullopt, false,
            DeliveryOutcome::insertedStrong(), 1, 165 },
        { "a slow start record, the check answers from the observation's read", 160, 5, std::nullopt, false,
            DeliveryOutcome::manualCopyReady(R::targetChangedBeforeCommit), 1, 5 },
        { "the check refuses after the start record", 5, std::nullopt, R::targetChangedBeforeCommit, false,
            DeliveryOutcome::manualCopyReady(R::targetChangedBeforeCommit), 1, std::nullopt },
        { "the emergency stop is on", 5, std::nullopt, std::nullopt, true,
            DeliveryOutcome::manualCopyReady(R::emergencyStopActive), 0, std::nullopt },
    };
    for (const Case& c : cases) {
        CoordinatorRig rig;
        rig.emergencyStop = c.emergencyStop;
        const ExpressionWritebackRequest request = rig.request();
        const quint64 start = rig.clock->uptime;
        std::optional<quint64> recordedAt;
        rig.ledger->onBegin = [&] {
            rig.clock->advance(c.recordMilliseconds);
            recordedAt = rig.clock->uptime;
        };
        CommitValidation validation = c.validationRejection ? CommitValidation::rejectedWith(*c.validationRejection) : CommitValidation::valid();
        if (c.checkedAtMilliseconds)
            validation.checkedAtUptimeNanoseconds = start + quint64(*c.checkedAtMilliseconds) * ms;
        rig.focus->validations = { validation };
        const DeliveryReceipt receipt = rig.deliver(request);
        EXPECT_EQ(receipt.outcome, c.outcome) << c.name;
        EXPECT_EQ(rig.ledger->begins, c.begins) << c.name;
        EXPECT_EQ(rig.recorded(request), std::optional(InMemoryWritebackEffectLedger::State { true, c.outcome })) << c.name;
        EXPECT_EQ(rig.writer->effects, c.outcome.isInserted() ? 1 : 0) << c.name;
        if (!c.leaseIssuedAtMilliseconds) {
            EXPECT_TRUE(rig.writer->plans.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(recordedAt) << c.name;
        if (c.outcome.isInserted()) {
            ASSERT_EQ(rig.writer->plans.size(), 1u) << c.name;
            const ExpressionWritebackCommitLease& lease = *rig.writer->plans.front().commitLease;
            EXPECT_EQ(lease.issuedAtUptimeNanoseconds, start + quint64(*c.leaseIssuedAtMilliseconds) * ms) << c.name;
            EXPECT_GE(lease.issuedAtUptimeNanoseconds, *recordedAt) << c.name << ": the record's time is not the lease's";
        } else {
            EXPECT_TRUE(rig.writer->plans.empty()) << c.name;
        }
    }
}

// The start record's sync runs beside the commit check instead of before it: the check reads
// the field while the record is still on its way to the disk, and nothing is written until the
// ledger has answered that the record is there, whenever that is. A record that ends after the
// check has the field checked again after it, so the wait is not spent from the commit lease
// (a lease from the first check would have lapsed after 150 ms of it); a wait past the issue
// deadline refuses the write and records the refusal over the start.
TEST(ExpressionWritebackCoordinatorTest, TheWriteWaitsForItsStartRecordWhichIsWrittenBesideTheCommitCheck)
{
    using R = DeliveryTargetRejection;
    constexpr qint64 checkMilliseconds = 20;
    struct Case {
        // When the record reaches the disk: during the first check, or this long after it ended.
        std::optional<qint64> durableAfterCheckMilliseconds;
        DeliveryOutcome outcome;
        int checks;
    };
    const DeliveryOutcome inserted = DeliveryOutcome::insertedStrong();
    const DeliveryOutcome late = DeliveryOutcome::manualCopyReady(R::writebackDeadlineExceeded);
    // The window opens at 0; the observation ends at 5 and the first check at 25; the issue
    // deadline is 340.
    const Case cases[] = {
        { std::nullopt, inserted, 1 },
        { 0, inserted, 2 },
        { 40, inserted, 2 },
        { 160, inserted, 2 },
        { 250, inserted, 2 },
        // The second check ends past the deadline, before the write.
        { 300, late, 2 },
        // The record ends past the deadline: no second check.
        { 330, late, 1 },
    };
    for (const Case& c : cases) {
        const std::string name = c.durableAfterCheckMilliseconds
            ? "durable " + std::to_string(*c.durableAfterCheckMilliseconds) + " ms after the check"
            : std::string("durable during the check");
        CoordinatorRig rig;
        rig.ledger->durableLater = true;
        rig.focus->stampsCheckedAt = true;
        const ExpressionWritebackRequest request = rig.request();
        std::optional<bool> pendingAtFirstCheck;
        std::optional<quint64> durableAt;
        const auto makeDurable = [&] {
            rig.ledger->makeDurable();
            durableAt = rig.clock->uptime;
        };
        rig.focus->onRevalidate = [&] {
            rig.clock->advance(checkMilliseconds);
            if (pendingAtFirstCheck)
                return;
            pendingAtFirstCheck = !rig.ledger->recordDurable;
            if (!c.durableAfterCheckMilliseconds) {
                makeDurable();
                return;
            }
            // Once the check has returned and the delivery waits for the record.
            QTimer::singleShot(0, [&, after = *c.durableAfterCheckMilliseconds] {
                rig.clock->advance(after);
                makeDurable();
            });
        };
        std::vector<bool> durableAtIssue;
        rig.writer->scripts.front().beforeIssue = [&] { durableAtIssue.push_back(rig.ledger->recordDurable); };

        const DeliveryReceipt receipt = rig.deliver(request);
        EXPECT_EQ(receipt.outcome, c.outcome) << name;
        EXPECT_EQ(pendingAtFirstCheck, std::optional(true)) << name << ": the check did not run beside the record's sync";
        EXPECT_EQ(rig.focus->revalidateCount, c.checks) << name;
        EXPECT_EQ(rig.ledger->begins, 1) << name;
        EXPECT_EQ(rig.recorded(request), std::optional(InMemoryWritebackEffectLedger::State { true, c.outcome })) << name;
        ASSERT_TRUE(durableAt) << name;
        if (c.outcome.isInserted()) {
            EXPECT_EQ(durableAtIssue, std::vector<bool> { true }) << name << ": issued before its start record was durable";
            EXPECT_EQ(rig.writer->effects, 1) << name;
            ASSERT_EQ(rig.writer->plans.size(), 1u) << name;
            const ExpressionWritebackCommitLease& lease = *rig.writer->plans.front().commitLease;
            // The lease runs from the last check's read, made once the record was durable.
            EXPECT_GE(lease.issuedAtUptimeNanoseconds, *durableAt) << name;
            EXPECT_LT(rig.clock->uptime, lease.expiresAtUptimeNanoseconds) << name;
        } else {
            EXPECT_TRUE(rig.writer->plans.empty()) << name;
            EXPECT_EQ(rig.writer->effects, 0) << name;
        }
    }
}

// A start record the ledger refuses, whenever its answer comes (during the commit check or
// after it) and whatever the check found, refuses the write with the ledger's reason, as when
// the record was written before the check: nothing is written, and an answer that says the
// effect is already known (another copy of the program began or finished it meanwhile) is
// left as the ledger holds it.
TEST(ExpressionWritebackCoordinatorTest, AStartRecordTheLedgerRefusesRefusesTheWriteWithItsReason)
{
    using R = DeliveryTargetRejection;
    using T = DeliveryTransportState;
    using State = InMemoryWritebackEffectLedger::State;
    struct Row {
        const char* name;
        // Between the look-up and the start record (the look-up found nothing).
        std::function<void(CoordinatorRig&, const WritebackEffectKey&)> meanwhile;
        DeliveryOutcome outcome;
        T transport;
        State record;
        int terminals;
    };
    const std::vector<Row> rows {
        { "the ledger cannot be written", [](auto& rig, auto&) { rig.ledger->beginFails = true; },
            DeliveryOutcome::manualCopyReady(R::effectLedgerUnavailable), T::rejectedBeforeEffect,
            { true, DeliveryOutcome::manualCopyReady(R::effectLedgerUnavailable) }, 1 },
        { "another copy began the effect", [](auto& rig, auto& key) { rig.ledger->store.beginEffect(key); },
            DeliveryOutcome::outcomeUnknown(), T::effectCommitProvenanceUnknown, { false, {} }, 0 },
        { "another copy inserted it",
            [](auto& rig, auto& key) { rig.ledger->store.markTerminal(DeliveryOutcome::insertedStrong(), key); },
            DeliveryOutcome::outcomeUnknown(), T::effectCommitProvenanceUnknown, { true, DeliveryOutcome::insertedStrong() }, 0 },
        { "another copy offered it for copying",
            [](auto& rig, auto& key) { rig.ledger->store.markTerminal(DeliveryOutcome::manualCopyReady(R::protectedInput), key); },
            DeliveryOutcome::manualCopyReady(R::protectedInput), T::rejectedBeforeEffect,
            { true, DeliveryOutcome::manualCopyReady(R::protectedInput) }, 0 },
    };
    for (const Row& row : rows) {
        for (const bool durableAfterCheck : { false, true }) {
            for (const bool checkRefuses : { false, true }) {
                const std::string name = std::string(row.name) + (durableAfterCheck ? ", answered after the check" : ", answered during it")
                    + (checkRefuses ? ", the check refusing" : "");
                CoordinatorRig rig;
                rig.ledger->durableLater = true;
                const ExpressionWritebackRequest request = rig.request();
                rig.focus->onObserve = [&] { row.meanwhile(rig, request.effectKey()); };
                if (checkRefuses)
                    rig.focus->validations = { CommitValidation::rejectedWith(R::targetChangedBeforeCommit) };
                rig.focus->onRevalidate = [&] {
                    if (durableAfterCheck)
                        QTimer::singleShot(0, [&] { rig.ledger->makeDurable(); });
                    else
                        rig.ledger->makeDurable();
                };
                const DeliveryReceipt receipt = rig.deliver(request);
                EXPECT_EQ(receipt.outcome, row.outcome) << name;
                EXPECT_EQ(receipt.transportState, row.transport) << name;
                EXPECT_NE(receipt.writeCount, std::optional(1)) << name;
                EXPECT_TRUE(rig.writer->plans.empty()) << name;
                EXPECT_EQ(rig.writer->effects, 0) << name;
                EXPECT_EQ(rig.focus->revalidateCount, 1) << name;
                EXPECT_EQ(rig.recorded(request), std::optional(row.record)) << name;
                EXPECT_EQ(rig.ledger->terminals, row.terminals) << name;
            }
        }
    }
}

TEST(ExpressionWritebackCoordinatorTest, ConcurrentCallsForOneKeyShareOneAttempt)
{
    CoordinatorRig rig;
    rig.focus->suspend = true;
    const auto request = rig.request();
    auto first = rig.coordinator->deliver(request);
    auto second = rig.coordinator->deliver(request);
    const DeliveryReceipt a = venkal::testing::resultOf(first);
    const DeliveryReceipt b = venkal::testing::resultOf(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.outcome, DeliveryOutcome::insertedStrong());
    EXPECT_EQ(rig.writer->effects, 1);
    EXPECT_EQ(rig.focus->observeCount, 1);
    // A later call replays the published receipt without a new attempt.
    EXPECT_EQ(rig.deliver(request), a);
    EXPECT_EQ(rig.ledger->begins, 1);
    EXPECT_EQ(rig.performed.size(), 1u);
}

TEST(ExpressionWritebackCoordinatorTest, InactiveKeysGetTheCanceledReceiptAndTheTableStaysBounded)
{
    CoordinatorRig rig;
    rig.lifecycle[7] = ExpressionWritebackLifecycleStatus::superseded;
    const auto refused = rig.deliver(rig.request(7));
    EXPECT_EQ(refused, expressionWritebackCanceledReceipt(rig.request(7)));
    EXPECT_EQ(rig.coordinator->tableSize(), 0);
    EXPECT_FALSE(rig.recorded(rig.request(7)));

    // A small table full of terminal keys that are all still active refuses a new key.
    ExpressionWritebackCoordinatorDependencies deps = rig.coordinator->dependencies();
    auto small = ExpressionWritebackCoordinator::create(deps, 2);
    for (quint64 g : { 1, 2 })
        venkal::testing::resultOf(small->deliver(rig.request(g)));
    ASSERT_EQ(small->tableSize(), 2);
    const auto full = venkal::testing::resultOf(small->deliver(rig.request(3)));
    EXPECT_EQ(full.outcome, DeliveryOutcome::canceledIgnored());
    EXPECT_FALSE(small->isTerminal(rig.request(3).effectKey()));
    // Once one is no longer active, the oldest such key makes room.
    rig.lifecycle[2] = ExpressionWritebackLifecycleStatus::terminal;
    const auto admitted = venkal::testing::resultOf(small->deliver(rig.request(3)));
    EXPECT_EQ(admitted.outcome, DeliveryOutcome::insertedStrong());
    EXPECT_TRUE(small->isTerminal(rig.request(1).effectKey()));
    EXPECT_FALSE(small->isTerminal(rig.request(2).effectKey()));
    EXPECT_EQ(small->tableSize(), 2);
}

TEST(ExpressionWritebackCoordinatorTest, CancelDuringStabilizationEndsCanceledAndIsRecorded)
{
    CoordinatorRig rig;
    const auto request = rig.request();
    TargetEvidence own = coordinatorField();
    own.disqualifiers.insert(TargetDisqualifier::venkalOwned);
    rig.focus->observations = { coordinatorObservation(own) };
    rig.focus->onObserve = [&] {
        if (rig.focus->observeCount == 2)
            rig.coordinator->cancel(request.sessionID, request.lifecycleGeneration);
    };
    const auto receipt = rig.deliver(request);
    EXPECT_EQ(receipt.outcome, DeliveryOutcome::canceledIgnored());
    EXPECT_EQ(receipt.transportState, DeliveryTransportState::notStarted);
    EXPECT_EQ(rig.recorded(request), (InMemoryWritebackEffectLedger::State { true, DeliveryOutcome::canceledIgnored() }));
    EXPECT_EQ(rig.writer->effects, 0);
}

TEST(ExpressionWritebackCoordinatorTest, RetryableRejectionsAreRetriedWithinTheAcquisitionBudget)
{
    CoordinatorRig rig;
    TargetEvidence own = coordinatorField();
    own.disqualifiers.insert(TargetDisqualifier::venkalOwned);
    rig.focus->observations = { coordinatorObservation(own) };
    const auto receipt = rig.deliver(rig.request());
    EXPECT_EQ(receipt.outcome, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::venkalOwnedFocus));
    // 5 ms per observation plus up to 40 ms of sleep: several observations, never beyond 240 ms.
    EXPECT_GE(rig.focus->observeCount, 5);
    for (int sleep : rig.clock->sleeps)
        EXPECT_LE(sleep, 40);
    const auto& record = receipt.diagnosticContext->baseRecord();
    EXPECT_EQ(record.firstAcquisitionRejection, QStringLiteral("venkal_owned_focus"));
    EXPECT_EQ(record.lastAcquisitionRejection, QStringLiteral("venkal_owned_focus"));
    EXPECT_EQ(record.observationCount, rig.focus->observeCount);
    EXPECT_LE(record.stabilizationDurationMilliseconds, 240);
    EXPECT_EQ(record.exhaustedPhase, QStringLiteral("target_acquisition"));

    // A protected input is final at once.
    CoordinatorRig protectedRig;
    TargetEvidence secret = coordinatorField();
    secret.protectionAssessment = ProtectionAssessment::verificationCode;
    protectedRig.focus->observations = { coordinatorObservation(secret) };
    protectedRig.deliver(protectedRig.request());
    EXPECT_EQ(protectedRig.focus->observeCount, 1);
    EXPECT_TRUE(protectedRig.clock->sleeps.empty());

    // A conflict that clears resolves on a later observation.
    CoordinatorRig clearing;
    FocusObservation conflicted = coordinatorObservation();
    conflicted.contradictions = { FocusContradiction::differentSurface };
    clearing.focus->observations = { conflicted, coordinatorObservation() };
    EXPECT_EQ(clearing.deliver(clearing.request()).outcome, DeliveryOutcome::insertedStrong());
    EXPECT_EQ(clearing.focus->observeCount, 2);
}

TEST(ExpressionWritebackCoordinatorTest, RefusedSelectedTextWriteFallsBackToOneNativePaste)
{
    const auto refusedAX = scripted::WriteScript { WriteEffectCommitState::notCommitted, WriterResult::of(WriterResult::Kind::rejected) };
    {
        CoordinatorRig rig;
        rig.classifier->capability = coordinatorStrongAX(WriteStrategy::axSelectedText);
        rig.writer->scripts = { refusedAX, scripted::WriteScript {} };
        const auto receipt = rig.deliver(rig.request());
        EXPECT_EQ(receipt.outcome, DeliveryOutcome::insertedStrong());
        ASSERT_EQ(rig.writer->plans.size(), 2u);
        EXPECT_EQ(rig.writer->plans[1].strategy, WriteStrategy::nativePaste);
        EXPECT_EQ(rig.writer->plans[1].capability.capabilityClass, InputCapabilityClass::pasteReadable);
        EXPECT_EQ(rig.writer->effects, 1);
        EXPECT_EQ(receipt.diagnosticContext->baseRecord().preEffectFallback, QStringLiteral("native_paste_fallback_issued"));
        EXPECT_EQ(receipt.diagnosticContext->baseRecord().strategy, QStringLiteral("native_paste"));
    }
    {
        // Re-validation names another target: no paste, the attempt ends as a changed target.
        CoordinatorRig rig;
        rig.classifier->capability = coordinatorStrongAX(WriteStrategy::axSelectedText);
        rig.writer->scripts = { refusedAX, scripted::WriteScript {} };
        TargetToken elsewhere;
        elsewhere.surfaceToken = { QStringLiteral("ax:other") };
        rig.focus->validations = { CommitValidation::valid(), CommitValidation::valid(elsewhere) };
        const auto receipt = rig.deliver(rig.request());
        EXPECT_EQ(receipt.outcome, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::targetChangedBeforeCommit));
        EXPECT_EQ(rig.writer->plans.size(), 1u);
        EXPECT_EQ(receipt.diagnosticContext->baseRecord().preEffectFallback,
            QStringLiteral("native_paste_fallback_blocked_by_revalidation"));
    }
    {
        // A target that does not accept pasting gets no fallback.
        CoordinatorRig rig;
        rig.classifier->capability = coordinatorStrongAX(WriteStrategy::axSelectedText);
        rig.writer->scripts = { refusedAX, scripted::WriteScript {} };
        TargetEvidence noPaste = coordinatorField();
        noPaste.acceptedWriteChannels.remove(WriteChannel::nativePaste);
        rig.focus->observations = { coordinatorObservation(noPaste) };
        EXPECT_EQ(rig.deliver(rig.request()).outcome, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::writerRejected));
        EXPECT_EQ(rig.writer->plans.size(), 1u);
    }
}

TEST(ExpressionWritebackCoordinatorTest, InsertionsNeedADestinationAndCleanEvidence)
{
    {
        CoordinatorRig rig;
        TargetEvidence anonymous = coordinatorField();
        anonymous.processIdentity.bundleIdentifier = QStringLiteral("  ");
        FocusObservation observation = coordinatorObservation(anonymous);
        observation.processIdentity = anonymous.processIdentity;
        rig.focus->observations = { observation };
        const auto receipt = rig.deliver(rig.request());
        EXPECT_EQ(receipt.outcome, DeliveryOutcome::writeUnverified());
        EXPECT_EQ(receipt.transportState, DeliveryTransportState::effectCommitted);
        EXPECT_FALSE(receipt.destinationAppIdentifier);
    }
    {
        CoordinatorRig rig;
        rig.confirmation->negativeSignals = { ConfirmationNegativeSignal::focusChanged };
        const auto receipt = rig.deliver(rig.request());
        EXPECT_EQ(receipt.outcome, DeliveryOutcome::writeUnverified());
        EXPECT_EQ(receipt.diagnosticContext->baseRecord().negativeSignals, QStringList { QStringLiteral("focus_changed") });
    }
    {
        CoordinatorRig rig;
        rig.classifier->capability = { InputCapabilityClass::interactionBoundWeakText, WriteStrategy::nativePaste,
            ConfirmationPolicy::qualifiedSoft, {}, { QStringLiteral("weak-q"), true } };
        rig.confirmation->qualificationID = QStringLiteral("weak-q");
        rig.settlement->disposition = DeliveryClipboardDisposition::temporaryRestored;
        const auto receipt = rig.deliver(rig.request());
        EXPECT_EQ(receipt.outcome, DeliveryOutcome::insertedSoft(QStringLiteral("weak-q")));
        EXPECT_EQ(receipt.clipboardDisposition, DeliveryClipboardDisposition::temporaryRestored);
        EXPECT_TRUE(receipt.isConfirmedInsertion());
        EXPECT_EQ(rig.settlement->finalized, std::vector<DeliveryOutcome> { receipt.outcome });
    }
}

TEST(ExpressionWritebackCoordinatorTest, CorrectionObservationStartsOnlyForAWitnessedSystemPaste)
{
    struct Case {
        const char* name;
        InputCapabilityClass capabilityClass;
        WriteObserverActivationState observer;
        int starts;
        int revokes;
    };
    for (const Case c : { Case { "witnessed system paste", InputCapabilityClass::systemPasteObservable, WriteObserverActivationState::bound(), 1, 0 },
             Case { "selected-text write", InputCapabilityClass::strongAXText, WriteObserverActivationState::bound(), 0, 1 },
             Case { "observer only prepared", InputCapabilityClass::systemPasteObservable, WriteObserverActivationState::prepared(), 0, 1 } }) {
        CoordinatorRig rig;
        rig.classifier->capability = coordinatorStrongAX(WriteStrategy::nativePaste);
        rig.classifier->capability.capabilityClass = c.capabilityClass;
        rig.writer->scripts = { { .observer = c.observer } };
        auto request = rig.request();
        request.correctionObservationAuthorizedAtWriteStart = true;
        const auto receipt = rig.deliver(request);
        EXPECT_TRUE(receipt.isConfirmedInsertion()) << c.name;
        EXPECT_TRUE(rig.writer->plans.front().correctionObservationAuthorizedAtWriteStart) << c.name;
        EXPECT_EQ(rig.starter->starts, c.starts) << c.name;
        EXPECT_EQ(rig.registry->revokes, c.revokes) << c.name;
    }
}

TEST(ExpressionWritebackCoordinatorTest, UnreadableWindowsAreRecordedAsNoFocusButReportedAsTheyAre)
{
    CoordinatorRig rig;
    FocusObservation unreadable = coordinatorObservation();
    unreadable.rejection = DeliveryTargetRejection::windowReadUnavailable;
    rig.focus->observations = { unreadable };
    const auto request = rig.request();
    const auto receipt = rig.deliver(request);
    EXPECT_EQ(receipt.outcome, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::windowReadUnavailable));
    EXPECT_EQ(rig.recorded(request),
        (InMemoryWritebackEffectLedger::State { true, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::noExternalFocus) }));
    // The emergency stop was never asked: nothing came close to a write.
    EXPECT_EQ(rig.emergencyReads, 0);
}

// A ledger started again in place of a damaged file cannot know what that one held: a result
// ready before its start is never written (it may have been already); a later one is.
TEST(ExpressionWritebackCoordinatorTest, ALedgerStartedAgainWritesOnlyResultsReadySinceItsStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("writeback-effect-ledger-v1.json"));
    {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(R"({"schemaVersion":1,"records":{"9a8b)");
    }
    const QDateTime restartedAt(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
    const auto ledger = std::make_shared<FileWritebackEffectLedger>(path, [restartedAt] { return restartedAt; });
    CoordinatorRig rig(ledger);
    ASSERT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.corrupt-*") }).size(), 1);

    ExpressionWritebackRequest before = rig.request(1);
    before.resultReadyAt = restartedAt.addSecs(-5);
    EXPECT_EQ(rig.deliver(before).outcome, DeliveryOutcome::outcomeUnknown());
    EXPECT_EQ(rig.writer->effects, 0);

    ExpressionWritebackRequest since = rig.request(2);
    since.resultReadyAt = restartedAt.addSecs(1);
    // What the caller keeps with the write is in the ledger with it.
    since.keptRecord = QJsonObject { { QStringLiteral("entry"), QStringLiteral("Hello there.") } };
    EXPECT_EQ(rig.deliver(since).outcome, DeliveryOutcome::insertedStrong());
    EXPECT_EQ(rig.writer->effects, 1);
    EXPECT_EQ(ledger->records().value(since.effectKey().ledgerText()).keptRecord, std::optional(since.keptRecord));
}

namespace {

// The coordinator's lines of one delivery, caught from the message handler.
class CoordinatorLog {
public:
    CoordinatorLog()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (context.category && QByteArray(context.category) == "venkal.writeback.coordinator")
                s_lines.append(text);
        });
        QLoggingCategory::setFilterRules(QStringLiteral("venkal.writeback.coordinator.info=true"));
    }
    ~CoordinatorLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// Three checks refuse with target_changed_before_commit and two with writeback_deadline_exceeded
// whatever the field did; only the check's name and the times in its line tell a slow step (the
// ledger's sync, the writer's preparation) from a person who moved on.
TEST(ExpressionWritebackCoordinatorTest, EveryRefusalNamesItsCheckAndWhereInTheWindowItFell)
{
    using R = DeliveryTargetRejection;
    struct Row {
        const char* name;
        std::function<void(CoordinatorRig&, ExpressionWritebackRequest&)> setup;
        R rejection;
        QString expected;
    };
    const std::vector<Row> rows {
        { "the ledger's start record outlasts the issue deadline",
            [](auto& rig, auto&) { rig.ledger->onBegin = [&rig] { rig.clock->advance(340); }; }, R::writebackDeadlineExceeded,
            QStringLiteral("check=issue_deadline_after_effect_record now=+345ms effect_recorded=+345ms stabilized=+5ms classified=+5ms") },
        { "the writer's preparation outlasts the lease",
            [](auto& rig, auto&) { rig.writer->scripts = { { .beforeIssue = [&rig] { rig.clock->advance(151); } } }; },
            R::targetChangedBeforeCommit,
            QStringLiteral("check=lease_after_writer now=+156ms effect_recorded=+5ms lease=+5ms..+155ms stabilized=+5ms classified=+5ms "
                           "validated=+5ms writer_from=+5ms writer_to=+156ms") },
        { "the lease runs out before the write",
            [](auto& rig, auto& request) {
                request.correctionObservationAuthorizedAtWriteStart = true;
                rig.registry->onClaim = [&rig] { rig.clock->advance(160); };
            },
            R::targetChangedBeforeCommit, QStringLiteral("check=lease_before_write now=+165ms effect_recorded=+5ms lease=+5ms..+155ms") },
        { "a destination intent is missing", [](auto&, auto& request) { request.requiresDestinationIntent = true; },
            R::targetChangedBeforeCommit, QStringLiteral("check=destination_intent now=+5ms") },
        { "the receiver's revalidation refuses",
            [](auto& rig, auto&) { rig.focus->validations = { CommitValidation::rejectedWith(R::targetChangedBeforeCommit) }; },
            R::targetChangedBeforeCommit, QStringLiteral("check=commit_validation now=+5ms") },
        { "the observation ends past the issue deadline",
            [](auto& rig, auto&) { rig.focus->observationMilliseconds = 200; rig.focus->onObserve = [&rig] { rig.clock->advance(150); }; },
            R::writebackDeadlineExceeded, QStringLiteral("check=issue_deadline_before_validation now=+350ms") },
        { "the issue deadline passes while the writer prepares",
            [](auto& rig, auto&) { rig.writer->scripts = { { .beforeIssue = [&rig] { rig.clock->advance(340); } } }; },
            R::writebackDeadlineExceeded, QStringLiteral("check=issue_deadline_after_writer now=+345ms effect_recorded=+5ms lease=+5ms..+155ms") },
        { "the writer refuses with its reason",
            [](auto& rig, auto&) {
                rig.writer->scripts = { { WriteEffectCommitState::notCommitted, WriterResult::rejectedBeforeEffect(R::keyboardLayoutUnavailable) } };
            },
            R::keyboardLayoutUnavailable, QStringLiteral("check=writer now=+5ms effect_recorded=+5ms lease=+5ms..+155ms") },
    };
    for (const Row& row : rows) {
        CoordinatorRig rig;
        ExpressionWritebackRequest request = rig.request();
        row.setup(rig, request);
        const CoordinatorLog log;
        const DeliveryReceipt receipt = rig.deliver(request);
        EXPECT_EQ(receipt.outcome, DeliveryOutcome::manualCopyReady(row.rejection)) << row.name;
        ASSERT_EQ(log.lines().size(), 1) << row.name << ": " << log.lines().join(QLatin1Char('|')).toStdString();
        const QString& line = log.lines().first();
        EXPECT_TRUE(line.startsWith(QStringLiteral("writeback refused: ") + writebackRawValue(row.rejection))) << row.name << ": " << line.toStdString();
        EXPECT_TRUE(line.contains(row.expected)) << row.name << ": " << line.toStdString();
    }
}

TEST(ExpressionWritebackCoordinatorTest, ARepeatedRequestIsAnsweredFromTheOneKeptReceipt)
{
    // The table keeps each key's receipt out of line: its entry is a pointer or two, not a
    // receipt with its diagnostic record.
    EXPECT_LE(ExpressionWritebackCoordinator::tableEntryBytes(), 64u);
    using R = DeliveryTargetRejection;
    struct Case {
        const char* name;
        std::function<void(CoordinatorRig&)> setup;
        DeliveryOutcome outcome;
    };
    const std::vector<Case> cases {
        { "inserted", {}, DeliveryOutcome::insertedStrong() },
        { "refused by the capability", [](CoordinatorRig& rig) { rig.classifier->capability = {}; },
            DeliveryOutcome::manualCopyReady(R::capabilityUnqualified) },
        { "stopped by the emergency switch", [](CoordinatorRig& rig) { rig.emergencyStop = true; },
            DeliveryOutcome::manualCopyReady(R::emergencyStopActive) },
    };
    for (const Case& c : cases) {
        CoordinatorRig rig;
        if (c.setup)
            c.setup(rig);
        const auto request = rig.request();
        const DeliveryReceipt first = rig.deliver(request);
        EXPECT_EQ(first.outcome, c.outcome) << c.name;
        ASSERT_TRUE(first.diagnosticContext) << c.name;
        const std::shared_ptr<const DeliveryReceipt> kept = rig.coordinator->terminalReceipt(request.effectKey());
        ASSERT_TRUE(kept) << c.name;
        EXPECT_EQ(*kept, first) << c.name;

        // Whatever the roles would answer now, a repeat gets the first receipt whole, its
        // diagnostic record and learning-card target included, from the same kept block.
        rig.classifier->capability = coordinatorStrongAX();
        rig.emergencyStop = false;
        rig.clock->uptime += 2'000'000'000;
        const DeliveryReceipt again = rig.deliver(request);
        EXPECT_EQ(again, first) << c.name;
        EXPECT_EQ(again.diagnosticContext, first.diagnosticContext) << c.name;
        EXPECT_EQ(again.learningCardTarget, first.learningCardTarget) << c.name;
        EXPECT_EQ(rig.coordinator->terminalReceipt(request.effectKey()).get(), kept.get()) << c.name;
        EXPECT_EQ(rig.ledger->begins, c.outcome.kind == DeliveryOutcome::Kind::insertedStrong ? 1 : 0) << c.name;
        EXPECT_FALSE(rig.coordinator->terminalReceipt(rig.request(2).effectKey())) << c.name;
    }
}
