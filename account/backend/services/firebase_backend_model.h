#pragma once

#include "account/backend/speech/firebase_cloud_stt_payload.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// Token counts of one model call.
struct FirebaseModelUsage {
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<qint64> totalTokens;
    std::optional<qint64> cachedTokens;
    std::optional<qint64> reasoningTokens;

    bool operator==(const FirebaseModelUsage&) const = default;

    static Result<FirebaseModelUsage, BackendFieldDecodingError> decode(const QJsonObject& object);
};

// Which model deployments served a call.
struct FirebaseBackendModel {
    std::optional<QString> llmDeployment;
    std::optional<QString> sttDeployment;
    std::optional<FirebaseModelUsage> usage;

    bool operator==(const FirebaseBackendModel&) const = default;

    static Result<FirebaseBackendModel, BackendFieldDecodingError> decode(const QJsonObject& object);
};

} // namespace venkal
