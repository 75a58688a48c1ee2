#include "app/assistants/expression_agent.h"

#include "app/assistants/built_in_expression_agent_kind.h"
#include "app/assistants/expression_json_values.h"

namespace venkal {

namespace {

const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString shortcutKey = QStringLiteral("shortcut");
const QString modeKey = QStringLiteral("mode");
const QString originKey = QStringLiteral("origin");
const QString sourceOfficialAgentIDKey = QStringLiteral("sourceOfficialAgentID");
const QString isBuiltInKey = QStringLiteral("isBuiltIn");
const QString createdAtKey = QStringLiteral("createdAt");
const QString sortOrderKey = QStringLiteral("sortOrder");

QJsonObject shortcutObject(const Hotkey& hotkey)
{
    return QJsonObject { { QStringLiteral("keyCode"), double(hotkey.keyCode) },
        { QStringLiteral("modifiers"), double(hotkey.modifiers) } };
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

JsonResult<ExpressionAgent> ExpressionAgent::decode(
    const QJsonValue& value, const QString& path, const QDateTime& decodedAt)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));

    ExpressionAgent agent;
    const auto idValue = presentValue(object, idKey);
    if (!idValue)
        return Unexpected { keyNotFound(joinPath(path, idKey)) };
    VENKAL_JSON_TRY(id, expression_json::readUuid(*idValue, joinPath(path, idKey)));
    agent.id = id;

    if (const auto v = presentValue(object, nameKey)) {
        VENKAL_JSON_TRY(name, readString(*v, joinPath(path, nameKey)));
        agent.name = name;
    }
    if (const auto v = presentValue(object, shortcutKey)) {
        VENKAL_JSON_TRY(shortcut, Hotkey::decode(*v, joinPath(path, shortcutKey)));
        agent.shortcut = shortcut;
    }
    if (const auto v = presentValue(object, modeKey)) {
        VENKAL_JSON_TRY(mode, readRawValue<ExpressionAgentMode>(*v, joinPath(path, modeKey)));
        agent.mode = mode;
    }
    if (const auto v = presentValue(object, isBuiltInKey)) {
        VENKAL_JSON_TRY(isBuiltIn, expression_json::readBool(*v, joinPath(path, isBuiltInKey)));
        agent.isBuiltIn = isBuiltIn;
    }
    agent.origin = agent.isBuiltIn ? ExpressionAgentOrigin::coreBuiltin : ExpressionAgentOrigin::custom;
    if (const auto v = presentValue(object, originKey)) {
        VENKAL_JSON_TRY(origin, readRawValue<ExpressionAgentOrigin>(*v, joinPath(path, originKey)));
        agent.origin = origin;
    }
    if (const auto v = presentValue(object, sourceOfficialAgentIDKey)) {
        VENKAL_JSON_TRY(source, readString(*v, joinPath(path, sourceOfficialAgentIDKey)));
        agent.sourceOfficialAgentID = source;
    }
    agent.createdAt = decodedAt;
    if (const auto v = presentValue(object, createdAtKey)) {
        VENKAL_JSON_TRY(createdAt, expression_json::readDate(*v, joinPath(path, createdAtKey)));
        agent.createdAt = createdAt;
    }
    if (const auto v = presentValue(object, sortOrderKey)) {
        VENKAL_JSON_TRY(sortOrder, expression_json::readInt64(*v, joinPath(path, sortOrderKey)));
        agent.sortOrder = sortOrder;
    }

    for (const QString& key : { idKey, nameKey, shortcutKey, modeKey, originKey, sourceOfficialAgentIDKey, isBuiltInKey,
             createdAtKey, sortOrderKey })
        object.remove(key);
    agent.otherFields = object;
    return agent;
}

QJsonObject ExpressionAgent::toJson() const
{
    QJsonObject object = otherFields;
    object.insert(idKey, expression_json::uuidValue(id));
    object.insert(nameKey, name);
    object.insert(shortcutKey, shortcutObject(shortcut));
    object.insert(modeKey, rawValue(mode));
    object.insert(originKey, rawValue(origin));
    if (sourceOfficialAgentID)
        object.insert(sourceOfficialAgentIDKey, *sourceOfficialAgentID);
    object.insert(isBuiltInKey, isBuiltIn);
    object.insert(createdAtKey, expression_json::dateValue(createdAt));
    object.insert(sortOrderKey, double(sortOrder));
    return object;
}

ExpressionAgent ExpressionAgent::normalized() const
{
    ExpressionAgent agent = *this;
    agent.name = name.trimmed();
    if (origin == ExpressionAgentOrigin::officialAgent)
        agent.mode = ExpressionAgentMode::write;
    agent.sourceOfficialAgentID = trimmedOrNone(sourceOfficialAgentID);
    if (isBuiltIn)
        agent.origin = ExpressionAgentOrigin::coreBuiltin;
    return agent;
}

ExpressionAgent ExpressionAgent::applyingBuiltInDefinition(
    InterfaceLanguage language, const LocalizedTextLookup& catalog) const
{
    if (!isBuiltIn)
        return *this;
    const auto kind = built_in_expression_agent_kind::fromAgentID(id);
    if (!kind)
        return *this;

    using built_in_expression_agent_kind::defaultName;
    const QString trimmed = name.trimmed();
    const bool nameIsManaged = trimmed.isEmpty() || trimmed == defaultName(*kind, InterfaceLanguage::english)
        || trimmed == defaultName(*kind, InterfaceLanguage::chinese)
        || trimmed == defaultName(*kind, language, catalog);
    if (!nameIsManaged)
        return *this;
    ExpressionAgent agent = *this;
    agent.name = defaultName(*kind, language, catalog);
    return agent;
}

QList<ExpressionAgent> ExpressionAgent::defaultBuiltIns(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    QList<ExpressionAgent> agents;
    for (const BuiltInExpressionAgentKind kind : built_in_expression_agent_kind::allCases)
        agents.append(built_in_expression_agent_kind::defaultAgent(kind, language, catalog));
    return agents;
}

} // namespace venkal
