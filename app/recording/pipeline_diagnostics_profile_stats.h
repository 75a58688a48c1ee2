#pragma once

#include "app/recording/pipeline_diagnostics_stats.h"

#include <QString>

namespace venkal {

// One speech and rewrite model combination whose timings are kept apart.
struct PipelineDiagnosticsProfile {
    QString speechModelName;
    QString speechModelVersion;
    QString rewriteModelName;
    QString rewriteModelVersion;

    bool operator==(const PipelineDiagnosticsProfile&) const = default;
};

// The stored timing aggregate of one profile.
struct PipelineDiagnosticsProfileStats {
    PipelineDiagnosticsProfile profile;
    PipelineDiagnosticsStats stats;

    bool operator==(const PipelineDiagnosticsProfileStats&) const = default;
};

} // namespace venkal
