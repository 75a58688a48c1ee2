#pragma once

#include "platform/system/tasks/result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

struct BackendFieldDecodingError {
    QString key; // the key whose value had the wrong type
    bool operator==(const BackendFieldDecodingError&) const = default;
};

// The cloud speech-to-text diagnostics a response carries. The error-body reading of the AI
// calls fills the same eighteen fields leniently (parseLenient); a response body decodes them
// strictly (decode).
struct FirebaseCloudSTTPayload {
    std::optional<QString> provider;
    std::optional<QString> model;
    std::optional<QString> primaryProvider;
    std::optional<QString> fallbackProvider;
    std::optional<bool> fallbackUsed;
    std::optional<QString> fallbackReason;
    std::optional<QString> primaryErrorClass;
    std::optional<qint64> statusCode;
    std::optional<qint64> latencyMS;
    std::optional<qint64> audioDurationMS;
    std::optional<bool> circuitOpen;
    std::optional<bool> qualityConflict;
    std::optional<bool> needsConfirmation;
    std::optional<bool> qualityReviewAttempted;
    std::optional<QString> qualityReviewOutcome;
    std::optional<QString> qualityReviewSuppressionReason;
    std::optional<QString> qualityReviewTier;
    std::optional<QString> selectionReason;

    bool operator==(const FirebaseCloudSTTPayload&) const = default;

    // Standard keyed decoding: a value of the wrong type fails the whole record.
    static Result<FirebaseCloudSTTPayload, BackendFieldDecodingError> decode(const QJsonObject& object);
    // Each field on its own: a wrong type leaves that field absent; texts are trimmed and
    // blank ones dropped.
    static FirebaseCloudSTTPayload parseLenient(const QJsonObject& object);
};

} // namespace venkal
