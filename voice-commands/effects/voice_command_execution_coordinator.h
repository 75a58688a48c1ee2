#pragma once

#include "platform/system/tasks/cancellation_token.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/effects/voice_command_effect_adapting.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <memory>

namespace venkal {

class VoiceCommandAppPreferenceStore;
class VoiceCommandPreviewTargetPreferenceRecording;

// Turns one confirmed plan into items: every outcome gets a `prepared` receipt before the first
// write, then the outcomes are issued one at a time in plan order through the adapter, each
// write between the ledger's `begin` and `complete`. Progress is reported as a result after every
// change. A failure does not stop the run; an unresolved effect (unknown, or dispatching in
// another run) holds back the rest, and a cancellation ends the rest as cancelled. Nothing here
// fails towards its caller: every problem ends in a receipt.
//
// Exactly-once rests on the ledger's transitions, not on this object: several runs, retries,
// read-backs and cancellations of one plan may interleave at every await. GUI thread only; hold
// it in a shared pointer while its tasks run (`make`).
class VoiceCommandExecutionCoordinator : public std::enable_shared_from_this<VoiceCommandExecutionCoordinator> {
public:
    using Progress = std::function<void(const VoiceCommandEffectResult&)>;
    using Evidence = std::function<QString()>;
    using Test = std::function<bool()>;
    // What an outcome's reviewed write adapter can read back (the connector executor's catalog
    // answers it).
    using ReadBackOffered = std::function<VoiceCommandReadBack(const VoiceCommandConfirmedOutcome&)>;

    static inline const QString castPolicyScope = QStringLiteral("content_cast_preview_v1");
    static inline const QString cancelledBeforeIssue = QStringLiteral("cancelled_before_issue");

    static std::shared_ptr<VoiceCommandExecutionCoordinator> make(std::shared_ptr<VoiceCommandEffectAdapting> adapter,
        std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger, std::shared_ptr<VoiceCommandAppPreferenceStore> preferences,
        std::shared_ptr<VoiceCommandPreviewTargetPreferenceRecording> targetPreferences, ReadBackOffered readBackOffered,
        std::function<QDateTime()> now = {});

    // `wait`: the ledger's wait of the operation this run belongs to, when the caller already
    // read the ledger for it (one lock deadline per operation); else a budget of its own.
    QCoro::Task<VoiceCommandEffectResult> execute(VoiceCommandConfirmedPlan plan, QString accountScope, QString environment,
        Progress onProgress = {}, Evidence cancellationEvidence = {}, Test isCancelled = {}, CancellationToken task = {},
        std::optional<VoiceCommandPreviewLedgerWait> wait = std::nullopt);
    QCoro::Task<VoiceCommandEffectReceipt> retry(QString outcomeID, VoiceCommandConfirmedPlan plan, QString accountScope,
        QString environment, Progress onProgress = {}, Test isCancelled = {}, CancellationToken task = {});
    // The result over what the ledger holds for the plan's outcomes (one read, within the wait of
    // the operation that asks, if any).
    QCoro::Task<VoiceCommandEffectResult> snapshot(
        VoiceCommandConfirmedPlan plan, VoiceCommandPreviewLedgerWait wait = {});
    // Every outcome not yet issued ends `cancelled` ("cancelled_before_issue"); an effect in
    // flight is left to its own run. Answers the snapshot afterwards.
    QCoro::Task<VoiceCommandEffectResult> cancelPending(VoiceCommandConfirmedPlan plan);
    // The person's stop of a run: as cancelPending, except for a run held back behind an outcome
    // still unknown (a write cut off by a kill, say). Those outcomes were confirmed and never
    // stopped: they stay waiting, and go on once the unknown one is settled. Answers the snapshot.
    QCoro::Task<VoiceCommandEffectResult> stop(VoiceCommandConfirmedPlan plan);
    // Whether the result is of a run held back behind an unknown outcome with outcomes waiting.
    static bool isHeldBehindUnknownOutcome(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result);
    // Settles one `outcomeUnknown` outcome by reading its object back (the one it named, or, when
    // it named none, the one its write would have made, where the app can look for it); on
    // success records it created and runs the plan again so the outcomes held back go ahead.
    QCoro::Task<VoiceCommandEffectReceipt> reconcile(QString outcomeID, VoiceCommandConfirmedPlan plan, QString accountScope,
        QString environment, Progress onProgress, Evidence cancellationEvidence, Test isCurrent, Test isCancelled,
        CancellationToken task = {});

