#pragma once

#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"

#include <QHash>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The execution result of one confirmed plan while the result panel shows it: results reported
// by execution merge into a view that only moves forward, and the panel's two actions on one
// outcome (retry of a write that failed before anything was written, check of an unknown one)
// run through functions the owner supplies. Retry closes once the confirmation may have expired
// by the backend's clock, never by the local wall clock. GUI thread.
//
// Observers hear `aboutToChange` before any published value changes and `changed` after it.
class VoiceCommandEffectResultStore : public QObject {
    Q_OBJECT
public:
    enum class RetryUnavailableReason { confirmationExpired };
    // Runs the coordinator's retry or check of that outcome and answers its receipt.
    using Action = std::function<QCoro::Task<VoiceCommandEffectReceipt>(QString outcomeID)>;

    // `confirmationExpiresAt`: seconds since 1970 (the confirmation receipt's `expiresAt`).
    VoiceCommandEffectResultStore(VoiceCommandEffectResult result, Action onRetry, Action onReconcile,
        std::optional<qint64> confirmationExpiresAt, std::optional<VoiceCommandServerTimeAnchor> confirmationTimeAnchor,
        std::function<VoiceCommandContinuousInstant()> now = {}, QObject* parent = nullptr);

    const VoiceCommandEffectResult& result() const { return m_result; }
    bool isPerformingAction() const { return m_isPerformingAction; }
    const std::optional<QString>& checkingOutcomeID() const { return m_checkingOutcomeID; }
    std::optional<RetryUnavailableReason> retryUnavailableReason() const { return m_retryUnavailableReason; }
    qint64 revision() const { return m_revision; }
    bool isRetired() const { return m_retired; }

    bool belongs(const VoiceCommandConfirmedPlan& plan) const;
    // Merges a reported result; anything of another plan, another shape or that would move an
    // outcome backwards is dropped without a trace.
    void apply(const VoiceCommandEffectResult& reported);
    QCoro::Task<> retry(QString outcomeID);
    QCoro::Task<> reconcile(QString outcomeID);
    // Whether a check may go on to the outcomes not yet issued (chooses the check action's label).
    bool reconciliationMayContinue() const;

    // The owner's hands: fresh action functions for the same plan, and retirement when the
    // panel goes away (from then on every input is ignored).
    void setActions(Action onRetry, Action onReconcile);
    void retire();
    // Why an outcome's write failed, in the person's words, as its run learned it (none once a
    // write of it went through); kept only while the panel shows the run.
    const QHash<QString, QString>& writeFailureReasons() const { return m_writeFailureReasons; }
    void setWriteFailureReason(const QString& outcomeID, const std::optional<QString>& reason);

    // The step rule: whether a candidate receipt may replace the current one.
    static bool canAdvance(const VoiceCommandEffectReceipt& from, const VoiceCommandEffectReceipt& to);

Q_SIGNALS:
    void aboutToChange();
    void changed();

private:
    // Whether the confirmation is still valid at the latest time the backend may have reached.
    bool confirmationProvablyValid() const;
    void refreshRetryAvailability();
    void replaceReceipts(QList<VoiceCommandEffectReceipt> receipts);
    void applySingle(const VoiceCommandEffectReceipt& receipt, const QString& expectedOutcomeID);
    void setPerformingAction(bool performing, const std::optional<QString>& checking);

    VoiceCommandEffectResult m_result;
    bool m_isPerformingAction = false;
    std::optional<QString> m_checkingOutcomeID;
    std::optional<RetryUnavailableReason> m_retryUnavailableReason;
    std::optional<qint64> m_confirmationExpiresAt;
    std::optional<VoiceCommandServerTimeAnchor> m_confirmationTimeAnchor;
    std::function<VoiceCommandContinuousInstant()> m_now;
    qint64 m_revision = 0;
    bool m_retired = false;
    Action m_onRetry;
    Action m_onReconcile;
    QHash<QString, QString> m_writeFailureReasons;
};

} // namespace venkal
