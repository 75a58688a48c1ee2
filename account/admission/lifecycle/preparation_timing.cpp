#include "account/admission/lifecycle/preparation_timing.h"

namespace venkal {

QString PreparationTiming::rawValue(Outcome outcome)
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
    return QStringLiteral("failed");
}

std::optional<PreparationTiming::Outcome> PreparationTiming::outcomeFromRawValue(const QString& raw)
{
    for (Outcome outcome : {Outcome::available, Outcome::unavailable, Outcome::failed, Outcome::cancelled}) {
        if (rawValue(outcome) == raw)
            return outcome;
    }
    return std::nullopt;
}

}  // namespace venkal
