#include "connectors/remote-mcp/remote_mcp_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <array>
#include <cmath>

namespace venkal::remote_mcp {
namespace {

using Error = MCPClientManagerError;

std::optional<QJsonObject> parsedObject(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool typeIs(const QJsonValue& value, QLatin1String type)
{
    return value.isString() && value.toString().compare(type, Qt::CaseInsensitive) == 0;
}

const QSet<QString>& sideEffectVerbs()
{
    static const QSet<QString> verbs { "send", "post", "publish", "delete", "remove", "destroy", "edit", "modify",
        "update", "execute", "run", "archive", "erase", "wipe", "purge", "clear", "forward", "share", "overwrite",
        "replace", "rename", "move", "upsert", "merge", "complete", "cancel", "append", "prepend" };
    return verbs;
}

const QSet<QString>& createVerbs()
{
    static const QSet<QString> verbs { "create", "compose", "new", "add", "make" };
    return verbs;
}

const QSet<QString>& objectNouns()
{
    static const QSet<QString> nouns { "draft", "drafts", "page", "pages", "note", "notes", "memo", "task", "todo",
        "item", "event", "entry" };
    return nouns;
}

} // namespace

std::optional<QJsonObject> schemaObject(const std::optional<QString>& schemaJSON)
{
    std::optional<QJsonObject> object = parsedObject(schemaJSON);
    if (!object || !typeIs(object->value(QStringLiteral("type")), QLatin1String("object")))
        return std::nullopt;
    return object;
}

bool hasSupportedRemoteInputSchema(const std::optional<QString>& schemaJSON)
{
    const std::optional<QJsonObject> schema = schemaObject(schemaJSON);
    if (!schema)
        return false;
    const QJsonValue properties = schema->value(QStringLiteral("properties"));
    if (!properties.isUndefined() && !properties.isObject())
        return false;
    const QJsonValue required = schema->value(QStringLiteral("required"));
    if (!required.isUndefined() && !required.isArray())
        return false;
    for (const QJsonValue& name : required.toArray()) {
        if (!name.isString())
            return false;
    }
    for (const QJsonValue& name : required.toArray()) {
        const QJsonValue property = properties.toObject().value(name.toString());
        if (!property.isObject() || !typeIs(property.toObject().value(QStringLiteral("type")), QLatin1String("string")))
            return false;
    }
    return true;
}

bool schemaHasStringProperty(const std::optional<QString>& schemaJSON, const QString& name)
{
    const std::optional<QJsonObject> schema = schemaObject(schemaJSON);
    if (!schema)
        return false;
    const QJsonValue properties = schema->value(QStringLiteral("properties"));
    if (!properties.isObject())
        return false;
    const QJsonValue property = properties.toObject().value(name);
    return property.isObject() && typeIs(property.toObject().value(QStringLiteral("type")), QLatin1String("string"));
}

QStringList remoteToolNameTokens(const QString& name)
{
    static const QRegularExpression upperRun(QStringLiteral("([A-Z]+)([A-Z][a-z])"));
    static const QRegularExpression lowerThenUpper(QStringLiteral("([a-z0-9])([A-Z])"));
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QString text = name;
    text.replace(upperRun, QStringLiteral("\\1_\\2"));
    text.replace(lowerThenUpper, QStringLiteral("\\1_\\2"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

bool remoteToolNameNeedsManualConfirmation(const QString& name)
{
    for (const QString& token : remoteToolNameTokens(name)) {
        if (sideEffectVerbs().contains(token))
            return true;
        QString stem = token;
        if (token.startsWith(QLatin1String("and")) && token.size() >= 4)
            stem = token.mid(3);
        else if (token.startsWith(QLatin1String("then")) && token.size() >= 5)
            stem = token.mid(4);
        for (const QString& verb : sideEffectVerbs()) {
            if (stem.startsWith(verb))
                return true;
        }
    }
    return false;
}

bool isCreateLikeRemoteToolName(const QStringList& tokens)
{
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (createVerbs().contains(tokens[i]) && objectNouns().contains(tokens[i + 1]))
            return true;
    }
    return false;
}

bool isAdmissibleRemoteToolName(const QString& name)
{
    return !remoteToolNameNeedsManualConfirmation(name) && isCreateLikeRemoteToolName(remoteToolNameTokens(name));
}

std::optional<QString> jsonRPCIDString(const QJsonValue& id)
{
    if (id.isString())
        return id.toString();
    if (id.isDouble()) {
        const double number = id.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number);
    }
    return std::nullopt;
}

QString jsonRPCErrorDetail(const QJsonValue& error)
{
    QString text;
    if (const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        error.isObject() && message.isString() && !message.toString().trimmed().isEmpty())
        text = message.toString().trimmed();
    else if (error.isString() && !error.toString().trimmed().isEmpty())
        text = error.toString().trimmed();
    else if (error.isObject())
        text = QString::fromUtf8(QJsonDocument(error.toObject()).toJson(QJsonDocument::Compact));
    else if (error.isArray())
        text = QString::fromUtf8(QJsonDocument(error.toArray()).toJson(QJsonDocument::Compact));
    else
        text = error.toVariant().toString();
    return text.left(300);
}

std::optional<RemoteMCPJSONRPCError> jsonRPCError(const QJsonObject& envelope)
{
    if (!envelope.contains(QStringLiteral("error")))
        return std::nullopt;
    const QJsonValue error = envelope.value(QStringLiteral("error"));
    std::optional<qint64> code;
    if (const QJsonValue value = error.toObject().value(QStringLiteral("code"));
        value.isDouble() && std::trunc(value.toDouble()) == value.toDouble())
        code = qint64(value.toDouble());
    return RemoteMCPJSONRPCError { code, jsonRPCErrorDetail(error) };
}

QString remoteToolErrorDetail(const QJsonObject& result)
{
    const QString fallback = QStringLiteral("Remote MCP tool returned isError=true.");
    const QJsonValue content = result.value(QStringLiteral("content"));
    if (!content.isArray())
        return fallback;
    QStringList texts;
    for (const QJsonValue& entry : content.toArray()) {
        if (!entry.isObject())
            return fallback;
        const QJsonValue text = entry.toObject().value(QStringLiteral("text"));
        if (text.isString() && !text.toString().trimmed().isEmpty())
            texts.append(text.toString().trimmed());
    }
    const QString joined = texts.join(QLatin1Char('\n'));
    return joined.isEmpty() ? fallback : joined.left(300);
}

Result<QJsonObject, ConnectorFailure> validatedRemoteToolResult(const QJsonObject& reply, bool preserveExplicitFailure)
{
    const QJsonValue result = reply.value(QStringLiteral("result"));
    if (!result.isObject())
        return Unexpected { ConnectorFailure(
            Error::invalidResponse(QStringLiteral("Flomo MCP tools/call returned no result object."))) };
    const QJsonObject object = result.toObject();
    if (object.value(QStringLiteral("isError")) == QJsonValue(true)) {
        if (preserveExplicitFailure)
            return Unexpected { ConnectorFailure(MCPExplicitProviderFailure {}) };
        return Unexpected { ConnectorFailure(Error::invalidResponse(remoteToolErrorDetail(object))) };
    }
    return object;
}

QList<RemoteTool> extractTools(const QJsonObject& reply)
{
    auto objectList = [](const QJsonValue& value) -> std::optional<QJsonArray> {
        if (!value.isArray())
            return std::nullopt;
        for (const QJsonValue& entry : value.toArray()) {
            if (!entry.isObject())
                return std::nullopt;
        }
        return value.toArray();
    };
    std::optional<QJsonArray> list;
    if (const QJsonValue result = reply.value(QStringLiteral("result")); result.isObject())
        list = objectList(result.toObject().value(QStringLiteral("tools")));
    if (!list)
        list = objectList(reply.value(QStringLiteral("tools")));
    QList<RemoteTool> tools;
    if (!list)
        return tools;
    for (const QJsonValue& value : *list) {
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        if (!name.isString() || name.toString().trimmed().isEmpty())
            continue;
        RemoteTool tool;
        tool.name = name.toString().trimmed();
        if (const QJsonValue description = entry.value(QStringLiteral("description")); description.isString())
            tool.description = description.toString().trimmed();
        const QJsonValue input = entry.contains(QStringLiteral("inputSchema")) ? entry.value(QStringLiteral("inputSchema"))
                                                                               : entry.value(QStringLiteral("input_schema"));
        // Only a JSON container is a schema here. QJsonObject keeps its keys sorted: the text is
        // stable for equal schemas.
        if (input.isObject() || input.isArray()) {
            tool.inputSchema = input;
            tool.inputSchemaJSON = QString::fromUtf8(input.isObject() ? QJsonDocument(input.toObject()).toJson(QJsonDocument::Compact)
                                                                      : QJsonDocument(input.toArray()).toJson(QJsonDocument::Compact));
        }
        const QJsonValue output = entry.contains(QStringLiteral("outputSchema"))
            ? entry.value(QStringLiteral("outputSchema"))
            : entry.value(QStringLiteral("output_schema"));
        if (!output.isUndefined())
            tool.outputSchema = output;
        if (const QJsonValue annotations = entry.value(QStringLiteral("annotations")); annotations.isObject())
            tool.annotations = annotations.toObject();
        tools.append(std::move(tool));
    }
    return tools;
}

bool isAllowedRemoteEndpoint(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().trimmed().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QString host = url.host().toLower();
    return scheme == QLatin1String("http")
        && (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"));
}

QString newRequestID(const QString& prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace venkal::remote_mcp
