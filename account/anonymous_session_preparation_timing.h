#pragma once

#include <QString>

#include <optional>

namespace venkal {

// How long the anonymous (guest) session took to prepare, and how it ended.
struct AnonymousSessionPreparationTiming {
    enum class Outcome {
        available,
        unavailable,
        failed,
        cancelled,
    };

    double durationSeconds = 0;
    Outcome outcome = Outcome::available;

    bool operator==(const AnonymousSessionPreparationTiming&) const = default;

    // The outcome as timing records store it: the case name.
    static QString rawValue(Outcome outcome);
    static std::optional<Outcome> outcomeFromRawValue(const QString& raw);
};

}  // namespace venkal
