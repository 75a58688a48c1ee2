#include "voice-workflows/dispatch/live/voice_workflow_connector_step_writer.h"

#include "app/workflows/voice_workflow_client_error.h"
#include "connectors/errors/connector_failure.h"
#include "connectors/errors/mcp_client_manager_error.h"
#include "connectors/executor/mcp_candidate_dispatch.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <memory>

namespace venkal {

CaughtError caughtConnectorFailure(const ConnectorFailure& failure)
{
    if (const auto* error = failure.as<MCPClientManagerError>())
        return CaughtError(*error);
    return CaughtError(PlatformErrorDescription { failure.description() });
}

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
    // A bound step names its connector exactly; any other goes to the one its candidate picks.
    const std::optional<QString> boundServer
        = write.bindsDestination && write.step.destinationBinding ? write.step.destinationBinding->serverID : std::nullopt;
    const std::optional<VoiceWorkflowConnectorConfig> matched = boundServer
        ? VoiceWorkflowConnectorMatch::exactConnector(*boundServer, connectors)
        : VoiceWorkflowConnectorMatch::preferredConnector(*candidate, connectors);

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
    const QString destinationName = matched ? matched->displayName : candidate->serverName;
    request.authorizeWrite = [issued, dependencies, write, destinationName]() -> std::optional<ConnectorFailure> {
        if (dependencies.authorizeWrite) {
            if (std::optional<ConnectorFailure> refused = dependencies.authorizeWrite(write))
                return refused;
        }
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
    co_return receipt;
}

} // namespace venkal
