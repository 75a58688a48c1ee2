#pragma once

#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// A saved workflow connector. The secret the user entered is kept in the connector credential
// store, never here.
struct VoiceWorkflowConnectorConfig {
    QUuid id;
    VoiceWorkflowConnectorKind kind = VoiceWorkflowConnectorKind::remoteMCP;
    QString displayName;
    std::optional<ConnectedAppTransportKind> connectedAppTransport;
    bool isEnabled = true;

    bool operator==(const VoiceWorkflowConnectorConfig&) const = default;
};

// The remembered destination of one intent category and action: which connector and tool a
// voice workflow of that kind writes to.
struct MCPIntentPreference {
    QString category;
    QString action;
    std::optional<QUuid> connectorID;
    QString toolName;

    bool operator==(const MCPIntentPreference&) const = default;
};

} // namespace venkal
