#include "home/history/history_entry_fields.h"

#include <QJsonValue>

namespace venkal::history_entry {

namespace {

QString text(const ExpressionHistoryEntry& entry, const char* key)
{
    return entry.otherFields.value(QLatin1String(key)).toString();
}

} // namespace

QString outputText(const ExpressionHistoryEntry& entry)
{
    return text(entry, "outputText");
}

QString transcript(const ExpressionHistoryEntry& entry)
{
    return text(entry, "transcript");
}

QString agentName(const ExpressionHistoryEntry& entry)
{
    return text(entry, "agentName");
}

std::optional<QUuid> agentID(const ExpressionHistoryEntry& entry)
{
    const QJsonValue value = entry.otherFields.value(QLatin1String("agentID"));
    if (!value.isString())
        return std::nullopt;
    const QUuid id = QUuid::fromString(value.toString());
    if (id.isNull())
        return std::nullopt;
    return id;
}

std::optional<AgentFlowKind> flowKind(const ExpressionHistoryEntry& entry)
{
    const QJsonValue value = entry.otherFields.value(QLatin1String("flowKind"));
    if (!value.isString())
        return std::nullopt;
    return fromRawValue<AgentFlowKind>(value.toString());
}

qint64 characterCount(const ExpressionHistoryEntry& entry)
{
    const QJsonValue value = entry.otherFields.value(QLatin1String("characterCount"));
    return value.isDouble() ? value.toInteger() : 0;
}

} // namespace venkal::history_entry
