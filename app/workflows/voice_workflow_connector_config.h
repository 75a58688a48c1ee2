#pragma once

#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The Notion parent a Notion connector writes under.
struct VoiceWorkflowNotionInbox {
    QString type;
    QString id;
    QString displayName;
    std::optional<QString> titlePropertyName;

    bool operator==(const VoiceWorkflowNotionInbox&) const = default;
};

// A saved workflow connector. The secret the user entered is kept in the connector credential
// store, never here.
struct VoiceWorkflowConnectorConfig {
    QUuid id;
    VoiceWorkflowConnectorKind kind = VoiceWorkflowConnectorKind::remoteMCP;
    QString displayName;
    std::optional<ConnectedAppTransportKind> connectedAppTransport;
    bool isEnabled = true;
    // The endpoint URL; for an Obsidian connector the vault folder's path; for Flomo the webhook
    // address or MCP endpoint.
    QString endpointURLString;
    QDateTime updatedAt;
    std::optional<int> lastKnownToolCount;
    std::optional<QDateTime> validatedAt;
    std::optional<QString> validationError;
    std::optional<VoiceWorkflowNotionInbox> notionInbox;

    // The display name trimmed, or the kind's fixed name when that leaves nothing. The fixed
    // names are the same in every language; the desktop's own applications are named by what
    // they are here (the Drafts folder, the notes application, the task lists, the calendar).
    QString effectiveDisplayName() const;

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
