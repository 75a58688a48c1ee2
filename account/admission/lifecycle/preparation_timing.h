#pragma once

#include <QString>

#include <optional>

namespace venkal {

// How long one preparation step before an upload took, and how it ended: the guest
// session of the sign-in service, or the task authority of runtime admission.
struct PreparationTiming {
    enum class Outcome {
        available,
        unavailable,
        failed,
        cancelled,
    };

    double durationSeconds = 0;
    Outcome outcome = Outcome::available;

    bool operator==(const PreparationTiming&) const = default;

    // The outcome as timing records store it: the case name.
    static QString rawValue(Outcome outcome);
    static std::optional<Outcome> outcomeFromRawValue(const QString& raw);
};

}  // namespace venkal
