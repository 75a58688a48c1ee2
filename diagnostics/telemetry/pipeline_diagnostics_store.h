#pragma once

#include "app/recording/pipeline_diagnostics_profile_stats.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace venkal {

struct ExpressionAgent;
struct PipelineTimingSnapshot;
class UserDefaults;

// What a load presents: the current profile's aggregate and the other profiles' of the current
// measurement version, most runs first.
struct PipelineDiagnosticsLoadResult {
    PipelineDiagnosticsStats current;
    QList<PipelineDiagnosticsProfileStats> comparisons;
};

// The per-profile latency aggregates of the dictation pipeline, as one JSON value of the
// standard defaults (shared by every account): {"records": [{"profile": ..., "stats": ...}]}
// in stored order, entries replaced in place or appended, never removed. The older single
// aggregate under `legacyKey` is read (never written) when nothing readable is under `key`.
// Never fails towards its caller: a collection that does not decode is kept aside once
// beside its key before the next save replaces it.
class PipelineDiagnosticsStore {
public:
    static QString standardKey() { return QStringLiteral("venkal.pipeline-diagnostics.profiles.v1"); }
    static QString standardLegacyKey() { return QStringLiteral("venkal.pipeline-diagnostics.v2"); }

    // The profile that the application's own dictation runs under, and the one of the
    // backend's combined route.
    static PipelineDiagnosticsProfile currentProfile();
    static PipelineDiagnosticsProfile backendRouteProfile();
    // The backend route's profile for a polish assistant of the workspace (not an official
    // one) whose run the server measured in both steps; the current profile otherwise.
    static PipelineDiagnosticsProfile profileFor(const std::optional<ExpressionAgent>& agent, const PipelineTimingSnapshot& timing);

    explicit PipelineDiagnosticsStore(std::shared_ptr<UserDefaults> defaults, QString key = standardKey(),
        QString legacyKey = standardLegacyKey());

    std::optional<PipelineDiagnosticsProfileStats> stats(const PipelineDiagnosticsProfile& profile) const;
    void save(const PipelineDiagnosticsStats& stats, const PipelineDiagnosticsProfile& profile);
    PipelineDiagnosticsLoadResult load(const PipelineDiagnosticsProfile& currentProfile) const;

    static QByteArray encodedCollection(const QList<PipelineDiagnosticsProfileStats>& records);
    static std::optional<QList<PipelineDiagnosticsProfileStats>> decodedCollection(const QByteArray& bytes);
    static std::optional<PipelineDiagnosticsStats> decodedStats(const QByteArray& bytes);

private:
    QList<PipelineDiagnosticsProfileStats> loadRecords() const;
    void saveRecords(const QList<PipelineDiagnosticsProfileStats>& records) const;

    std::shared_ptr<UserDefaults> m_defaults;
    QString m_key;
    QString m_legacyKey;
    // The collection as last read or written, with the stored bytes it came from: every
    // dictation saves and the diagnostics page loads, and decoding all profiles each time was
    // most of their cost. Another writer of the value changes the bytes, which are compared.
    struct Decoded {
        QByteArray bytes;
        QList<PipelineDiagnosticsProfileStats> records;
    };
    mutable std::optional<Decoded> m_decoded;
};

} // namespace venkal
