#include "account/anonymous_session_preparation_timing.h"

namespace venkal {

QString AnonymousSessionPreparationTiming::rawValue(Outcome outcome)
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

std::optional<AnonymousSessionPreparationTiming::Outcome> AnonymousSessionPreparationTiming::outcomeFromRawValue(const QString& raw)
{
    for (Outcome outcome : {Outcome::available, Outcome::unavailable, Outcome::failed, Outcome::cancelled}) {
        if (rawValue(outcome) == raw)
            return outcome;
    }
    return std::nullopt;
}

}  // namespace venkal
