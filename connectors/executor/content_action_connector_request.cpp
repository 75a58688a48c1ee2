#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

namespace venkal {
namespace {

// The reviewed event as candidate arguments: exactly what the review shows, nothing inferred.
QMap<QString, QString> calendarEventArguments(const ContentActionCalendarEventPayload& event)
{
    QMap<QString, QString> arguments {
        { QStringLiteral("title"), event.title },
        { QStringLiteral("start_date"), event.startDate.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("end_date"), event.endDate.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("time_zone"), event.timeZoneIdentifier },
        { QStringLiteral("is_all_day"), event.isAllDay ? QStringLiteral("true") : QStringLiteral("false") },
    };
    if (event.location)
        arguments.insert(QStringLiteral("location"), *event.location);
    if (event.notes)
        arguments.insert(QStringLiteral("notes"), *event.notes);
    return arguments;
}

} // namespace

QString MCPClientManager::contentActionToolName(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
        return QStringLiteral("memo_create");
    case VoiceWorkflowConnectorKind::obsidianVault:
        return QStringLiteral("obsidian.create_note");
    case VoiceWorkflowConnectorKind::appleMail:
        return QStringLiteral("apple_mail.create_draft");
    case VoiceWorkflowConnectorKind::appleNotes:
        return QStringLiteral("apple_notes.create_note");
    case VoiceWorkflowConnectorKind::appleReminders:
        return QStringLiteral("apple_reminders.create_reminder");
    case VoiceWorkflowConnectorKind::appleCalendar:
        return QStringLiteral("apple_calendar.create_event");
    case VoiceWorkflowConnectorKind::thingsURLScheme:
        return QStringLiteral("things.create_todo");
    case VoiceWorkflowConnectorKind::todoistAPI:
        return QStringLiteral("todoist.create_task");
    case VoiceWorkflowConnectorKind::notionAPI:
        return QStringLiteral("notion.create_page");
    case VoiceWorkflowConnectorKind::gmailAPI:
        return QStringLiteral("gmail.create_draft");
    case VoiceWorkflowConnectorKind::googleCalendarAPI:
        return QStringLiteral("google_calendar.create_event");
    case VoiceWorkflowConnectorKind::remoteMCP:
        return QStringLiteral("remote_mcp.create");
    }
    return QStringLiteral("remote_mcp.create");
}

VoiceWorkflowCandidate MCPClientManager::smartActionConnectorRequest(
    const ContentActionPreparedReview& review, const VoiceWorkflowConnectorConfig& connector, const QString& toolName)
{
    VoiceWorkflowCandidate candidate;
    candidate.serverID = connector.id.toString(QUuid::WithoutBraces).toLower();
    candidate.serverName = connector.effectiveDisplayName();
    candidate.toolName = toolName;
    candidate.displayName = connector.effectiveDisplayName();
    candidate.score = 1.0;
    candidate.reason = QStringLiteral("Immutable Smart Actions connector request.");
    candidate.safetyPolicy
        = review.calendarEvent ? VoiceWorkflowActionSafetyPolicy::workspaceCreate : VoiceWorkflowActionSafetyPolicy::personalCapture;
    candidate.requiresConfirmation = false;
    candidate.actionMode = VoiceWorkflowActionMode::cleanUp;
    candidate.formatProfile = VoiceWorkflowFormatProfile::plainText;
    if (review.calendarEvent) {
        candidate.contentPreview = review.calendarEvent->title;
        candidate.arguments = calendarEventArguments(*review.calendarEvent);
    } else {
        candidate.contentPreview = review.itemTitle;
        candidate.arguments.insert(QStringLiteral("content"), review.payload);
        if (review.itemTitle && !review.itemTitle->isEmpty())
            candidate.arguments.insert(QStringLiteral("title"), *review.itemTitle);
    }
    return candidate;
}

} // namespace venkal
