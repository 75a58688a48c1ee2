#include "voice-workflows/runs/voice_workflow_unknown_outcome_decision.h"

#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <QHashFunctions>
#include <QJsonArray>

#include <algorithm>

namespace venkal {

namespace {

QStringList distinctSorted(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

auto readDecisionInteger = [](const QJsonValue& v, const QString& p) { return json::readInt64(v, p); };
auto readDecisionString = [](const QJsonValue& v, const QString& p) { return json::readString(v, p); };
auto readDecisionStrings = [](const QJsonValue& v, const QString& p) { return json::readStringArray(v, p); };

} // namespace

bool VoiceWorkflowUnknownOutcomeGate::isValid() const
{
    return !backendRunID.trimmed().isEmpty() && planVersion > 0 && !unknownOutcomeIDs.isEmpty()
        && unknownOutcomeIDs == distinctSorted(unknownOutcomeIDs) && unknownGateRevision > 0;
}

QJsonObject VoiceWorkflowUnknownOutcomeGate::encode() const
{
    return QJsonObject { { QStringLiteral("backendRunID"), backendRunID }, { QStringLiteral("planVersion"), planVersion },
        { QStringLiteral("unknownOutcomeIDs"), QJsonArray::fromStringList(unknownOutcomeIDs) },
        { QStringLiteral("unknownGateRevision"), unknownGateRevision } };
}

JsonResult<VoiceWorkflowUnknownOutcomeGate> VoiceWorkflowUnknownOutcomeGate::decode(
    const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(run, json::readRequired(object, QStringLiteral("backendRunID"), path, readDecisionString));
    VENKAL_JSON_TRY(version, json::readRequired(object, QStringLiteral("planVersion"), path, readDecisionInteger));
    VENKAL_JSON_TRY(ids, json::readRequired(object, QStringLiteral("unknownOutcomeIDs"), path, readDecisionStrings));
    VENKAL_JSON_TRY(revision, json::readRequired(object, QStringLiteral("unknownGateRevision"), path, readDecisionInteger));
    return VoiceWorkflowUnknownOutcomeGate { run, version, ids, revision };
}

VoiceWorkflowUnknownOutcomeGate VoiceWorkflowUnknownOutcomeDecisionEvent::gate() const
{
    return { backendRunID, planVersion, distinctSorted(unknownOutcomeIDs), unknownGateRevision };
}

bool VoiceWorkflowUnknownOutcomeDecisionEvent::isBound(const VoiceWorkflowUnknownOutcomeGate& other) const
{
    return !decisionID.trimmed().isEmpty() && other.isValid() && gate() == other;
}

QJsonObject VoiceWorkflowUnknownOutcomeDecisionEvent::encode() const
{
    return QJsonObject { { QStringLiteral("decisionID"), decisionID }, { QStringLiteral("eventKind"), rawValue(eventKind) },
        { QStringLiteral("backendRunID"), backendRunID }, { QStringLiteral("planVersion"), planVersion },
        { QStringLiteral("unknownOutcomeIDs"), QJsonArray::fromStringList(unknownOutcomeIDs) },
        { QStringLiteral("unknownGateRevision"), unknownGateRevision },
        { QStringLiteral("createdAt"), voice_workflow_ledger_json::referenceSeconds(createdAt) } };
}

JsonResult<VoiceWorkflowUnknownOutcomeDecisionEvent> VoiceWorkflowUnknownOutcomeDecisionEvent::decode(
    const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(id, json::readRequired(object, QStringLiteral("decisionID"), path, readDecisionString));
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("eventKind"), path,
                              json::readRawValue<VoiceWorkflowUnknownOutcomeDecisionKind>));
    VENKAL_JSON_TRY(run, json::readRequired(object, QStringLiteral("backendRunID"), path, readDecisionString));
    VENKAL_JSON_TRY(version, json::readRequired(object, QStringLiteral("planVersion"), path, readDecisionInteger));
    VENKAL_JSON_TRY(ids, json::readRequired(object, QStringLiteral("unknownOutcomeIDs"), path, readDecisionStrings));
    VENKAL_JSON_TRY(revision, json::readRequired(object, QStringLiteral("unknownGateRevision"), path, readDecisionInteger));
    VENKAL_JSON_TRY(createdAt, json::readRequired(object, QStringLiteral("createdAt"), path,
                                   voice_workflow_ledger_json::readDate));
    return VoiceWorkflowUnknownOutcomeDecisionEvent { id, kind, run, version, ids, revision, createdAt };
}

size_t qHash(const VoiceWorkflowUnknownOutcomeGate& g, size_t seed)
{
    return qHashMulti(seed, g.backendRunID, g.planVersion, g.unknownOutcomeIDs, g.unknownGateRevision);
}

size_t qHash(const VoiceWorkflowUnknownOutcomeDecisionEvent& e, size_t seed)
{
    return qHashMulti(seed, e.decisionID, int(e.eventKind), e.backendRunID, e.planVersion, e.unknownOutcomeIDs,
        e.unknownGateRevision, e.createdAt);
}

} // namespace venkal
