#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <algorithm>
#include <limits>

namespace venkal {

std::optional<VoiceWorkflowUnknownOutcomeDecisionApplication> VoiceWorkflowExecutionSession::applyUnknownOutcomeDecision(
    const VoiceWorkflowUnknownOutcomeDecisionEvent& event, const VoiceWorkflowLedgerStatuses& ledgerStatuses)
{
    if (!usesVoiceCommandV2HUDContract() || !unknownOutcomeGate || !event.isBound(*unknownOutcomeGate)
        || consumedUnknownOutcomeDecisionIDs.contains(event.decisionID) || acceptedUnknownOutcomeDecision)
        return std::nullopt;
    using Application = VoiceWorkflowUnknownOutcomeDecisionApplication;
    Application application;
    for (const VoiceWorkflowPlanStep& step : response.workflow.steps) {
        if (ledgerStatuses.contains(step.id))
            continue;
        if (event.eventKind == VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining
                ? !unknownOutcomeGate->unknownOutcomeIDs.contains(step.id)
                : eligibleUnrelatedOutcomeStepIDs.contains(step.id))
            application.stepIDs.append(step.id);
    }
    if (event.eventKind == VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated) {
        if (application.stepIDs.isEmpty())
            return std::nullopt;
        application.kind = Application::Kind::continueUnrelated;
    }
    consumedUnknownOutcomeDecisionIDs.insert(event.decisionID);
    acceptedUnknownOutcomeDecision = event;
    recovery.reset();
    return application;
}

void VoiceWorkflowExecutionSession::replaceRemainingSteps(const VoiceWorkflowPlanResponse& with, bool deferCurrentOutcome)
{
    VoiceWorkflowWorkflow& workflow = response.workflow;
    if (with.workflow.steps.isEmpty()) {
        response.transcript = with.transcript;
        response.inputMode = with.inputMode;
        response.classificationSource = with.classificationSource;
        const std::optional<QString> current
            = cursor < workflow.steps.size() ? std::optional(workflow.steps.at(cursor).id) : std::nullopt;
        recovery = emptyWorkflowRecovery(
            with, current, quickCommandRequestContext.has_value(), hasCompleteQuickCommandEnvelope(with));
        return;
    }

    const qsizetype kept = std::min(cursor + (deferCurrentOutcome ? 1 : 0), workflow.steps.size());
    const QList<VoiceWorkflowPlanStep> prefix = workflow.steps.mid(0, kept);
    QSet<QString> keptIDs;
    for (const VoiceWorkflowPlanStep& step : prefix)
        keptIDs.insert(step.id);

    // The ledger is keyed by step id: a new id must not name a kept step, so the revision
    // number rises past any that would.
    qint64 generation = revisionGeneration;
    const auto collides = [&](qint64 g) {
        for (qsizetype m = 0; m < with.workflow.steps.size(); ++m) {
            if (keptIDs.contains(QStringLiteral("revision_%1_step_%2").arg(g).arg(m + 1)))
                return true;
        }
        return false;
    };
    do {
        if (generation == std::numeric_limits<qint64>::max())
            return;
        ++generation;
    } while (collides(generation));
    qint64 planVersion = 0;
    if (__builtin_add_overflow(workflow.planVersion, qint64(1), &planVersion))
        return;
    if (quickCommandRequestContext && resolutionLifecycleGeneration == std::numeric_limits<qint64>::max())
        return;

    revisionGeneration = generation;
    QHash<QString, QString> identifiers; // new identifier to the one the re-plan gave
    QHash<QString, QString> translated;  // the other way, for its requests
    QList<VoiceWorkflowPlanStep> steps = prefix;
    for (qsizetype m = 0; m < with.workflow.steps.size(); ++m) {
        VoiceWorkflowPlanStep step = with.workflow.steps.at(m);
        const QString id = QStringLiteral("revision_%1_step_%2").arg(generation).arg(m + 1);
        identifiers.insert(id, step.id);
        translated.insert(step.id, id);
        step.id = id;
        step.index = kept + m;
        steps.append(std::move(step));
    }
    QList<VoiceWorkflowResolutionRequest> requests = with.workflow.resolutionRequests;
    for (VoiceWorkflowResolutionRequest& request : requests) {
        request.stepID = translated.value(request.stepID, request.stepID);
        for (QString& affected : request.affectedOutcomeIDs)
            affected = translated.value(affected, affected);
    }

    response.transcript = with.transcript;
    response.inputMode = with.inputMode;
    response.classificationSource = with.classificationSource;
    const qint64 oldVersion = planVersion;
    response.workflow = with.workflow;
    response.workflow.planVersion = std::max(oldVersion, with.workflow.planVersion);
    response.workflow.steps = steps;
    response.workflow.resolutionRequests = requests;

    cursor = kept;
    fullPlanConfirmationGranted = false;
    for (auto it = identifiers.cbegin(); it != identifiers.cend(); ++it)
        confirmedStepIDs.remove(it.key());
    recovery.reset();
    if (quickCommandRequestContext) {
        response.runID = with.runID;
        response.planID = with.planID;
        basePlanSnapshot = VoiceWorkflowBasePlanSnapshot::fromWorkflow(response.workflow);
        activeResolutionIdentity.reset();
        resolvingIdentity.reset();
        ++resolutionLifecycleGeneration;
    }
    refreshWorkflowMetadata();
}

bool VoiceWorkflowExecutionSession::submitContinuesOverflow() const
{
    return overflowContinuationIndex() && recovery->input.trimmed().isEmpty();
}

bool VoiceWorkflowExecutionSession::continueOverflow()
{
    const std::optional<qsizetype> index = overflowContinuationIndex();
    if (!index)
        return false;
    VoiceWorkflowWorkflow& workflow = response.workflow;
    const QList<VoiceWorkflowPlanStep> continuation = workflow.continuationSteps;
    workflow.steps.removeAt(*index);
    for (qsizetype i = 0; i < continuation.size(); ++i)
        workflow.steps.insert(*index + i, continuation.at(i));
    workflow.continuationSteps.clear();
    workflow.remainingStepCount = 0;
    workflow.hasMoreSteps = false;
    cursor = *index;
    fullPlanConfirmationGranted = false;
    for (const VoiceWorkflowPlanStep& step : continuation)
        confirmedStepIDs.remove(step.id);
    recovery.reset();
    refreshWorkflowMetadata();
    return true;
}

} // namespace venkal
