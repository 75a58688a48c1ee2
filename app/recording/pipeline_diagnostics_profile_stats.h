#pragma once

#include "app/recording/pipeline_diagnostics_stats.h"

#include <QString>

#include <optional>

namespace venkal {

// One speech and rewrite model combination whose timings are kept apart.
struct PipelineDiagnosticsProfile {
    QString speechModelName;
    QString speechModelVersion;
    QString rewriteModelName;
    QString rewriteModelVersion;
    std::optional<QString> rewriteReasoningEffort;

    // The five values lower-cased and joined by "|" (an absent effort as empty): two profiles
    // are the same when their identifiers are, whatever the letter case.
    QString id() const;
    // The model's name, then " · " and its version when there is one.
    QString speechDisplayName() const;
    QString rewriteDisplayName() const;
    // The profile an aggregate of the older single-aggregate form is filed under.
    static PipelineDiagnosticsProfile legacy(const PipelineDiagnosticsStats& stats);

    bool operator==(const PipelineDiagnosticsProfile&) const = default;
};

// The stored timing aggregate of one profile.
struct PipelineDiagnosticsProfileStats {
    PipelineDiagnosticsProfile profile;
    PipelineDiagnosticsStats stats;

    QString id() const { return profile.id(); }

    bool operator==(const PipelineDiagnosticsProfileStats&) const = default;
};

} // namespace venkal
