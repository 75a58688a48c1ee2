#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-commands/targets/voice_command_target_preference_store.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The account whose learned targets mark the catalog, and the store they are kept in.
struct VoiceCommandLearnedTargets {
    std::optional<QString> accountUID;
    QString environment; // "live" or "test"
    VoiceCommandTargetPreferenceStore* store = nullptr;
};

// The connector executor's catalog of the given connectors in voice-command mode.
using VoiceCommandToolCatalogSource
    = std::function<QCoro::Task<QList<VoiceWorkflowToolDescriptor>>(QList<VoiceWorkflowConnectorConfig> connectors)>;

// The catalog marked with the targets the user taught the device: a tool with a learned target
// that still fits (same destination revision, a target the connector still offers) is ranked
// first, a calendar tool also names the learned calendar's token. A learned target that no
// longer fits is forgotten. Signed out, the catalog is returned as it is and nothing is touched.
QList<VoiceWorkflowToolDescriptor> applyLearnedVoiceCommandTargets(QList<VoiceWorkflowToolDescriptor> catalog,
    const QList<VoiceWorkflowConnectorConfig>& connectors, const VoiceCommandLearnedTargets& learned);

// The tool catalog a voice-command plan request carries. Never fails.
QCoro::Task<QList<VoiceWorkflowToolDescriptor>> voiceCommandV2ToolCatalog(VoiceCommandToolCatalogSource source,
    QList<VoiceWorkflowConnectorConfig> connectors, VoiceCommandLearnedTargets learned);

} // namespace venkal
