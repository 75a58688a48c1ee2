#pragma once

#include "account/backend/speech/firebase_cloud_stt_payload.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace venkal {

// The answer of the first-generation polish function, as its client and its error's diagnostics
// read it. A value of the wrong type anywhere voids the body.
struct ExpressionPolishAudioPayload {
    std::optional<QString> result, transcript, canonicalTranscript;
    std::optional<QString> rawServerTranscript, transcriptionCanonical, reviewAlternativeTranscript;
    std::optional<bool> requiresConfirmation;
    bool hasTranscription = false;
    std::optional<FirebaseCloudSTTPayload> cloudSTT;
    std::optional<QString> targetLanguage, error, message;

    static std::optional<ExpressionPolishAudioPayload> decode(const QByteArray& body);
};

} // namespace venkal
