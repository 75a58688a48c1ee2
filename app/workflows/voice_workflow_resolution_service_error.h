#pragma once

#include <QString>

namespace venkal {

// The resolution service's refusal of an answer to a workflow question. `message` is the
// server's and is never shown: the user text follows from code and status.
struct VoiceWorkflowResolutionServiceError {
    QString code;
    QString message;
    int statusCode = 0;
    bool retryable = false;

    bool operator==(const VoiceWorkflowResolutionServiceError&) const = default;
};

} // namespace venkal
