#pragma once

#include "voice-commands/models/v2/voice_command_v2_clarification.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

class VoiceWorkflowExecutionCoordinator;

// One answer of the bundle panel, tied to its question by what survives a new plan revision:
// the request's kind, field and the outcomes it is about. Request identifiers change between
// revisions; these do not.
struct VoiceCommandBundleResolutionAnswer {
    QString itemID;
    QString requestKind;
    QString field;
    QStringList affectedOutcomeIDs;
    std::optional<QString> selectedOptionID;
    std::optional<QString> customText;
    bool operator==(const VoiceCommandBundleResolutionAnswer&) const = default;
};

// What the bundle needs beyond the run's coordinator (its session, ledger, analytics, tracked
// task, recovery panel and resolution round trip): the clarification panel itself.
struct VoiceCommandClarificationBundleFlowHost {
    VoiceWorkflowExecutionCoordinator* coordinator = nullptr;
    // Shows the clarification panel; without it no bundle is ever offered.
    std::function<void(const VoiceWorkflowClarificationHUDPresentation& presentation)> showClarificationHUD;
};

// The clarification bundle of a voice-command run on the hub: whether the plan's missing details
// are asked all at once, the panel that asks them with the run's pending question and ledger
// entry, and the submission that resolves the answers one by one against the newest plan. A
// bundle that no longer fits its plan is never partly answered: it becomes the run's recovery.
// GUI thread only.
class VoiceCommandClarificationBundleFlow final : public QObject {
    Q_OBJECT
public:
    explicit VoiceCommandClarificationBundleFlow(VoiceCommandClarificationBundleFlowHost host, QObject* parent = nullptr);
    ~VoiceCommandClarificationBundleFlow() override;

    // True when the bundle took over from the single question: the panel is shown, an invalid
    // bundle became a recovery, or a lapsed resolution authorization was handled.
    bool presentVoiceCommandClarificationBundleIfNeeded(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const QDateTime& startedAt, int completedStepCount, const std::optional<QUuid>& agentID);

    // The panel's submission for the run and bundle it was drawn for.
    void submitVoiceCommandClarificationBundle(const QList<VoiceWorkflowClarificationHUDPresentation::BundleAnswer>& answers,
        const QUuid& expectedRunID, const QString& expectedBundleID);
    // Resolves the answers in order, each matched again in the plan the previous one left; true
    // when every answer was taken. A failure has been shown by the time this returns.
    QCoro::Task<bool> performVoiceCommandClarificationBundle(QList<VoiceCommandBundleResolutionAnswer> answers,
        VoiceCommandV2ClarificationBundle originalBundle, QUuid expectedRunID);

    // The answer's scope outcomes as a request states them: its affected outcomes when shared,
    // else its own step.
    static QStringList scopeOutcomes(const VoiceWorkflowResolutionRequest& request);

private:
    void showBundleRecovery(const std::optional<QString>& stepID, const QString& message, const QString& errorCode);

    VoiceCommandClarificationBundleFlowHost m_host;
};

} // namespace venkal
