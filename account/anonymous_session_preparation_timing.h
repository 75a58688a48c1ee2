#pragma once

#include <QString>

namespace venkal {

// How long the preparation of a guest session took and how it ended; kept with the
// client timing of a recording in internal test mode.
struct AnonymousSessionPreparationTiming {
    enum class Outcome { available, unavailable, failed, cancelled };

    double durationSeconds = 0;
    Outcome outcome = Outcome::available;

    static QString rawValue(Outcome outcome)
    {
        switch (outcome) {
        case Outcome::available:
            return QStringLiteral("available");
        case Outcome::unavailable:
            return QStringLiteral("unavailable");
        case Outcome::failed:
            return QStringLiteral("failed");
        case Outcome::cancelled:
            return QStringLiteral("cancelled");
        }
        return {};
    }

    bool operator==(const AnonymousSessionPreparationTiming&) const = default;
};

}  // namespace venkal
