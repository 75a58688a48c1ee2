#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include "app/storage/ordered_json_writer.h"

#include <QHashFunctions>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace venkal {

namespace {

constexpr qint64 referenceEpochMilliseconds = 978307200000;

void insertOptional(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

template <class E> void insertOptionalRaw(QJsonObject& object, const char* key, const std::optional<E>& value)
{
    if (value)
        object.insert(QLatin1String(key), rawValue(*value));
}

auto readLedgerString = [](const QJsonValue& v, const QString& p) { return json::readString(v, p); };

} // namespace

bool isTerminal(VoiceWorkflowRunStatus status)
{
    return static_cast<int>(status) >= static_cast<int>(VoiceWorkflowRunStatus::partiallyDispatched);
}

bool isUncertain(VoiceWorkflowPlanStepLedgerStatus status)
{
    return status == VoiceWorkflowPlanStepLedgerStatus::dispatching
        || status == VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown;
}

namespace voice_workflow_ledger_json {

double referenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - referenceEpochMilliseconds) / 1000.0;
}

JsonResult<QDateTime> readDate(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        return Unexpected { json::typeMismatch(path, "Double") };
    const double seconds = value.toDouble();
    // Far beyond any real date, and well inside what a millisecond count can hold.
    constexpr double limit = 1.0e14;
    if (!std::isfinite(seconds) || std::fabs(seconds) > limit)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Date out of range")) };
    // Qt::UTC rather than a UTC time zone: the same instant, without a heap-held zone for each
    // of the 800 dates of a full step ledger.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)) + referenceEpochMilliseconds, Qt::UTC);
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

JsonResult<QUuid> readUUID(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    static const QString nil = QStringLiteral("00000000-0000-0000-0000-000000000000");
    const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    if (id.isNull() && text != nil)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Attempted to decode UUID from invalid UUID string.")) };
    return id;
}

qint64 durationMilliseconds(const QDateTime& from, const QDateTime& to)
{
    const qint64 start = from.toMSecsSinceEpoch();
    const qint64 end = to.toMSecsSinceEpoch();
    if (end <= start)
        return 0;
    qint64 span = 0;
    if (__builtin_sub_overflow(end, start, &span))
        return std::numeric_limits<qint64>::max();
    return span;
}


ObjectWriter::ObjectWriter(QByteArray& out) : m_out(out)
{
    m_out.append('{');
}

ObjectWriter::~ObjectWriter()
{
    m_out.append('}');
}

void ObjectWriter::key(const char* name)
{
    if (!m_first)
        m_out.append(',');
    m_first = false;
    m_out.append('"').append(name).append("\":");
}

void ObjectWriter::string(const char* name, const QString& value)
{
    key(name);
    venkal::appendJsonString(m_out, value);
}

void ObjectWriter::string(const char* name, const std::optional<QString>& value)
{
    if (value)
        string(name, *value);
}

void ObjectWriter::number(const char* name, double value)
{
    key(name);
    // As Qt's writer does: the shortest form that reads back as the same double.
    m_out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

void ObjectWriter::integer(const char* name, qint64 value)
{
    key(name);
    m_out.append(QByteArray::number(value));
}

void ObjectWriter::strings(const char* name, const QStringList& values)
{
    key(name);
    m_out.append('[');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_out.append(',');
        venkal::appendJsonString(m_out, values.at(i));
    }
    m_out.append(']');
}

void ObjectWriter::uuid(const char* name, const QUuid& value)
{
    key(name);
    QByteArray text = value.toByteArray(QUuid::WithoutBraces);
    for (char& c : text) {
        if (c >= 'a' && c <= 'f')
            c = char(c - 'a' + 'A');
    }
    m_out.append('"').append(text).append('"');
}

} // namespace voice_workflow_ledger_json

using namespace voice_workflow_ledger_json;

void VoiceWorkflowRunEntry::appendJson(QByteArray& out) const
{
    ObjectWriter object(out);
    object.uuid("id", id);
    object.number("createdAt", referenceSeconds(createdAt));
    object.number("updatedAt", referenceSeconds(updatedAt));
    object.string("status", rawValue(status));
    if (intentCategory)
        object.string("intentCategory", rawValue(*intentCategory));
    object.string("toolName", toolName);
    object.string("errorCode", errorCode);
    if (durationMilliseconds)
        object.integer("durationMilliseconds", *durationMilliseconds);
}

