#pragma once

#include "account/backend/speech/firebase_cloud_stt_payload.h"

#include <QJsonObject>

#include <optional>

namespace venkal {

// Server-side step timings of one call, in milliseconds.
struct FirebaseBackendTiming {
    std::optional<qint64> auth;
    std::optional<qint64> agentRead;
    std::optional<qint64> stt;
    std::optional<qint64> llm;
    std::optional<qint64> llmFallback;
    std::optional<qint64> classification;
    std::optional<qint64> parse;
    std::optional<qint64> total;

    bool operator==(const FirebaseBackendTiming&) const = default;

    static Result<FirebaseBackendTiming, BackendFieldDecodingError> decode(const QJsonObject& object);
};

} // namespace venkal
