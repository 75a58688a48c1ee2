#pragma once

#include <QtGlobal>

#include <limits>

namespace venkal {

// Usage and confirmation counts are added up over the life of a dictionary and come back from
// stored files as they were written: a sum that leaves the 64-bit range stays at its end
// instead of wrapping to the other sign.
inline qint64 saturatingCountSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace venkal
