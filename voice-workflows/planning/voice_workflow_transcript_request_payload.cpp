#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/storage/raw_value_enum.h"
#include "voice-workflows/plan/voice_workflow_plan_coding.h"

#include <QLocale>
#include <QTimeZone>
#include <QUuid>

namespace venkal {

namespace {

} // namespace

std::optional<AgentContextPayload> AgentContextPayload::of(const ExpressionAgent* agent)
{
    if (!agent || agent->isBuiltIn || agent->origin == ExpressionAgentOrigin::coreBuiltin)
        return std::nullopt;
    AgentContextPayload payload;
    payload.agentID = agent->id.toString(QUuid::WithoutBraces).toLower();
    payload.name = agent->name.trimmed();
    payload.summary = agent->summary.trimmed();
    payload.instructions = agent->instructions.trimmed();
    if (agent->translationTargetLanguage)
        payload.translationTargetLanguage = rawValue(*agent->translationTargetLanguage);
    payload.defaultOutputLanguage = rawValue(agent->inputLanguage);
    return payload;
}

OrderedJsonObject AgentContextPayload::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("agentID"), QJsonValue(agentID));
    out.insert(QStringLiteral("name"), QJsonValue(name));
    out.insert(QStringLiteral("summary"), QJsonValue(summary));
    out.insert(QStringLiteral("instructions"), QJsonValue(instructions));
    plan_coding::insertPresent(out, QStringLiteral("translationTargetLanguage"), translationTargetLanguage);
    out.insert(QStringLiteral("defaultOutputLanguage"), QJsonValue(defaultOutputLanguage));
    return out;
}

QStringList TranscriptRequestPayload::revisionClientCapabilities()
{
    return { QStringLiteral("voice_command_v2"), QStringLiteral("voice_command_ai_text_v8") };
}

TranscriptRequestPayload TranscriptRequestPayload::fromRequestContext(const VoiceWorkflowQuickCommandRequestContext& context)
{
    TranscriptRequestPayload payload;
    payload.toolCatalog = context.toolCatalog;
    payload.interfaceLanguage = context.interfaceLanguage;
    payload.currentDateTime = context.currentDateTime;
    payload.currentTimeZone = context.currentTimeZone;
    payload.currentLocale = context.currentLocale;
    payload.appContext = context.appContext;
    return payload;
}

QString TranscriptRequestPayload::requestDateTime(const QDateTime& instant)
{
    const QDateTime local = instant.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

VoiceWorkflowQuickCommandRequestContext TranscriptRequestPayload::requestContextNow(
    QList<VoiceWorkflowToolDescriptor> toolCatalog, InterfaceLanguage language,
    std::optional<VoiceWorkflowAppContext> appContext, const QDateTime& now)
{
    VoiceWorkflowQuickCommandRequestContext context;
    context.toolCatalog = std::move(toolCatalog);
    context.interfaceLanguage = language;
    context.currentDateTime = requestDateTime(now);
    context.currentTimeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    context.currentLocale = QLocale::system().name();
    context.appContext = std::move(appContext);
    return context;
}

QByteArray TranscriptRequestPayload::toJson() const
{
    OrderedJsonObject out;
    plan_coding::insertPresent(out, QStringLiteral("transcript"), transcript);
    plan_coding::insertPresent(out, QStringLiteral("command"), command);
    plan_coding::insertPresent(out, QStringLiteral("source_text"), sourceText);
    plan_coding::insertPresent(out, QStringLiteral("entry_point"), entryPoint);
    OrderedJsonArray catalog;
    for (const VoiceWorkflowToolDescriptor& tool : toolCatalog)
        catalog.append(tool.encode());
    out.insert(QStringLiteral("tool_catalog"), std::move(catalog));
    out.insert(QStringLiteral("interface_language"), QJsonValue(rawValue(interfaceLanguage)));
    out.insert(QStringLiteral("current_datetime"), QJsonValue(currentDateTime));
    out.insert(QStringLiteral("current_time_zone"), QJsonValue(currentTimeZone));
    out.insert(QStringLiteral("current_locale"), QJsonValue(currentLocale));
    if (appContext)
        out.insert(QStringLiteral("app_context"), appContext->encode());
    if (agentContext)
        out.insert(QStringLiteral("agent_context"), agentContext->encode());
    if (revisionContext)
        out.insert(QStringLiteral("revision_context"), revisionContext->encode());
    if (clientCapabilities) {
        OrderedJsonArray capabilities;
        for (const QString& capability : *clientCapabilities)
            capabilities.append(QJsonValue(capability));
        out.insert(QStringLiteral("client_capabilities"), std::move(capabilities));
    }
    QByteArray bytes = out.toJson();
    if (resolutionEvent) {
        // The event's base plan is written straight from its tree; it goes last.
        bytes.chop(1);
        bytes.append(",\"resolution_event\":");
        bytes.append(resolutionEvent->toJson());
        bytes.append('}');
    }
    return bytes;
}

} // namespace venkal
