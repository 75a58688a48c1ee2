#include "voice-workflows/execution/voice_workflow_revision_request.h"

#include <QJsonArray>

#include <cstdlib>

namespace venkal {

QStringList VoiceWorkflowPlanRequestBody::quickCommandCapabilities()
{
    return { QStringLiteral("voice_command_v2"), QStringLiteral("voice_command_ai_text_v8") };
}

QString VoiceWorkflowPlanRequestBody::dateTimeText(const QDateTime& at, const QTimeZone& zone)
{
    const QDateTime local = at.toTimeZone(zone);
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + sign
        + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

OrderedJsonObject VoiceWorkflowPlanRequestBody::encode() const
{
    OrderedJsonObject object;
    const auto text = [&](const char* key, const std::optional<QString>& value) {
        if (value)
            object.insert(QString::fromLatin1(key), QJsonValue(*value));
    };
    text("transcript", transcript);
    text("command", command);
    text("source_text", sourceText);
    text("entry_point", entryPoint);
    OrderedJsonArray tools;
    for (const VoiceWorkflowToolDescriptor& tool : toolCatalog)
        tools.append(tool.encode());
    object.insert(QStringLiteral("tool_catalog"), std::move(tools));
    object.insert(QStringLiteral("interface_language"), QJsonValue(interfaceLanguage));
    object.insert(QStringLiteral("current_datetime"), QJsonValue(currentDateTime));
    object.insert(QStringLiteral("current_time_zone"), QJsonValue(currentTimeZone));
    object.insert(QStringLiteral("current_locale"), QJsonValue(currentLocale));
    if (appContext)
        object.insert(QStringLiteral("app_context"), appContext->encode());
    if (agentContext)
        object.insert(QStringLiteral("agent_context"), QJsonValue(*agentContext));
    if (revisionContext)
        object.insert(QStringLiteral("revision_context"), revisionContext->encode());
    if (clientCapabilities)
        object.insert(QStringLiteral("client_capabilities"), QJsonValue(QJsonArray::fromStringList(*clientCapabilities)));
    return object;
}

} // namespace venkal
