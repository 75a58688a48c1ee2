#include "voice-workflow-dispatch/voice_workflow_connector_step_writer.h"

#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/connector_failure.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/executor/mcp_candidate_dispatch.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "voice-workflows/dispatch/voice_workflow_step_route.h"
#include "app/storage/raw_value_enum.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <memory>

namespace venkal {

VoiceWorkflowConnectorStepWriter::VoiceWorkflowConnectorStepWriter(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

QCoro::Task<Result<VoiceWorkflowStepWriter::Receipt, VoiceWorkflowStepWriter::Failure>>
VoiceWorkflowConnectorStepWriter::write(Write write)
{
    const std::optional<VoiceWorkflowCandidate> candidate = write.step.legacyCandidate();
    if (!candidate || !m_dependencies.manager)
        co_return Unexpected { Failure { CaughtError(VoiceWorkflowClientError { VoiceWorkflowClientError::Case::noCandidates }), false } };

    const QList<VoiceWorkflowConnectorConfig> connectors = m_dependencies.enabledConnectors
        ? m_dependencies.enabledConnectors(write.agentID)
        : QList<VoiceWorkflowConnectorConfig> {};
    const VoiceWorkflowStepRoute route = voiceWorkflowStepRoute(write.step, *candidate, connectors, write.bindsDestination);
    const std::optional<VoiceWorkflowConnectorConfig>& matched = route.connector;

    MCPCandidateDispatchRequest request;
    request.candidate = *candidate;
    request.classification = write.classification;
    request.connectors = connectors;
    if (write.bindsDestination)
        request.destinationBinding = write.step.destinationBinding;
    request.originSurface = VoiceWorkflowPresentationSurface::voiceCommand;
    request.interfaceLanguage
        = m_dependencies.interfaceLanguage ? m_dependencies.interfaceLanguage() : InterfaceLanguage::english;
    // Shared with the gate, which may run after this frame has suspended.
    auto issued = std::make_shared<bool>(false);
    const Dependencies dependencies = m_dependencies;
    const QString destinationName = route.destinationName;
    request.authorizeWrite = [issued, dependencies, write, destinationName]() -> std::optional<ConnectorFailure> {
        if (dependencies.authorizeWrite) {
            if (std::optional<ConnectorFailure> refused = dependencies.authorizeWrite(write))
                return refused;
        }
        // The run refused: what it records of the refusal is its own; the executor only stops.
        if (write.authorize && !write.authorize())
            return ConnectorFailure(ConnectorCancelled {});
        *issued = true;
        if (dependencies.requestIssued)
            dependencies.requestIssued(write, destinationName);
        return std::nullopt;
    };

    QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> dispatching = m_dependencies.manager->dispatch(std::move(request));
    const MCPClientManager::Outcome<MCPDispatchResult> outcome = co_await std::move(dispatching);
    if (!outcome)
        co_return Unexpected { Failure { caughtConnectorFailure(outcome.error()), *issued } };
    Receipt receipt;
    receipt.effectTerminal = outcome->outcome == MCPDispatchResult::Outcome::acceptedUnverified
        ? VoiceCommandEffectTerminal::accepted
        : VoiceCommandEffectTerminal::created;
    if (matched)
        receipt.connectorID = matched->id;
    receipt.destinationName = outcome->destinationName;
    if (outcome->createdEvidence) {
        receipt.createdEvidenceKind = rawValue(outcome->createdEvidence->kind);
        receipt.createdTargetContainerID = outcome->createdEvidence->targetContainerID;
    }
    co_return receipt;
}

} // namespace venkal
