#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace venkal {

// How one recording's cloud speech recognition ended: which way the audio became text, how
// the request ended and why. One per recording; sent as "voice_asr_route_decided" and, in
// internal test mode, kept in the local route log.
struct VoiceASRRouteDecision {
    enum class Route { cloudPrimary, cloudProviderFallback, noResult, canceled };
    enum class CloudOutcome { succeeded, clientTimeout, failed, canceled, notStarted, unknown };
    enum class Reason {
        cloudSuccess,
        providerFallbackSuccess,
        transcriptionConflict,
        clientTimeout,
        networkUnavailable,
        serverError,
        invalidResponse,
        noSpeech,
        userCanceled,
        identityChanged,
        lifecycleInvalidated,
        taskReplaced,
        internalCancellation,
        unknown,
    };

    int schemaVersion = 1;
    QDateTime recordedAt;
    QString requestID;
    std::optional<QString> backendRequestID;
    QString operation;
    QString inputMode = QStringLiteral("voice");
    QString backendEnvironment;
    Route asrRoute = Route::noResult;
    CloudOutcome cloudOutcome = CloudOutcome::unknown;
    Reason routeReason = Reason::unknown;
    std::optional<QString> cloudSTTProvider;
    std::optional<bool> cloudSTTFallbackUsed;
    std::optional<QString> cloudSTTFallbackReason;
    std::optional<QString> cloudSTTPrimaryError;
    std::optional<qint64> cloudSTTStatusCode;
    std::optional<qint64> cloudSTTLatencyMS;
    std::optional<qint64> serviceTimeoutMS;
    std::optional<qint64> clientWaitMS;
    std::optional<qint64> audioDurationMS;

    bool operator==(const VoiceASRRouteDecision&) const = default;

    static QString rawValue(Route route);
    static QString rawValue(CloudOutcome outcome);
    static QString rawValue(Reason reason);

    // The event's 15 parameters in their order; an absent optional value is an invalid
    // QVariant, which the analytics service drops.
    std::vector<std::pair<QString, QVariant>> analyticsParameters() const;

    // Keys are the field names; absent optionals are left out; the date as ISO 8601 UTC with
    // whole seconds and "Z".
    QJsonObject toJson() const;
    // None when a required field is missing or a value has the wrong type or an unknown raw value.
    static std::optional<VoiceASRRouteDecision> fromJson(const QJsonObject& object);
};

} // namespace venkal
