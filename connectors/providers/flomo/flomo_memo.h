#pragma once

#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

struct VoiceWorkflowCandidate;

// The pure side of a Flomo memo made through the MCP endpoint: its create arguments, the memo
// id in a reply, and the memo recognised again in a read-back.
namespace flomo_memo {

// The candidate's arguments the create schema declares, "content" set to the memo text as
// given. Fails with `unsupportedWorkflowCapability` "memo_create" (no "content" in the schema,
// blank content) or "memo_create_arguments" (a required argument missing or blank).
Result<QJsonObject, ConnectorFailure> createArguments(
    const VoiceWorkflowCandidate& candidate, const QString& content, const std::optional<QString>& inputSchemaJSON);
// The whole result, its structured content and each text content entry that is JSON, in order.
QList<QJsonValue> structuredValues(const QJsonObject& result);
// Depth first: the first non-blank text under "memo_id", "memoId", "slug" or "id", trimmed.
std::optional<QString> firstMemoID(const QJsonValue& value);
std::optional<QString> memoID(const QJsonObject& result);
// CR LF and CR to LF, line breaks trimmed at both ends; inner spaces stay.
QString canonicalContent(const QString& content);
// Depth first: an object whose first id is the memo's and whose first content is the content.
bool containsMemo(const QJsonValue& value, const QString& memoID, const QString& canonicalContent);
// The read-back tool's arguments for one memo id; none when its schema takes no single id.
std::optional<QJsonObject> readbackArguments(const std::optional<QString>& schemaJSON, const QString& memoID);

} // namespace flomo_memo
} // namespace venkal
