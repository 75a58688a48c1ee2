#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-commands/targets/voice_command_target_preference_store.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace venkal {

// How voice commands name the targets they write to, and what the device learns of them. A
// target identity is the connector's id in lower case, U+001F and the target container id.

// The kind of action of a tool: the calendar tools share one, the note tools one; any other
// tool is its own (names compared exactly).
QString voiceCommandActionFamily(const QString& toolName);

QString voiceCommandTargetIdentity(const QString& connectorInstanceID, const QString& targetContainerID);

// The identities a connector offers for a tool: one per local binding for a calendar, else the
// connector's Notion inbox or endpoint when it is not blank.
QSet<QString> voiceCommandAvailableTargetIdentities(
    const VoiceWorkflowToolDescriptor& descriptor, const VoiceWorkflowConnectorConfig& connector);

// The target container of a planned write: the frozen catalog's binding, else the candidate's
// first non-blank container argument, else the connector's inbox or endpoint; none without a
// connector.
std::optional<QString> voiceCommandEffectTargetContainerID(const VoiceWorkflowCandidate& candidate,
    const VoiceWorkflowConnectorConfig* connector, const VoiceWorkflowQuickCommandRequestContext* requestContext);

// What learning a target needs of the hub: the signed-in account, the environment, the store.
struct VoiceCommandTargetLearning {
    std::optional<QString> accountUID;
    QString environment; // "live" or "test"
    VoiceCommandTargetPreferenceStore* store = nullptr;
    QDateTime now;
};

// Remembers the container of a verified write under the step's kind, when the user chose the
// target and the tool names its destination revision. Nothing otherwise.
void recordVoiceCommandTargetPreferenceAfterCreatedEvidence(const VoiceWorkflowPlanStep& step,
    const VoiceWorkflowConnectorConfig& connector, const QString& createdTargetContainerID,
    const VoiceWorkflowQuickCommandRequestContext& requestContext, const VoiceCommandTargetLearning& learning);

// The candidates, in order and each once, that one of the connectors can serve.
QList<VoiceWorkflowCandidate> voiceWorkflowAvailableCandidates(
    const QList<VoiceWorkflowCandidate>& candidates, const QList<VoiceWorkflowConnectorConfig>& connectors);

} // namespace venkal
