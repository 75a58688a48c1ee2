#include "app/home/home_savings_observation.h"

#include "app/assistants/text/expression_json_values.h"
#include "app/assistants/text/expression_text_metrics.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace HomeSavingsObservation {

namespace {

QJsonObject sizeJson(const HomeSavingsV1::TextSize& size)
{
    return { { QStringLiteral("words"), size.words }, { QStringLiteral("cjk"), size.cjk } };
}

bool readWhole(const QJsonValue& value, qint64& out)
{
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
        return false;
    out = value.toInteger();
    return true;
}

bool readSize(const QJsonValue& value, HomeSavingsV1::TextSize& out)
{
    const QJsonObject object = value.toObject();
    return value.isObject() && readWhole(object.value(QLatin1String("words")), out.words)
        && readWhole(object.value(QLatin1String("cjk")), out.cjk);
}

const QStringList& primaryFields(VoiceCommandOutcomeKind kind)
{
    static const QStringList calendar { "subject", "description", "notes", "body" };
    static const QStringList note { "title", "subject", "body" };
    static const QStringList item { "item", "notes", "body" };
    static const QStringList none;
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        return calendar;
    case VoiceCommandOutcomeKind::note:
        return note;
    case VoiceCommandOutcomeKind::reminder:
    case VoiceCommandOutcomeKind::task:
        return item;
    case VoiceCommandOutcomeKind::draft:
        break;
    }
    return none;
}

} // namespace

QJsonObject PreparedWorkflow::toJson() const
{
    QJsonArray list;
    for (const HomeSavingsV1::Result& result : results) {
        list.append(QJsonObject { { QStringLiteral("id"), expression_json::uuidValue(result.id) },
            { QStringLiteral("kind"), rawValue(result.kind) }, { QStringLiteral("text"), sizeJson(result.text) },
            { QStringLiteral("extraFields"), result.extraFields },
            { QStringLiteral("destinationGroup"), result.destinationGroup } });
    }
    QJsonObject object { { QStringLiteral("runID"), runID }, { QStringLiteral("results"), list } };
    if (observedSeconds)
        object.insert(QStringLiteral("observedSeconds"), *observedSeconds);
    return object;
}

std::optional<PreparedWorkflow> PreparedWorkflow::fromJson(const QJsonObject& object)
{
    const QJsonValue run = object.value(QLatin1String("runID"));
    const QJsonValue list = object.value(QLatin1String("results"));
    if (!run.isString() || !list.isArray())
        return std::nullopt;
    PreparedWorkflow prepared;
    prepared.runID = run.toString();
    const QJsonValue seconds = object.value(QLatin1String("observedSeconds"));
    if (!seconds.isUndefined() && !seconds.isNull()) {
        if (!seconds.isDouble())
            return std::nullopt;
        prepared.observedSeconds = seconds.toDouble();
    }
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject entry = value.toObject();
        HomeSavingsV1::Result result;
        const auto id = expression_json::readUuid(entry.value(QLatin1String("id")), {});
        const std::optional<HomeTimeSavingsTask> kind
            = fromRawValue<HomeTimeSavingsTask>(entry.value(QLatin1String("kind")).toString());
        if (!value.isObject() || !id || !kind || !readSize(entry.value(QLatin1String("text")), result.text)
            || !readWhole(entry.value(QLatin1String("extraFields")), result.extraFields)
            || !readWhole(entry.value(QLatin1String("destinationGroup")), result.destinationGroup))
            return std::nullopt;
        result.id = *id;
        result.kind = *kind;
        prepared.results.append(result);
    }
    return prepared;
}

QUuid localID(const QString& runID, const QString& outcomeID)
{
    const QByteArray digest = QCryptographicHash::hash(
        runID.toUtf8() + QByteArray(1, '\0') + outcomeID.toUtf8(), QCryptographicHash::Sha256);
    return QUuid::fromRfc4122(QByteArrayView(digest).first(16));
}

HomeSavingsV1::TextSize textSize(const QString& text)
{
    const ExpressionTextMetrics::Breakdown size = ExpressionTextMetrics::breakdown(text);
    return { size.wordCount, size.cjkUnitCount };
}

