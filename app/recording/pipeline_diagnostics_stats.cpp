#include "app/recording/pipeline_diagnostics_profile_stats.h"
#include "app/recording/pipeline_diagnostics_stats.h"
#include "app/recording/pipeline_timing_snapshot.h"

#include <QStringList>

namespace venkal {
namespace {

double positive(double seconds)
{
    return seconds > 0 ? seconds : 0.0;
}

QString comparedName(const QString& name)
{
    return name.trimmed().toLower();
}

QString displayName(const QString& name, const QString& version)
{
    return version.isEmpty() ? name : name + QStringLiteral(" \u00B7 ") + version;
}

QString legacyRewriteVersion(const QString& name)
{
    static const QStringList january { "gpt-4o", "gpt-4o-mini", "gpt-4.1", "gpt-4.1-mini" };
    static const QStringList april { "gpt-5-mini", "gpt-5.4", "gpt-5.4-mini", "gpt-5.6-luna" };
    const QString compared = comparedName(name);
    if (january.contains(compared))
        return QStringLiteral("2025-01-01-preview");
    if (april.contains(compared))
        return QStringLiteral("2025-04-01-preview");
    return QString();
}

std::optional<QString> legacyRewriteReasoningEffort(const QString& name)
{
    const QString compared = comparedName(name);
    if (compared.startsWith(QLatin1String("gpt-5.4")))
        return QStringLiteral("low");
    if (compared.contains(QLatin1String("gpt-5")))
        return QStringLiteral("minimal");
    return std::nullopt;
}

} // namespace

void PipelineDiagnosticsStats::record(const PipelineTimingSnapshot& timing)
{
    if (timingBreakdownVersion != timing.measurementVersion) {
        *this = fresh(speechModelName, rewriteModelName);
        timingBreakdownVersion = timing.measurementVersion;
    }
    successfulRuns += 1;
    totalEndToEndSeconds += positive(timing.totalDurationSeconds);
    if (timing.transcription) {
        transcriptionRuns += 1;
        totalTranscriptionSeconds += positive(timing.transcription->durationSeconds);
        if (!timing.transcription->modelName.trimmed().isEmpty())
            speechModelName = timing.transcription->modelName;
    }
    if (timing.rewrite) {
        rewriteRuns += 1;
        totalRewriteSeconds += positive(timing.rewrite->durationSeconds);
        if (!timing.rewrite->modelName.trimmed().isEmpty())
            rewriteModelName = timing.rewrite->modelName;
    }
    if (timing.delivery) {
        deliveryRuns += 1;
        totalDeliverySeconds += positive(timing.delivery->durationSeconds);
    }
}

PipelineDiagnosticsStats PipelineDiagnosticsStats::normalized(const QString& speechName, const QString& rewriteName) const
{
    if (speechModelName == speechName && rewriteModelName == rewriteName
        && timingBreakdownVersion == currentTimingBreakdownVersion)
        return *this;
    return fresh(speechName, rewriteName);
}

QString PipelineDiagnosticsProfile::id() const
{
    return QStringList { speechModelName, speechModelVersion, rewriteModelName, rewriteModelVersion,
        rewriteReasoningEffort.value_or(QString()) }
        .join(QLatin1Char('|'))
        .toLower();
}

QString PipelineDiagnosticsProfile::speechDisplayName() const
{
    return displayName(speechModelName, speechModelVersion);
}

QString PipelineDiagnosticsProfile::rewriteDisplayName() const
{
    return displayName(rewriteModelName, rewriteModelVersion);
}

PipelineDiagnosticsProfile PipelineDiagnosticsProfile::legacy(const PipelineDiagnosticsStats& stats)
{
    PipelineDiagnosticsProfile profile;
    profile.speechModelName = stats.speechModelName;
    profile.speechModelVersion = comparedName(stats.speechModelName) == QLatin1String("gpt-4o-transcribe")
        ? QStringLiteral("2025-03-01-preview")
        : QString();
    profile.rewriteModelName = stats.rewriteModelName;
    profile.rewriteModelVersion = legacyRewriteVersion(stats.rewriteModelName);
    profile.rewriteReasoningEffort = legacyRewriteReasoningEffort(stats.rewriteModelName);
    return profile;
}

} // namespace venkal
