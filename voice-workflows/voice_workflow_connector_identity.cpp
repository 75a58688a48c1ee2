#include "voice-workflows/voice_workflow_connector_identity.h"

#include <QUrl>

namespace venkal {

std::optional<ConnectedAppTransportKind> connectedAppTransport(VoiceWorkflowConnectorKind kind, const QString& secret)
{
    if (kind != VoiceWorkflowConnectorKind::flomoMCP)
        return std::nullopt;
    const QString trimmed = secret.trimmed();
    // Strict parsing: text with spaces or stray characters is not an address, so it cannot
    // be taken for a webhook.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid())
        return ConnectedAppTransportKind::mcp;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (url.scheme().toLower() != QLatin1String("https") || host.isEmpty()
        || host != QLatin1String(kFlomoWebHost))
        return ConnectedAppTransportKind::mcp;
    if (url.path(QUrl::FullyEncoded).toLower().startsWith(QLatin1String("/iwh/")))
        return ConnectedAppTransportKind::webhook;
    return ConnectedAppTransportKind::mcp;
}

QString connectedAppTransportKeyWord(ConnectedAppTransportKind transport)
{
    switch (transport) {
    case ConnectedAppTransportKind::nativeAPI:
        return QStringLiteral("native_api");
    case ConnectedAppTransportKind::localFile:
        return QStringLiteral("local_file");
    case ConnectedAppTransportKind::webhook:
        return QStringLiteral("webhook");
    case ConnectedAppTransportKind::oauthAPI:
        return QStringLiteral("oauth_api");
    case ConnectedAppTransportKind::mcp:
        return QStringLiteral("mcp");
    }
    return QStringLiteral("mcp");
}

QString voiceWorkflowConnectorProductKey(VoiceWorkflowConnectorKind kind, const QString& displayName,
    std::optional<ConnectedAppTransportKind> connectedAppTransport)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
        return QStringLiteral("flomo:")
            + connectedAppTransportKeyWord(connectedAppTransport.value_or(ConnectedAppTransportKind::mcp));
    case VoiceWorkflowConnectorKind::remoteMCP: {
        // simplified() trims both ends and folds every inner run of white space and line
        // breaks to one space.
        const QString name = displayName.simplified().toLower();
        return QStringLiteral("remote_mcp:") + (name.isEmpty() ? QStringLiteral("remote mcp") : name);
    }
    default:
        // The other products are their connected application.
        return rawValue(connectedAppID(kind));
    }
}

QString defaultToolName(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
        return QStringLiteral("memo_create");
    case VoiceWorkflowConnectorKind::obsidianVault:
        return QStringLiteral("obsidian.append_note");
    case VoiceWorkflowConnectorKind::appleMail:
        return QStringLiteral("apple_mail.create_draft");
    case VoiceWorkflowConnectorKind::appleNotes:
        return QStringLiteral("apple_notes.create_note");
    case VoiceWorkflowConnectorKind::appleReminders:
        return QStringLiteral("apple_reminders.create_reminder");
    case VoiceWorkflowConnectorKind::appleCalendar:
        return QStringLiteral("apple_calendar.create_event");
    case VoiceWorkflowConnectorKind::thingsURLScheme:
        return QStringLiteral("things.add_todo");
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
    return QString();
}

}  // namespace venkal
