#pragma once

#include "app/localization/interface_language.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class ConnectorFailure;
class MCPClientManager;

// Writes one plan step through the connector executor: the step's route candidate, the
// connectors enabled for the run's assistant (read afresh for every step), the locked route of a
// frozen-catalog run, and a last gate right before the one provider request. Whether a failure
// came after the request left is what the run's ledgers make of it: `requestWasIssued` is true
// exactly when the gate let the request go.
class VoiceWorkflowConnectorStepWriter final : public VoiceWorkflowStepWriter {
public:
    struct Dependencies {
        const MCPClientManager* manager = nullptr;
        std::function<QList<VoiceWorkflowConnectorConfig>(const std::optional<QUuid>& agentID)> enabledConnectors;
        std::function<InterfaceLanguage()> interfaceLanguage;
        // The caller's checks right before the request (the account, the run still current); a
        // failure refuses the write, nothing is sent.
        std::function<std::optional<ConnectorFailure>(const Write& write)> authorizeWrite;
        // Told once the request is about to leave (the write phase of the hub).
        std::function<void(const Write& write, const QString& destinationName)> requestIssued;
    };

    explicit VoiceWorkflowConnectorStepWriter(Dependencies dependencies);

    QCoro::Task<Result<Receipt, Failure>> write(Write write) override;

private:
    Dependencies m_dependencies;
};

} // namespace venkal
