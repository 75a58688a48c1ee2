#pragma once

#include "insertion/focus/focused_external_target.h"
#include "insertion/injector/native_paste_writer_diagnostics.h"
#include "insertion/injector/text_injector_request_records.h"
#include "insertion/injector/text_injector_passive_paste_witness.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writer/expression_writeback_execution_record.h"
#include "insertion/writer/selected_text_ax_write_target.h"
#include "insertion/writer/unicode_typing.h"

#include <QHash>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QTimer;

namespace venkal {

class ExpressionProtectionAssessor;
class PasteShortcutKeyResolving;
class PassivePasteInputTap;
class SyntheticKeyboard;
class SystemPasteboard;
class TextInjector;
struct WritebackEffectKey;

// The confirmation window of one observation on the monotonic uptime clock; past it means the
// uptime is greater than the deadline.
struct MonotonicConfirmationBudget {
    quint64 startedAtUptimeNanoseconds = 0;
    quint64 deadlineUptimeNanoseconds = 0;
};

// What an observer saw: the inserted text (or, for the identity-only observer, a mutation
// of the target), when, and whether the field was still the one written to.
struct WriteConfirmationObservation {
    bool observed = false;
    std::optional<quint64> positiveEvidenceObservedAtUptimeNanoseconds;
    ConfirmationTargetIdentityResult targetIdentityResult = ConfirmationTargetIdentityResult::matched;
    bool operator==(const WriteConfirmationObservation&) const = default;
};

// How far a clipboard read has come: returned on its worker (its reply then on its way to the
// GUI thread), ended once its reply was taken on the GUI thread; and the timer of a wait for
// it, started at once by its end.
struct ClipboardReadProgress {
    // Whether the helper's run gave a reply, set on the worker before `returned`: a reply that
    // still became no snapshot met a change of the clipboard during the read; none is the
    // helper's time-out or failure.
    std::atomic<bool> replied { false };
    std::atomic<bool> returned { false };
    // The read's time-out, for the line that says why a read gave no snapshot.
    double timeoutSeconds = 0;
    bool ended = false;
    std::weak_ptr<QTimer> waiting;
};

// The current target of a write, or why there is none to write into.
using ExpressionCommitTargetResult = std::variant<FocusedExternalTarget, DeliveryTargetRejection>;

// The writer of result-time writeback: carries out one planned attempt through the attempt's
// single-issue gate (a direct selected-text write, or a paste of a promised clipboard text
// that falls back to typing), stores what it saw for the confirmation, and settles the
// clipboard afterwards. Keeps its per-request records in the injector's records. GUI thread;
// typed keys and the paste chord's last two events are posted from a worker thread.
class TextWriteCore final : public WriteExecuting, public WriteConfirmationObserving, public WriteSettlementFinalizing {
public:
    struct Dependencies {
        TextInjector* injector = nullptr;
        std::shared_ptr<SyntheticKeyboard> keyboard;
        // By default a RoleProtectionAssessor.
        std::shared_ptr<ExpressionProtectionAssessor> protection;
        // The field now focused, checked against the plan's token; by default the injector's.
        std::function<ExpressionCommitTargetResult(const WritePlan&, bool allowingExpectedContentChange)> resolveCommitTarget;
        // Trust, no secure input and the request's recorded focus authority; by default the
        // injector's.
        std::function<bool(const QUuid& requestID, const FocusedExternalTarget&)> recordedWriteAuthorityPermits;
        // Posts the pieces of a typed text and says how far it got; by default
        // typeUnicodeWhileFocusHolds on a worker thread, watching the window frontmost at its start.
        std::function<QCoro::Task<TypingReport>(QString text)> type;

        // The paste road. Without a clipboard a paste plan types, recorded as a snapshot that
        // could not be taken.
        std::shared_ptr<SystemPasteboard> pasteboard;
        // The layout's paste key; by default the injector's resolver.
        std::shared_ptr<PasteShortcutKeyResolving> pasteKeyResolver;
        // The out-of-process read of the user's clipboard; empty: the helper beside the program.
        PasteboardSnapshot::ReadOperation clipboardRead;
        // The user's held modifiers in the stored masks; empty: nothing held. A write waits
        // briefly for them to come up and is refused before its effect while they stay down.
        std::function<quint64()> heldModifierFlags;
        // The pause between the chord's events, on the calling thread; empty: a real sleep.
        std::function<void(std::chrono::milliseconds)> chordPause;
        // Resumes on the GUI thread once the injector's uptime reached the value; empty: a
        // timer on the monotonic clock.
        std::function<QCoro::Task<void>(quint64 uptimeNanoseconds)> waitUntilUptime;
        // The input tap a passive witness binds before the chord; empty or none: no tap.
        std::function<std::shared_ptr<PassivePasteInputTap>(const WritebackEffectKey&, qint64 tag, quint16 keyCode)> makeInputTap;
        // Whether the plan's field is still the one its token names; by default the injector's
        // current-target resolution.
        std::function<bool(const WritePlan&, bool allowingExpectedContentChange)> targetStillMatches;
        // The field found again after the effect and whether it is the one written to; by
        // default the commit-target resolution compared by its snapshot.
        std::function<std::optional<bool>(const WritePlan&, const FocusedExternalTarget&)> postEffectTargetMatches;
    };