    // Settles one `outcomeUnknown` outcome by the person's own answer, written to the ledger
    // before anything moves: created stays created and is never written again; not created is
    // written once more. Either way the plan then runs again so the outcomes held back go ahead.
    // An outcome that is not unknown, or one a read-back is settling, is answered as it stands.
    QCoro::Task<VoiceCommandEffectReceipt> answer(QString outcomeID, bool created, VoiceCommandConfirmedPlan plan,
        QString accountScope, QString environment, Progress onProgress, Evidence cancellationEvidence, Test isCurrent,
        Test isCancelled, CancellationToken task = {});

    // The evidence of an outcome the ledger could not vouch for.
    static inline const QString ledgerUnavailableEvidence = QStringLiteral("ledger_unavailable");

    static VoiceCommandEffectResult result(const VoiceCommandConfirmedPlan& plan, const QList<VoiceCommandEffectReceipt>& receipts);
    // The result of every outcome of the plan in plan order, its receipt found by effect key; an
    // outcome without one is still waiting (prepared, "not_issued").
    static VoiceCommandEffectResult wholeResult(const VoiceCommandConfirmedPlan& plan, const QList<VoiceCommandEffectReceipt>& receipts);
    // An effect whose write may have happened and the ledger could not record its end: unknown.
    VoiceCommandEffectReceipt unavailableReceipt(const QString& effectKey, const QString& outcomeID) const;
    // An effect the ledger refused to start: nothing was sent, so it was not created and may be
    // retried ("ledger_unavailable").
    VoiceCommandEffectReceipt unrecordedReceipt(const QString& effectKey, const QString& outcomeID) const;
    // The receipt a write's answer (or error) makes, by the voice rule: an unknown write of a
    // voice command counts as accepted ("issued_without_explicit_failure"), of a cast as unknown.
    VoiceCommandEffectReceipt receiptFor(const VoiceCommandEffectAdapting::Answer& answer, const VoiceCommandConfirmedOutcome& outcome,
        qint64 attempt, const std::optional<QString>& policyScope) const;

    // Effect keys whose read-back is in flight.
    const QSet<QString>& reconcilingEffectKeys() const { return m_reconcilingEffectKeys; }

private:
    VoiceCommandExecutionCoordinator() = default;

    QCoro::Task<VoiceCommandEffectReceipt> issue(VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
        std::optional<QString> policyScope, bool allowFailedRetry, QString accountScope, QString environment,
        std::function<QCoro::Task<>(VoiceCommandEffectReceipt)> onStarted, CancellationToken task,
        VoiceCommandPreviewLedgerWait wait);
    // The plan's outcome of that id and the receipt the ledger holds of it (none without one);
    // none when the plan has no such outcome.
    struct HeldOutcome {
        VoiceCommandConfirmedOutcome outcome;
        std::optional<VoiceCommandEffectReceipt> receipt;
    };
    QCoro::Task<std::optional<HeldOutcome>> heldOutcome(
        VoiceCommandConfirmedPlan plan, QString outcomeID, VoiceCommandPreviewLedgerWait wait);
    // The outcome issued once more where the ledger lets it (one that failed before its write),
    // its start reported as a snapshot of the plan.
    // cancelPending, or the stop that keeps what waits behind an unknown outcome.
    QCoro::Task<VoiceCommandEffectResult> cancelling(VoiceCommandConfirmedPlan plan, bool keepBehindUnknown);
    QCoro::Task<VoiceCommandEffectReceipt> issueAgain(VoiceCommandConfirmedOutcome outcome, VoiceCommandConfirmedPlan plan,
        QString accountScope, QString environment, Progress onProgress, CancellationToken task, VoiceCommandPreviewLedgerWait wait);
    // The plan's result as the ledger holds it, to `onProgress` (nothing without one).
    QCoro::Task<> reportSnapshot(VoiceCommandConfirmedPlan plan, Progress onProgress, VoiceCommandPreviewLedgerWait wait);
    // Whether this receipt keeps a retry of another outcome of the plan from issuing.
    bool holdsBackRetry(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan) const;
    void recordVerifiedPreference(const VoiceCommandConfirmedOutcome& outcome, const QString& accountScope, const QString& environment);
    QString stamp() const;

    std::shared_ptr<VoiceCommandEffectAdapting> m_adapter;
    std::shared_ptr<VoiceCommandPreviewEffectLedger> m_ledger;
    std::shared_ptr<VoiceCommandAppPreferenceStore> m_preferences;
    std::shared_ptr<VoiceCommandPreviewTargetPreferenceRecording> m_targetPreferences;
    ReadBackOffered m_readBackOffered;
    QSet<QString> m_reconcilingEffectKeys;
    std::function<QDateTime()> m_now;
};

} // namespace venkal
