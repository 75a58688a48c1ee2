#pragma once

#include "app/errors/reportable_error.h"

#include <QString>

#include <optional>

namespace venkal {

struct VoiceCommandPreviewBackendFailure;

// The planning service answered a recording's planning request with a refusal that names its
// reason (a status and an error code). The network did its part, so the user reads what the
// planner said: a known code's own words, the planner's unavailability for a 408 or 5xx, else
// that Vozudi Ridi could not continue. Never the network's trouble.
struct VoiceWorkflowPlanningRefusal final : public ReportableError {
    QString code; // as received, trimmed; empty when the answer named none
    int statusCode = 0;
    // The answer's body as received: it may carry the server's words for the user.
    std::optional<QString> detail;

    // The refusal of a planning request; none for any other failure (no answer, an answer
    // that could not be read, a failure before the request left).
    static std::optional<VoiceWorkflowPlanningRefusal> of(const VoiceCommandPreviewBackendFailure& failure);

    QString message(InterfaceLanguage language) const override;
    // What the person can do: sign in, check the account's access, wait, update Venkal; none
    // where running Vozudi Ridi again is it.
    std::optional<QString> title(InterfaceLanguage language) const override;
    // The server's code when it is 1-64 of [a-z0-9_], else the failure kind's name.
    QString analyticsCode() const override;
    std::optional<QString> serverDebugDetail() const override;
    std::optional<int> reportedHTTPStatus() const override { return statusCode; }
    QString reportedTypeName() const override { return QStringLiteral("VoiceWorkflowPlanningRefusal"); }

    bool operator==(const VoiceWorkflowPlanningRefusal& other) const
    {
        return code == other.code && statusCode == other.statusCode && detail == other.detail;
    }
};

} // namespace venkal
