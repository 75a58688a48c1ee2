// The effect loop: pass after pass it reads the pending session, asks it for the next effect,
// stores it, and carries the effect out. It goes on by itself only after an automatic answer or
// a dispatch; everything that needs the user ends the call.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/dispatch/voice_workflow_step_failure.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"
#include "voice-workflows/session/voice_workflow_failure_policies.h"
#include "voice-workflows/voice_workflow_client_execution_policy.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>

namespace venkal {

namespace {

using Kind = VoiceWorkflowExecutionRecoveryKind;
using EffectKind = VoiceWorkflowExecutionEffect::Kind;
using LedgerStatus = VoiceWorkflowPlanStepLedgerStatus;

QHash<QString, const VoiceWorkflowPlanStep*> stepIndex(const VoiceWorkflowExecutionSession& session)
{
    QHash<QString, const VoiceWorkflowPlanStep*> index;
    for (const VoiceWorkflowPlanStep& step : session.response.workflow.steps)
        index.insert(step.id, &step);
    return index;
}

bool isQuickCommandRun(const VoiceWorkflowExecutionSession& session)
{
    return session.quickCommandRequestContext && !session.contentActionContext;
}

} // namespace

void VoiceWorkflowExecutionCoordinator::setLoopRecovery(VoiceWorkflowExecutionSession& session,
    VoiceWorkflowExecutionRecoveryKind kind, const std::optional<QString>& stepID, const QString& message)
{
    VoiceWorkflowExecutionRecovery recovery;
    recovery.kind = kind;
    recovery.stepID = stepID;
    recovery.message = message;
    recovery.allowsRetry = VoiceWorkflowExecutionRecovery::defaultAllowsRetry(kind);
    session.recovery = recovery;
    storeSession(session);
    renderVoiceWorkflowExecutionRecoveryHUD();
}

VoiceWorkflowExecutionCoordinator::LoopPass VoiceWorkflowExecutionCoordinator::beginLoopPass(
    const QUuid& expectedRunID, QSet<QString>& dispatchedThisCall)
{
    {
        std::optional<VoiceWorkflowExecutionSession> copy = pendingSession();
        if (!copy || copy->runID != expectedRunID) {
            restorePendingVoiceWorkflowInteractionIfNeeded();
            return {};
        }
        const InterfaceLanguage lang = language();

        if (copy->contentActionContext && m_host.preparesContentActionReview && m_host.preparesContentActionReview(*copy)) {
            const ContentActionExecutionScope current {
                m_host.accountNamespace ? m_host.accountNamespace() : std::nullopt,
                m_host.panels->voiceWorkflowSessionGeneration() };
            const bool hasAgent = copy->agentID && m_host.hasExpressionAgent && m_host.hasExpressionAgent(copy->agentID);
            if (copy->contentActionContext->executionScope != current || !hasAgent || !m_host.resolveContentActionVoicePlan) {
                cancelVoiceWorkflowExecutionSession(expectedRunID);
                return {};
            }
            m_host.panels->setPendingVoiceWorkflowExecutionSession(nullptr);
            m_host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
            hideClarification();
            return LoopPass { LoopPass::Kind::contentAction, *copy, {}, {}, {} };
        }

        const QList<VoiceWorkflowConnectorConfig> connectors = connectorsFor(*copy);
        const VoiceWorkflowLedgerStatuses statuses = voiceWorkflowExecutionLedgerStatuses(copy->runID);
        const VoiceWorkflowExecutionEffect effect = copy->nextEffect(connectors, m_host.preferenceStore, statuses);
        storeSession(*copy);
        if (m_host.observeEffect)
            m_host.observeEffect(copy->runID, effect);
        const auto index = stepIndex(*copy);
        const auto firstOf = [](const QStringList& ids) {
            return ids.isEmpty() ? std::optional<QString>() : std::optional<QString>(ids.first());
        };

        switch (effect.kind) {
        case EffectKind::dispatch: {
            QList<VoiceWorkflowPlanStep> steps;
            bool allFound = !effect.stepIDs.isEmpty();
            bool repeated = false;
            for (const QString& id : effect.stepIDs) {
                const auto* step = index.value(id);
                if (!step)
                    allFound = false;
                else
                    steps.append(*step);
                repeated = repeated || dispatchedThisCall.contains(id);
            }
            if (!allFound) {
                setLoopRecovery(*copy, Kind::missingInformation, firstOf(effect.stepIDs), voice_workflow_execution_texts::planChanged(lang));
                return {};
            }
            if (repeated) {
                setLoopRecovery(*copy, Kind::retryableFailure, firstOf(effect.stepIDs),
                    voice_workflow_execution_texts::executionStateChanged(lang));
                return {};
            }
            return LoopPass { LoopPass::Kind::dispatch, *copy, steps, {}, {} };
        }
        case EffectKind::resolveOption: {
            const VoiceWorkflowResolutionRequest* request = nullptr;
            for (const VoiceWorkflowResolutionRequest& candidate : copy->response.workflow.resolutionRequests) {
                if (candidate.id == effect.requestID && candidate.stepID == effect.stepID) {
                    request = &candidate;
                    break;
                }
            }
            bool grounded = false;
            if (request) {
                for (const VoiceWorkflowResolutionOption& option : request->groundedOptions())
                    grounded = grounded || option.optionID == effect.optionID;
            }
            std::optional<VoiceWorkflowResolutionIdentity> identity;
            if (grounded)
                identity = copy->activateResolution(effect.requestID, now());
            if (!identity || !m_host.performResolution) {
                setLoopRecovery(*copy, Kind::missingInformation, effect.stepID, voice_workflow_execution_texts::invalidOption(lang));
                return {};
            }
            storeSession(*copy);
            return LoopPass { LoopPass::Kind::resolve, *copy, {}, *identity, effect.optionID };
        }
        case EffectKind::requestField: {
            const auto* step = index.value(effect.stepID);
            if (!step) {
                setLoopRecovery(*copy, Kind::missingInformation, effect.stepID, voice_workflow_execution_texts::stepContent(lang));
                return {};
            }
            presentVoiceWorkflowFieldClarification(*copy, *step, m_host.runStore->dispatchedStepCount(copy->runID));
            return {};
        }
        case EffectKind::requestDestination: {
            const auto* step = index.value(effect.stepID);
            if (!step) {
                setLoopRecovery(*copy, Kind::missingInformation, effect.stepID, voice_workflow_execution_texts::destinationAgain(lang));
                return {};
            }
            if (copy->usesVoiceCommandV2HUDContract()) {
                const auto request = copy->activeVoiceCommandV2ResolutionRequest(effect.stepID);
                if (request && request->kind == QStringLiteral("destination_choice")) {
                    presentVoiceWorkflowStructuredClarification(*copy, *step, request->kind, request);
                    return {};
                }
                VoiceWorkflowExecutionRecovery recovery;
                recovery.kind = Kind::policyBlocked;
                recovery.stepID = effect.stepID;
                recovery.message = voice_workflow_execution_texts::invalidDestinationRequest(lang);
                recovery.allowsRetry = false;
                copy->recovery = recovery;
                storeSession(*copy);
                m_host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
                hideClarification();
                renderVoiceWorkflowExecutionRecoveryHUD();
                return {};
            }
            const bool available = std::any_of(step->routeCandidates.cbegin(), step->routeCandidates.cend(),
                [&](const VoiceWorkflowCandidate& candidate) {
                    return std::any_of(connectors.cbegin(), connectors.cend(), [&](const VoiceWorkflowConnectorConfig& c) {
                        return VoiceWorkflowConnectorMatch::matchesVoiceWorkflowCandidate(c, candidate);
                    });
                });
            if (available) {
                presentVoiceWorkflowStructuredClarification(*copy, *step, QStringLiteral("destination_choice"), std::nullopt);
                return {};
            }
            setLoopRecovery(*copy, Kind::connectorUnavailable, effect.stepID, voice_workflow_execution_texts::noDestination(lang));
            return {};
        }
        case EffectKind::requestClarification: {
            const auto* step = index.value(effect.stepID);
            if (!step) {
                setLoopRecovery(*copy, Kind::missingInformation, effect.stepID, voice_workflow_execution_texts::describeAgain(lang));
                return {};
            }
            presentVoiceWorkflowStructuredClarification(*copy, *step, QStringLiteral("action_choice"), std::nullopt);
            return {};
        }
        case EffectKind::requestConfirmation: {
            QList<VoiceWorkflowPlanStep> steps;
            for (const QString& id : effect.stepIDs) {
                if (const auto* step = index.value(id))
                    steps.append(*step);
            }
            if (steps.isEmpty()) {
                setLoopRecovery(*copy, Kind::missingInformation, firstOf(effect.stepIDs), voice_workflow_execution_texts::confirmAgain(lang));
                return {};
            }
            presentVoiceWorkflowPlanConfirmation(*copy, steps);
            return {};
        }
        case EffectKind::requestRecovery:
            renderVoiceWorkflowExecutionRecoveryHUD();
            return {};
        case EffectKind::finishWithUnknown:
            finishVoiceWorkflowExecutionSessionWithUnknown(*copy);
            return {};
        case EffectKind::finish:
            finishVoiceWorkflowExecutionSession(*copy);
            return {};
        }
        return {};
    }
}

QCoro::Task<void> VoiceWorkflowExecutionCoordinator::advanceVoiceWorkflowExecutionSession(QUuid expectedRunID)
{
    const QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    // One loop per run: a second one would read the ledger while the first awaits a write.
    if (m_advancingRuns.contains(expectedRunID))
        co_return;
    m_advancingRuns.insert(expectedRunID);
    const auto leave = qScopeGuard([self, expectedRunID] {
        if (self)
            self->m_advancingRuns.remove(expectedRunID);
    });
    // The steps this call has handed to the writer. A ledger that does not show one of them as
    // written would otherwise have it dispatched again, pass after pass.
    QSet<QString> dispatchedThisCall;
    // Declared outside the loop: each pass decides synchronously, and only the awaits below
    // suspend.
    LoopPass pass;
    bool goOn = true;
    while (goOn && self) {
        pass = beginLoopPass(expectedRunID, dispatchedThisCall);
        goOn = false;
        if (pass.kind == LoopPass::Kind::dispatch) {
            QCoro::Task<bool> dispatching = performDispatch(pass.session, pass.steps, expectedRunID, &dispatchedThisCall);
            goOn = co_await std::move(dispatching);
        } else if (pass.kind == LoopPass::Kind::resolve) {
            QCoro::Task<bool> resolving = m_host.performResolution(*pass.identity, pass.optionID);
            goOn = co_await std::move(resolving);
        } else if (pass.kind == LoopPass::Kind::contentAction) {
            QCoro::Task<void> handOff = m_host.resolveContentActionVoicePlan(pass.session);
            co_await std::move(handOff);
        }
    }
}

QCoro::Task<bool> VoiceWorkflowExecutionCoordinator::performDispatch(
    VoiceWorkflowExecutionSession copy, QList<VoiceWorkflowPlanStep> steps, QUuid expectedRunID, QSet<QString>* attempted)
{
    QPointer<VoiceWorkflowExecutionCoordinator> self(this);
    QCoro::Task<DispatchOutcome> dispatching = dispatchVoiceWorkflowPlanSteps(steps, copy.response, copy.runID, copy.agentID);
    const DispatchOutcome outcome = co_await std::move(dispatching);
    if (!self)
        co_return false;
    for (const QString& id : outcome.attemptedStepIDs)
        attempted->insert(id);
    if (outcome.completed)
        co_return true;
    // Cancelled or replaced while the write was awaited: it stays so.
    const std::optional<VoiceWorkflowExecutionSession> live = pendingSession();
    if (!live || live->runID != expectedRunID)
        co_return false;
    const InterfaceLanguage lang = language();
    if (!outcome.error) {
        setLoopRecovery(copy, Kind::retryableFailure, steps.first().id, voice_workflow_execution_texts::executionStateChanged(lang));
        co_return false;
    }

    const CaughtError& error = *outcome.error;
    const VoiceWorkflowLedgerStatuses statuses = voiceWorkflowExecutionLedgerStatuses(copy.runID);
    const VoiceWorkflowPlanStep* unknown = nullptr;
    const VoiceWorkflowPlanStep* failed = nullptr;
    for (const VoiceWorkflowPlanStep& step : steps) {
        const auto status = statuses.constFind(step.id);
        if (status == statuses.constEnd())
            continue;
        if (!unknown && (*status == LedgerStatus::outcomeUnknown || *status == LedgerStatus::dispatching))
            unknown = &step;
        if (!failed && *status == LedgerStatus::failed)
            failed = &step;
    }
    if (!failed)
        failed = &steps.first();
    const QString message = errorMessage(error);
    if (unknown) {
        // The write may have happened: never offered again, whatever the error says. The
        // connector's own words on it, else the text that names its destination, say what to check.
        copy.setRecovery(Kind::outcomeUnknown, unknown->id, message);
        const auto* client = error.as<VoiceWorkflowClientError>();
        if (client && client->errorCase == VoiceWorkflowClientError::Case::outcomeUnknown)
            copy.recovery->connectorDetail = client->underlyingMessage.trimmed().isEmpty() ? message : client->underlyingMessage;
        else if (error.as<MCPClientManagerError>())
            copy.recovery->connectorDetail = message;
    } else {
        const VoiceWorkflowExecutionFailureDisposition disposition = voiceWorkflowStepFailureDisposition(error, isQuickCommandRun(copy));
        copy.setRecovery(disposition.kind, failed->id, message, disposition.allowsRetry);
    }
    storeSession(copy);
    recordVoiceWorkflowRun(copy.runID, VoiceWorkflowRunStatus::awaitingUser,
        copy.response.classificationResponse(*failed).intent, failed->legacyCandidate(),
        voiceWorkflowAnalyticsErrorCode(error), copy.startedAt, m_host.runStore->dispatchedStepCount(copy.runID));
    if (unknown)
        co_return true;
    renderVoiceWorkflowExecutionRecoveryHUD();
    co_return false;
}

} // namespace venkal
