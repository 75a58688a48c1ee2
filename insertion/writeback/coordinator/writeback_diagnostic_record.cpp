#include "insertion/writeback/coordinator/writeback_diagnostic_record.h"

#include "insertion/writeback/identity/writeback_effect_key.h"
#include "platform/system/compact_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <functional>
#include <vector>

namespace venkal {

namespace {

// Seconds since 2001-01-01 00:00:00 UTC, the date form of the project's JSON documents.
const QDateTime diagnosticReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

double diagnosticSecondsFromDate(const QDateTime& date)
{
    return double(diagnosticReferenceDate.msecsTo(date)) / 1000.0;
}

QDateTime diagnosticDateFromSeconds(double seconds)
{
    return diagnosticReferenceDate.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

// One JSON value as compact text.
QByteArray diagnosticValueText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The record's members in field order; absent optionals are not listed.
std::vector<std::pair<QString, QJsonValue>> diagnosticMembers(const WritebackDiagnosticRecord& r)
{
    std::vector<std::pair<QString, QJsonValue>> members;
    const auto put = [&](const char* key, const QJsonValue& value) { members.emplace_back(QLatin1String(key), value); };
    const auto putText = [&](const char* key, const std::optional<QString>& value) {
        if (value)
            put(key, *value);
    };
    const auto putNumber = [&](const char* key, const auto& value) {
        if (value)
            put(key, double(*value));
    };
    put("schema_version", r.schemaVersion);
    put("recorded_at", diagnosticSecondsFromDate(r.recordedAt));
    put("request_id", writebackUuidText(r.requestID));
    put("source_flow", r.sourceFlow);
    putText("target_application_profile", r.targetApplicationProfile);
    put("stage", r.stage);
    put("reason", r.reason);
    putText("capability_class", r.capabilityClass);
    putText("strategy", r.strategy);
    putText("dispatch_mode", r.dispatchMode);
    putNumber("write_count", r.writeCount);
    putText("confirmation_policy", r.confirmationPolicy);
    putText("confirmation_result", r.confirmationResult);
    putText("confirmation_target_identity", r.confirmationTargetIdentity);
    put("terminal_route", r.terminalRoute);
    put("duration_ms", double(r.durationMilliseconds));
    put("observation_count", double(r.observationCount));
    put("stabilization_ms", double(r.stabilizationDurationMilliseconds));
    put("deadline_ms", double(r.deadlineMilliseconds));
    put("deadline_exhausted", r.deadlineExhausted);
    putText("pre_effect_fallback", r.preEffectFallback);
    putText("effect_commit_state", r.effectCommitState);
    putText("transport_state", r.transportState);
    putText("observer_preparation_state", r.observerPreparationState);
    putText("observer_binding_state", r.observerBindingState);
    putText("observer_loss_reason", r.observerLossReason);
    if (r.negativeSignals)
        put("negative_signals", QJsonArray::fromStringList(*r.negativeSignals));
    putText("foreground_state", r.foregroundState);
    putText("hud_route", r.hudRoute);
    putText("ui_owner_result", r.uiOwnerResult);
    putText("clipboard_settlement", r.clipboardSettlement);
    putText("first_acquisition_rejection", r.firstAcquisitionRejection);
    putText("last_acquisition_rejection", r.lastAcquisitionRejection);
    putText("exhausted_phase", r.exhaustedPhase);
    putText("recording_capture_outcome", r.recordingCaptureOutcome);
    putNumber("recording_capture_ms", r.recordingCaptureMilliseconds);
    putText("focus_owner", r.focusOwner);
    putText("paste_receipt", r.pasteReceipt);
    putText("writer_rejection_point", r.writerRejectionPoint);
    putText("clipboard_snapshot", r.clipboardSnapshot);
    putText("typing_fallback_reason", r.typingFallbackReason);
    putNumber("paste_receipt_latency_ms", r.pasteReceiptLatencyMilliseconds);
    if (r.eagerReaderObserved)
        put("eager_reader_observed", *r.eagerReaderObserved);
    putNumber("clipboard_hold_ms", r.clipboardHoldMilliseconds);
    putText("clipboard_publish", r.clipboardPublish);
    putNumber("clipboard_count_delta", r.clipboardCountDelta);
    putText("receiver_role", r.receiverRole);
    return members;
}

// Reads one member into a field; each reader reports the first failure.
class DiagnosticReader {
public:
    explicit DiagnosticReader(const QJsonObject& object) : m_object(object) {}

    std::optional<WritebackDecodingError> error;

    QJsonValue present(const char* key, bool required)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            if (required)
                fail(writeback_json::keyNotFound(QLatin1String(key)));
            return QJsonValue(QJsonValue::Undefined);
        }
        return value;
    }