void VoiceWorkflowPlanStepLedgerEntry::appendJson(QByteArray& out) const
{
    ObjectWriter object(out);
    object.uuid("runID", runID);
    object.string("backendRunID", backendRunID);
    object.string("stepID", stepID);
    object.integer("stepIndex", stepIndex);
    object.string("status", rawValue(status));
    if (effectTerminal)
        object.string("effectTerminal", rawValue(*effectTerminal));
    if (connectorID)
        object.uuid("connectorID", *connectorID);
    object.string("serverID", serverID);
    object.string("toolName", toolName);
    object.string("errorCode", errorCode);
    object.number("createdAt", referenceSeconds(createdAt));
    object.number("updatedAt", referenceSeconds(updatedAt));
}

QJsonObject VoiceWorkflowRunEntry::encode() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("createdAt"), referenceSeconds(createdAt));
    object.insert(QStringLiteral("updatedAt"), referenceSeconds(updatedAt));
    object.insert(QStringLiteral("status"), rawValue(status));
    insertOptionalRaw(object, "intentCategory", intentCategory);
    insertOptional(object, "toolName", toolName);
    insertOptional(object, "errorCode", errorCode);
    if (durationMilliseconds)
        object.insert(QStringLiteral("durationMilliseconds"), *durationMilliseconds);
    return object;
}

JsonResult<VoiceWorkflowRunEntry> VoiceWorkflowRunEntry::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowRunEntry entry;
    VENKAL_JSON_TRY(id, json::readRequired(object, QStringLiteral("id"), path, readUUID));
    VENKAL_JSON_TRY(createdAt, json::readRequired(object, QStringLiteral("createdAt"), path, readDate));
    VENKAL_JSON_TRY(updatedAt, json::readRequired(object, QStringLiteral("updatedAt"), path, readDate));
    VENKAL_JSON_TRY(status, json::readRequired(object, QStringLiteral("status"), path,
                                json::readRawValue<VoiceWorkflowRunStatus>));
    VENKAL_JSON_TRY(intent, json::readOptional(object, QStringLiteral("intentCategory"), path,
                                json::readRawValue<VoiceWorkflowIntentCategory>));
    VENKAL_JSON_TRY(destination, json::readOptional(object, QStringLiteral("destinationName"), path, readLedgerString));
    VENKAL_JSON_TRY(tool, json::readOptional(object, QStringLiteral("toolName"), path, readLedgerString));
    VENKAL_JSON_TRY(transcript, json::readOptional(object, QStringLiteral("transcriptPreview"), path, readLedgerString));
    VENKAL_JSON_TRY(error, json::readOptional(object, QStringLiteral("errorCode"), path, readLedgerString));
    VENKAL_JSON_TRY(duration, json::readOptional(object, QStringLiteral("durationMilliseconds"), path,
                                  [](const QJsonValue& v, const QString& p) { return json::readInt64(v, p); }));
    entry.id = id;
    entry.createdAt = createdAt;
    entry.updatedAt = updatedAt;
    entry.status = status;
    entry.intentCategory = intent;
    entry.destinationName = destination;
    entry.toolName = tool;
    entry.transcriptPreview = transcript;
    entry.errorCode = error;
    entry.durationMilliseconds = duration;
    return entry;
}

QString VoiceWorkflowPlanStepLedgerEntry::id() const
{
    const QString backend = backendRunID.value_or(QString()).trimmed();
    const QString run = backend.isEmpty() ? runID.toString(QUuid::WithoutBraces).toLower() : backend;
    return run + QLatin1Char(':') + stepID;
}

