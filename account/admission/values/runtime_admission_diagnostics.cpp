#include "account/admission/values/runtime_admission_diagnostics.h"

#include <QJsonValue>

#include <cmath>

namespace venkal {
namespace {

// A JSON number that is a whole 64-bit integer; none for fractions and other types.
std::optional<qint64> diagnosticsInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

} // namespace

QJsonObject RuntimeAdmissionDiagnostics::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("mode"), mode);
    object.insert(QStringLiteral("duration_ms"), durationMilliseconds);
    object.insert(QStringLiteral("join_wait_ms"), joinWaitMilliseconds);
    object.insert(QStringLiteral("completed_no_later_than_stt"), completedNoLaterThanSTT);
    return object;
}

std::optional<RuntimeAdmissionDiagnostics> RuntimeAdmissionDiagnostics::fromJson(const QJsonObject& object)
{
    const QJsonValue mode = object.value(QStringLiteral("mode"));
    const std::optional<qint64> duration = diagnosticsInteger(object.value(QStringLiteral("duration_ms")));
    const std::optional<qint64> joinWait = diagnosticsInteger(object.value(QStringLiteral("join_wait_ms")));
    const QJsonValue completed = object.value(QStringLiteral("completed_no_later_than_stt"));
    if (!mode.isString() || !duration || !joinWait || !completed.isBool())
        return std::nullopt;
    return RuntimeAdmissionDiagnostics { mode.toString(), *duration, *joinWait, completed.toBool() };
}

} // namespace venkal
