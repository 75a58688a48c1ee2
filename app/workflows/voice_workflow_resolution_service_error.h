#pragma once

#include "app/localization/interface_language.h"

#include <QByteArray>
#include <QString>

namespace venkal {

// The resolution service's refusal of an answer to a workflow question. `serverMessage` is the
// server's and is never shown: the user text follows from the kind.
struct VoiceWorkflowResolutionServiceError {
    enum class Kind {
        invalidCustomValue,
        stale,
        integrityExpired,
        catalogChanged,
        invalidBinding,
        invalidEvent,
        planningServiceUnavailable,
        authenticationRequired,
        accessDenied,
        rateLimited,
        failed,
    };

    QString code; // trimmed, case kept
    QString serverMessage; // trimmed, or empty
    int statusCode = 0;
    bool retryable = false;

    // From a failure reply's status and body: the body's code, else "voice_workflow_resolution_failed";
    // retryable as the body says, else for 408, 429 and 5xx.
    static VoiceWorkflowResolutionServiceError fromFailureReply(int statusCode, const QByteArray& body);

    Kind kind() const;
    // The eight languages are carried here, not looked up in the catalog.
    QString message(InterfaceLanguage language) const;
    // Always the English text.
    QString errorDescription() const;

    bool operator==(const VoiceWorkflowResolutionServiceError&) const = default;
};

} // namespace venkal
