#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_pending_states.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class CaughtError;
class HubPanelState;
class StatusHUDController;
class VenkalHUDScreenContext;
struct VoiceWorkflowCandidate;
struct VoiceWorkflowClassificationResponse;
struct VoiceWorkflowPlanResponse;
struct VoiceWorkflowPlanStep;
struct VoiceWorkflowQuickCommandRequestContext;
struct VoiceWorkflowResolutionIdentity;
struct VoiceWorkflowResolutionRequest;

// The questions a voice workflow parks on the hub while it waits for the user, and the rule that
// shows the one that matters most again.
//
// The records are made here so that every creator sets the same fields: the run, its start, the
// assistant, and the creation time plus the record's lifetime as `expiresAt`. That time is kept
// for diagnostics only; nothing compares it with the clock, so a parked question stays until it
// is answered, cancelled, replaced or invalidated.
namespace voice_workflow_pending {

inline constexpr int selectionLifetimeSeconds = 15;
inline constexpr int planConfirmationLifetimeSeconds = 30;

VoiceWorkflowPendingSelection makeSelection(const QUuid& runID, const VoiceWorkflowClassificationResponse& response,
    const VoiceWorkflowPlanResponse& planResponse, const QString& planStepID,
    const QList<VoiceWorkflowCandidate>& candidates, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
    const QDateTime& now);

VoiceWorkflowPendingPlanConfirmation makePlanConfirmation(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
    const QList<VoiceWorkflowPlanStep>& steps, const QList<VoiceWorkflowPlanStep>& attentionSteps,
    const QDateTime& startedAt, const std::optional<QUuid>& agentID, const QDateTime& now);

VoiceWorkflowPendingFieldClarification makeFieldClarification(const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& step,
    const std::optional<VoiceWorkflowResolutionRequest>& resolutionRequest, const QDateTime& startedAt,
    int completedStepCount, const std::optional<QUuid>& agentID,
    const std::optional<VoiceWorkflowResolutionIdentity>& resolutionIdentity);

VoiceWorkflowPlanRetryError makePlanRetryError(const CaughtError& underlying, const QUuid& runID,
    const VoiceWorkflowPlanResponse& response, const QList<VoiceWorkflowPlanStep>& steps,
    const QList<VoiceWorkflowPlanStep>& attentionSteps, const QDateTime& startedAt,
    const std::optional<QUuid>& agentID, const std::optional<VoiceWorkflowQuickCommandRequestContext>& requestContext);

// Typed reads of the shared parts; empty values where a record was made without them.
QList<VoiceWorkflowPlanStep> stepsOf(const std::shared_ptr<const QList<VoiceWorkflowPlanStep>>& steps);
std::optional<VoiceWorkflowResolutionIdentity> resolutionIdentityOf(const VoiceWorkflowPendingFieldClarification& pending);
std::optional<VoiceWorkflowResolutionRequest> resolutionRequestOf(const VoiceWorkflowPendingFieldClarification& pending);

// An answer acts only when it names no run or the record's run: a late click on an older panel
// never acts on a newer run.
bool answersRun(const std::optional<QUuid>& expectedRunID, const QUuid& runID);
// An answer to a field question also names the resolution lifecycle it was drawn for: equal when
// both are absent, or when every part of both is equal.
bool answersResolution(const std::optional<VoiceWorkflowResolutionIdentity>& expected,
    const VoiceWorkflowPendingFieldClarification& pending);

// "Finish or cancel the pending Vozudi Ridi first.", shown when a recording is refused.
QString recordingRefusedText(InterfaceLanguage language);
inline constexpr double recordingRefusedToastSeconds = 1.8;
// "Vozudi Ridi is still processing.", shown when a parked run cannot resume yet.
QString stillProcessingText(InterfaceLanguage language);
inline constexpr double stillProcessingToastSeconds = 1.5;
// Tells the user that the answer waits for another task: the status line (when given) and a
// short toast on the status panel (when given).
void showStillProcessing(InterfaceLanguage language, const std::function<void(const QString&)>& setStatusMessage,
    StatusHUDController* statusHUD);

} // namespace voice_workflow_pending

// Where the restore shows each pending interaction. The panels belong to their own flows; a
// surface left empty keeps its record parked and the restore still reports it as pending.
struct VoiceWorkflowPendingInteractionSurfaces {
    HubPanelState* panels = nullptr;
    StatusHUDController* statusHUD = nullptr;
    std::function<InterfaceLanguage()> interfaceLanguage;
    std::function<void(const QString&)> setStatusMessage;
    // The clarification panel's screen: every workflow panel appears on the same one.
    std::function<std::shared_ptr<VenkalHUDScreenContext>()> clarificationPlacementContext;
    std::function<void(const VoiceWorkflowPendingFieldClarification&)> renderFieldClarification;
    std::function<void(const VoiceWorkflowPendingPlanConfirmation&)> renderPlanConfirmation;
    std::function<void(const VoiceWorkflowPendingSelection&)> renderCandidateSelection;
    std::function<void(const VoiceWorkflowPlanRetryError&)> presentPlanRetry;
    // The parked session's recovery panel, and its resume.
    std::function<void()> renderExecutionRecovery;
    std::function<bool()> isProcessingTaskRunning;
    // Starts the session's loop for the run without waiting for it; the loop itself falls back to
    // the restore when the session changed meanwhile.
    std::function<void(const QUuid& runID)> resumeSession;
};

// Shows the pending interaction with the highest priority again (field question, plan
// confirmation, destination choice, plan retry, then the parked session), or resumes a parked
// session. True when anything of the workflow is pending, whether it was shown, resumed or only
// reported as busy; false, changing nothing, when nothing is.
bool restorePendingVoiceWorkflowInteraction(const VoiceWorkflowPendingInteractionSurfaces& surfaces);

} // namespace venkal
