#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/clarification/voice_workflow_plan_dispatch.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace venkal {

class VoiceWorkflowExecutionCoordinator;
class VoiceWorkflowPlanAttention;

// The keys of the workflow questions in the status panel, read off the status panel's own
// window only: Return and keypad Enter in the clarification panel or the main window belong to
// those windows. Installed as an application event filter so that it finds the panel's window
// however often the panel is made again.
class VoiceWorkflowSelectionKeyMonitor final : public QObject {
    Q_OBJECT
public:
    enum class Key { confirm, cancel, down, up };
    VoiceWorkflowSelectionKeyMonitor(std::function<QWidget*()> statusWindow, std::function<bool(Key)> handler);
    ~VoiceWorkflowSelectionKeyMonitor() override;

    // The key a press stands for: Return, keypad Enter, Escape, Down and Up, none with Shift,
    // Control, Alt or Meta held (the keypad flag is no held key); auto-repeat counts.
    static std::optional<Key> keyOf(const QKeyEvent& event);
    // Stops watching; the monitor does nothing from then on.
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<QWidget*()> m_statusWindow;
    std::function<bool(Key)> m_handler;
    bool m_removed = false;
};

struct VoiceWorkflowStatusPanelQuestionsHost {
    VoiceWorkflowExecutionCoordinator* coordinator = nullptr;
    VoiceWorkflowPlanAttention* attention = nullptr;
    // Remembers the destination the user chose for a kind of action.
    std::function<void(VoiceWorkflowIntentCategory category, const std::optional<QString>& actionKind,
        const QString& serverID, const QString& toolName)>
        learnDestination;
    // The status panel's window, when it exists; the keys of any other window pass.
    std::function<QWidget*()> statusPanelWindow;
    // The cancels of the two questions (they close the run as the planning client does).
    std::function<void(const std::optional<QUuid>& expectedRunID, const QString& reason, bool presentsHUD)> cancelPlanConfirmation;
    std::function<void(const std::optional<QUuid>& expectedRunID, const QString& reason, bool presentsHUD)> cancelCandidateSelection;
    VoiceWorkflowPlanDispatchHost dispatch;
};

// The workflow questions of the status panel: the plan confirmation ("Confirm N actions", Cancel
// and Run) and the destination chooser (a list of apps driven by the arrows), their keyboard,
// and what a confirmed plan or a chosen app continues with: the session's loop, or, for a run
// without a session, the write of the steps. GUI thread.
class VoiceWorkflowStatusPanelQuestions final : public QObject {
    Q_OBJECT
public:
    explicit VoiceWorkflowStatusPanelQuestions(VoiceWorkflowStatusPanelQuestionsHost host, QObject* parent = nullptr);
    ~VoiceWorkflowStatusPanelQuestions() override;

    // --- Plan confirmation -----------------------------------------------------------------
    void presentVoiceWorkflowPlanConfirmation(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const QList<VoiceWorkflowPlanStep>& steps, const QList<VoiceWorkflowPlanStep>& attentionSteps,
        const QDateTime& startedAt, const std::optional<QUuid>& agentID);
    void renderVoiceWorkflowPlanConfirmationHUD();
    void confirmVoiceWorkflowPlanConfirmation(const std::optional<QUuid>& expectedRunID);
    // Ready steps then attention steps, stably by index, equal indexes by identifier.
    static QList<VoiceWorkflowPlanStep> voiceWorkflowPlanDisplaySteps(
        const QList<VoiceWorkflowPlanStep>& readySteps, const QList<VoiceWorkflowPlanStep>& attentionSteps);

    // --- Destination chooser ---------------------------------------------------------------
    void presentVoiceWorkflowCandidateSelection(const QUuid& runID, const VoiceWorkflowClassificationResponse& response,
        const QList<VoiceWorkflowCandidate>& candidates, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
        const VoiceWorkflowPlanResponse& planResponse, const QString& planStepID);
    void renderVoiceWorkflowCandidateSelectionHUD();
    void installVoiceWorkflowSelectionHotkeys();
    void removeVoiceWorkflowSelectionHotkeys();
    bool handleVoiceWorkflowSelectionKey(VoiceWorkflowSelectionKeyMonitor::Key key);
    void moveVoiceWorkflowCandidateSelection(int delta);
    void confirmVoiceWorkflowCandidateSelection(const std::optional<QUuid>& expectedRunID);
    QCoro::Task<Result<bool, CaughtError>> continueVoiceWorkflowPlanAfterDestinationSelection(
        VoiceWorkflowPendingSelection pending, VoiceWorkflowCandidate candidate);
    static QString voiceWorkflowSelectionConfirmTitle(const std::optional<VoiceWorkflowCandidate>& candidate, InterfaceLanguage language);
    // One chooser row of a candidate.
    static StatusHUDController::CandidateRow candidateRow(const VoiceWorkflowCandidate& candidate,
        const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language);

private:
    InterfaceLanguage language() const;
    QDateTime now() const;
    // The answer waits for another task that holds the application: the user is told so.
    void tellStillProcessing() const;
    void parkSelection(const QUuid& runID, const VoiceWorkflowClassificationResponse& response,
        const QList<VoiceWorkflowCandidate>& candidates, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
        const VoiceWorkflowPlanResponse& planResponse, const QString& planStepID);
    void learn(const VoiceWorkflowClassificationResponse& classification, const VoiceWorkflowCandidate& candidate);
    QCoro::Task<void> dispatchConfirmedPlan(VoiceWorkflowPendingPlanConfirmation pending);
    QCoro::Task<void> continueAfterSelection(VoiceWorkflowPendingSelection pending, VoiceWorkflowCandidate candidate);

    VoiceWorkflowStatusPanelQuestionsHost m_host;
};

} // namespace venkal
