#pragma once

#include "connector-errors/connector_failure.h"
#include "connectors/remote-mcp/remote_mcp_session.h"
#include "platform/system/tasks/result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace venkal::remote_mcp {

// --- Schemas --------------------------------------------------------------------------------

// The schema text's top-level object when its "type" is "object" (any case); none otherwise.
std::optional<QJsonObject> schemaObject(const std::optional<QString>& schemaJSON);
// An object schema whose required properties are all strings: the system can fill it.
bool hasSupportedRemoteInputSchema(const std::optional<QString>& schemaJSON);
bool schemaHasStringProperty(const std::optional<QString>& schemaJSON, const QString& name);

// --- Tool names: create-only ------------------------------------------------------------------

QStringList remoteToolNameTokens(const QString& name);
// The name carries a side-effect verb (send, delete, update, ...), also as a word's beginning.
bool remoteToolNameNeedsManualConfirmation(const QString& name);
// A create verb right before an object noun ("create_page", "addTask").
bool isCreateLikeRemoteToolName(const QStringList& tokens);
// Both rules: a tool the system may call.
bool isAdmissibleRemoteToolName(const QString& name);

// --- JSON-RPC -----------------------------------------------------------------------------------

// A string as it is, an integer in decimal, another number in its text form; none otherwise.
std::optional<QString> jsonRPCIDString(const QJsonValue& id);
// The "message" of an error member, else the member's text, else its JSON, at most 300 characters.
QString jsonRPCErrorDetail(const QJsonValue& error);
// The JSON-RPC error of an envelope that has an "error" member.
std::optional<RemoteMCPJSONRPCError> jsonRPCError(const QJsonObject& envelope);
// The "result" object of a tools/call reply. "isError" true: `MCPExplicitProviderFailure` when
// explicit failures are preserved, else `invalidResponse` with the tool's error text.
Result<QJsonObject, ConnectorFailure> validatedRemoteToolResult(const QJsonObject& reply, bool preserveExplicitFailure);
QString remoteToolErrorDetail(const QJsonObject& result);
// The tools of a tools/list reply, in the server's order; unnamed entries dropped.
QList<RemoteTool> extractTools(const QJsonObject& reply);

// A URL with a host and without user or password, https, or http to localhost, 127.0.0.1 or ::1.
bool isAllowedRemoteEndpoint(const QUrl& url);
// A new request id: the prefix and an upper-case UUID.
QString newRequestID(const QString& prefix);

} // namespace venkal::remote_mcp
