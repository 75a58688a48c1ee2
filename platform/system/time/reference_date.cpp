#include "platform/system/time/reference_date.h"

#include <QTimeZone>

#include <cmath>

namespace venkal {

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(referenceDateMsecsSinceEpoch + qRound64(seconds * 1000.0), QTimeZone::utc());
}

} // namespace venkal
