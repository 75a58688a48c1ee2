#pragma once

#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

// What a failed voice run tells the user beyond the error's own message, and whether its
// recording is worth keeping for debugging.
namespace VoiceProcessingFailureTexts {

// A specific message for a few server error codes (language contract, translation quality,
// semantic safety); nothing for every other failure.
std::optional<QString> specificVoiceProcessingMessage(
    const FirebaseBuiltinAgentServiceError& error, InterfaceLanguage language);
// A specific title: only for content the translation refused.
std::optional<QString> specificVoiceProcessingTitle(
    const FirebaseBuiltinAgentServiceError& error, InterfaceLanguage language);

// A polish v2 failure whose recording is kept: "no speech detected" 422s and 500, 502, 503, 504.
bool shouldPreserveExpressionPolishV2AudioForDebug(const FirebaseBuiltinAgentServiceError& error);

// Whether the failed request reached the network: everything but the failures raised
// before sending (no address, a malformed address, no token).
bool builtinAgentCloudRequestStarted(const FirebaseBuiltinAgentServiceError& error);

// Whether a 422 names "no speech detected" in its detail, or else in its message.
bool serverFailureSaysNoSpeech(const std::optional<QString>& detail, const QString& message);

// Whether the failure says nothing was heard: an answer without a transcript, or a 422 that
// names "no speech detected".
bool saysNothingWasHeard(const FirebaseBuiltinAgentServiceError& error);

// The text of a rate limit (429): how long to wait when the backend said so ("Retry-After"),
// in seconds below a minute and a half, else in whole minutes rounded up; "a moment" when it
// gave no wait or one of a second at most, "later" for one past an hour.
QString rateLimitedMessage(std::optional<qint64> retryAfterSeconds, InterfaceLanguage language);

// Whether the backend answered that its model is overloaded ("model_overloaded", whatever the
// status): the service is busy, the network did its part.
bool saysServiceIsBusy(const FirebaseBuiltinAgentServiceError& error);

} // namespace VoiceProcessingFailureTexts

} // namespace venkal
