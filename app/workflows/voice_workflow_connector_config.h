#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "app/workflows/voice_workflow_intent_category.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

class QUrl;

namespace venkal {

// The Notion parent a Notion connector writes under.
struct VoiceWorkflowNotionInbox {
    QString type;
    QString id;
    QString displayName;
    std::optional<QString> titlePropertyName;

    bool operator==(const VoiceWorkflowNotionInbox&) const = default;
    static JsonResult<VoiceWorkflowNotionInbox> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// A saved workflow connector. The secret the user entered is kept in the connector credential
// store under the connector's id, never here. Stored with its field names as keys, dates as
// seconds since 2001-01-01 UTC, the id as upper-case UUID text, absent optionals left out.
struct VoiceWorkflowConnectorConfig {
    QUuid id;
    QString displayName;
    VoiceWorkflowConnectorKind kind = VoiceWorkflowConnectorKind::remoteMCP;
    // The endpoint URL; for an Obsidian connector the vault folder's path; for Flomo the webhook
    // address or MCP endpoint.
    QString endpointURLString;
    VoiceWorkflowTransport transport = VoiceWorkflowTransport::streamableHTTP;
    std::optional<ConnectedAppTransportKind> connectedAppTransport;
    bool isEnabled = true;
    bool autoDispatchPersonalCapture = false;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> validatedAt;
    std::optional<QString> validationError;
    std::optional<qint64> lastKnownToolCount;
    std::optional<VoiceWorkflowNotionInbox> notionInbox;
    // Set when a settings commit failed after it had replaced this connector's secret and the
    // former one could not be put back: the keyring may hold a secret these settings never
    // saved. Cleared by the next commit that writes the secret, or with the connector.
    std::optional<QDateTime> secretUnconfirmedAt;

    // The display name trimmed, or the kind's fixed name when that leaves nothing. The fixed
    // names are the same in every language; the desktop's own applications are named by what
    // they are here (the Drafts folder, the notes application, the task lists, the calendar).
    QString effectiveDisplayName() const;

    // The screening of every address a user names as a server (remote MCP, Flomo), judged by
    // its text alone: https to a public host, or http to this machine's loopback; never a
    // private, link-local, loopback, multicast or reserved address, a local-only name, or
    // credentials in the URL. Literals that resolvers accept in short, whole-number, hex or
    // octal forms (127.1, 2130706433, 0x7f000001, 0177.0.0.1) are judged as the address they
    // stand for, and a trailing dot ("localhost.") as the name without it. No name is resolved:
    // callers still check the peer they connect to and follow no redirect.
    static bool isAllowedRemoteEndpoint(const QUrl& url);

    bool operator==(const VoiceWorkflowConnectorConfig&) const = default;
    static JsonResult<VoiceWorkflowConnectorConfig> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// The remembered destination of one intent category and, optionally, one action kind: the
// server id and tool the user last used, when, and how often in a row. Stored with its field
// names as keys (camel case), "lastUsedAt" as seconds since 2001-01-01 UTC.
struct MCPIntentPreference {
    VoiceWorkflowIntentCategory intentCategory = VoiceWorkflowIntentCategory::other;
    std::optional<QString> actionKind;
    QString mcpServerID;
    QString toolName;
    QDateTime lastUsedAt;
    qint64 hitCount = 0;

    bool operator==(const MCPIntentPreference&) const = default;
    static JsonResult<MCPIntentPreference> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceWorkflowNotionInbox& inbox, size_t seed = 0);
size_t qHash(const VoiceWorkflowConnectorConfig& connector, size_t seed = 0);
size_t qHash(const MCPIntentPreference& preference, size_t seed = 0);

} // namespace venkal
