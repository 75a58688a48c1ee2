#pragma once

// What the write and the read-back of a confirmed voice-command outcome share: the connector the
// outcome names, the reviewed adapter it must still select, the catalog tool it was confirmed
// against, the frozen reminder due date and the candidate the outcome stands for.

#include "app/workflows/voice_workflow_connector_config.h"
#include "connector-errors/connector_failure.h"
#include "connectors/executor/connected_app_write_adapter_catalog.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/calendar/calendar_store.h"
#include "platform/system/tasks/result.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal::voice_command_outcome {

template <class T> using Outcome = Result<T, ConnectorFailure>;

ConnectorFailure missingConnector();

// The first enabled connector whose identifier (either case) is the outcome's instance and
// whose kind is the outcome's.
std::optional<VoiceWorkflowConnectorConfig> resolvedConnector(
    const VoiceCommandConfirmedOutcome& outcome, const QList<VoiceWorkflowConnectorConfig>& connectors);

// The adapter the connector selects now must be the one the outcome was confirmed for: a Flomo
// connector switched to a webhook, or a connector whose transport changed, no longer is.
QCoro::Task<Outcome<Done>> requireMatchingPreviewAdapter(MCPClientManager manager,
    ConnectedAppWriteAdapterDescriptor descriptor, VoiceCommandConfirmedOutcome outcome, VoiceWorkflowConnectorConfig connector);

// The one catalog tool of the connector with the outcome's provider and tool; none unless
// exactly one qualifies.
std::optional<VoiceWorkflowToolDescriptor> matchingTool(
    const QList<VoiceWorkflowToolDescriptor>& catalog, const VoiceCommandConfirmedOutcome& outcome);

// A date alone gives year, month and day; a date and time needs the frozen zone and gives the
// wall-clock time there. Anything else is `calendarTimeMissingOrAmbiguous`.
Outcome<std::optional<CalendarDateComponents>> previewReminderDueComponents(
    const std::optional<QString>& text, const std::optional<VoiceCommandPreviewFormattingContext>& formattingContext);
// The due text of a reminder's arguments: "due_date", else "due_datetime".
std::optional<QString> reminderDueText(const QMap<QString, QString>& arguments);

// The candidate the provider routes write the outcome as, with the tool's server and policy and
// the text fields marked exactly as confirmed.
VoiceWorkflowCandidate confirmedCandidate(
    const VoiceWorkflowToolDescriptor& tool, QMap<QString, QString> arguments, const QString& reason);

} // namespace venkal::voice_command_outcome
