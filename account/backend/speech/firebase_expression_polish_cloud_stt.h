#pragma once

#include "account/backend/speech/firebase_cloud_stt_payload.h"

namespace venkal {

// The speech-to-text diagnostics both polish clients return and other features decode from
// error bodies: the eighteen optional members of the backend's "cloud_stt" object.
struct FirebaseExpressionPolishCloudSTT : FirebaseCloudSTTPayload {
    bool operator==(const FirebaseExpressionPolishCloudSTT&) const = default;

    // The members as sent (strict decoding: a wrong type anywhere gives none).
    static std::optional<FirebaseExpressionPolishCloudSTT> fromJson(const QJsonObject& object);
    // What a client builds from its payload: every text trimmed (blank ones absent), flags and
    // numbers as received.
    static FirebaseExpressionPolishCloudSTT trimmed(const FirebaseCloudSTTPayload& payload);
};

} // namespace venkal