    void text(const char* key, QString& field)
    {
        if (const QJsonValue v = present(key, true); !v.isUndefined())
            assign(writeback_json::readString(v, QLatin1String(key)), field);
    }
    void text(const char* key, std::optional<QString>& field)
    {
        if (const QJsonValue v = present(key, false); !v.isUndefined())
            assignOptional(writeback_json::readString(v, QLatin1String(key)), field);
    }
    void integer(const char* key, qint64& field)
    {
        if (const QJsonValue v = present(key, true); !v.isUndefined())
            assign(writeback_json::readInt64(v, QLatin1String(key)), field);
    }
    void integer(const char* key, std::optional<qint64>& field)
    {
        if (const QJsonValue v = present(key, false); !v.isUndefined())
            assignOptional(writeback_json::readInt64(v, QLatin1String(key)), field);
    }
    void integer(const char* key, std::optional<int>& field)
    {
        if (const QJsonValue v = present(key, false); !v.isUndefined())
            assignOptional(writeback_json::readInt32(v, QLatin1String(key)), field);
    }
    void boolean(const char* key, bool& field)
    {
        if (const QJsonValue v = present(key, true); !v.isUndefined())
            assign(writeback_json::readBool(v, QLatin1String(key)), field);
    }
    void boolean(const char* key, std::optional<bool>& field)
    {
        if (const QJsonValue v = present(key, false); !v.isUndefined())
            assignOptional(writeback_json::readBool(v, QLatin1String(key)), field);
    }

    void fail(const WritebackDecodingError& failure)
    {
        if (!error)
            error = failure;
    }

private:
    template <class T, class F> void assign(const WritebackDecoded<T>& decoded, F& field)
    {
        if (decoded)
            field = *decoded;
        else
            fail(decoded.error());
    }
    template <class T, class F> void assignOptional(const WritebackDecoded<T>& decoded, std::optional<F>& field)
    {
        if (decoded)
            field = F(*decoded);
        else
            fail(decoded.error());
    }

    const QJsonObject& m_object;
};

} // namespace

QJsonObject WritebackDiagnosticRecord::toJson() const
{
    QJsonObject object;
    for (const auto& [key, value] : diagnosticMembers(*this))
        object.insert(key, value);
    return object;
}

QByteArray WritebackDiagnosticRecord::toJsonText() const
{
    QByteArray text = "{";
    bool first = true;
    for (const auto& [key, value] : diagnosticMembers(*this)) {
        if (!first)
            text += ',';
        first = false;
        text += diagnosticValueText(key);
        text += ':';
        text += diagnosticValueText(value);
    }
    text += '}';
    return text;
}

WritebackDecoded<WritebackDiagnosticRecord> WritebackDiagnosticRecord::fromJsonText(const QByteArray& text)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Unexpected { WritebackDecodingError { QStringLiteral("The given data was not valid JSON.") } };
    return fromJson(document.object());
}

