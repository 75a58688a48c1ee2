#pragma once

#include <QString>

#include <optional>

namespace venkal {

// One backend request's client timing: system-uptime seconds at four marks, and the waits the
// request's preparation reported.
struct PipelineNetworkTimingMarkers {
    std::optional<double> multipartReadyUptime;
    std::optional<double> uploadStartedUptime;
    double responseReceivedUptime = 0;
    double responseDecodedUptime = 0;
    std::optional<double> tokenWaitDurationSeconds;
    std::optional<double> runtimePreparationWaitDurationSeconds;
    std::optional<double> authorityPreparationDurationSeconds;
    // "available", "unavailable", "failed" or "cancelled".
    std::optional<QString> authorityPreparationOutcome;

    bool operator==(const PipelineNetworkTimingMarkers&) const = default;
};

} // namespace venkal
