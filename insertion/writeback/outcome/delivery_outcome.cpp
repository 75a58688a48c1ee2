#include "insertion/writeback/outcome/delivery_outcome.h"

namespace venkal {

QJsonObject DeliveryOutcome::toJson() const
{
    QJsonObject values;
    if (kind == Kind::insertedSoft)
        values.insert(QStringLiteral("qualificationID"), qualificationID);
    if (kind == Kind::manualCopyReady && reason)
        values.insert(QStringLiteral("reason"), writebackRawValue(*reason));
    return QJsonObject { { writebackRawValue(kind), values } };
}

WritebackDecoded<DeliveryOutcome> DeliveryOutcome::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected { writeback_json::typeMismatch({}, "an object") };
    const QJsonObject object = value.toObject();
    std::optional<Kind> found;
    int recognised = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const auto kind = writebackFromRawValue<Kind>(it.key())) {
            found = kind;
            ++recognised;
        }
    }
    if (recognised != 1)
        return Unexpected { WritebackDecodingError { QStringLiteral("Invalid number of keys found, expected one.") } };
    const QString name = writebackRawValue(*found);
    const QJsonValue inner = object.value(name);
    if (!inner.isObject())
        return Unexpected { writeback_json::typeMismatch(name, "an object") };
    const QJsonObject values = inner.toObject();
    switch (*found) {
    case Kind::insertedSoft: {
        auto idValue = writeback_json::required(values, QStringLiteral("qualificationID"));
        if (!idValue)
            return Unexpected { idValue.error() };
        auto id = writeback_json::readString(*idValue, QStringLiteral("qualificationID"));
        if (!id)
            return Unexpected { id.error() };
        return insertedSoft(*id);
    }
    case Kind::manualCopyReady: {
        const QJsonValue reasonValue = values.value(QStringLiteral("reason"));
        if (reasonValue.isUndefined() || reasonValue.isNull())
            return manualCopyReady();
        auto reason = writeback_json::readRawValue<DeliveryTargetRejection>(reasonValue, QStringLiteral("reason"));
        if (!reason)
            return Unexpected { reason.error() };
        return manualCopyReady(*reason);
    }
    default:
        return DeliveryOutcome { *found, {}, {} };
    }
}

} // namespace venkal
