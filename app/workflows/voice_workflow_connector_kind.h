#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/connected_app_id.h"

#include <QSet>
#include <QStringList>

namespace venkal {

enum class InterfaceLanguage;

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

// The MCP wire transport of a connector.
enum class VoiceWorkflowTransport { streamableHTTP, sse };

template <> struct RawValueTable<VoiceWorkflowTransport> {
    static constexpr std::array<const char*, 2> names { "streamable_http", "sse" };
};

// A connector kind as its JSON string. Connectors saved before Flomo moved to its MCP endpoint
// say "flomo_webhook", which reads as flomoMCP (and is written back as "flomo_mcp"); any other
// unknown text is refused, naming it. Making a kind from a raw text (fromRawValue) knows only
// the twelve raw values.
JsonResult<VoiceWorkflowConnectorKind> decodeVoiceWorkflowConnectorKind(const QJsonValue& value, const QString& path);

// The kind's name in the interface language (fixed texts, not the catalog's). The four kinds
// that write into the desktop's own applications are named by what they write into.
QString voiceWorkflowTitle(VoiceWorkflowConnectorKind kind, InterfaceLanguage language);

// The connected application at the same position.
ConnectedAppID connectedAppID(VoiceWorkflowConnectorKind kind);

// The transport a connector of the kind uses when it names none: MCP for Flomo and remote
// servers, the vault's files for Obsidian, the desktop's own interfaces for its applications
// and Things, the provider's authorized API for the web services.
ConnectedAppTransportKind voiceWorkflowDefaultConnectedAppTransport(VoiceWorkflowConnectorKind kind);

// The one identifier normalization of connector names and identifiers: trimmed, lower-cased,
// split at every character that is not a letter, mark or number of any script, the non-empty
// pieces joined with "_". "Apple Mail", " apple-mail " and "APPLE_MAIL" all give "apple_mail".
QString voiceWorkflowNormalizedIdentifier(const QString& text);

// The normalized server names under which the planner may name the kind.
const QSet<QString>& voiceWorkflowServerAliases(VoiceWorkflowConnectorKind kind);
// The full tool names of the kind's built-in tools, and the server prefix of those names.
const QStringList& voiceWorkflowToolNames(VoiceWorkflowConnectorKind kind);
const QStringList& voiceWorkflowToolServerAliases(VoiceWorkflowConnectorKind kind);

// The kind a tool name as the planner returns it belongs to: an exact built-in tool name
// (trimmed, lower-cased), else its server prefix (before the first ".") normalized against the
// kinds' tool prefixes. An empty or unknown name gives none.
std::optional<VoiceWorkflowConnectorKind> voiceWorkflowKindForToolName(const QString& toolName);

} // namespace venkal
