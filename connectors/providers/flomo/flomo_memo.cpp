#include "connectors/providers/flomo/flomo_memo.h"

#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace venkal::flomo_memo {
namespace {

using Error = MCPClientManagerError;

const QStringList& memoIDKeys()
{
    static const QStringList keys { "memo_id", "memoId", "slug", "id" };
    return keys;
}

const QStringList& memoContentKeys()
{
    static const QStringList keys { "content", "text", "body" };
    return keys;
}

QSet<QString> requiredNames(const QJsonObject& schema)
{
    QSet<QString> names;
    const QJsonValue required = schema.value(QStringLiteral("required"));
    if (!required.isArray())
        return names;
    for (const QJsonValue& name : required.toArray()) {
        if (!name.isString())
            return {};
        names.insert(name.toString());
    }
    return names;
}

bool onlyRequires(const QSet<QString>& required, const QString& key)
{
    for (const QString& name : required) {
        if (name != key)
            return false;
    }
    return true;
}

QString typeOf(const QJsonValue& property)
{
    return property.toObject().value(QStringLiteral("type")).toString().toLower();
}

} // namespace

Result<QJsonObject, ConnectorFailure> createArguments(
    const VoiceWorkflowCandidate& candidate, const QString& content, const std::optional<QString>& inputSchemaJSON)
{
    const std::optional<QJsonObject> schema = remote_mcp::schemaObject(inputSchemaJSON);
    const QJsonValue properties = schema ? schema->value(QStringLiteral("properties")) : QJsonValue();
    if (!properties.isObject() || !properties.toObject().contains(QStringLiteral("content")) || content.trimmed().isEmpty())
        return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(QStringLiteral("memo_create"))) };
    QJsonObject arguments;
    for (auto it = candidate.arguments.constBegin(); it != candidate.arguments.constEnd(); ++it) {
        if (properties.toObject().contains(it.key()))
            arguments.insert(it.key(), it.value());
    }
    arguments.insert(QStringLiteral("content"), content);
    QStringList required;
    if (const QJsonValue list = schema->value(QStringLiteral("required")); list.isArray()) {
        bool allTexts = true;
        for (const QJsonValue& name : list.toArray())
            allTexts = allTexts && name.isString();
        if (allTexts) {
            for (const QJsonValue& name : list.toArray())
                required.append(name.toString());
        }
    }
    for (const QString& name : required) {
        const QJsonValue value = arguments.value(name);
        if (!value.isString() || value.toString().trimmed().isEmpty())
            return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(QStringLiteral("memo_create_arguments"))) };
    }
    return arguments;
}

QList<QJsonValue> structuredValues(const QJsonObject& result)
{
    QList<QJsonValue> values { result };
    if (result.contains(QStringLiteral("structuredContent")))
        values.append(result.value(QStringLiteral("structuredContent")));
    else if (result.contains(QStringLiteral("structured_content")))
        values.append(result.value(QStringLiteral("structured_content")));
    const QJsonValue content = result.value(QStringLiteral("content"));
    if (!content.isArray())
        return values;
    for (const QJsonValue& entry : content.toArray()) {
        if (!entry.isObject())
            return values;
    }
    for (const QJsonValue& entry : content.toArray()) {
        const QJsonValue text = entry.toObject().value(QStringLiteral("text"));
        if (!text.isString())
            continue;
        QJsonParseError error;
        const QByteArray bytes = text.toString().toUtf8();
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            // A bare JSON scalar is JSON too.
            const QJsonDocument wrapped = QJsonDocument::fromJson("[" + bytes + "]", &error);
            if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
                values.append(wrapped.array().first());
            continue;
        }
        values.append(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    }
    return values;
}

std::optional<QString> firstMemoID(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const QString& key : memoIDKeys()) {
            const QJsonValue id = object.value(key);
            if (id.isString() && !id.toString().trimmed().isEmpty())
                return id.toString().trimmed();
        }
        for (const QJsonValue& nested : object) {
            if (std::optional<QString> found = firstMemoID(nested))
                return found;
        }
        return std::nullopt;
    }
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (std::optional<QString> found = firstMemoID(element))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<QString> memoID(const QJsonObject& result)
{
    for (const QJsonValue& value : structuredValues(result)) {
        if (std::optional<QString> found = firstMemoID(value))
            return found;
    }
    return std::nullopt;
}

QString canonicalContent(const QString& content)
{
    QString text = content;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char('\n'))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char('\n'))
        --end;
    return text.mid(start, end - start);
}

bool containsMemo(const QJsonValue& value, const QString& memoID, const QString& canonical)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        std::optional<QString> id;
        std::optional<QString> content;
        for (const QString& key : memoIDKeys()) {
            const QJsonValue found = object.value(key);
            if (found.isString() && !found.toString().trimmed().isEmpty()) {
                id = found.toString().trimmed();
                break;
            }
        }
        for (const QString& key : memoContentKeys()) {
            if (const QJsonValue found = object.value(key); found.isString()) {
                content = found.toString();
                break;
            }
        }
        if (id && content && *id == memoID && canonicalContent(*content) == canonical)
            return true;
        for (const QJsonValue& nested : object) {
            if (containsMemo(nested, memoID, canonical))
                return true;
        }
        return false;
    }
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (containsMemo(element, memoID, canonical))
                return true;
        }
    }
    return false;
}

std::optional<QJsonObject> readbackArguments(const std::optional<QString>& schemaJSON, const QString& memoID)
{
    const std::optional<QJsonObject> schema = remote_mcp::schemaObject(schemaJSON);
    if (!schema || !schema->value(QStringLiteral("properties")).isObject())
        return std::nullopt;
    const QJsonObject properties = schema->value(QStringLiteral("properties")).toObject();
    const QSet<QString> required = requiredNames(*schema);
    for (const char* key : { "slugs", "ids", "memo_ids", "memoIds" }) {
        const QJsonValue property = properties.value(QLatin1String(key));
        if (property.isObject() && typeOf(property) == QLatin1String("array")
            && property.toObject().value(QStringLiteral("items")).isObject()
            && typeOf(property.toObject().value(QStringLiteral("items"))) == QLatin1String("string")
            && onlyRequires(required, QLatin1String(key)))
            return QJsonObject { { QLatin1String(key), QJsonArray { memoID } } };
    }
    for (const char* key : { "slug", "id", "memo_id", "memoId" }) {
        const QJsonValue property = properties.value(QLatin1String(key));
        if (property.isObject() && typeOf(property) == QLatin1String("string") && onlyRequires(required, QLatin1String(key)))
            return QJsonObject { { QLatin1String(key), memoID } };
    }
    return std::nullopt;
}

} // namespace venkal::flomo_memo
