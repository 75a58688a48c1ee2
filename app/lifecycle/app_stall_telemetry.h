#pragma once

#include <QtGlobal>

namespace venkal {

// The main-thread stall reports sent to analytics so far in this run.
struct AppStallTelemetry {
    qint64 reportedCount = 0;
};

} // namespace venkal
