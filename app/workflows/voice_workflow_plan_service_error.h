#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The planning service's refusal of a voice workflow: its error code and HTTP status.
struct VoiceWorkflowPlanServiceError {
    QString code;
    int statusCode = 0;
    bool retryable = false;
    std::optional<QString> diagnosticID;

    bool operator==(const VoiceWorkflowPlanServiceError&) const = default;
};

} // namespace venkal
