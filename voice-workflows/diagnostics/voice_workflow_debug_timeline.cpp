#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"

#include "app/storage/raw_value_enum.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/files/owned_files.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/payloads/voice_workflow_diagnostics_privacy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

namespace venkal {

namespace {

QString canonicalID(const std::optional<QUuid>& id)
{
    return id ? id->toString(QUuid::WithoutBraces).toUpper() : QString();
}

template <class E> QString optionalRaw(const std::optional<E>& value)
{
    return value ? rawValue(*value) : QString();
}

// The record as one JSON object, or none when a value has no JSON form.
std::optional<QJsonObject> jsonObjectOf(const QVariantMap& record)
{
    const QJsonValue value = QJsonValue::fromVariant(QVariant(record));
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

} // namespace

VoiceWorkflowDebugTimeline::VoiceWorkflowDebugTimeline(Host host) : m_host(std::move(host)) { }

QString VoiceWorkflowDebugTimeline::now() const
{
    const QDateTime instant = m_host.clock ? m_host.clock() : QDateTime::currentDateTimeUtc();
    return instant.toUTC().toString(Qt::ISODate);
}

QString VoiceWorkflowDebugTimeline::defaultLogPath()
{
    const QString folder = AppFolders::libraryLogs() + QStringLiteral("/Venkal");
    if (!QDir().mkpath(folder))
        return QString();
    return folder + QStringLiteral("/voice-workflow-debug.jsonl");
}

void VoiceWorkflowDebugTimeline::recordEvent(
    const std::optional<QUuid>& runID, const QString& event, const std::optional<QUuid>& agentID, const QVariantMap& details)
{
    if (!m_host.internalTestMode || !m_host.internalTestMode())
        return;
    QVariantMap record { { QStringLiteral("recorded_at"), now() }, { QStringLiteral("event"), event },
        { QStringLiteral("run_id"), canonicalID(runID) }, { QStringLiteral("agent_id"), canonicalID(agentID) },
        { QStringLiteral("app_version"), m_host.appVersion }, { QStringLiteral("app_build"), m_host.appBuild } };
    if (!details.isEmpty()) {
        const std::optional<QVariant> kept = VoiceWorkflowDiagnosticsPrivacy::sanitizedValue(details, QStringLiteral("details"));
        if (kept && kept->typeId() == QMetaType::QVariantMap && !kept->toMap().isEmpty())
            record.insert(QStringLiteral("details"), kept->toMap());
    }
    if (jsonObjectOf(record) && m_host.prependDiagnosticsEntry)
        m_host.prependDiagnosticsEntry(record, QLatin1String(timelineDocument), timelineLimit);
    appendEventToDisk(record);
}

void VoiceWorkflowDebugTimeline::recordPlanSnapshot(const QUuid& runID, const QString& phase,
    const std::optional<QUuid>& agentID, const QList<VoiceWorkflowConnectorConfig>& connectors,
    const QList<VoiceWorkflowToolDescriptor>& toolCatalog, const std::optional<VoiceWorkflowPlanResponse>& response,
    const std::optional<VoiceWorkflowPlanResolvedSteps>& resolvedSteps)
{
    if (!m_host.internalTestMode || !m_host.internalTestMode())
        return;
    QVariantList connectorPayloads;
    for (const VoiceWorkflowConnectorConfig& connector : connectors)
        connectorPayloads.append(connectorPayload(connector));
    QVariantList toolPayloads;
    for (const VoiceWorkflowToolDescriptor& tool : toolCatalog)
        toolPayloads.append(toolPayload(tool));
    QVariantMap snapshot { { QStringLiteral("run_id"), canonicalID(runID) }, { QStringLiteral("recorded_at"), now() },
        { QStringLiteral("phase"), phase }, { QStringLiteral("agent_id"), canonicalID(agentID) },
        { QStringLiteral("connector_count"), int(connectors.size()) }, { QStringLiteral("tool_count"), int(toolCatalog.size()) },
        { QStringLiteral("connectors"), connectorPayloads }, { QStringLiteral("tool_catalog"), toolPayloads } };
    if (response) {
        const VoiceWorkflowWorkflow& workflow = response->workflow;
        snapshot.insert(QStringLiteral("workflow"),
            QVariantMap { { QStringLiteral("mode"), rawValue(workflow.mode) },
                { QStringLiteral("step_count"), qlonglong(workflow.stepCount) },
                { QStringLiteral("dispatchable_step_count"), qlonglong(workflow.dispatchableStepCount) },
                { QStringLiteral("requires_confirmation"), workflow.requiresConfirmation } });
        QVariantList steps;
        for (const VoiceWorkflowPlanStep& step : workflow.steps)
            steps.append(stepPayload(step, connectors));
        snapshot.insert(QStringLiteral("steps"), steps);
    }
    if (resolvedSteps) {
        QStringList ready;
        for (const VoiceWorkflowPlanStep& step : resolvedSteps->readySteps)
            ready.append(step.id);
        QStringList attention;
        for (const VoiceWorkflowPlanStep& step : resolvedSteps->attentionSteps)
            attention.append(step.id);
        snapshot.insert(QStringLiteral("resolved"),
            QVariantMap { { QStringLiteral("ready_ids"), ready }, { QStringLiteral("attention_ids"), attention } });
    }
    const std::optional<QVariant> kept = VoiceWorkflowDiagnosticsPrivacy::sanitizedValue(snapshot, QStringLiteral("root"));
    if (!kept || kept->typeId() != QMetaType::QVariantMap || !jsonObjectOf(kept->toMap()) || !m_host.prependDiagnosticsEntry)
        return;
    m_host.prependDiagnosticsEntry(kept->toMap(), QLatin1String(snapshotDocument), snapshotLimit);
}

void VoiceWorkflowDebugTimeline::appendEventToDisk(const QVariantMap& record) const
{
    const QString path = m_host.logPath ? m_host.logPath() : QString();
    if (path.isEmpty())
        return;
    const std::optional<QJsonObject> object = jsonObjectOf(record);
    if (!object)
        return;
    // QJsonDocument writes an object's keys sorted.
    QByteArray line = QJsonDocument(*object).toJson(QJsonDocument::Compact);
    line.append('\n');
    // Readable too, so that a last line a killed run left unfinished is ended before this one.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append) || !OwnedFiles::endTornLastLine(file.handle()))
        return;
    file.write(line);
}

QVariantMap VoiceWorkflowDebugTimeline::candidatePayload(
    const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    const VoiceWorkflowConnectorConfig* matched = nullptr;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (VoiceWorkflowConnectorMatch::matchesVoiceWorkflowCandidate(connector, candidate)) {
            matched = &connector;
            break;
        }
    }
    return { { QStringLiteral("score"), candidate.score }, { QStringLiteral("safety_policy"), rawValue(candidate.safetyPolicy) },
        { QStringLiteral("requires_confirmation"), candidate.requiresConfirmation },
        { QStringLiteral("needs_calendar_datetime"), candidate.needsCalendarDateTimeBeforeDispatch() },
        { QStringLiteral("action_mode"), optionalRaw(candidate.actionMode) },
        { QStringLiteral("format_profile"), optionalRaw(candidate.formatProfile) },
        { QStringLiteral("matched_connector_id"), matched ? matched->id.toString(QUuid::WithoutBraces).toLower() : QString() },
        { QStringLiteral("matched_connector_kind"), matched ? rawValue(matched->kind) : QString() } };
}

QVariantMap VoiceWorkflowDebugTimeline::stepPayload(const VoiceWorkflowPlanStep& step, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    QVariantMap payload { { QStringLiteral("step_id"), step.id }, { QStringLiteral("index"), qlonglong(step.index) },
        { QStringLiteral("kind"), step.kind }, { QStringLiteral("status"), rawValue(step.status) },
        { QStringLiteral("is_dispatchable"), step.isDispatchable }, { QStringLiteral("needs_clarification"), step.needsClarification },
        { QStringLiteral("requires_confirmation"), step.requiresConfirmation },
        { QStringLiteral("confirmation_reasons"), step.confirmationReasons },
        { QStringLiteral("action_confidence"), step.actionConfidence.value_or(-1.0) },
        { QStringLiteral("route_confidence"), step.routeConfidence.value_or(-1.0) },
        { QStringLiteral("route_margin"), step.routeMargin.value_or(-1.0) },
        { QStringLiteral("route_candidate_count"), int(step.routeCandidates.size()) },
        { QStringLiteral("decision"), optionalRaw(step.decision) },
        { QStringLiteral("decision_source"), step.decisionSource.value_or(QString()) },
        { QStringLiteral("safety_policy"), rawValue(step.safetyPolicy) }, { QStringLiteral("action_mode"), optionalRaw(step.actionMode) },
        { QStringLiteral("format_profile"), optionalRaw(step.formatProfile) },
        { QStringLiteral("product_profile"), step.productProfile.value_or(QString()) },
        { QStringLiteral("missing_capability"), step.missingCapability.value_or(QString()) } };
    if (const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate())
        payload.insert(QStringLiteral("legacy_candidate"), candidatePayload(*candidate, connectors));
    else
        payload.insert(QStringLiteral("legacy_candidate_missing_reason"), QStringLiteral("empty_target_or_tool"));
    return payload;
}

QVariantMap VoiceWorkflowDebugTimeline::connectorPayload(const VoiceWorkflowConnectorConfig& connector)
{
    const bool supported
        = connector.kind != VoiceWorkflowConnectorKind::gmailAPI && connector.kind != VoiceWorkflowConnectorKind::googleCalendarAPI;
    return { { QStringLiteral("connector_id"), connector.id.toString(QUuid::WithoutBraces).toLower() },
        { QStringLiteral("kind"), rawValue(connector.kind) }, { QStringLiteral("enabled"), connector.isEnabled },
        { QStringLiteral("supported"), supported }, { QStringLiteral("validated"), connector.validatedAt.has_value() },
        { QStringLiteral("transport"),
            connector.transport == VoiceWorkflowTransport::sse ? QStringLiteral("sse") : QStringLiteral("streamable_http") },
        { QStringLiteral("has_configured_destination"), !connector.endpointURLString.trimmed().isEmpty() } };
}

QVariantMap VoiceWorkflowDebugTimeline::toolPayload(const VoiceWorkflowToolDescriptor& tool)
{
    return { { QStringLiteral("server_id"), tool.serverID.toLower() }, { QStringLiteral("safety_policy"), rawValue(tool.safetyPolicy) },
        { QStringLiteral("transport"), rawValue(tool.transport) }, { QStringLiteral("has_input_schema"), tool.inputSchemaJSON.has_value() },
        { QStringLiteral("target_count"), int(tool.targetCatalog ? tool.targetCatalog->size() : 0) },
        { QStringLiteral("local_binding_count"), int(tool.localTargetBindings.size()) },
        { QStringLiteral("device_preference_rank"), tool.devicePreferenceRank ? QVariant(qlonglong(*tool.devicePreferenceRank)) : QVariant(-1) } };
}

QVariantMap VoiceWorkflowDebugTimeline::errorPayload(const QString& analyticsErrorCode)
{
    return { { QStringLiteral("analytics_error_code"), analyticsErrorCode } };
}

} // namespace venkal