    // The settlement's limits, from the chord's last event.
    static constexpr quint64 settlementPollNanoseconds = 15'000'000ULL;
    static constexpr qint64 settlementFloorMilliseconds = 400;
    static constexpr quint64 settlementQuietNanoseconds = 200'000'000ULL;
    static constexpr qint64 settlementGiveUpMilliseconds = 1'200;
    static constexpr qint64 settlementCapMilliseconds = 2'000;
    // A settlement nobody finalized is finalized by the writer this long after its chord, so a
    // path that forgot it cannot hold the clipboard and the input transport for good.
    static constexpr quint64 orphanedSettlementNanoseconds = 5'000'000'000ULL;

    static constexpr quint64 axFocusBudgetNanoseconds = 20'000'000'000ULL;

    explicit TextWriteCore(Dependencies dependencies);
    ~TextWriteCore() override;

    QCoro::Task<WriteExecutionReceipt> execute(const WritePlan& plan, const std::shared_ptr<WriteAttemptGate>& gate,
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& correctionObservationAuthorization) override;
    QCoro::Task<ConfirmationEvidence> confirmation(
        const WritePlan& plan, const WriterResult& writerResult, const std::shared_ptr<WriteAttemptGate>& gate) override;
    QCoro::Task<void> awaitSettlementFloor(const WritePlan& plan) override;
    QCoro::Task<DeliveryClipboardDisposition> finalizeSettlement(const WritePlan& plan, const DeliveryOutcome& terminalOutcome) override;
    // The modifier state's connection and the layout's paste key, once.
    void prepareForWrites() override;
    // The user's clipboard, read on its worker from the delivery's start: a paste takes the
    // read, whatever of it is left, instead of beginning one inside its commit lease.
    void prepareWrite(const ExpressionWritebackRequest& request, const ExpressionWritebackDeadline& window) override;
    // The clipboard read begun for the request, until it ends or the given uptime.
    QCoro::Task<void> awaitPreparedWrite(const QUuid& requestID, quint64 untilUptimeNanoseconds) override;
    void discardPreparedWrite(const QUuid& requestID) override;

    // A refusal before any effect, recording where the paste road refused.
    WriterResult nativePasteRejection(
        const WritePlan& plan, NativePasteWriterRejectionPoint point, std::optional<DeliveryTargetRejection> receiverRejection);

    QCoro::Task<WriterResult> executeExpressionSelectedTextAXWrite(const WritePlan& plan, std::shared_ptr<WriteAttemptGate> gate,
        std::shared_ptr<CorrectionObservationAuthorizationToken> correctionObservationAuthorization);
    // Typing in place of a paste: `firstLook` is the paste road's own look at the field (with
    // its application frontmost), which typing takes as its first instead of reading the field
    // again inside the commit lease; its last look, right before the keys, reads afresh, unless
    // `recentLook` (the paste road's look made while its clipboard read ran) ended less than
    // the injector's shared-read age ago: that one is then the last look.
    QCoro::Task<WriteExecutionReceipt> executeExpressionTypingFallbackReceipt(const WritePlan& plan,
        std::shared_ptr<WriteAttemptGate> gate, WriteObserverActivationState activation,
        std::optional<FocusedExternalTarget> firstLook = std::nullopt, std::optional<PasteReceiverRead> recentLook = std::nullopt);
    QCoro::Task<WriterResult> executeExpressionTypingFallback(const WritePlan& plan, std::shared_ptr<WriteAttemptGate> gate,
        std::function<void(const FocusedExternalTarget&)> onEffectTarget, std::optional<FocusedExternalTarget> firstLook = std::nullopt,
        std::optional<PasteReceiverRead> recentLook = std::nullopt);
    QCoro::Task<WriteExecutionReceipt> executeExpressionNativePaste(const WritePlan& plan, std::shared_ptr<WriteAttemptGate> gate,
        std::shared_ptr<CorrectionObservationAuthorizationToken> correctionObservationAuthorization, InputTransportTransactionCoordinator::Lease lease);

