#include "diagnostics/voice_asr_route_decision.h"

#include <QJsonValue>

#include <array>
#include <cmath>

namespace venkal {
namespace {

constexpr std::array<const char*, 4> routeDecisionRoutes { "cloud_primary", "cloud_provider_fallback", "no_result",
    "canceled" };
constexpr std::array<const char*, 6> routeDecisionOutcomes { "succeeded", "client_timeout", "failed", "canceled",
    "not_started", "unknown" };
constexpr std::array<const char*, 14> routeDecisionReasons { "cloud_success", "provider_fallback_success",
    "transcription_conflict", "client_timeout", "network_unavailable", "server_error", "invalid_response", "no_speech",
    "user_canceled", "identity_changed", "lifecycle_invalidated", "task_replaced", "internal_cancellation", "unknown" };

template <class E, std::size_t N> std::optional<E> routeDecisionCase(const std::array<const char*, N>& names, const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    for (std::size_t i = 0; i < N; ++i) {
        if (value.toString() == QLatin1String(names[i]))
            return E(i);
    }
    return std::nullopt;
}

QVariant routeDecisionOptional(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}
QVariant routeDecisionOptional(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}
QVariant routeDecisionOptional(const std::optional<bool>& value)
{
    return value ? QVariant(*value) : QVariant();
}

std::optional<qint64> routeDecisionInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

} // namespace

QString VoiceASRRouteDecision::rawValue(Route route)
{
    return QLatin1String(routeDecisionRoutes[std::size_t(route)]);
}

QString VoiceASRRouteDecision::rawValue(CloudOutcome outcome)
{
    return QLatin1String(routeDecisionOutcomes[std::size_t(outcome)]);
}

QString VoiceASRRouteDecision::rawValue(Reason reason)
{
    return QLatin1String(routeDecisionReasons[std::size_t(reason)]);
}

std::vector<std::pair<QString, QVariant>> VoiceASRRouteDecision::analyticsParameters() const
{
    return {
        { QStringLiteral("operation"), operation },
        { QStringLiteral("input_mode"), inputMode },
        { QStringLiteral("backend_environment"), backendEnvironment },
        { QStringLiteral("asr_route"), rawValue(asrRoute) },
        { QStringLiteral("cloud_outcome"), rawValue(cloudOutcome) },
        { QStringLiteral("route_reason"), rawValue(routeReason) },
        { QStringLiteral("cloud_stt_provider"), routeDecisionOptional(cloudSTTProvider) },
        { QStringLiteral("cloud_stt_fallback_used"), routeDecisionOptional(cloudSTTFallbackUsed) },
        { QStringLiteral("cloud_stt_fallback_reason"), routeDecisionOptional(cloudSTTFallbackReason) },
        { QStringLiteral("cloud_stt_primary_error"), routeDecisionOptional(cloudSTTPrimaryError) },
        { QStringLiteral("cloud_stt_status_code"), routeDecisionOptional(cloudSTTStatusCode) },
        { QStringLiteral("cloud_stt_latency_ms"), routeDecisionOptional(cloudSTTLatencyMS) },
        { QStringLiteral("service_timeout_ms"), routeDecisionOptional(serviceTimeoutMS) },
        { QStringLiteral("client_wait_ms"), routeDecisionOptional(clientWaitMS) },
        { QStringLiteral("audio_duration_ms"), routeDecisionOptional(audioDurationMS) },
    };
}

QJsonObject VoiceASRRouteDecision::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("schemaVersion"), schemaVersion);
    o.insert(QStringLiteral("recordedAt"), recordedAt.toUTC().toString(Qt::ISODate));
    o.insert(QStringLiteral("requestID"), requestID);
    if (backendRequestID)
        o.insert(QStringLiteral("backendRequestID"), *backendRequestID);
    o.insert(QStringLiteral("operation"), operation);
    o.insert(QStringLiteral("inputMode"), inputMode);
    o.insert(QStringLiteral("backendEnvironment"), backendEnvironment);
    o.insert(QStringLiteral("asrRoute"), rawValue(asrRoute));
    o.insert(QStringLiteral("cloudOutcome"), rawValue(cloudOutcome));
    o.insert(QStringLiteral("routeReason"), rawValue(routeReason));
    const auto text = [&](const char* key, const std::optional<QString>& value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    const auto integer = [&](const char* key, const std::optional<qint64>& value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    text("cloudSTTProvider", cloudSTTProvider);
    if (cloudSTTFallbackUsed)
        o.insert(QStringLiteral("cloudSTTFallbackUsed"), *cloudSTTFallbackUsed);
    text("cloudSTTFallbackReason", cloudSTTFallbackReason);
    text("cloudSTTPrimaryError", cloudSTTPrimaryError);
    integer("cloudSTTStatusCode", cloudSTTStatusCode);
    integer("cloudSTTLatencyMS", cloudSTTLatencyMS);
    integer("serviceTimeoutMS", serviceTimeoutMS);
    integer("clientWaitMS", clientWaitMS);
    integer("audioDurationMS", audioDurationMS);
    return o;
}

std::optional<VoiceASRRouteDecision> VoiceASRRouteDecision::fromJson(const QJsonObject& o)
{
    VoiceASRRouteDecision d;
    bool ok = true;
    const auto requiredText = [&](const char* key, QString& into) {
        const QJsonValue value = o.value(QLatin1String(key));
        if (!value.isString())
            ok = false;
        else
            into = value.toString();
    };
    const auto optionalText = [&](const char* key, std::optional<QString>& into) {
        const QJsonValue value = o.value(QLatin1String(key));
        if (value.isUndefined())
            return;
        if (!value.isString())
            ok = false;
        else
            into = value.toString();
    };
    const auto optionalInteger = [&](const char* key, std::optional<qint64>& into) {
        const QJsonValue value = o.value(QLatin1String(key));
        if (value.isUndefined())
            return;
        into = routeDecisionInteger(value);
        if (!into)
            ok = false;
    };
    const auto version = routeDecisionInteger(o.value(QStringLiteral("schemaVersion")));
    if (!version)
        return std::nullopt;
    d.schemaVersion = int(*version);
    QString recorded;
    requiredText("recordedAt", recorded);
    d.recordedAt = QDateTime::fromString(recorded, Qt::ISODate);
    if (!d.recordedAt.isValid())
        ok = false;
    requiredText("requestID", d.requestID);
    optionalText("backendRequestID", d.backendRequestID);
    requiredText("operation", d.operation);
    requiredText("inputMode", d.inputMode);
    requiredText("backendEnvironment", d.backendEnvironment);
    const auto route = routeDecisionCase<Route>(routeDecisionRoutes, o.value(QStringLiteral("asrRoute")));
    const auto outcome = routeDecisionCase<CloudOutcome>(routeDecisionOutcomes, o.value(QStringLiteral("cloudOutcome")));
    const auto reason = routeDecisionCase<Reason>(routeDecisionReasons, o.value(QStringLiteral("routeReason")));
    if (!route || !outcome || !reason)
        return std::nullopt;
    d.asrRoute = *route;
    d.cloudOutcome = *outcome;
    d.routeReason = *reason;
    optionalText("cloudSTTProvider", d.cloudSTTProvider);
    if (const QJsonValue used = o.value(QStringLiteral("cloudSTTFallbackUsed")); !used.isUndefined()) {
        if (!used.isBool())
            ok = false;
        else
            d.cloudSTTFallbackUsed = used.toBool();
    }
    optionalText("cloudSTTFallbackReason", d.cloudSTTFallbackReason);
    optionalText("cloudSTTPrimaryError", d.cloudSTTPrimaryError);
    optionalInteger("cloudSTTStatusCode", d.cloudSTTStatusCode);
    optionalInteger("cloudSTTLatencyMS", d.cloudSTTLatencyMS);
    optionalInteger("serviceTimeoutMS", d.serviceTimeoutMS);
    optionalInteger("clientWaitMS", d.clientWaitMS);
    optionalInteger("audioDurationMS", d.audioDurationMS);
    if (!ok)
        return std::nullopt;
    return d;
}

} // namespace venkal
