#pragma once

#include <QString>

#include <optional>

namespace venkal {

// How long the task authority took to prepare for an upload, and how it ended.
struct AuthorityPreparationTiming {
    enum class Outcome {
        available,
        unavailable,
        failed,
        cancelled,
    };

    double durationSeconds = 0;
    Outcome outcome = Outcome::available;

    bool operator==(const AuthorityPreparationTiming&) const = default;

    // The outcome as timing records store it: the case name.
    static QString rawValue(Outcome outcome);
    static std::optional<Outcome> outcomeFromRawValue(const QString& raw);
};

}  // namespace venkal
