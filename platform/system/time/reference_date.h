#pragma once

#include <QDateTime>

#include <optional>

namespace venkal {

// Stored documents carry instants as seconds since 2001-01-01T00:00:00Z (a JSON number), to
// the millisecond.
inline constexpr qint64 referenceDateMsecsSinceEpoch = 978307200000LL;

inline double referenceDateSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - referenceDateMsecsSinceEpoch) / 1000.0;
}

// The instant a stored number stands for, in UTC; nothing for a number that is not finite or
// lies beyond what QDateTime can hold (a few hundred million years).
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);

} // namespace venkal