QJsonObject VoiceWorkflowPlanStepLedgerEntry::encode() const
{
    QJsonObject object;
    object.insert(QStringLiteral("runID"), uuidText(runID));
    insertOptional(object, "backendRunID", backendRunID);
    object.insert(QStringLiteral("stepID"), stepID);
    object.insert(QStringLiteral("stepIndex"), stepIndex);
    object.insert(QStringLiteral("status"), rawValue(status));
    insertOptionalRaw(object, "effectTerminal", effectTerminal);
    if (connectorID)
        object.insert(QStringLiteral("connectorID"), uuidText(*connectorID));
    insertOptional(object, "serverID", serverID);
    insertOptional(object, "toolName", toolName);
    insertOptional(object, "errorCode", errorCode);
    object.insert(QStringLiteral("createdAt"), referenceSeconds(createdAt));
    object.insert(QStringLiteral("updatedAt"), referenceSeconds(updatedAt));
    return object;
}

JsonResult<VoiceWorkflowPlanStepLedgerEntry> VoiceWorkflowPlanStepLedgerEntry::decode(
    const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowPlanStepLedgerEntry entry;
    VENKAL_JSON_TRY(runID, json::readRequired(object, QStringLiteral("runID"), path, readUUID));
    VENKAL_JSON_TRY(backend, json::readOptional(object, QStringLiteral("backendRunID"), path, readLedgerString));
    VENKAL_JSON_TRY(stepID, json::readRequired(object, QStringLiteral("stepID"), path, readLedgerString));
    VENKAL_JSON_TRY(stepIndex, json::readRequired(object, QStringLiteral("stepIndex"), path,
                                   [](const QJsonValue& v, const QString& p) { return json::readInt64(v, p); }));
    VENKAL_JSON_TRY(status, json::readRequired(object, QStringLiteral("status"), path,
                                json::readRawValue<VoiceWorkflowPlanStepLedgerStatus>));
    VENKAL_JSON_TRY(terminal, json::readOptional(object, QStringLiteral("effectTerminal"), path,
                                  json::readRawValue<VoiceCommandEffectTerminal>));
    VENKAL_JSON_TRY(connector, json::readOptional(object, QStringLiteral("connectorID"), path, readUUID));
    VENKAL_JSON_TRY(server, json::readOptional(object, QStringLiteral("serverID"), path, readLedgerString));
    VENKAL_JSON_TRY(tool, json::readOptional(object, QStringLiteral("toolName"), path, readLedgerString));
    VENKAL_JSON_TRY(destination, json::readOptional(object, QStringLiteral("destinationName"), path, readLedgerString));
    VENKAL_JSON_TRY(response, json::readOptional(object, QStringLiteral("responsePreview"), path, readLedgerString));
    VENKAL_JSON_TRY(error, json::readOptional(object, QStringLiteral("errorCode"), path, readLedgerString));
    VENKAL_JSON_TRY(createdAt, json::readRequired(object, QStringLiteral("createdAt"), path, readDate));
    VENKAL_JSON_TRY(updatedAt, json::readRequired(object, QStringLiteral("updatedAt"), path, readDate));
    entry.runID = runID;
    entry.backendRunID = backend;
    entry.stepID = stepID;
    entry.stepIndex = stepIndex;
    entry.status = status;
    entry.effectTerminal = terminal;
    entry.connectorID = connector;
    entry.serverID = server;
    entry.toolName = tool;
    entry.destinationName = destination;
    entry.responsePreview = response;
    entry.errorCode = error;
    entry.createdAt = createdAt;
    entry.updatedAt = updatedAt;
    return entry;
}

size_t qHash(const VoiceWorkflowRunEntry& e, size_t seed)
{
    return qHashMulti(seed, e.id, e.createdAt, e.updatedAt, int(e.status), e.intentCategory ? int(*e.intentCategory) : -1,
        e.destinationName.value_or(QString()), e.toolName.value_or(QString()), e.transcriptPreview.value_or(QString()),
        e.errorCode.value_or(QString()), e.durationMilliseconds.value_or(-1));
}

size_t qHash(const VoiceWorkflowPlanStepLedgerEntry& e, size_t seed)
{
    return qHashMulti(seed, e.runID, e.backendRunID.value_or(QString()), e.stepID, e.stepIndex, int(e.status),
        e.effectTerminal ? int(*e.effectTerminal) : -1, e.connectorID.value_or(QUuid()), e.serverID.value_or(QString()),
        e.toolName.value_or(QString()), e.errorCode.value_or(QString()), e.createdAt, e.updatedAt);
}

} // namespace venkal
