#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "app/workflows/voice_workflow_app_context.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "insertion/selection/content_action_source_kind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace venkal {

// One request to create an item in a connected app from a content action: the Smart Actions
// panel's save-to-notes action and every custom create-in-app action end in one of these.
struct ContentActionCreateRequest {
    ExpressionAgent agent;
    // "save_to_notes" for the built-in action, the custom action's id otherwise.
    QString actionID;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::appleNotes;
    // The exact text to write.
    QString sourceText;
    QUuid sourceSnapshotID;
    ContentActionSourceKind sourceKind = ContentActionSourceKind::selectedText;
};

// A spoken instruction on the Smart Actions panel's content, to be planned as a content action.
struct ContentActionVoiceInstructionRequest {
    ExpressionAgent agent;
    // Both trimmed.
    QString instruction;
    QString sourceText;
    QUuid sourceSnapshotID;
    ContentActionSourceKind sourceKind = ContentActionSourceKind::selectedText;
    // The recording's session id.
    QUuid runID;
    // The application the recording was made over; every field absent without one.
    VoiceWorkflowAppContext appContext;
    QDateTime savingsStartedAt;
};

} // namespace venkal
