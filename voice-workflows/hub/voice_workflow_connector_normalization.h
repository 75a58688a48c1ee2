#pragma once

#include "app/workflows/voice_workflow_connector_config.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

class MCPIntentPreferenceStore;

// The saved connector list repaired once at start-up: one connector per product (the one
// changed last; on equal times the later in the list), Flomo connectors without a recorded
// transport given the one their secret shows, the list ordered by creation and then by name.
struct VoiceWorkflowConnectorNormalization {
    QList<VoiceWorkflowConnectorConfig> connectors;
    // The connectors left out, in the order they were dropped: their secrets are deleted.
    QList<QUuid> dropped;

    // `flomoSecrets` holds the stored secret of each Flomo connector without a transport;
    // none for a connector counts as no secret (the MCP transport).
    static VoiceWorkflowConnectorNormalization of(
        const QList<VoiceWorkflowConnectorConfig>& connectors, const QHash<QUuid, QString>& flomoSecrets);

    // The connectors whose transport must be read from their secret first.
    static QList<QUuid> flomoConnectorsWithoutTransport(const QList<VoiceWorkflowConnectorConfig>& connectors);

    // The key one product is kept under. A remote MCP server is its name and its endpoint:
    // two servers that share a name but not an address are two products, never merged (which
    // would delete the secret of one of them).
    static QString productKey(const VoiceWorkflowConnectorConfig& connector);
};

// Records a default route for each intent category that has exactly one suitable enabled
// connector and no remembered route yet; true when something was recorded.
bool seedDefaultVoiceWorkflowIntentPreferences(
    const QList<VoiceWorkflowConnectorConfig>& connectors, MCPIntentPreferenceStore& preferences);

} // namespace venkal