HomeSavingsV1::Observation action(const QUuid& id, const QDateTime& completedAt, ContentActionKind kind,
    const QString& source, const QString& output, std::optional<double> observedSeconds)
{
    static constexpr HomeTimeSavingsTask tasks[] = { HomeTimeSavingsTask::translation, HomeTimeSavingsTask::summarize,
        HomeTimeSavingsTask::explain, HomeTimeSavingsTask::rewrite, HomeTimeSavingsTask::custom,
        HomeTimeSavingsTask::create, HomeTimeSavingsTask::create, HomeTimeSavingsTask::custom };
    HomeSavingsV1::Observation observation;
    observation.id = id;
    observation.completedAt = completedAt;
    observation.feature = HomeTimeSavingsFeature::smartActions;
    observation.task = tasks[static_cast<std::size_t>(kind)];
    observation.input = textSize(source);
    observation.output = textSize(output);
    observation.observedSeconds = observedSeconds;
    observation.requiresConfirmation = false;
    return observation;
}

std::optional<HomeSavingsV1::Result> structuredResult(const QUuid& id, VoiceCommandOutcomeKind kind,
    const QMap<QString, VoiceCommandCanonicalField>& fields, qint64 destinationGroup)
{
    static constexpr HomeTimeSavingsTask kinds[] = { HomeTimeSavingsTask::calendar, HomeTimeSavingsTask::note,
        HomeTimeSavingsTask::reminder, HomeTimeSavingsTask::task };
    if (kind == VoiceCommandOutcomeKind::draft)
        return std::nullopt;
    QStringList texts;
    for (const QString& name : primaryFields(kind)) {
        const auto field = fields.constFind(name);
        if (field == fields.constEnd())
            continue;
        if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&field->value.value))
            texts.append(text->value);
    }
    qint64 extra = 0;
    if (kind != VoiceCommandOutcomeKind::note) {
        // Only what the user or the source said counts as a field filled by hand.
        static const QList<QStringList> groups { { "start", "due", "date", "time" }, { "end", "duration" },
            { "location" }, { "recurrence", "repeat" }, { "priority" }, { "tags" } };
        for (const QStringList& group : groups) {
            const bool given = std::any_of(group.cbegin(), group.cend(), [&](const QString& name) {
                const auto field = fields.constFind(name);
                return field != fields.constEnd() && field->origin != VoiceCommandFieldOrigin::appDefault
                    && field->origin != VoiceCommandFieldOrigin::historicalPreference;
            });
            extra += given ? 1 : 0;
        }
    }
    return HomeSavingsV1::Result { id, kinds[static_cast<std::size_t>(kind)], textSize(texts.join(QLatin1Char('\n'))),
        extra, destinationGroup };
}

PreparedWorkflow prepareWorkflow(const VoiceCommandConfirmedPlanSummary& confirmed,
    const QList<VoiceCommandPreviewOutcomeSummary>& outcomes, std::optional<double> observedSeconds)
{
    QStringList connectors;
    for (const VoiceCommandConfirmedOutcomeSummary& outcome : confirmed.outcomes) {
        if (!connectors.contains(outcome.connectorID))
            connectors.append(outcome.connectorID);
    }
    std::sort(connectors.begin(), connectors.end());
    PreparedWorkflow prepared { confirmed.runID, {}, observedSeconds };
    for (const VoiceCommandConfirmedOutcomeSummary& outcome : confirmed.outcomes) {
        const auto preview = std::find_if(outcomes.cbegin(), outcomes.cend(),
            [&](const VoiceCommandPreviewOutcomeSummary& candidate) { return candidate.outcomeID == outcome.outcomeID; });
        if (preview == outcomes.cend())
            continue;
        if (const auto result = structuredResult(localID(confirmed.runID, outcome.outcomeID), outcome.kind,
                preview->canonicalFields, connectors.indexOf(outcome.connectorID)))
            prepared.results.append(*result);
    }
    return prepared;
}

} // namespace HomeSavingsObservation

namespace WorkflowSuccessAccountingPolicy {

qint64 confirmedResultCountForAnalytics(const QString& completionStatus, std::optional<qint64> stepCount)
{
    // A voice workflow's run reports "completed" and "partially_completed" for the same endings.
    if (completionStatus == QLatin1String("succeeded") || completionStatus == QLatin1String("success")
        || completionStatus == QLatin1String("completed"))
        return stepCount && *stepCount >= 2 ? *stepCount : 1;
    if (completionStatus == QLatin1String("partially_succeeded") || completionStatus == QLatin1String("outcome_unknown")
        || completionStatus == QLatin1String("partially_completed"))
        return stepCount && *stepCount > 0 ? *stepCount : 0;
    return 0;
}

} // namespace WorkflowSuccessAccountingPolicy

} // namespace venkal
