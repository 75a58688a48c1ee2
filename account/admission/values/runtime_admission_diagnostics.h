#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// The backend's report, under "runtime_admission" of an AI function's answer, on how the
// admission of that request went.
struct RuntimeAdmissionDiagnostics {
    QString mode;
    qint64 durationMilliseconds = 0;
    qint64 joinWaitMilliseconds = 0;
    bool completedNoLaterThanSTT = false;

    bool operator==(const RuntimeAdmissionDiagnostics&) const = default;

    // The four keys "mode", "duration_ms", "join_wait_ms", "completed_no_later_than_stt".
    QJsonObject toJson() const;
    // All four keys with their JSON types (integers without a fraction) are required; other
    // keys are ignored. None for anything else.
    static std::optional<RuntimeAdmissionDiagnostics> fromJson(const QJsonObject& object);
};

} // namespace venkal
