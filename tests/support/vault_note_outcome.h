#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QUuid>

namespace venkal::testing {

// A confirmed vault note of the connector, bound to its note tool as the executor's catalog
// describes it now (the tool's destination revision and default target), with `fields` as what
// it writes; `tool` must carry both.
inline VoiceCommandConfirmedOutcome vaultNoteOutcome(const VoiceWorkflowToolDescriptor& tool, const VoiceWorkflowConnectorConfig& connector,
    const QString& outcomeID, const QString& effectKey, QMap<QString, VoiceCommandFieldValue> fields)
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.outcomeID = outcomeID;
    outcome.kind = VoiceCommandOutcomeKind::note;
    outcome.profileID = QStringLiteral("obsidian.create_note.v1");
    outcome.connectorID = tool.providerID.value_or(QString());
    outcome.connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
    outcome.connectorInstanceID = connector.id.toString(QUuid::WithoutBraces);
    outcome.toolName = tool.toolName;
    outcome.schemaFingerprint = QStringLiteral("vault-note-schema");
    outcome.destinationRevision = tool.localDestinationRevision.value_or(QString());
    outcome.targetToken = tool.deviceDefaultTarget;
    outcome.capabilityRevision = QStringLiteral("vault-note-capability");
    outcome.executionLocation = QStringLiteral("macos");
    outcome.projectedFields = std::move(fields);
    outcome.effectKey = effectKey;
    return outcome;
}

} // namespace venkal::testing