    // The confirmation observers of a paste and their shared identity check.
    QCoro::Task<WriteConfirmationObservation> observePassivePasteWitnessConfirmation(
        WritePlan plan, FocusedExternalTarget target, MonotonicConfirmationBudget budget);
    // Arms the capability on the plan's text and, with the field still the same, stores the
    // confirmed range seed; the capability is invalidated on every other way out.
    QCoro::Task<WriteConfirmationObservation> observeStrongExpressionNativePasteConfirmation(WritePlan plan, FocusedExternalTarget target,
        CorrectionObservationRuntimeTargetCapability runtimeTarget,
        std::shared_ptr<TextInjectorCorrectionObservationReadCapability> readCapability, MonotonicConfirmationBudget budget);
    // The passive witness of a paste, made before the chord while the field is `target`, done
    // by `latestEnd` (uptime); nothing when it cannot be made by then.
    std::optional<TextInjectorPassivePasteWitness> preparePassivePasteWitness(const WritePlan& plan, const FocusedExternalTarget& target,
        const std::shared_ptr<CorrectionObservationAuthorizationToken>& authorization, quint64 latestEnd);
    WriteConfirmationObservation observeNotificationBoundExpressionNativePasteConfirmation(
        const WritePlan& plan, const FocusedExternalTarget& target, MonotonicConfirmationBudget budget);
    ConfirmationTargetIdentityResult confirmationTargetStillMatches(
        const WritePlan& plan, bool allowingExpectedContentChange, MonotonicConfirmationBudget budget);
    bool expressionTargetStillMatches(const WritePlan& plan, bool allowingExpectedContentChange);

    // Withdraws every promise still on the clipboard and releases its transport (the
    // application is quitting: no clipboard manager may take a copy of a result).
    int withdrawPendingSettlements();

    // The field the plan's token names, as the writer checks it before and right at the effect.
    ExpressionCommitTargetResult resolveExpressionCommitTargetResult(const WritePlan& plan, bool allowingExpectedContentChange);

    std::shared_ptr<const ExpressionWritebackExecutionRecord> executionRecord(const QUuid& requestID) const;

private:
    static WriteEffectCommitState effectCommitStateOf(const WriteAttemptGate& gate);
    void storeRecord(const QUuid& requestID, ExpressionWritebackExecutionRecord record);
    bool frontmostMatches(const FocusedExternalTarget& target);
    QCoro::Task<bool> typeOnWorker(QString text);
    QCoro::Task<void> waitUntilUptime(quint64 uptimeNanoseconds);
    DeliveryClipboardDisposition settlePending(const QUuid& requestID, const PendingExpressionNativePasteSettlement& pending, bool keepResult);
    std::optional<ConfirmationTargetIdentityResult> postEffectIdentity(
        const WritePlan& plan, const FocusedExternalTarget& target, MonotonicConfirmationBudget budget);
    ConfirmationTargetIdentityResult finalObserverIdentity(
        const WritePlan& plan, const FocusedExternalTarget& target, MonotonicConfirmationBudget budget);
    QCoro::Task<void> observerPause(MonotonicConfirmationBudget budget, bool& keepPolling);
    void armOrphanedSettlementTimer(const QUuid& requestID, quint64 postCompletedAtUptimeNanoseconds);
    void storeNativePasteRecord(const WritePlan& plan, WriterResult result, std::optional<bool> expectedDelta, bool targetScopedMutation,
        std::optional<quint64> positiveEvidenceAt, bool sameTarget, QSet<ConfirmationNegativeSignal> negatives,
        DeliveryClipboardDisposition clipboard, std::optional<ConfirmationTargetIdentityResult> identity);

    // A clipboard read begun for a delivery before its write, running or done.
    struct PreparedClipboardRead {
        CancellationToken cancellation;
        QCoro::Task<std::optional<ClipboardReadReply>> reading;
        // Its waiter is awaitPreparedWrite, or the paste that takes it.
        std::shared_ptr<ClipboardReadProgress> progress = std::make_shared<ClipboardReadProgress>();
    };
    std::shared_ptr<PreparedClipboardRead> takePreparedClipboardRead(const QUuid& requestID);

    Dependencies m_dependencies;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QHash<QUuid, std::shared_ptr<PreparedClipboardRead>> m_preparedClipboardReads;
    bool m_preparedForWrites = false;
    // Results left on the clipboard for the user to paste by hand, withdrawn at quit.
    std::vector<PasteboardPromiseOwnership> m_retainedPromises;
};

} // namespace venkal
