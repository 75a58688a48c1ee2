#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"

namespace venkal {

// The kind of a saved workflow connector, in declaration order.
enum class VoiceWorkflowConnectorKind {
    flomoMCP,
    obsidianVault,
    appleMail,
    appleNotes,
    appleReminders,
    appleCalendar,
    thingsURLScheme,
    todoistAPI,
    notionAPI,
    gmailAPI,
    googleCalendarAPI,
    remoteMCP,
};

template <> struct RawValueTable<VoiceWorkflowConnectorKind> {
    static constexpr std::array<const char*, 12> names { "flomo_mcp", "obsidian_vault", "apple_mail", "apple_notes",
        "apple_reminders", "apple_calendar", "things_url_scheme", "todoist_api", "notion_api", "gmail_api",
        "google_calendar_api", "remote_mcp" };
};

// A connector kind as its JSON string. Connectors saved before Flomo moved to its MCP endpoint
// say "flomo_webhook", which reads as flomoMCP; any other unknown text is refused, naming it.
JsonResult<VoiceWorkflowConnectorKind> decodeVoiceWorkflowConnectorKind(const QJsonValue& value, const QString& path);

} // namespace venkal
