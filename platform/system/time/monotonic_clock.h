#pragma once

#include <QtGlobal>

namespace venkal {

// The one clock of every uptime the program marks: CLOCK_MONOTONIC, whose origin is the
// system's start, not the program's. Marks that different parts take on it subtract into true
// offsets. A stopwatch of one's own (a QElapsedTimer started with an object) counts from another
// origin: its marks subtracted from these give the program's start after boot instead.
struct MonotonicClock {
    static double uptimeSeconds();
    static quint64 uptimeNanoseconds();
};

} // namespace venkal