WritebackDecoded<WritebackDiagnosticRecord> WritebackDiagnosticRecord::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected { writeback_json::typeMismatch({}, "an object") };
    const QJsonObject object = value.toObject();
    DiagnosticReader read(object);
    WritebackDiagnosticRecord r;
    qint64 schema = 0;
    read.integer("schema_version", schema);
    r.schemaVersion = int(schema);
    if (const QJsonValue recorded = read.present("recorded_at", true); !recorded.isUndefined()) {
        if (recorded.isDouble())
            r.recordedAt = diagnosticDateFromSeconds(recorded.toDouble());
        else
            read.fail(writeback_json::typeMismatch(QStringLiteral("recorded_at"), "a number"));
    }
    QString requestText;
    read.text("request_id", requestText);
    if (!read.error) {
        if (const auto id = writebackUuidFromText(requestText))
            r.requestID = *id;
        else
            read.fail({ QStringLiteral("Attempted to decode UUID from invalid UUID string.") });
    }
    read.text("source_flow", r.sourceFlow);
    read.text("target_application_profile", r.targetApplicationProfile);
    read.text("stage", r.stage);
    read.text("reason", r.reason);
    read.text("capability_class", r.capabilityClass);
    read.text("strategy", r.strategy);
    read.text("dispatch_mode", r.dispatchMode);
    read.integer("write_count", r.writeCount);
    read.text("confirmation_policy", r.confirmationPolicy);
    read.text("confirmation_result", r.confirmationResult);
    read.text("confirmation_target_identity", r.confirmationTargetIdentity);
    read.text("terminal_route", r.terminalRoute);
    read.integer("duration_ms", r.durationMilliseconds);
    read.integer("observation_count", r.observationCount);
    read.integer("stabilization_ms", r.stabilizationDurationMilliseconds);
    read.integer("deadline_ms", r.deadlineMilliseconds);
    read.boolean("deadline_exhausted", r.deadlineExhausted);
    read.text("pre_effect_fallback", r.preEffectFallback);
    read.text("effect_commit_state", r.effectCommitState);
    read.text("transport_state", r.transportState);
    read.text("observer_preparation_state", r.observerPreparationState);
    read.text("observer_binding_state", r.observerBindingState);
    read.text("observer_loss_reason", r.observerLossReason);
    if (const QJsonValue signalList = read.present("negative_signals", false); !signalList.isUndefined()) {
        if (!signalList.isArray()) {
            read.fail(writeback_json::typeMismatch(QStringLiteral("negative_signals"), "an array of strings"));
        } else {
            QStringList list;
            for (const QJsonValue& signal : signalList.toArray()) {
                if (!signal.isString()) {
                    read.fail(writeback_json::typeMismatch(QStringLiteral("negative_signals"), "an array of strings"));
                    break;
                }
                list.append(signal.toString());
            }
            r.negativeSignals = list;
        }
    }
    read.text("foreground_state", r.foregroundState);
    read.text("hud_route", r.hudRoute);
    read.text("ui_owner_result", r.uiOwnerResult);
    read.text("clipboard_settlement", r.clipboardSettlement);
    read.text("first_acquisition_rejection", r.firstAcquisitionRejection);
    read.text("last_acquisition_rejection", r.lastAcquisitionRejection);
    read.text("exhausted_phase", r.exhaustedPhase);
    read.text("recording_capture_outcome", r.recordingCaptureOutcome);
    read.integer("recording_capture_ms", r.recordingCaptureMilliseconds);
    read.text("focus_owner", r.focusOwner);
    read.text("paste_receipt", r.pasteReceipt);
    read.text("writer_rejection_point", r.writerRejectionPoint);
    read.text("clipboard_snapshot", r.clipboardSnapshot);
    read.text("typing_fallback_reason", r.typingFallbackReason);
    read.integer("paste_receipt_latency_ms", r.pasteReceiptLatencyMilliseconds);
    read.boolean("eager_reader_observed", r.eagerReaderObserved);
    read.integer("clipboard_hold_ms", r.clipboardHoldMilliseconds);
    read.text("clipboard_publish", r.clipboardPublish);
    read.integer("clipboard_count_delta", r.clipboardCountDelta);
    read.text("receiver_role", r.receiverRole);
    if (read.error)
        return Unexpected { *read.error };
    return r;
}

WritebackDiagnosticContext::WritebackDiagnosticContext(const WritebackDiagnosticRecord& record)
    : m_packed(compactFieldsPacked(record))
{
}

WritebackDiagnosticRecord WritebackDiagnosticContext::baseRecord() const
{
    return compactFieldsUnpacked<WritebackDiagnosticRecord>(m_packed);
}

WritebackDiagnosticRecord WritebackDiagnosticContext::finalRecord(const QString& hudRoute, const QString& uiOwnerResult) const
{
    WritebackDiagnosticRecord record = baseRecord();
    record.hudRoute = hudRoute;
    record.uiOwnerResult = uiOwnerResult;
    return record;
}

bool WritebackDiagnosticContext::operator==(const WritebackDiagnosticContext& other) const
{
    // The same bytes are the same record; records that compare equal may still differ in bytes
    // (a null text and an empty one, one moment in two time specs).
    return m_packed == other.m_packed || baseRecord() == other.baseRecord();
}

} // namespace venkal
