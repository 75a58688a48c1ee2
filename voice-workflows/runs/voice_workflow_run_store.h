#pragma once

#include "voice-workflows/runs/voice_workflow_run_entry.h"
#include "voice-workflows/runs/voice_workflow_unknown_outcome_decision.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;
struct VoiceWorkflowPlanStep;

// The run ledger, the step ledger and the stored unknown-outcome decision, each one data value
// of the user defaults, shared by every account. The step ledger is what keeps a retry, a
// revision or a restart from writing an item twice: a step whose write may have happened is
// never pending again.
//
// The stored values stay the truth: each operation reads them afresh and each change rewrites
// the whole value. What the store last read or wrote is kept decoded, with each entry's encoding,
// so reading back unchanged bytes (compared, whoever wrote them) decodes nothing and a change of
// one entry encodes only that one. Main thread only.
class VoiceWorkflowRunStore {
public:
    static inline const QString key = QStringLiteral("venkal.voiceWorkflow.runLedger.global");
    static inline const QString stepLedgerKey = QStringLiteral("venkal.voiceWorkflow.stepLedger.global");
    static inline const QString unknownDecisionKey = QStringLiteral("venkal.voiceWorkflow.unknownDecision.global");
    static constexpr int limit = 50;
    static constexpr int stepLimit = 400;

    explicit VoiceWorkflowRunStore(std::shared_ptr<UserDefaults> defaults);

    // Records the run's current state, unless its stored entry is already final.
    void append(const VoiceWorkflowRunEntry& entry);
    std::optional<VoiceWorkflowRunEntry> entry(const QUuid& id) const;
    QList<VoiceWorkflowRunEntry> loadRunLedger() const;

    // One record of a step's write. Absent identities (backend run, effect, connector, server,
    // tool) keep what the step had; the error code is this record's alone; the destination
    // name and response preview are dropped.
    struct StepRecord {
        QUuid runID;
        std::optional<QString> backendRunID;
        QString stepID;
        qint64 stepIndex = 0;
        VoiceWorkflowPlanStepLedgerStatus status = VoiceWorkflowPlanStepLedgerStatus::dispatching;
        std::optional<VoiceCommandEffectTerminal> effectTerminal;
        std::optional<QUuid> connectorID;
        std::optional<QString> serverID;
        std::optional<QString> toolName;
        std::optional<QString> destinationName;
        std::optional<QString> responsePreview;
        std::optional<QString> errorCode;
        QDateTime at;
    };
    // On disk when it returns, with everything stored before it.
    void recordStepStatus(const StepRecord& record);

    std::optional<VoiceWorkflowPlanStepLedgerEntry> stepLedgerEntry(const QUuid& runID, const QString& stepID) const;
    // The run's entries by step index (stable).
    QList<VoiceWorkflowPlanStepLedgerEntry> stepLedgerEntries(const QUuid& runID) const;
    int dispatchedStepCount(const QUuid& runID) const;
    bool hasDispatchedStep(const QUuid& runID, const QString& stepID) const;
    bool hasUncertainStep(const QList<VoiceWorkflowPlanStep>& steps, const QUuid& runID) const;
    // The steps never attempted or whose write failed, in their order.
    QList<VoiceWorkflowPlanStep> pendingSteps(const QList<VoiceWorkflowPlanStep>& steps, const QUuid& runID) const;

    // Closes the runs an interruption left open and marks every write under way as of unknown
    // outcome; always deletes the stored decision. The run entries it changed, in ledger order.
    QList<VoiceWorkflowRunEntry> reconcileInterruptedRuns(const QDateTime& at, const QString& beforeWriteErrorCode,
        const QString& partialResultErrorCode, const QString& afterRequestErrorCode);

    QList<VoiceWorkflowPlanStepLedgerEntry> loadStepLedger() const;

    // True when stored now: refused for an invalid gate, a blank id or the id stored already.
    bool saveUnknownOutcomeDecision(const VoiceWorkflowUnknownOutcomeDecisionEvent& event);
    std::optional<VoiceWorkflowUnknownOutcomeDecisionEvent> loadUnknownOutcomeDecision() const;
    void clearUnknownOutcomeDecision();

    // The bytes of a ledger as last read or written, their entries, and each entry's encoding
    // when this store wrote it (parallel to the entries; empty after a read).
    template <class T> struct LedgerMemo {
        QByteArray bytes;
        QList<T> records;
        QList<QByteArray> encodings;
    };

private:
    void saveRunLedger(const QList<VoiceWorkflowRunEntry>& entries);
    void saveStepLedger(QList<VoiceWorkflowPlanStepLedgerEntry> entries);

    std::shared_ptr<UserDefaults> m_defaults;
    mutable LedgerMemo<VoiceWorkflowRunEntry> m_runMemo;
    mutable LedgerMemo<VoiceWorkflowPlanStepLedgerEntry> m_stepMemo;
};

} // namespace venkal
